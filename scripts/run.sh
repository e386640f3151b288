#!/usr/bin/env bash
# Starts Lumivo from the build folder against a simulated Neutrino box, with a
# data folder of its own, so a user's own settings are never touched. Every
# address stays on the loopback: the PC is 127.0.0.1 (ip_pc), the simulated
# box 127.0.0.2 (web 8080, telnet 8023, live stream 31339, radio 31338). The
# box is stopped when Lumivo exits. Recordings (a plain copy of the stream,
# with their .nfo) go to run-data/records.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
data="$top/$build/run-data"
export XDG_CONFIG_HOME="$data/config"
export XDG_DATA_HOME="$data/share"
export XDG_RUNTIME_DIR="$data/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

box_ip=127.0.0.2
box_web_port=8080
box_telnet_port=8023

# Recordings and the time-shift file go here (the record preset below).
records="$data/records"
mkdir -p "$records"

version=$(sed -n 's/^#define LUMIVO_VERSION "\(.*\)"/\1/p' "$top/$build/generated/LumivoVersion.h")
folder="$XDG_CONFIG_HOME/Lumivo v$version"
mkdir -p "$folder"
# Written only when there is none, so changes made in the program stay.
if [ ! -f "$folder/Lumivo.ini" ]; then
  cat > "$folder/Lumivo.ini" <<INI
[General]
ip_pc=127.0.0.1
kelbo_index=0
recpreset_index=0

[Counter]
kelbo_count=1
recpreset_count=1

[RecPreset_0]
name=run records
path=$records
filesyntax=%C_%T
comp_preset_tv=-1
comp_preset_radio=-1
with_playback=1

[Box_0]
name=Simulated Neutrino
interface=Lumivo_neutrino.so
interface_box_name=
ip=$box_ip
ip_inet=
port=$box_web_port
user=
pass=
telnet_port=$box_telnet_port
telnet_user=root
telnet_pass=
telnet_nhttpd=nhttpd
isonline=0
vlcip=
vlcport=8080
vlcuser=
vlcpass=
stream_type=http
comppreset_online=0
INI
  chmod 600 "$folder/Lumivo.ini"
fi

# The simulated box, in the background until Lumivo exits.
sim_log="$data/boxsim.log"
"$top/$build/tools/boxsim" --firmware neutrino --address "$box_ip" \
  --web-port "$box_web_port" --telnet-port "$box_telnet_port" >"$sim_log" 2>&1 &
sim_pid=$!
stop_sim() {
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

# It prints "ready" once every port is open; at most ten seconds.
for _ in $(seq 100); do
  grep -qx ready "$sim_log" && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx ready "$sim_log"; then
  echo "The box simulator did not start (ports $box_web_port, $box_telnet_port, 31338 and" \
       "31339 on $box_ip must be free):" >&2
  cat "$sim_log" >&2
  exit 1
fi
echo "Simulated Neutrino box: http://$box_ip:$box_web_port, telnet $box_ip:$box_telnet_port" \
     "(log: $sim_log)" >&2

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting under xvfb-run." >&2
  xvfb-run -a "$top/$build/bin/lumivo" "${@:2}" || status=$?
else
  "$top/$build/bin/lumivo" "${@:2}" || status=$?
fi
exit "$status"

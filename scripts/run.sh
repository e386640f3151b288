#!/usr/bin/env bash
# Starts Lumivo from the build folder with a data folder of its own, so a
# user's own settings are never touched. The settings keep every address on
# the loopback (ip_pc 127.0.0.1).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
data="$top/$build/run-data"
export XDG_CONFIG_HOME="$data/config"
export XDG_DATA_HOME="$data/share"
export XDG_RUNTIME_DIR="$data/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

version=$(sed -n 's/^#define LUMIVO_VERSION "\(.*\)"/\1/p' "$top/$build/generated/LumivoVersion.h")
folder="$XDG_CONFIG_HOME/Lumivo v$version"
mkdir -p "$folder"
if [ ! -f "$folder/Lumivo.ini" ]; then
  printf '[General]\nip_pc=127.0.0.1\n' > "$folder/Lumivo.ini"
  chmod 600 "$folder/Lumivo.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting under xvfb-run." >&2
  exec xvfb-run -a "$top/$build/bin/lumivo" "${@:2}"
fi
exec "$top/$build/bin/lumivo" "${@:2}"

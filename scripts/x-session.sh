#!/usr/bin/env bash
# Runs a command on the X server named by DISPLAY with a window manager
# (openbox) beside it, as a desktop would: the on-screen tests need one for
# full screen, activation and stacking. make test starts it under xvfb-run,
# with the server's key auto-repeat off ("-r"): on a loaded machine a key
# that xdotool presses may stay down past the repeat delay, and a repeat
# press would count as a second key.
set -euo pipefail

[ -n "${DISPLAY:-}" ] || { echo "x-session.sh: no DISPLAY" >&2; exit 1; }
command -v openbox >/dev/null || { echo "x-session.sh: openbox is missing (scripts/install-deps.sh)" >&2; exit 1; }

log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
wm=$!
# A manager that is already gone (killed from outside) leaves the command's
# result as it is.
trap 'kill $wm 2>/dev/null || true; wait $wm 2>/dev/null || true; rm -f "$log"' EXIT

# The manager is up once it owns the screen's WM_S0 selection and has set
# _NET_SUPPORTING_WM_CHECK on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 $wm 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || {
  echo "x-session.sh: the window manager did not start" >&2; cat "$log" >&2; exit 1; }

# The session has no message bus. Without an address libdbus would start one
# through the X server (dbus-launch --autolaunch) each time libvlc's video
# output holds the screensaver off: a fork of a threaded test process, whose
# child can hang for good under AddressSanitizer before it runs dbus-launch,
# keeping the test's sockets (a box simulator's port among them).
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lumivo-no-session-bus

"$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program on an X display of its own through the toolkit's xcb platform, for what
# the offscreen platform does not have: the X11 key bindings, popups that take the pointer.
#
#   run-on-xvfb.sh PROGRAM [ARGUMENT...]
#
# Exit status: the program's, or 77 (skipped) when no display server can be started.
set -u

readonly skip=77
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: no Xvfb (scripts/setup test installs it)" >&2
  exit $skip
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/trawlix-xvfb.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The server writes its display number once it is ready; -noreset keeps it up between clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "SKIPPED: Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit $skip
fi

# No session bus: the bus library would start one on this display, which outlives the test and
# whose connection the toolkit never closes.
DISPLAY=":$(head -n 1 "$tmp/display")" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"

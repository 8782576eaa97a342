#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the built Trawlix on a display and a session bus of its own, with accessibility on and a
# throw-away home, and drives it from outside through the accessibility bus (trawlix_e2e.py).
#
#   run-e2e.sh TRAWLIX_EXECUTABLE OUTPUT_DIR
#
# Screenshots and the program's output go to OUTPUT_DIR. Exit status: 0 passed, 1 failed,
# 77 skipped because no display server could be started.
set -u

readonly skip=77
if [ $# -ne 2 ]; then
  echo "usage: $0 TRAWLIX_EXECUTABLE OUTPUT_DIR" >&2
  exit 2
fi
exe=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in dbus-run-session xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# The distribution's python, which has the accessibility bindings.
/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || missing+=("python3-pyatspi")
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: missing ${missing[*]} (scripts/setup test installs them)" >&2
  exit 1
fi
if [ ! -x "$exe" ]; then
  echo "FAIL: no program at $exe" >&2
  exit 1
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/trawlix-e2e.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own, so that nothing else shows up in the screenshots; the display we were
# given only when there is no Xvfb.
if command -v Xvfb >/dev/null 2>&1; then
  # -noreset: the server must not reset when a short-lived client leaves while the program connects.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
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
  export DISPLAY=":$(head -n 1 "$tmp/display")"
elif [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "note: no Xvfb, using the display $DISPLAY"
else
  echo "SKIPPED: no display server (install xvfb, or run with DISPLAY set)" >&2
  exit $skip
fi

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime" "$tmp/work" "$out"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Only the private bus started below may be used.
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

dbus-run-session -- /usr/bin/python3 "$here/trawlix_e2e.py" \
  --exe "$exe" --out "$out" --work "$tmp/work"

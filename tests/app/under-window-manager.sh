#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb) managed by the openbox
# window manager, through Qt's xcb platform, so that window sizes go through a
# real window manager's hands. Exits 77 (skipped) only when Xvfb or openbox is
# not installed (scripts/deps.sh linux installs both).
#   under-window-manager.sh [--screen <W>x<H>] <program> [arguments...]
# The screen is 1280x800 unless --screen says otherwise.
set -euo pipefail

screen=1280x800
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/deps.sh linux installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 20 s for a file to hold a whole line (it may be there, and have
# content, before the line's end is written).
await() {
  for _ in $(seq 200); do
    [ -s "$1" ] && [ -z "$(tail -c 1 "$1")" ] && return 0
    sleep 0.1
  done
  echo "under-window-manager: $2 did not start" >&2
  exit 1
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
await "$work/display" Xvfb
export DISPLAY=":$(head -n 1 "$work/display")"

# openbox runs its start-up command once it manages the screen. Its cache
# folder is the run's own, not one in the home folder.
XDG_CACHE_HOME="$work/cache" openbox --sm-disable --startup "sh -c 'echo ready >\"$work/wm\"'" >"$work/openbox.log" 2>&1 &
wm=$!
await "$work/wm" openbox

mkdir -m 700 "$work/runtime"
set +e
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb VELQUIST_TEST_WINDOW_MANAGER=openbox "$@"
status=$?
set -e
exit $status

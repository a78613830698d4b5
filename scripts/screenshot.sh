#!/usr/bin/env bash
# Shows the window as a user sees it: starts the built kvr under Xvfb, types
# the example risks and claims files' paths into the two boxes, presses Enter
# to run the criticism (answering any invalid-date message with Enter), saves
# a picture of the window, scrolls the log to its first line (Ctrl+Home in
# it) for a second picture, and closes the window with Alt+F.
#   bash scripts/screenshot.sh [OUTPUT.png]   (default docs/kvr-window.png;
#   the second picture gets "-top" before the extension)
set -euo pipefail
source "$(dirname "$0")/deps.sh"

if [ "${1:-}" != "--inside-x" ]; then
  kvr_install_deps
  kvr_build "$KVR_ROOT/build"
  out=$(realpath -m "${1:-$KVR_ROOT/docs/kvr-window.png}")
  mkdir -p "$(dirname "$out")"
  exec xvfb-run -a -s "-screen 0 1100x700x24" bash "$0" --inside-x "$out"
fi

out=$2
# Typed as a user in the project folder would type them.
cd "$KVR_ROOT"
risks=examples/data/riscos.dbf
claims=examples/data/sinistros.dbf

# A Brazilian user's regional settings, as for the example run of kvr-cli.
LC_ALL=${LC_ALL:-pt_BR.UTF-8} "$KVR_ROOT/build/bin/kvr" &
kvr_pid=$!
trap 'kill "$kvr_pid" 2>/dev/null || true' EXIT

# The window starts with the keyboard in edArqRisco.
window=$(xdotool search --sync --onlyvisible --name '^VORAN - ' | head -1)
sleep 0.5
xdotool type --delay 2 "$risks"
xdotool key Tab
xdotool type --delay 2 "$claims"
xdotool key Return

# The run holds the window until it ends; it is over when no message box is
# up and the program has used no processor time for a second.
cpu_time() { awk '{ print $14 + $15 }' "/proc/$kvr_pid/stat"; }
idle=0
answered=0
while ((idle < 4)); do
  sleep 0.25
  if box=$(xdotool search --onlyvisible --name '^VERURIVIZORU KVR$' 2>/dev/null | head -1) && [ -n "$box" ]; then
    xdotool key Return
    answered=$((answered + 1))
    idle=0
    continue
  fi
  now=$(cpu_time)
  if [ "${now}" = "${last:-}" ]; then idle=$((idle + 1)); else idle=0; fi
  last=$now
done

echo "Run over; $answered message box(es) answered; window: $(xdotool getwindowname "$window")"
import -window "$window" "$out"
xdotool mousemove --window "$window" 300 300 click 1 key ctrl+Home   # into edLog
sleep 0.5
import -window "$window" "${out%.png}-top.png"
xdotool key alt+f
wait "$kvr_pid"
trap - EXIT
echo "Saved $out and ${out%.png}-top.png"

#!/usr/bin/env bash
# The editor in a real Win32 window, under Wine on an X display (run it inside xvfb-run):
# opens it through the test host, compares a screenshot of the client area with the headless
# snapshot of the panel, drags the master volume knob with a synthetic mouse and checks that
# the edit reached the host as automation.
#   editor_under_wine.sh EDITOR_HOST_EXE SNAPSHOT_COMMAND WORK_DIR
# SNAPSHOT_COMMAND is run with the PNG file to write appended (it may hold options).
# WINEPREFIX and friends come from the caller. Exits non-zero on the first failed check; the
# screenshots stay in WORK_DIR for a look.
set -euo pipefail
host_exe=$1 snapshot_tool=$2 work=$3
mkdir -p "$work"
log="$work/editor-host.log"
convert=/usr/bin/convert compare=/usr/bin/compare import=/usr/bin/import

fail() {
  echo "editor check FAILED: $*" >&2
  echo "--- test host output:" >&2
  cat "$log" >&2 || true
  touch "$work/stop"
  exit 1
}

rm -f "$work/stop"
wine "$host_exe" --stop-file "$work/stop" --seconds 90 >"$log" 2>"$work/editor-host.err" &
host_pid=$!

for _ in $(seq 1 300); do
  grep -q '^origin ' "$log" 2>/dev/null && break
  kill -0 "$host_pid" 2>/dev/null || fail "the test host ended before opening the editor"
  sleep 0.1
done
grep -q '^open 1 child yes' "$log" || fail "effEditOpen did not make a child window"
read -r _ x y _ width height < <(grep '^origin ' "$log")
echo "editor client area at $x,$y, ${width}x$height"

# The first opening plays the display's start-up sequence for 3.5 s; then the panel is at rest.
sleep 5
"$import" -window root "$work/screen.png"
"$convert" "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/window.png"
# shellcheck disable=SC2086  # the command's own words
$snapshot_tool "$work/snapshot-full.png" >/dev/null || fail "the headless snapshot failed"
"$convert" "$work/snapshot-full.png" -crop "${width}x${height}+0+0" +repage "$work/snapshot.png"
differing=$("$compare" -metric AE "$work/window.png" "$work/snapshot.png" "$work/difference.png" 2>&1 || true)
echo "screenshot against headless snapshot: $differing pixels differ"
[ "$differing" = "0" ] || fail "the window shows other pixels than the headless snapshot"

# "Volume Master" (parameter 10) is the knob at 616,88-660,132; 30 pixels up add 0.3.
knob_x=$((x + 638)) knob_y=$((y + 110))
xdotool mousemove "$knob_x" "$knob_y"
sleep 0.3
xdotool mousedown 1
for step in $(seq 1 6); do
  sleep 0.05
  xdotool mousemove "$knob_x" "$((knob_y - 5 * step))"
done
sleep 0.3
xdotool mouseup 1
sleep 1

grep -q '^beginEdit 10 ' "$log" || fail "no begin of an edit of parameter 10"
grep -q '^automate 10 ' "$log" || fail "no automation of parameter 10 reached the host"
grep -q '^endEdit 10 ' "$log" || fail "no end of the edit of parameter 10"
final=$(grep '^automate 10 ' "$log" | tail -1 | cut -d' ' -f3)
echo "master volume after the drag: $final ($(grep -c '^automate 10 ' "$log") automation calls)"
awk -v v="$final" 'BEGIN { exit !(v > 0.58 && v < 0.62) }' || fail "master volume $final, expected 0.6"

touch "$work/stop"
for _ in $(seq 1 200); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$host_pid" || fail "the test host failed at closing the editor"
grep -q 'editor window destroyed' "$log" || fail "effEditClose left the editor window behind"
echo "editor check passed"

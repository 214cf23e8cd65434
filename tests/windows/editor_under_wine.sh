#!/usr/bin/env bash
# The editor in a real Win32 window, under Wine on an X display (run it inside xvfb-run):
# opens it through the test host, compares a screenshot of the client area with the headless
# snapshot of the panel, drags the master volume knob with a synthetic mouse and checks that
# the edit reached the host as automation; then two instances' editors side by side.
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

# The first opening plays the display's start-up sequence for 3.5 s; then the panel is at rest
# and must show the headless snapshot's pixels. A slow machine gets a few more looks.
# shellcheck disable=SC2086  # the command's own words
$snapshot_tool "$work/snapshot-full.png" >/dev/null || fail "the headless snapshot failed"
"$convert" "$work/snapshot-full.png" -crop "${width}x${height}+0+0" +repage "$work/snapshot.png"
sleep 4
for attempt in $(seq 1 10); do
  "$import" -window root "$work/screen.png"
  "$convert" "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/window.png"
  differing=$("$compare" -metric AE "$work/window.png" "$work/snapshot.png" "$work/difference.png" 2>&1 || true)
  [ "$differing" = "0" ] && break
  sleep 1
done
echo "screenshot against headless snapshot: $differing pixels differ (look $attempt)"
[ "$differing" = "0" ] || fail "the window shows other pixels than the headless snapshot"

# "Volume Master" (parameter 10, 0.3 in program 0) is the knob at 616,88-660,132; the knob
# follows the mouse at 100 pixels for the whole range, 1000 pixels with Shift held.
knob_x=$((x + 638)) knob_y=$((y + 110))
drag() {  # drag UP_PIXELS STEPS [KEY]: press on the knob, move up in steps, release
  local up=$1 steps=$2 key=${3:-}
  xdotool mousemove "$knob_x" "$knob_y"
  sleep 0.3
  [ -z "$key" ] || xdotool keydown "$key"
  xdotool mousedown 1
  for step in $(seq 1 "$steps"); do
    sleep 0.05
    xdotool mousemove "$knob_x" "$((knob_y - up * step / steps))"
  done
  sleep 0.3
  xdotool mouseup 1
  [ -z "$key" ] || xdotool keyup "$key"
  sleep 0.5
}
expect_volume() {  # expect_volume LOW HIGH WHAT
  local value
  value=$(grep '^automate 10 ' "$log" | tail -1 | cut -d' ' -f3)
  echo "master volume after $3: $value"
  awk -v v="$value" -v lo="$1" -v hi="$2" 'BEGIN { exit !(v > lo && v < hi) }' ||
    fail "master volume $value after $3, expected between $1 and $2"
}

drag 30 6
grep -q '^beginEdit 10 ' "$log" || fail "no begin of an edit of parameter 10"
grep -q '^automate 10 ' "$log" || fail "no automation of parameter 10 reached the host"
grep -q '^endEdit 10 ' "$log" || fail "no end of the edit of parameter 10"
expect_volume 0.58 0.62 "a 30-pixel drag"
# Shift, read with GetAsyncKeyState, makes the drag ten times finer.
drag 50 5 shift
expect_volume 0.64 0.66 "a 50-pixel drag with Shift"
# Past the window's top edge the captured mouse reports negative positions: the knob ends at 1.
drag $((110 + y + 40)) 8
expect_volume 0.999 1.001 "a drag beyond the window's edge"
edits=$(grep -c '^beginEdit 10 ' "$log")
[ "$edits" = 3 ] && [ "$(grep -c '^endEdit 10 ' "$log")" = 3 ] ||
  fail "three drags should make three edit gestures, saw $edits"

touch "$work/stop"
for _ in $(seq 1 200); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$host_pid" || fail "the test host failed at closing the editor"
grep -q '^closed, editor window destroyed' "$log" || fail "effEditClose left the editor window behind"
grep -q '^reopened 1 child yes, closed, editor window destroyed' "$log" ||
  fail "the second opening of the editor went wrong"

# Two instances with an editor each: one closed while the other draws and takes a drag, then
# reopened; the window class they share lives until the last window goes.
if ! wine "$host_exe" --two-editors >"$work/two-editors.log" 2>"$work/two-editors.err"; then
  cat "$work/two-editors.log" >&2
  fail "two editors side by side went wrong"
fi
grep -q '^two editors passed' "$work/two-editors.log" || fail "the two-editor check did not finish"
echo "two editors side by side: both drew, one closed, the other drew and took a drag, reopened"
echo "editor check passed"

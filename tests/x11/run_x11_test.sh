#!/bin/sh
# Runs under Xvfb: opens the editor in a real X11 window through the test host, checks that the
# window shows exactly the headless snapshot, then drags the Click knob with xdotool and checks
# that the host received the edit gesture and the automation.
# usage: run_x11_test.sh X11_TEST_HOST TWX9_SNAPSHOT WORK_DIR
set -eu
host=$1
snapshot=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

"$host" "$work/ready" "$work/quit" > "$work/host.out" 2> "$work/host.err" &
host_pid=$!

i=0
while [ ! -f "$work/ready" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 $host_pid 2>/dev/null; then
        echo "the test host did not open the editor"; cat "$work/host.err"
        kill $host_pid 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
window=$(cat "$work/ready")

/usr/bin/import -window "$window" "$work/window.png"
"$snapshot" "$work/headless.png"
differing=$(/usr/bin/compare -metric AE "$work/window.png" "$work/headless.png" null: 2>&1 || true)
if [ "$differing" != "0" ]; then
    echo "the window differs from the headless snapshot in $differing pixels"
    touch "$work/quit"; wait $host_pid || true
    exit 1
fi

# The Click knob (tag 1) sits at 88,88-132,132: press in its middle, move up 30 pixels, let go.
xdotool mousemove --window "$window" 110 110 sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --window "$window" 110 100 sleep 0.1 mousemove --window "$window" 110 90 sleep 0.1 \
    mousemove --window "$window" 110 80 sleep 0.2 mouseup 1 sleep 0.5
touch "$work/quit"
wait $host_pid

cat "$work/host.out"
grep -q "^begin 1$" "$work/host.out" || { echo "no begin of the edit"; exit 1; }
grep -q "^automate 1 " "$work/host.out" || { echo "no automation of the knob"; exit 1; }
grep -q "^end 1$" "$work/host.out" || { echo "no end of the edit"; exit 1; }
# From 0.5 the knob went up by 30 pixels: 0.8.
grep -q "^automate 1 0.8000$" "$work/host.out" || { echo "the knob did not reach 0.8"; exit 1; }
# A host that hands over a window id that does not exist gets a refusal, and lives on.
[ "$("$host" --bad-parent)" = "refused" ] || { echo "a bad parent window was not refused"; exit 1; }
echo "editor window under X11: snapshot equal, drag automated, bad parent refused"

#!/usr/bin/env bash
# The cost of every twx9-bench workload as one table: instructions counted by callgrind (stable
# where wall time on a shared machine is not), or the wall time as the median of five runs.
# Where the processor has AVX2, the instruction counts come for both lane widths the organ has
# (TWX9_LANES=sse2 holds it to four floats); wall times are of the lanes it chooses.
#
#   tools/bench/callgrind.sh [options] [build dir] [frames]
#     (no mode)   instructions per frame of every render workload at 44100 and 96000 Hz, and the
#                 instructions of one program switch (host call or MIDI), one Mono change and
#                 one drawbar controller, and of the block after each
#     --wall      wall time per workload: ns per frame and real-time factor, µs per change
#     --summary   only the figures the organ is held to, each against its target: in
#                 instructions and per lane width, the full chain with 12 voices at 44100 Hz,
#                 idle, a program switch and a drawbar controller; then the full chain's
#                 real-time factor
#     --jobs N    callgrind runs side by side (default 4)
#
# The build dir defaults to build; frames (per render workload, default 44032) is rounded up to
# whole blocks of 512 by the renderer, so keep it a multiple of 512.
set -euo pipefail
cd "$(dirname "$0")/../.."

mode=instructions
jobs=4
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wall) mode=wall ;;
    --summary) mode=summary ;;
    --jobs) jobs="$2"; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) positional+=("$1") ;;
  esac
  shift
done
build="${positional[0]:-build}"
frames="${positional[1]:-44032}"
changes=20   # per change workload: each one is followed by its block
repetitions=5
bench="$build/twx9-bench"
[ -x "$bench" ] || { echo "callgrind.sh: $bench not built" >&2; exit 1; }
command -v valgrind >/dev/null || [ "$mode" = wall ] || { echo "callgrind.sh: valgrind not found" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

change_pattern='^(program_switch|midi_program_change|mono_change|drawbar_controller)/'
all=$("$bench" --benchmark_list_tests=true)
# The scenario names in the benchmarks' order, each once (the rates follow from kBenchRates).
scenarios=$(printf '%s\n' $all | sed 's|/.*||' | awk '!seen[$0]++')
rates=$(printf '%s\n' $all | sed 's|.*/||' | awk '!seen[$0]++')
# The lane widths to count: both where the processor has AVX2.
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then lane_widths="sse2 avx2"; else lane_widths="sse2"; fi
block=512   # the renderer's block, in frames

# count LANES WORKLOAD FUNCTION N: the instructions callgrind collects inside FUNCTION on those
# lanes, written to a file named after them. Construction, warm-up and the attacks are left out.
count() {
  local file="$out/$1.$(printf '%s' "$2" | tr '/' '_').$3"
  local forced=(env)
  [ "$1" = sse2 ] && forced=(env TWX9_LANES=sse2)
  "${forced[@]}" valgrind --tool=callgrind --callgrind-out-file="$file.out" --collect-atstart=no \
    --toggle-collect="$3*" "$bench" --render "$2" "$4" >/dev/null 2>&1 \
    || { echo "callgrind.sh: callgrind failed on $2" >&2; exit 1; }
  sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$file.out" >"$file"
}

# runs WORKLOAD...: counts each workload on every lane width (change workloads twice: the change
# and the block after), at most $jobs at a time.
runs() {
  local w l
  for l in $lane_widths; do
    for w in "$@"; do
      if [[ "$w" =~ $change_pattern ]]; then
        count "$l" "$w" countedChange "$changes" &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        count "$l" "$w" countedBlockAfter "$changes" &
      else
        count "$l" "$w" countedRender "$frames" &
      fi
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
  done
  wait
}

# total LANES WORKLOAD FUNCTION: what count left behind.
total() {
  local file="$out/$1.$(printf '%s' "$2" | tr '/' '_').$3"
  [ -s "$file" ] || { echo "callgrind.sh: no count for $2 on $1" >&2; exit 1; }
  cat "$file"
}

# wall FILTER: the timed benchmarks as CSV aggregates; only the medians are kept.
wall() {
  "$bench" --benchmark_filter="$1" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
    | awk -F, 'NR > 1 && $1 ~ /_median"$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print }' OFS=,
}

instructions_table() {
  runs $all
  local r l
  printf '%-28s' 'instructions per frame'
  for r in $rates; do for l in $lane_widths; do printf '%12s' "$r $l"; done; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] && continue
    printf '%-28s' "$s"
    for r in $rates; do for l in $lane_widths; do
      awk -v t="$(total "$l" "$s/$r" countedRender)" -v f="$frames" 'BEGIN { printf "%12.1f", t / f }'
    done; done
    echo
  done
  echo
  printf '%-28s' 'instructions per change'
  for r in $rates; do for l in $lane_widths; do printf '%12s' "$r $l"; done; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] || continue
    for part in countedChange countedBlockAfter; do
      if [ "$part" = countedChange ]; then printf '%-28s' "$s"; else printf '%-28s' "  the block after it"; fi
      for r in $rates; do for l in $lane_widths; do
        awk -v t="$(total "$l" "$s/$r" "$part")" -v n="$changes" 'BEGIN { printf "%12d", t / n }'
      done; done
      echo
    done
  done
}

wall_table() {
  wall "-$change_pattern" >"$out/render.csv"
  wall "$change_pattern" >"$out/change.csv"
  echo "wall time, median of $repetitions repetitions"
  printf '%-22s' ''; for r in $rates; do printf '%24s' "$r Hz"; done; echo
  printf '%-22s' 'workload'; for r in $rates; do printf '%12s%12s' 'ns/frame' 'real time'; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] && continue
    printf '%-22s' "$s"
    for r in $rates; do
      awk -F, -v n="$s/$r" '$1 == n { printf "%12.1f%11.1fx", $11 * 1e9, $12 }' "$out/render.csv"
    done
    echo
  done
  echo
  printf '%-22s' 'change'; for r in $rates; do printf '%12s%12s' 'call µs' 'block µs'; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] || continue
    printf '%-22s' "$s"
    # The counters come in name order: block_after, then change.
    for r in $rates; do
      awk -F, -v n="$s/$r" '$1 == n { printf "%12.2f%12.1f", $12 * 1e6, $11 * 1e6 }' "$out/change.csv"
    done
    echo
  done
}

summary() {
  local target=full_chain_12/44100
  runs "$target" idle/44100 program_switch/44100 drawbar_controller/44100
  wall "^$target\$" >"$out/summary.csv"
  local realtime
  realtime=$(awk -F, -v n="$target" '$1 == n { printf "%.1f", $12 }' "$out/summary.csv")
  row() { awk -v l="$1" -v v="$2" -v c="$3" -v t="$4" 'BEGIN {
    met = (c == "<=" ? v <= t : c == ">=" ? v >= t : v < t)
    printf "%-58s %10s   target %s %s   %s\n", l, v, c, t, met ? "met" : "MISSED" }'; }
  per_frame() { awk -v t="$(total "$1" "$2" countedRender)" -v f="$frames" 'BEGIN { printf "%.1f", t / f }'; }
  per_change() { awk -v t="$(total "$1" "$2" countedChange)" -v n="$changes" 'BEGIN { printf "%d", t / n }'; }
  # A controller is carried out in the block after it: that block less a plain block.
  controller() {
    awk -v b="$(total "$1" drawbar_controller/44100 countedBlockAfter)" -v n="$changes" \
      -v p="$(per_frame "$1" "$target")" -v f="$block" 'BEGIN { printf "%d", b / n - p * f }'
  }
  local l
  for l in $lane_widths; do
    row "full chain, 12 voices, 44100 Hz, $l: instructions/frame" "$(per_frame "$l" "$target")" "<=" \
      "$([ "$l" = avx2 ] && echo 650 || echo 850)"
  done
  for l in $lane_widths; do
    row "idle, every effect on, 44100 Hz, $l: instructions/frame" "$(per_frame "$l" idle/44100)" "<=" 400
  done
  for l in $lane_widths; do
    row "program switch, 44100 Hz, $l: instructions" "$(per_change "$l" program_switch/44100)" "<=" 50000
  done
  for l in $lane_widths; do
    row "drawbar controller, 44100 Hz, $l: instructions" "$(controller "$l")" "<=" 20000
  done
  row "full chain, 12 voices, 44100 Hz: real-time factor" "$realtime" ">=" 120
}

case "$mode" in
  instructions) instructions_table ;;
  wall) wall_table ;;
  summary) summary ;;
esac

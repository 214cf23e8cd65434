#!/usr/bin/env bash
# The cost of every twx9-bench workload as one table: instructions counted by callgrind (stable
# where wall time on a shared machine is not), or the wall time as the median of five runs.
#
#   tools/bench/callgrind.sh [options] [build dir] [frames]
#     (no mode)   instructions per frame of every render workload at 44100 and 96000 Hz, and the
#                 instructions of one program switch (host call or MIDI) and one Mono change and of
#                 the block after each
#     --wall      wall time per workload: ns per frame and real-time factor, µs per change
#     --summary   only the target rows: full chain with 12 voices at 44100 Hz in instructions per
#                 frame and as real-time factor, and the program switch in µs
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

change_pattern='^(program_switch|midi_program_change|mono_change)/'
all=$("$bench" --benchmark_list_tests=true)
# The scenario names in the benchmarks' order, each once (the rates follow from kBenchRates).
scenarios=$(printf '%s\n' $all | sed 's|/.*||' | awk '!seen[$0]++')
rates=$(printf '%s\n' $all | sed 's|.*/||' | awk '!seen[$0]++')

# count WORKLOAD FUNCTION N: the instructions callgrind collects inside FUNCTION, written to a
# file named after the workload and the function. Construction, warm-up and the attacks are
# left out.
count() {
  local file="$out/$(printf '%s' "$1" | tr '/' '_').$2"
  valgrind --tool=callgrind --callgrind-out-file="$file.out" --collect-atstart=no \
    --toggle-collect="$2*" "$bench" --render "$1" "$3" >/dev/null 2>&1 \
    || { echo "callgrind.sh: callgrind failed on $1" >&2; exit 1; }
  sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$file.out" >"$file"
}

# runs WORKLOAD...: counts each workload (change workloads twice: the change and the block after),
# at most $jobs at a time.
runs() {
  local w
  for w in "$@"; do
    if [[ "$w" =~ $change_pattern ]]; then
      count "$w" countedChange "$changes" &
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
      count "$w" countedBlockAfter "$changes" &
    else
      count "$w" countedRender "$frames" &
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
  wait
}

# total WORKLOAD FUNCTION: what count left behind.
total() {
  local file="$out/$(printf '%s' "$1" | tr '/' '_').$2"
  [ -s "$file" ] || { echo "callgrind.sh: no count for $1" >&2; exit 1; }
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
  printf '%-28s' 'instructions per frame'; for r in $rates; do printf '%12s' "$r Hz"; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] && continue
    printf '%-28s' "$s"
    for r in $rates; do awk -v t="$(total "$s/$r" countedRender)" -v f="$frames" 'BEGIN { printf "%12.1f", t / f }'; done
    echo
  done
  echo
  printf '%-28s' 'instructions per change'; for r in $rates; do printf '%12s' "$r Hz"; done; echo
  for s in $scenarios; do
    [[ "$s/" =~ $change_pattern ]] || continue
    for part in countedChange countedBlockAfter; do
      if [ "$part" = countedChange ]; then printf '%-28s' "$s"; else printf '%-28s' "  the block after it"; fi
      for r in $rates; do awk -v t="$(total "$s/$r" "$part")" -v n="$changes" 'BEGIN { printf "%12d", t / n }'; done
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
  runs "$target"
  # Two runs: the CSV output wants the same counters on every row.
  wall "^$target\$" >"$out/summary.csv"
  wall '^program_switch/44100$' >>"$out/summary.csv"
  local per_frame realtime switch
  per_frame=$(awk -v t="$(total "$target" countedRender)" -v f="$frames" 'BEGIN { printf "%.1f", t / f }')
  realtime=$(awk -F, -v n="$target" '$1 == n { printf "%.1f", $12 }' "$out/summary.csv")
  switch=$(awk -F, '$1 == "program_switch/44100" { printf "%.1f", $12 * 1e6 }' "$out/summary.csv")
  row() { awk -v l="$1" -v v="$2" -v c="$3" -v t="$4" 'BEGIN {
    met = (c == "<=" ? v <= t : c == ">=" ? v >= t : v < t)
    printf "%-52s %10s   target %s %s   %s\n", l, v, c, t, met ? "met" : "MISSED" }'; }
  row "full chain, 12 voices, 44100 Hz: instructions/frame" "$per_frame" "<=" 1000
  row "full chain, 12 voices, 44100 Hz: real-time factor" "$realtime" ">=" 120
  row "program switch, 44100 Hz: µs (median of $repetitions)" "$switch" "<" 50
}

case "$mode" in
  instructions) instructions_table ;;
  wall) wall_table ;;
  summary) summary ;;
esac

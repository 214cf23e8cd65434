#!/usr/bin/env bash
# Instructions per rendered frame for each benchmark workload, counted by callgrind: stable
# where wall time on a shared machine is not. Usage: tools/bench/callgrind.sh [build dir] [frames]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
frames="${2:-44032}"
bench="$build/twx9-bench"
[ -x "$bench" ] || { echo "callgrind.sh: $bench not built" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

workloads=$("$bench" --benchmark_list_tests=true)
printf '%-20s %14s %12s\n' workload instructions per_frame
for w in $workloads; do
  # Only the render call is collected: construction, warm-up and the attacks are left out.
  valgrind --tool=callgrind --callgrind-out-file="$out/$w.out" --collect-atstart=no \
    --toggle-collect='countedRender*' "$bench" --render "$w" "$frames" 2>/dev/null
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/$w.out")
  awk -v w="$w" -v t="$total" -v f="$frames" 'BEGIN { printf "%-20s %14d %12.1f\n", w, t, t / f }'
done

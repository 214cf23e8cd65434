#!/usr/bin/env bash
# What a frame costs through each built binary, the VST edition and the CLAP edition, in the
# full-chain workload: instructions counted by callgrind inside the blocks (the binding, the
# organ and the binary's own entry all included), and the CLAP edition's figure against the
# VST one's, held to within 2 %.
#   tools/bench/editions.sh [build dir] [frames]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
frames="${2:-44032}"
bench="$build/twx9-editions-bench"
[ -x "$bench" ] || { echo "editions.sh: $bench not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "editions.sh: valgrind not found" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for edition in vst clap; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$edition.out" --collect-atstart=no \
    --toggle-collect='countedEditionRender*' "$bench" --render "$edition" "$frames" >/dev/null 2>&1 &
done
wait
per_frame() { awk -v f="$frames" '/^summary:/ { printf "%.1f", $2 / f }' "$out/$1.out"; }
vst=$(per_frame vst)
clap=$(per_frame clap)
awk -v v="$vst" -v c="$clap" 'BEGIN {
  d = (c - v) / v * 100
  printf "full chain, 12 voices, 44100 Hz: instructions/frame  VST %s  CLAP %s  (%+.2f %%, target within 2 %%: %s)\n",
    v, c, d, (d <= 2 && d >= -2) ? "met" : "MISSED"
  exit (d <= 2 && d >= -2) ? 0 : 1 }'

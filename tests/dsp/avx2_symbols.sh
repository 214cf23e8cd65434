#!/usr/bin/env bash
# Code built for AVX2 must never stand in for code built for the other processors. An inline
# function that the compiler kept out of line in an AVX2 file becomes a weak copy there, and the
# linker may take that copy for every caller in the plug-in, which would then fault on a
# processor without AVX2. This fails when any function an AVX2 object defines for the linker
# is also defined by an object built without it.
#
#   tests/dsp/avx2_symbols.sh LIBRARY...   (the product's static libraries; NM may name nm)
set -euo pipefail
nm="${NM:-nm}"
defined="$(mktemp)"
trap 'rm -f "$defined"' EXIT

# One line per function an object offers the linker (T, and W for the weak copies of inline
# code): "<wide|plain> <symbol>". Data, such as the weak reference to the exception personality
# routine that every object with unwinding tables holds, runs no instruction.
for library in "$@"; do
  "$nm" -A --defined-only "$library" | awk '
    { n = split($1, where, ":"); member = where[n - 1]; type = $(NF - 1); symbol = $NF
      if (type !~ /^[TWi]$/) next
      print (member ~ /_avx2\.cpp\.o(bj)?$/ ? "wide" : "plain"), symbol }'
done | sort -u >"$defined"

wide=$(awk '$1 == "wide" { print $2 }' "$defined" | sort -u)
[ -n "$wide" ] || { echo "avx2_symbols: no AVX2 object in $*" >&2; exit 1; }
clashes=$(comm -12 <(printf '%s\n' "$wide") <(awk '$1 == "plain" { print $2 }' "$defined" | sort -u))
if [ -n "$clashes" ]; then
  echo "avx2_symbols: defined both for AVX2 and without it:" >&2
  printf '%s\n' "$clashes" | c++filt >&2
  exit 1
fi
echo "avx2_symbols: $(printf '%s\n' "$wide" | wc -l) symbols built for AVX2, none shared with the rest"
printf '%s\n' "$wide" | c++filt

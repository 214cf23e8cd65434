#!/usr/bin/env bash
# The linked plug-in runs AVX instructions only in the functions built for AVX2, which it calls
# only where the processor has them: those of namespace avx2, the members whose names end in
# Avx2 and, where a build keeps them out of line, the helpers on eight floats or four doubles,
# which nothing else can call. Any other function holding a VEX-encoded instruction would fault
# on a processor without AVX.
#
#   tests/dsp/avx2_code.sh BINARY   (TWX9.so or TWX9.dll; OBJDUMP may name objdump)
set -euo pipefail
objdump="${OBJDUMP:-objdump}"
[ -f "$1" ] || { echo "avx2_code: no binary $1" >&2; exit 1; }
# In AT&T syntax every VEX-encoded instruction's mnemonic starts with v.
holders=$("$objdump" -d --no-show-raw-insn -C "$1" | awk '
  /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
  $2 ~ /^v[a-z]/ && !(name in seen) { seen[name] = 1; print name }')
[ -n "$holders" ] || { echo "avx2_code: no AVX2 code in $1" >&2; exit 1; }
strays=$(printf '%s\n' "$holders" | grep -v -e 'avx2::' -e 'Avx2(' -e 'lanes::Float8' -e 'organ_math::Double4' || true)
if [ -n "$strays" ]; then
  echo "avx2_code: AVX instructions outside the AVX2 functions of $1:" >&2
  printf '%s\n' "$strays" >&2
  exit 1
fi
echo "avx2_code: AVX instructions only in the $(printf '%s\n' "$holders" | wc -l) functions built for AVX2"
printf '%s\n' "$holders"

#!/usr/bin/env bash
# Every native test again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# in build-asan/. Ardour's and Qtractor's own processes cannot load a sanitized plug-in, so their
# checks stay in the release run. The soaks are left to scripts/soak.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sanitizer flags are the asan preset's (CMakePresets.json).
cmake --preset asan >/dev/null
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -LE 'ardour|foreign-host|soak'

#!/usr/bin/env bash
# Both soaks under AddressSanitizer and UndefinedBehaviorSanitizer, from the sanitizer build
# (build-asan/ as scripts/asan-tests.sh makes it, or the folder given):
#   ten minutes of seeded random playing: every sample finite and bounded, memory flat
#     (TWX9_SOAK_AUDIO_SECONDS, default 600; TWX9_SOAK_SEED);
#   the hostile soak: every kind of bad input, each round in its own process, a table per kind
#     (TWX9_SOAK_SECONDS of rounds, default 60; TWX9_SOAK_JOBS rounds at once, default 4).
# usage: scripts/soak.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"

# The sanitizer flags are the asan preset's (CMakePresets.json), in the folder given.
cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j"${TWX9_SOAK_BUILD_JOBS:-$(nproc)}" --target TWX9 twx9_soak_tests twx9_hostile_soak_tests
if cmake --build "$build" --target help | grep -q twx9-render; then
  cmake --build "$build" -j"${TWX9_SOAK_BUILD_JOBS:-$(nproc)}" --target twx9-render
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/tests/robust/twx9_soak_tests" || status=1
"$build/tests/robust/twx9_hostile_soak_tests" || status=1
exit "$status"

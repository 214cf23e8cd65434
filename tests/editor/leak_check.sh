#!/bin/sh
# Builds the editor tests with AddressSanitizer (and its LeakSanitizer) in build-asan/ and runs
# them, the 200 open/close cycles included; any leak or memory error fails the run.
# usage: tests/editor/leak_check.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-asan}
# The sanitizer flags are the asan preset's (CMakePresets.json), so that this check and
# scripts/asan-tests.sh can share build-asan/.
cmake --preset asan -B "$build" > /dev/null
cmake --build "$build" -j2 --target twx9_editor_tests twx9_kit_tests twx9_snapshot_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
"$build/tests/kit/twx9_kit_tests"
"$build/tests/editor/twx9_editor_tests"
"$build/tests/editor/twx9_snapshot_tests"
echo "editor under AddressSanitizer: no leaks, no memory errors"

#!/bin/sh
# Builds the editor tests with AddressSanitizer (and its LeakSanitizer) in build-asan/ and runs
# them, the 200 open/close cycles included; any leak or memory error fails the run.
# usage: tests/editor/leak_check.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
    -DCMAKE_C_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" > /dev/null
cmake --build "$build" -j2 --target twx9_editor_tests twx9_kit_tests twx9_snapshot_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
"$build/tests/kit/twx9_kit_tests"
"$build/tests/editor/twx9_editor_tests"
"$build/tests/editor/twx9_snapshot_tests"
echo "editor under AddressSanitizer: no leaks, no memory errors"

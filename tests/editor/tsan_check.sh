#!/bin/sh
# Builds the editor's stress test with ThreadSanitizer and runs it: the audio thread's
# notifications must reach the editor without a data race. The plug-in's accepted races are
# named in tests/stress/tsan.supp; the editor adds none.
# usage: tests/editor/tsan_check.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-tsan}
# The sanitizer flags are the tsan preset's (CMakePresets.json), in the folder given.
cmake --preset tsan -B "$build" > /dev/null
cmake --build "$build" -j2 --target twx9_editor_stress_tests
TSAN_OPTIONS="suppressions=$PWD/tests/stress/tsan.supp halt_on_error=1 exitcode=66" \
TWX9_STRESS_SECONDS="${TWX9_STRESS_SECONDS:-5}" "$build/tests/editor/twx9_editor_stress_tests"
echo "editor notifications under ThreadSanitizer: no races"

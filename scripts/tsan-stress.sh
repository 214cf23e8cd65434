#!/usr/bin/env bash
# The two-thread stress tests (the VST and the CLAP edition), the voice-pool tests and the
# program bank's held values under ThreadSanitizer, in build-tsan/.
# Any report that the suppressions in tests/stress/tsan.supp do not name fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sanitizer flags are the tsan preset's (CMakePresets.json).
cmake --preset tsan >/dev/null
cmake --build build-tsan -j2 --target TWX9 TWX9_clap twx9_stress_tests twx9_clap_stress_tests twx9_engine_tests twx9_shell_tests

export TSAN_OPTIONS="suppressions=$PWD/tests/stress/tsan.supp halt_on_error=1 exitcode=66 second_deadlock_stack=1"
TWX9_STRESS_SECONDS="${TWX9_STRESS_SECONDS:-8}" build-tsan/tests/stress/twx9_stress_tests
TWX9_STRESS_SECONDS="${TWX9_STRESS_SECONDS:-8}" build-tsan/tests/clap/twx9_clap_stress_tests
build-tsan/tests/engine/twx9_engine_tests --gtest_filter='VoicePool.*'
build-tsan/tests/plugin/twx9_shell_tests --gtest_filter='ProgramBank.*:HeldParameters.*'

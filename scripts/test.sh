#!/usr/bin/env bash
# The test command: installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
# The soaks are scripts/soak.sh's, under the sanitizers.
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE soak
scripts/tsan-stress.sh
tests/editor/tsan_check.sh build-tsan
scripts/asan-tests.sh

# The Windows build and its tests under Wine, when that stage exists.
if [ -x scripts/test-windows.sh ]; then scripts/test-windows.sh; fi

# The long runs last, so that a failure in them leaves every stage above run: the soaks under
# the sanitizers (reusing build-asan/), each fuzz target for a minute from its corpus, then the
# oscillators and the organ over many hours of audio in the release build; all run, whichever
# fails.
status=0
scripts/soak.sh || status=1
scripts/fuzz.sh || status=1
ctest --test-dir build --output-on-failure -j"$(nproc)" -L soak-release || status=1
exit "$status"

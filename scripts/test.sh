#!/usr/bin/env bash
# The test command: installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/tsan-stress.sh
tests/editor/tsan_check.sh build-tsan
scripts/asan-tests.sh

# The Windows build and its tests under Wine, when that stage exists.
if [ -x scripts/test-windows.sh ]; then scripts/test-windows.sh; fi

#!/usr/bin/env bash
# The main job: installs what is needed, builds the plug-in and shows what it reports of itself.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
echo "Plug-in: $(pwd)/build/TWX9.so"

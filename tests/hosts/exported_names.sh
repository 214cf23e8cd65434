#!/usr/bin/env bash
# What a host's loader can find in the Linux plug-in: exactly the entry point under its two
# names, so that nothing inside can clash with a host's own symbols.
# Usage: exported_names.sh PATH/TWX9.so
set -euo pipefail

names=$(nm -D --defined-only "$1" | awk '{print $3}' | LC_ALL=C sort | tr '\n' ' ')
echo "exported: $names"
if [ "$names" != "VSTPluginMain main " ]; then
  echo "FAIL: expected exactly VSTPluginMain and main" >&2
  exit 1
fi

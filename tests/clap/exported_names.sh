#!/usr/bin/env bash
# What a host's loader can find in the Linux CLAP plug-in: exactly its entry record, a data
# symbol, so that nothing inside can clash with a host's own symbols.
# Usage: exported_names.sh PATH/TWX9.clap
set -euo pipefail

symbols=$(nm -D --defined-only "$1" | awk '{print $2, $3}' | LC_ALL=C sort | tr '\n' ' ')
echo "exported: $symbols"
case "$symbols" in
  "D clap_entry " | "R clap_entry ") ;;
  *) echo "FAIL: expected exactly the data symbol clap_entry" >&2; exit 1 ;;
esac

#!/usr/bin/env bash
# Debian's qtractor scanner, a real CLAP host's loader, reads the built plug-in: it must list
# TWX9 with two audio inputs, two outputs and at least the 66 parameters.
# Usage: qtractor_scan.sh PATH/TWX9.clap
set -euo pipefail
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "FAIL: $scanner is missing (scripts/install-deps.sh installs qtractor)" >&2; exit 1; }
plugin=$(realpath "$1")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
line=$(printf 'CLAP:%s\n' "$plugin" | HOME="$home" XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen \
  timeout 60 "$scanner" 2>/dev/null | grep '^CLAP|TWX9|' || true)
echo "scanner: $line"
IFS='|' read -r kind name audio notes params _ <<<"$line"
[ "$kind" = CLAP ] && [ "$name" = TWX9 ] || { echo "FAIL: no line for TWX9" >&2; exit 1; }
[ "$audio" = "2:2" ] || { echo "FAIL: audio ports $audio, expected 2:2" >&2; exit 1; }
[ "${notes%%:*}" -ge 1 ] || { echo "FAIL: no note input ($notes)" >&2; exit 1; }
[ "${params%%:*}" -ge 66 ] || { echo "FAIL: $params parameters, expected 66 or more" >&2; exit 1; }

#!/usr/bin/env bash
# Lets Ardour's own VST 2.4 scanner load the built plug-in, as the DAW does before offering it,
# and checks what it records: name, vendor, unique id, an instrument with two inputs and outputs.
# Usage: ardour_scan.sh ABSOLUTE/PATH/TWX9.so
set -euo pipefail

plugin="$1"
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "FAIL: $scanner is missing; scripts/install-deps.sh installs the ardour package" >&2
  exit 1
fi
case "$plugin" in
  /*) ;;
  *) echo "FAIL: the scanner needs an absolute path, got $plugin" >&2; exit 1 ;;
esac

# A private home, so that no cache or blacklist of an earlier run (or of the user) takes part.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/cache"

env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  LXVST_PATH="$(dirname "$plugin")" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  "$scanner" -f "$plugin" >"$work/scan.log" 2>&1 || {
  echo "FAIL: the scanner rejected $plugin:" >&2
  cat "$work/scan.log" >&2
  exit 1
}
cat "$work/scan.log"

# Ardour 7 keeps one XML cache file per scanned binary (older versions wrote .fsi files).
mapfile -t caches < <(find "$work" -type f \( -name '*.v2i' -o -name '*.fsi' \))
if [ "${#caches[@]}" -ne 1 ]; then
  echo "FAIL: expected one cache file from the scanner, found ${#caches[@]}" >&2
  find "$work" -type f >&2
  exit 1
fi
cache="${caches[0]}"
echo "Recorded in $(basename "$cache"):"
cat "$cache"

failures=0
# The value of attribute $1 of the plug-in's entry.
attribute() {
  grep -o "<VST2Info [^>]*" "$cache" | grep -o " $1=\"[^\"]*\"" | head -n 1 | sed 's/^[^"]*"//; s/"$//'
}
expect() {
  local actual
  actual=$(attribute "$1")
  if [ "$actual" = "$2" ]; then
    echo "ok: $1 = \"$2\""
  else
    echo "FAIL: $1 is \"$actual\", expected \"$2\"" >&2
    failures=$((failures + 1))
  fi
}

if [ "$(grep -c "<VST2Info " "$cache")" -ne 1 ]; then
  echo "FAIL: expected exactly one plug-in entry" >&2
  failures=$((failures + 1))
fi
grep -q "binary=\"$plugin\"" "$cache" || { echo "FAIL: the cache does not name $plugin" >&2; failures=$((failures + 1)); }
expect name "TWX9"
expect creator "Klingelstein Sonax"
expect id "1245860149"   # "JBQ5", first character most significant
expect category "Instrument"
expect is_instrument "1"
expect n_inputs "2"
expect n_outputs "2"
expect n_midi_inputs "1"
expect can_process_replace "1"
expect has_editor "1"

exit $((failures > 0))

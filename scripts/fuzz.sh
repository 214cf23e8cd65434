#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang, in build-fuzz/) and runs each for
# TWX9_FUZZ_SECONDS seconds (default 60), all at once, from a copy of its committed corpus
# in tests/fuzz/corpus/. Any crash, sanitizer report or non-finite output fails the run; the
# input that caused it is kept in the scratch folder the failure message names.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${TWX9_FUZZ_SECONDS:-60}"
targets=(host_calls dispatcher state clap_calls midi)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${TWX9_FUZZ_BUILD_JOBS:-4}"

root="$PWD"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/twx9-fuzz.XXXXXX")"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target/corpus" "$scratch/$target/found"
  cp tests/fuzz/corpus/"$target"/* "$scratch/$target/corpus/"
  # New inputs go to the scratch copy only; the committed corpus stays as it is.
  (cd "$scratch/$target" &&
    "$root/build-fuzz/tests/fuzz/twx9_fuzz_$target" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/$target/found/" \
      corpus >"$scratch/$target/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target/log" | grep -o '[0-9]*$' || true)"
    echo "fuzz $target: ${seconds} s, ${runs:-?} inputs, no failure"
  else
    failed=1
    echo "fuzz $target: FAILED; log and input in $scratch/$target/" >&2
    grep -m1 -E 'non-finite output|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' \
      "$scratch/$target/log" >&2 || tail -n 20 "$scratch/$target/log" >&2
  fi
done
if [ "$failed" -eq 0 ]; then rm -rf "$scratch"; fi
exit "$failed"

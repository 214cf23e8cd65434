#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds TWX9.dll and its test programs, runs them under
# Wine, compares the Windows build's texts and sound with the Linux build's (build/TWX9.so, or
# the build folder named by TWX9_NATIVE_BUILD), and opens the editor in a real Win32 window
# under Xvfb. Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
toolchain=cmake/mingw-w64-x86_64.cmake
static_link="-static -static-libgcc -static-libstdc++"

# The Linux build is the reference; scripts/test.sh has made it already when it calls us.
native=${TWX9_NATIVE_BUILD:-build}
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release
cmake --build "$native" -j"$jobs" --target TWX9 twx9_scenario_cli twx9-render

# The toolchain is read when a build folder is first configured only.
cross_configure() {  # cross_configure DIR [CMAKE OPTIONS]
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@"
  else
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@"
  fi
}
cross_configure build-win
cmake --build build-win -j"$jobs"

echo "== TWX9.dll imports:"
x86_64-w64-mingw32-objdump -p build-win/TWX9.dll | grep 'DLL Name'

# A fresh Wine prefix of our own, outside the repository, removed at the end.
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1 || true
wineserver -w
# One server and one set of Wine's own services for the tests without a window, started here
# with their output elsewhere: else they inherit the first test's output pipe and ctest waits
# for them to go. Each test program then starts in a fraction of a second.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

# Runs the Windows tests matching a filter; shows the comparison lines, or everything on failure.
windows_tests() {
  local output="$work/windows-tests.log"
  if wine build-win/tests/windows/twx9_windows_tests.exe --gtest_filter="$1" >"$output" 2>&1; then
    grep -E '^(math|Linux|\[  PASSED)' "$output"
  else
    cat "$output"
    return 1
  fi
}

echo "== Windows tests under Wine"
"$native/tests/windows/twx9_scenario" "$native/TWX9.so" "$work/linux"
export TWX9_NATIVE_SCENARIO="$work/linux" TWX9_WINDOWS_SCENARIO="$work/windows"
ctest --test-dir build-win --output-on-failure
echo "== How the two builds' renders of the session compare"
windows_tests 'WindowsSound.*'
unset TWX9_WINDOWS_SCENARIO

# The renders above differ in the last bits because each build carries its own C library's
# sin, cos, atan and pow. Linked with one deterministic set of those on both sides, the two
# builds must render the session identically to the bit.
echo "== Both builds with the same math functions"
same=build-win-samemath
mkdir -p "$same"
gcc -O2 -fPIC -fvisibility=hidden -fno-builtin -ffp-contract=off \
  -c tests/windows/reference_math.c -o "$same/reference_math_linux.o"
x86_64-w64-mingw32-gcc-posix -O2 -fno-builtin -ffp-contract=off \
  -c tests/windows/reference_math.c -o "$same/reference_math_windows.o"
cmake -S . -B "$same/linux" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_MODULE_LINKER_FLAGS="$PWD/$same/reference_math_linux.o" >/dev/null
cross_configure "$same/windows" \
  -DCMAKE_MODULE_LINKER_FLAGS="$static_link $PWD/$same/reference_math_windows.o" >/dev/null
rm -f "$same/linux/TWX9.so" "$same/windows/TWX9.dll"  # relinked with this run's objects
cmake --build "$same/linux" -j"$jobs" --target twx9_scenario_cli >/dev/null
cmake --build "$same/windows" -j"$jobs" --target TWX9 >/dev/null
"$same/linux/tests/windows/twx9_scenario" "$same/linux/TWX9.so" "$work/linux-same-math"
TWX9_PLUGIN="$PWD/$same/windows/TWX9.dll" TWX9_NATIVE_SCENARIO="$work/linux-same-math" \
  TWX9_EXPECT_BIT_EXACT=1 \
  windows_tests 'WindowsSound.*:WindowsTexts.Every*'

echo "== The editor in a Win32 window under Xvfb"
# Wine's desktop process must start on the X display, so the windowless server goes first.
wineserver -k
wineserver -w
rm -rf build-win/editor-check
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  tests/windows/editor_under_wine.sh build-win/tests/windows/twx9_editor_host.exe \
  "$native/twx9-render --plugin $native/TWX9.so --snapshot" build-win/editor-check

echo "Windows stage passed."

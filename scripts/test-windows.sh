#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds TWX9.dll and its test programs, runs them under
# Wine, compares the Windows build's texts and sound with the Linux build's (build/TWX9.so, or
# the build folder named by TWX9_NATIVE_BUILD), and opens the editor in a real Win32 window
# under Xvfb; then builds the release archives (scripts/package.sh) and loads what they hold.
# Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
toolchain=cmake/mingw-w64-x86_64.cmake
static_link="-static -static-libgcc -static-libstdc++"

# The Linux build is the reference; scripts/test.sh has made it already when it calls us.
native=${TWX9_NATIVE_BUILD:-build}
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release
cmake --build "$native" -j"$jobs" --target TWX9 TWX9_clap twx9_scenario_cli twx9_clap_scenario twx9-render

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
echo "== TWX9.clap imports:"
x86_64-w64-mingw32-objdump -p build-win/TWX9.clap | grep 'DLL Name'
OBJDUMP=x86_64-w64-mingw32-objdump tests/dsp/avx2_code.sh build-win/TWX9.dll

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

# Runs the Windows tests matching a filter (in the VST test program, or the one named second;
# on an X display of its own when the third says "display"); shows the comparison lines, or
# everything on failure.
windows_tests() {
  local output="$work/windows-tests.log"
  local program=${2:-build-win/tests/windows/twx9_windows_tests.exe}
  local runner=()
  [ "${3:-}" != display ] || runner=(xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp")
  if "${runner[@]}" wine "$program" --gtest_filter="$1" >"$output" 2>&1; then
    grep -E '^(math|Linux|the |\[  PASSED)' "$output"
  else
    cat "$output"
    return 1
  fi
}
clap_tests=build-win/tests/windows/twx9_windows_clap_tests.exe

echo "== Windows tests under Wine"
"$native/tests/windows/twx9_scenario" "$native/TWX9.so" "$work/linux"
"$native/tests/clap/twx9_clap_scenario" "$native/TWX9.clap" "$work/linux-clap"
export TWX9_NATIVE_SCENARIO="$work/linux" TWX9_WINDOWS_SCENARIO="$work/windows"
export TWX9_NATIVE_CLAP_SCENARIO="$work/linux-clap"
ctest --test-dir build-win --output-on-failure
echo "== The two builds' renders of the sessions, to the bit"
windows_tests 'WindowsSound.*'
echo "== The CLAP edition's renders of its session on both builds, to the bit"
windows_tests 'WindowsClapSound.*' "$clap_tests"
# Where the processor has AVX2 both builds took the eight-float lanes above; the Windows build's
# four-float lanes must give the same bits.
echo "== The same, the Windows build held to four-float lanes (TWX9_LANES=sse2)"
TWX9_LANES=sse2 windows_tests 'WindowsSound.*'
unset TWX9_WINDOWS_SCENARIO

echo "== The release archives, unpacked and loaded through the test hosts"
# What a user downloads: the archives must hold exactly these files, the renderer must find the
# plug-in beside it, and the DLL out of the zip must play and name everything as the .so out of
# the tarball does.
TWX9_NATIVE_BUILD="$native" scripts/package.sh >"$work/archives.txt"
mapfile -t archives <"$work/archives.txt"
unpacked=$work/unpacked
mkdir -p "$unpacked"
unzip -q "${archives[0]}" -d "$unpacked"
tar -xzf "${archives[1]}" -C "$unpacked"
win=$(basename "${archives[0]}" .zip)
lin=$(basename "${archives[1]}" .tar.gz)
expected=$(printf '%s\n' "$lin/TWX9.so" "$lin/TWX9.clap" "$lin/licences/display-font.txt" "$lin/manual.md" \
  "$lin/twx9-render" "$lin/TWX9.lv2/manifest.ttl" "$lin/TWX9.lv2/twx9.ttl" "$lin/TWX9.lv2/presets.ttl" \
  "$lin/TWX9.lv2/twx9.so" "$lin/TWX9.lv2/twx9_ui.so" \
  "$win/TWX9.dll" "$win/TWX9.clap" "$win/licences/GPL-3.txt" "$win/licences/display-font.txt" \
  "$win/licences/gcc-runtime-libraries.txt" "$win/licences/mingw-w64-runtime.txt" "$win/manual.md" | LC_ALL=C sort)
listing=$(cd "$unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$listing" != "$expected" ]; then
  printf 'FAILED: the archives hold\n%s\ninstead of\n%s\n' "$listing" "$expected"
  exit 1
fi
if ! "$unpacked/$lin/twx9-render" --list-programs | grep -q '^ 0  muddy moods SPLIT$'; then
  echo "FAILED: the renderer out of the tarball does not load the plug-in beside it"
  exit 1
fi
# (lilv also tries the archive's other files as bundles, and says so on its error stream.)
lv2_info=$(LV2_PATH="$unpacked/$lin" lv2info urn:klingelstein-sonax:twx9 2>/dev/null || true)
if ! grep -q 'Name: *TWX9$' <<<"$lv2_info"; then
  echo "FAILED: an LV2 host does not find the bundle out of the tarball"
  exit 1
fi
"$native/tests/windows/twx9_scenario" "$unpacked/$lin/TWX9.so" "$work/archived-linux"
TWX9_PLUGIN="$unpacked/$win/TWX9.dll" TWX9_NATIVE_SCENARIO="$work/archived-linux" \
  windows_tests 'WindowsSound.*:WindowsTexts.Every*'
"$native/tests/clap/twx9_clap_scenario" "$unpacked/$lin/TWX9.clap" "$work/archived-linux-clap"
TWX9_CLAP="$unpacked/$win/TWX9.clap" TWX9_NATIVE_CLAP_SCENARIO="$work/archived-linux-clap" \
  windows_tests 'WindowsClap*' "$clap_tests"

echo "== The editor in a Win32 window under Xvfb"
# Wine's desktop process must start on the X display, so the windowless server goes first.
wineserver -k
wineserver -w
rm -rf build-win/editor-check
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  tests/windows/editor_under_wine.sh build-win/tests/windows/twx9_editor_host.exe \
  "$native/twx9-render --plugin $native/TWX9.so --snapshot" build-win/editor-check
echo "== The CLAP editor in a Win32 window under Xvfb"
wineserver -k
wineserver -w
TWX9_WINDOW_TESTS=1 windows_tests 'WindowsClapEditor.*' "$clap_tests" display

echo "Windows stage passed."

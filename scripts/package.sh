#!/usr/bin/env bash
# Builds the release archives into dist/ and prints their names:
#   TWX9-VERSION-windows-x64.zip      TWX9.dll, TWX9.clap, the manual, the licences of what they carry
#   TWX9-VERSION-linux-x86_64.tar.gz  TWX9.so, TWX9.clap, the LV2 bundle TWX9.lv2/, twx9-render, the
#                                     manual, the licence of the font
# VERSION is the CMake project version. The build folders are build/ and build-win/, or those
# named by TWX9_NATIVE_BUILD and TWX9_WINDOWS_BUILD. Archives of the same commit are the same
# bytes: every file carries the commit's time, in name order, without owners.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2
native=${TWX9_NATIVE_BUILD:-build}
windows=${TWX9_WINDOWS_BUILD:-build-win}

version=$(sed -n 's/^project(TWX9 VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no project version in CMakeLists.txt" >&2; exit 1; }

# The builds talk on the error stream, so that the standard output names only the archives.
{
  [ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$native" -j"$jobs" --target TWX9 TWX9_clap twx9-render twx9_lv2_plugin twx9_lv2_ui_module
  [ -f "$windows/CMakeCache.txt" ] ||
    cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
  cmake --build "$windows" -j"$jobs" --target TWX9 TWX9_clap
} >&2

# The manual is docs/manual.md; until it is written, the README serves as the manual.
manual=docs/manual.md
[ -f "$manual" ] || manual=README.md

# The DLL and the .clap link the C and C++ runtimes of mingw-w64's GCC (libgcc, libstdc++, winpthreads)
# statically: GCC's runtime libraries come under the GPL with the GCC Runtime Library Exception,
# mingw-w64's runtime and winpthreads under their own terms. Both builds carry the display font.
gcc_terms=/usr/share/doc/gcc-mingw-w64-base/copyright
mingw_terms=/usr/share/doc/mingw-w64-x86-64-dev/copyright
gpl=/usr/share/common-licenses/GPL-3
bundle=(manifest.ttl twx9.ttl presets.ttl twx9.so twx9_ui.so)
for file in "$native/TWX9.so" "$native/TWX9.clap" "${bundle[@]/#/$native/TWX9.lv2/}" "$native/twx9-render" \
  "$windows/TWX9.dll" "$windows/TWX9.clap" "$manual" resources/FONT-LICENSE.txt \
  "$gcc_terms" "$mingw_terms" "$gpl"; do
  [ -f "$file" ] || { echo "package.sh: $file is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_name=TWX9-$version-windows-x64
linux_name=TWX9-$version-linux-x86_64

stage() {  # stage FOLDER SOURCE:NAME...
  local folder=$work/$1
  shift
  mkdir -p "$folder/licences"
  for pair in "$@"; do cp "${pair%%:*}" "$folder/${pair#*:}"; done
}
stage "$windows_name" "$windows/TWX9.dll:TWX9.dll" "$windows/TWX9.clap:TWX9.clap" "$manual:manual.md" \
  resources/FONT-LICENSE.txt:licences/display-font.txt \
  "$gcc_terms:licences/gcc-runtime-libraries.txt" "$gpl:licences/GPL-3.txt" \
  "$mingw_terms:licences/mingw-w64-runtime.txt"
stage "$linux_name" "$native/TWX9.so:TWX9.so" "$native/TWX9.clap:TWX9.clap" "$native/twx9-render:twx9-render" "$manual:manual.md" \
  resources/FONT-LICENSE.txt:licences/display-font.txt
mkdir -p "$work/$linux_name/TWX9.lv2"
for name in "${bundle[@]}"; do cp "$native/TWX9.lv2/$name" "$work/$linux_name/TWX9.lv2/$name"; done

epoch=$(git log -1 --format=%ct 2>/dev/null || echo 0)
find "$work/$windows_name" "$work/$linux_name" -exec touch -h -d "@$epoch" {} +

# Written under temporary names in dist/ and renamed, so that a failure leaves no half archive.
mkdir -p dist
dist=$PWD/dist
trap 'rm -rf "$work" "$dist"/.*.partial' EXIT
export TZ=UTC  # zip keeps local times
rm -f "$dist"/.*.partial
(cd "$work" && find "$windows_name" | LC_ALL=C sort | zip -q -X -@ "$dist/.$windows_name.zip.partial")
(cd "$work" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -cf - "$linux_name") |
  gzip -n -9 >"$dist/.$linux_name.tar.gz.partial"
mv "$dist/.$windows_name.zip.partial" "$dist/$windows_name.zip"
mv "$dist/.$linux_name.tar.gz.partial" "$dist/$linux_name.tar.gz"
echo "dist/$windows_name.zip"
echo "dist/$linux_name.tar.gz"

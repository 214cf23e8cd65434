#!/usr/bin/env bash
# The main job: installs what is needed, builds the organ (the Linux plug-ins and LV2 bundle, the
# renderer and, with mingw-w64, the Windows plug-ins), plays the built-in demo song into out/demo.wav, draws the editor
# panel into out/panel.png and says where everything is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what the demo needs; scripts/test.sh builds and runs the tests.
cmake --build build -j"$(nproc)" --target TWX9 TWX9_clap twx9_lv2_ttl twx9_lv2_plugin \
  twx9_lv2_ui_module twx9-render

mkdir -p out
echo
echo "== Demo song (the plug-in played through its VST 2.4 entry point by build/twx9-render)"
build/twx9-render -o out/demo.wav

echo
echo "== Editor panel"
panel="no picture (see the message above)"
if build/twx9-render --snapshot out/panel.png; then panel="$(pwd)/out/panel.png"; fi

# The Windows plug-in, when the cross compiler is there (scripts/install-deps.sh installs it).
windows="not built (no mingw-w64 cross compiler)"
windows_failed=0
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo
  echo "== Windows plug-in"
  if cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release &&
     cmake --build build-win -j"$(nproc)" --target TWX9 TWX9_clap; then
    windows="$(pwd)/build-win/TWX9.dll, $(pwd)/build-win/TWX9.clap"
  else
    windows="the cross build failed (see above)"
    windows_failed=1
  fi
fi

echo
echo "Demo song:        $(pwd)/out/demo.wav"
echo "Editor panel:     $panel"
echo "Linux plug-ins:   $(pwd)/build/TWX9.so, $(pwd)/build/TWX9.clap, $(pwd)/build/TWX9.lv2/"
echo "Windows plug-ins: $windows"
echo "Renderer:         $(pwd)/build/twx9-render  (build/twx9-render --help)"
exit "$windows_failed"

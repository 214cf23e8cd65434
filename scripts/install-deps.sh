#!/usr/bin/env bash
# Installs what building and testing TWX9 needs on a fresh Debian 12 machine (idempotent).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libpng-dev libsndfile1-dev
)
# Checks against real hosts and the other platform.
packages+=(dpf-plugins-vst ardour)
# A real CLAP host's scanner (the CLAP edition's check).
packages+=(qtractor)
# The LV2 edition: LV2's own headers and bundles, the validator (sord_validate), lilv
# for the tests that load the bundle as a host does, and jalv to play it stand-alone.
packages+=(lv2-dev sordi liblilv-dev lilv-utils jalv)
packages+=(xvfb xauth xdotool x11-utils imagemagick)
packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine)
# The release archives (scripts/package.sh) and their check.
packages+=(zip unzip)
# GoogleTest as sources, built with the cross compiler for the Windows test programs.
packages+=(googletest)
packages+=(valgrind)
# The libFuzzer targets: clang with its fuzzer and sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi

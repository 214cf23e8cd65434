# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threading variant, which has
# std::thread and std::mutex in GCC 12):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-win -j2          # -> build-win/TWX9.dll
# Test programs built here run under Wine through ctest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TWX9_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TWX9_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TWX9_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TWX9_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TWX9_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TWX9_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TWX9_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The plug-in and every test program carry their C and C++ runtimes inside, so a Windows machine
# (or a fresh Wine prefix) needs nothing but its system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The command-line tools need Linux libraries (libsndfile, libpng); the cross build makes the
# plug-in and its Windows test programs only.
set(TWX9_BUILD_TOOLS OFF CACHE BOOL "Build the renderer and benchmarks")

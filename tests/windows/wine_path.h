// The Windows name of a path from the build system: Wine maps the Unix root to drive Z:, so
// "/x/build-win/TWX9.dll" becomes "Z:\x\build-win\TWX9.dll"; Windows paths keep their drive.
#pragma once

#include <string>

inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The four dlopen calls the test host makes, answered by the Windows loader, so the same host
// source loads TWX9.dll exactly as a Windows host does (LoadLibrary, GetProcAddress).
#pragma once

#include <windows.h>

#include <string>

#include "tests/windows/wine_path.h"

#define RTLD_NOW 2
#define RTLD_LOCAL 0

namespace twx9_dlfcn {
inline std::string& lastError() {
    static std::string text;
    return text;
}
}  // namespace twx9_dlfcn

inline void* dlopen(const char* path, int) {
    const std::string name = windowsPath(path ? path : "");
    HMODULE module = LoadLibraryA(name.c_str());
    if (!module) twx9_dlfcn::lastError() = "LoadLibrary failed for " + name + ", error " +
                                           std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* module, const char* name) {
    FARPROC procedure = GetProcAddress(static_cast<HMODULE>(module), name);
    return reinterpret_cast<void*>(procedure);
}

inline int dlclose(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) ? 0 : 1; }

inline const char* dlerror() {
    return twx9_dlfcn::lastError().empty() ? nullptr : twx9_dlfcn::lastError().c_str();
}

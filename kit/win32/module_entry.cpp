// The library entry routine of each Windows plug-in binary: keeps the module's handle for the
// back end, which loads the bitmaps from the module's resources and registers its window class
// with it.
#include <windows.h>

void* twx9ModuleHandle = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    twx9ModuleHandle = instance;
    return TRUE;
}

// A Windows host window for the editor: loads TWX9.dll, opens the editor in a top-level window
// through effEditOpen, runs a message loop with effEditIdle as hosts do, and reports on stdout
// where the editor sits on the screen and every edit the plug-in sends back.
//   twx9_editor_host [--plugin PATH] [--stop-file PATH] [--seconds N]
// It runs until the stop file exists or N seconds (default 60) have passed, then closes the
// editor, opens and closes it once more, and exits 0 when every window went as it should.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/host/test_host.h"
#include "tests/windows/wine_path.h"

namespace {

const wchar_t kHostClass[] = L"TWX9TestHostWindow";

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool fileExists(const std::string& path) {
    return !path.empty() && GetFileAttributesA(windowsPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char* callName(int32_t opcode) {
    switch (opcode) {
    case audioMasterAutomate: return "automate";
    case audioMasterBeginEdit: return "beginEdit";
    case audioMasterEndEdit: return "endEdit";
    default: return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string plugin = builtPluginPath(), stopFile;
    double seconds = 60.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--plugin") plugin = argv[i + 1];
        else if (option == "--stop-file") stopFile = argv[i + 1];
        else if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    TestHost host(plugin);
    if (!host.loaded()) {
        std::printf("error: %s\n", host.error().c_str());
        return 1;
    }
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) {
        std::printf("error: no editor rectangle\n");
        return 1;
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass;
    std::memset(&windowClass, 0, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kHostClass;
    RegisterClassExW(&windowClass);
    // The client area is the editor's rectangle, as a host sizes it.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT outer = {0, 0, width, height};
    AdjustWindowRect(&outer, style, FALSE);
    HWND window = CreateWindowExW(0, kHostClass, L"TWX9 test host", style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        std::printf("error: no host window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    const intptr_t opened = host.dispatch(effEditOpen, 0, 0, window);
    HWND editor = GetWindow(window, GW_CHILD);
    RECT editorRect = {0, 0, 0, 0};
    if (editor) GetClientRect(editor, &editorRect);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("open %d child %s %ldx%ld\n", static_cast<int>(opened), editor ? "yes" : "no",
                editorRect.right, editorRect.bottom);
    std::printf("origin %ld %ld size %d %d\n", origin.x, origin.y, width, height);

    const DWORD start = GetTickCount();
    DWORD lastIdle = 0;
    std::size_t reported = 0;
    bool quit = false;
    while (!quit) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const DWORD now = GetTickCount();
        // About 50 idles a second, as hosts call them from a timer.
        if (now - lastIdle >= 20) {
            host.dispatch(effEditIdle);
            lastIdle = now;
        }
        const std::vector<HostCall> calls = host.calls();
        for (; reported < calls.size(); ++reported) {
            const HostCall& call = calls[reported];
            if (const char* name = callName(call.opcode))
                std::printf("%s %d %.6f\n", name, static_cast<int>(call.index), static_cast<double>(call.opt));
        }
        if (fileExists(stopFile) || (now - start) / 1000.0 > seconds) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }

    host.dispatch(effEditClose);
    const bool childGone = !IsWindow(editor);
    std::printf("closed, editor window %s\n", childGone ? "destroyed" : "left behind");

    // A second opening registers the window class again and draws at once (no start-up
    // sequence); closing it leaves nothing behind either.
    const intptr_t reopened = host.dispatch(effEditOpen, 0, 0, window);
    HWND second = GetWindow(window, GW_CHILD);
    for (int i = 0; i < 10; ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        host.dispatch(effEditIdle);
        Sleep(20);
    }
    host.dispatch(effEditClose);
    const bool secondGone = second && !IsWindow(second);
    std::printf("reopened %d child %s, closed, editor window %s\n", static_cast<int>(reopened),
                second ? "yes" : "no", secondGone ? "destroyed" : "left behind");
    DestroyWindow(window);
    return childGone && reopened == 1 && secondGone ? 0 : 1;
}

// A Windows host window for the editor: loads TWX9.dll, opens the editor in a top-level window
// through effEditOpen, runs a message loop with effEditIdle as hosts do, and reports on stdout
// where the editor sits on the screen and every edit the plug-in sends back.
//   twx9_editor_host [--plugin PATH] [--stop-file PATH] [--seconds N]
// It runs until the stop file exists or N seconds (default 60) have passed, then closes the
// editor, opens and closes it once more, and exits 0 when every window went as it should.
//   twx9_editor_host --two-editors [--plugin PATH]
// Two instances of the plug-in, an editor each in a window of its own: one is closed while the
// other must go on drawing and taking the mouse, then reopened; the window class the two share
// must outlive the first close and go with the last. Prints what it saw, exits 0 when all held.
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

// A host window with the editor's rectangle as its client area, at x, y on the screen.
HWND makeHostWindow(int x, int y, int width, int height) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registered) {
        WNDCLASSEXW windowClass;
        std::memset(&windowClass, 0, sizeof(windowClass));
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = hostProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kHostClass;
        RegisterClassExW(&windowClass);
        registered = true;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT outer = {0, 0, width, height};
    AdjustWindowRect(&outer, style, FALSE);
    HWND window = CreateWindowExW(0, kHostClass, L"TWX9 test host", style, x, y, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

// The host's loop for `ms`: messages delivered, and idle about 50 times a second for each host.
void runLoop(TestHost* first, TestHost* second, DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (first) first->dispatch(effEditIdle);
        if (second) second->dispatch(effEditIdle);
        Sleep(20);
    }
}

// The pixels of a square of a window's client area, read back through its device context.
std::string pixelsOf(HWND window, int left, int top, int size) {
    std::string pixels;
    HDC dc = GetDC(window);
    if (!dc) return pixels;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x) pixels += std::to_string(GetPixel(dc, x, y)) + ",";
    ReleaseDC(window, dc);
    return pixels;
}

bool editorClassRegistered(AEffect* effect) {
    HMODULE plugin = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(effect->dispatcher), &plugin);
    WNDCLASSEXW info;
    info.cbSize = sizeof(info);
    return plugin && GetClassInfoExW(plugin, L"TWX9EditorWindow", &info);
}

int twoEditors(const std::string& plugin) {
    TestHost a(plugin), b(plugin);
    if (!a.loaded() || !b.loaded()) {
        std::printf("error: %s%s\n", a.error().c_str(), b.error().c_str());
        return 1;
    }
    ERect* rect = nullptr;
    a.dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) return 1;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    HWND windowA = makeHostWindow(0, 0, width, height), windowB = makeHostWindow(300, 250, width, height);
    bool good = true;
    auto check = [&good](bool holds, const char* what) {
        std::printf("%s: %s\n", what, holds ? "yes" : "NO");
        good = good && holds;
    };
    check(a.dispatch(effEditOpen, 0, 0, windowA) == 1 && b.dispatch(effEditOpen, 0, 0, windowB) == 1,
          "both editors open");
    HWND editorA = GetWindow(windowA, GW_CHILD), editorB = GetWindow(windowB, GW_CHILD);
    check(editorA && editorB && editorA != editorB, "each in its own window");
    runLoop(&a, &b, 4500);  // both start-up displays

    // The Click knob, 88,88-132,132 in the panel.
    const int knobLeft = 88, knobTop = 88, knobSize = 44;
    a.dispatch(effEditClose);
    check(!IsWindow(editorA) && GetWindow(windowA, GW_CHILD) == nullptr, "the closed editor's window is gone");
    check(IsWindow(editorB) != 0, "the other editor's window is still there");
    check(editorClassRegistered(b.effect()), "the window class is still registered");
    const std::string before = pixelsOf(editorB, knobLeft, knobTop, knobSize);
    b.setParameter(1, b.getParameter(1) > 0.5f ? 0.1f : 0.9f);
    runLoop(nullptr, &b, 200);
    check(pixelsOf(editorB, knobLeft, knobTop, knobSize) != before, "the other editor draws a change");

    // A drag on its knob: the press, moves up 30 pixels with the button held, the release.
    b.clearCalls();
    const float clickBefore = b.getParameter(1);
    const int x = knobLeft + knobSize / 2, y = knobTop + knobSize / 2;
    PostMessageW(editorB, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 3; ++step) PostMessageW(editorB, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 10 * step));
    PostMessageW(editorB, WM_LBUTTONUP, 0, MAKELPARAM(x, y - 30));
    runLoop(nullptr, &b, 300);
    bool automated = false;
    for (const HostCall& call : b.calls(audioMasterAutomate)) automated = automated || call.index == 1;
    check(automated && b.getParameter(1) != clickBefore, "the other editor takes a drag");

    check(a.dispatch(effEditOpen, 0, 0, windowA) == 1, "the closed editor opens again");
    editorA = GetWindow(windowA, GW_CHILD);
    runLoop(&a, &b, 400);
    check(editorA && IsWindow(editorA) && IsWindow(editorB), "both windows are there");
    const std::string beforeA = pixelsOf(editorA, knobLeft, knobTop, knobSize);
    a.setParameter(1, a.getParameter(1) > 0.5f ? 0.1f : 0.9f);
    runLoop(&a, &b, 200);
    check(pixelsOf(editorA, knobLeft, knobTop, knobSize) != beforeA, "the reopened editor draws a change");

    b.dispatch(effEditClose);
    check(IsWindow(editorA) && !IsWindow(editorB), "closing the other leaves the reopened one");
    check(editorClassRegistered(a.effect()), "the window class is still registered");
    a.dispatch(effEditClose);
    check(!IsWindow(editorA), "the last editor's window is gone");
    check(!editorClassRegistered(a.effect()), "the window class went with the last window");
    // Opening twice without a close keeps one window; the class comes back for it.
    const bool twice = a.dispatch(effEditOpen, 0, 0, windowA) == 1 && a.dispatch(effEditOpen, 0, 0, windowA) == 1;
    HWND only = GetWindow(windowA, GW_CHILD);
    check(twice && only && GetWindow(only, GW_HWNDNEXT) == nullptr, "a second open keeps one window");
    a.dispatch(effEditClose);
    check(!IsWindow(only), "and one close ends it");
    DestroyWindow(windowA);
    DestroyWindow(windowB);
    std::printf(good ? "two editors passed\n" : "two editors FAILED\n");
    return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string plugin = builtPluginPath(), stopFile;
    double seconds = 60.0;
    bool two = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--two-editors") {
            two = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) break;
        if (option == "--plugin") plugin = argv[i + 1];
        else if (option == "--stop-file") stopFile = argv[i + 1];
        else if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    if (two) return twoEditors(plugin);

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

    // The client area is the editor's rectangle, as a host sizes it.
    HWND window = makeHostWindow(0, 0, width, height);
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

// The Win32 back end: the editor as a GDI child window of the host's window, input from its
// messages, bitmaps from the plug-in's own BITMAP resources.
#include <windows.h>

#include <utility>

#include "kit/frame.h"
#include "kit/platform.h"

// The handle of this module, kept by DllMain (module_entry.cpp). Set before any host request can
// reach the editor.
extern void* twx9ModuleHandle;

namespace kitPlatform {

struct Window {
    HWND handle = nullptr;
    CFrame* frame = nullptr;
    bool tracking = false;
    // The mouse as the window's own messages last reported it. During a drag these decide when
    // the button went up, so a release is never seen before the moves queued ahead of it.
    int32_t buttons = 0;
    CPoint position;
};

}  // namespace kitPlatform

namespace {

using kitPlatform::Window;

const wchar_t kClassName[] = L"TWX9EditorWindow";
int registeredWindows = 0;  // windows alive with our class; the class goes with the last one

HINSTANCE moduleHandle() {
    if (twx9ModuleHandle) return static_cast<HINSTANCE>(twx9ModuleHandle);
    // Loaded without DllMain having run (cannot happen for a DLL, but costs nothing to cover):
    // the module that holds this very code.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleHandle), &self);
    return self;
}

int32_t modifierKeys() {
    // The high bit of GetAsyncKeyState: the key is down now.
    int32_t keys = 0;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) keys |= kShift;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) keys |= kControl;
    if (GetAsyncKeyState(VK_MENU) & 0x8000) keys |= kAlt;
    return keys;
}

int32_t buttonsOf(WPARAM flags) {
    int32_t buttons = 0;
    if (flags & MK_LBUTTON) buttons |= kLButton;
    if (flags & MK_MBUTTON) buttons |= kMButton;
    if (flags & MK_RBUTTON) buttons |= kRButton;
    return buttons;
}

CPoint pointOf(LPARAM position) {
    // Signed: a captured mouse dragged off the window's left or top edge reports negative values.
    return CPoint(static_cast<int16_t>(LOWORD(position)), static_cast<int16_t>(HIWORD(position)));
}

// Shows `region` of the back buffer. The rows handed to GDI start at the region's top, so the
// source rectangle spans the whole (top-down) DIB vertically and no origin convention can bite.
void blitRegion(HDC dc, const PixelSurface& buffer, const CRect& region) {
    const CRect r = region.intersected(buffer.bounds());
    if (r.isEmpty()) return;
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = buffer.width();
    info.bmiHeader.biHeight = -r.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB words are the bytes B, G, R, 0: BI_RGB order
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, r.left, r.top, r.width(), r.height(), r.left, 0, r.width(), r.height(),
                  buffer.row(r.top), &info, DIB_RGB_COLORS, SRCCOPY);
}

LRESULT CALLBACK windowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Window* window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (!window) return DefWindowProcW(handle, message, wParam, lParam);

    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // every pixel comes from the back buffer
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(handle, &paint);
        if (window->frame) {
            const RECT& lost = paint.rcPaint;
            blitRegion(dc, window->frame->backBuffer(), CRect(lost.left, lost.top, lost.right, lost.bottom));
        }
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        window->buttons = buttonsOf(wParam);
        window->position = pointOf(lParam);
        SetCapture(handle);
        // During a drag a second button only changes the state the drag loop reads.
        if (!window->tracking && window->frame)
            window->frame->onMouseDown(window->position, window->buttons | modifierKeys());
        if (!window->tracking && window->buttons == 0 && GetCapture() == handle) ReleaseCapture();
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        window->buttons = buttonsOf(wParam);
        window->position = pointOf(lParam);
        if (window->buttons == 0 && GetCapture() == handle) ReleaseCapture();
        return 0;
    case WM_MOUSEMOVE:
        window->buttons = buttonsOf(wParam);
        window->position = pointOf(lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse (a host dialog, Alt+Tab): the drag is over.
        if (reinterpret_cast<HWND>(lParam) != handle) window->buttons = 0;
        return 0;
    case WM_DESTROY:
        window->buttons = 0;
        window->handle = nullptr;
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

bool registerClass() {
    if (registeredWindows++ > 0) return true;
    WNDCLASSEXW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = moduleHandle();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
    --registeredWindows;
    return false;
}

void unregisterClass() {
    // Unregistered with the last window, so the DLL can be unloaded cleanly.
    if (registeredWindows > 0 && --registeredWindows == 0) UnregisterClassW(kClassName, moduleHandle());
}

// Delivers the messages waiting for this thread, as the host's own loop would between idles.
// Used only inside a drag loop, which runs in our window procedure and so blocks the host's loop.
void deliverPendingMessages(Window* window) {
    MSG message;
    bool any = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (message.message == WM_QUIT) {
            // The application is closing: end the drag and leave the quit for the host's loop.
            window->buttons = 0;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Nothing came: wait briefly for input instead of spinning the processor.
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

}  // namespace

namespace kitPlatform {

Window* createWindow(void* parent, int32_t width, int32_t height, CFrame* frame) {
    if (!parent || !registerClass()) return nullptr;
    Window* window = new Window;
    window->frame = frame;
    window->handle = CreateWindowExW(0, kClassName, L"TWX9", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                     width, height, static_cast<HWND>(parent), nullptr, moduleHandle(), window);
    if (!window->handle) {
        delete window;
        unregisterClass();
        return nullptr;
    }
    return window;
}

void destroyWindow(Window* window) {
    if (!window) return;
    if (window->handle) DestroyWindow(window->handle);
    delete window;
    unregisterClass();
}

void present(Window* window, const PixelSurface& backBuffer, const CRect& region) {
    if (!window || !window->handle) return;
    HDC dc = GetDC(window->handle);
    if (!dc) return;
    blitRegion(dc, backBuffer, region);
    ReleaseDC(window->handle, dc);
}

int32_t mouseButtons(Window* window) {
    if (!window) return 0;
    if (window->tracking) deliverPendingMessages(window);
    return window->buttons | modifierKeys();
}

CPoint mousePosition(Window* window) { return window ? window->position : CPoint(); }

// The host's message loop delivers the window's input to the window procedure; nothing waits.
void pumpEvents(Window*) {}

// The host's message loop calls the window procedure itself.
int eventSource(Window*) { return -1; }

void setTracking(Window* window, bool tracking) {
    if (!window) return;
    window->tracking = tracking;
    if (!tracking && window->buttons == 0 && window->handle && GetCapture() == window->handle)
        ReleaseCapture();
}

uint32_t tickCount() { return GetTickCount(); }

bool loadBitmap(int32_t id, PixelSurface& into) {
    into.resize(0, 0);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(moduleHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return false;
    BITMAP shape;
    bool loaded = false;
    if (GetObjectW(bitmap, sizeof(shape), &shape) == sizeof(shape) && shape.bmWidth > 0 && shape.bmHeight > 0) {
        const int32_t width = shape.bmWidth, height = shape.bmHeight;
        PixelSurface pixels(width, height, 0);
        BITMAPINFO info;
        ZeroMemory(&info, sizeof(info));
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top to bottom, as the kit keeps them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        if (screen && GetDIBits(screen, bitmap, 0, height, pixels.data().data(), &info, DIB_RGB_COLORS) == height) {
            // The fourth byte is not colour; the kit's words keep it 0.
            for (uint32_t& pixel : pixels.data()) pixel &= 0x00ffffff;
            into = std::move(pixels);
            loaded = true;
        }
        if (screen) ReleaseDC(nullptr, screen);
    }
    DeleteObject(bitmap);
    return loaded;
}

}  // namespace kitPlatform

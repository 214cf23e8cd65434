// The Xlib back end: a child of the host's window on its own display connection, presented with
// XPutImage; input is read when the kit asks, in idle and during a drag.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <memory>

#include "kit/embedded_bitmaps.h"
#include "kit/frame.h"
#include "kit/platform.h"

namespace kitPlatform {

struct Window {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool nativeLayout = false;  // the visual's pixels are 0x00RRGGBB words already
    // Plain memory, not a std::vector: these objects link straight into the plug-in, where a
    // template instance would be exported to the host.
    std::unique_ptr<uint32_t[]> converted;
    std::size_t convertedSize = 0;
    CFrame* frame = nullptr;
    int32_t buttons = 0;
    CPoint position;
    bool tracking = false;
};

}  // namespace kitPlatform

namespace {

using kitPlatform::Window;

int32_t modifiersOf(unsigned int state) {
    int32_t bits = 0;
    if (state & Button1Mask) bits |= kLButton;
    if (state & Button2Mask) bits |= kMButton;
    if (state & Button3Mask) bits |= kRButton;
    if (state & ShiftMask) bits |= kShift;
    if (state & ControlMask) bits |= kControl;
    if (state & Mod1Mask) bits |= kAlt;
    return bits;
}

int32_t buttonBit(unsigned int button) {
    switch (button) {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    default: return 0;  // wheel steps are no buttons here
    }
}

// A queued motion event can carry a button state newer than a pointer query: the state is
// taken from each event's own fields, in order.
void handle(Window* w, const XEvent& event, bool mayDispatch) {
    switch (event.type) {
    case ButtonPress: {
        const int32_t bit = buttonBit(event.xbutton.button);
        w->position = CPoint(event.xbutton.x, event.xbutton.y);
        w->buttons = modifiersOf(event.xbutton.state) | bit;
        if (bit && mayDispatch && !w->tracking) w->frame->onMouseDown(w->position, w->buttons);
        break;
    }
    case ButtonRelease:
        w->position = CPoint(event.xbutton.x, event.xbutton.y);
        w->buttons = modifiersOf(event.xbutton.state) & ~buttonBit(event.xbutton.button);
        break;
    case MotionNotify:
        w->position = CPoint(event.xmotion.x, event.xmotion.y);
        w->buttons = modifiersOf(event.xmotion.state);
        break;
    case Expose:
        w->frame->onExpose(CRect(event.xexpose.x, event.xexpose.y,
                                 event.xexpose.x + event.xexpose.width,
                                 event.xexpose.y + event.xexpose.height));
        break;
    default: break;
    }
}

void drain(Window* w, bool mayDispatch) {
    while (XPending(w->display) > 0) {
        XEvent event;
        XNextEvent(w->display, &event);
        handle(w, event, mayDispatch);
    }
}

// Xlib's default error handler ends the process; while the window is made, a bad parent id
// from the host must only make the editor fail to open. The host's own handler is put back.
bool creationFailed = false;
int noteCreationError(Display*, XErrorEvent*) {
    creationFailed = true;
    return 0;
}

}  // namespace

namespace kitPlatform {

Window* createWindow(void* parent, int32_t width, int32_t height, CFrame* frame) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const int screen = DefaultScreen(display);
    ::Window parentWindow = reinterpret_cast<uintptr_t>(parent);
    if (parentWindow == 0) parentWindow = RootWindow(display, screen);

    Window* w = new Window;
    w->display = display;
    w->frame = frame;
    w->visual = DefaultVisual(display, screen);
    w->depth = DefaultDepth(display, screen);
    w->nativeLayout = (w->depth == 24 || w->depth == 32) && w->visual->red_mask == 0xff0000 &&
                      w->visual->green_mask == 0x00ff00 && w->visual->blue_mask == 0x0000ff;

    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;  // the frame paints every pixel; no flash of grey
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            ButtonMotionMask;
    creationFailed = false;
    XErrorHandler hostHandler = XSetErrorHandler(noteCreationError);
    // X has no empty windows; a frame without its background bitmap gets one pixel.
    w->window = XCreateWindow(display, parentWindow, 0, 0, unsigned(width > 0 ? width : 1),
                              unsigned(height > 0 ? height : 1), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    w->gc = XCreateGC(display, w->window, 0, nullptr);
    XMapWindow(display, w->window);
    XSync(display, False);
    // A GC that the server refused still holds Xlib's own record: freed while our handler
    // takes the server's complaint about it. The window goes with the connection.
    if (creationFailed) {
        XFreeGC(display, w->gc);
        XSync(display, False);
    }
    XSetErrorHandler(hostHandler);
    if (creationFailed) {
        XCloseDisplay(display);
        delete w;
        return nullptr;
    }
    return w;
}

void destroyWindow(Window* w) {
    if (!w) return;
    XFreeGC(w->display, w->gc);
    XDestroyWindow(w->display, w->window);
    XCloseDisplay(w->display);
    delete w;
}

void present(Window* w, const PixelSurface& backBuffer, const CRect& region) {
    const int32_t width = backBuffer.width(), height = backBuffer.height();
    char* data;
    if (w->nativeLayout) {
        data = reinterpret_cast<char*>(const_cast<uint32_t*>(backBuffer.data().data()));
    } else {
        // Any other true-colour visual: place each channel under the visual's masks.
        if (w->convertedSize < backBuffer.data().size()) {
            w->convertedSize = backBuffer.data().size();
            w->converted.reset(new uint32_t[w->convertedSize]);
        }
        data = reinterpret_cast<char*>(w->converted.get());
    }
    XImage* image = XCreateImage(w->display, w->visual, unsigned(w->depth), ZPixmap, 0, data,
                                 unsigned(width), unsigned(height), 32, width * 4);
    if (!image) return;
    if (!w->nativeLayout) {
        for (int32_t y = region.top; y < region.bottom; ++y)
            for (int32_t x = region.left; x < region.right; ++x) {
                const uint32_t p = backBuffer.at(x, y);
                const unsigned long r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                auto place = [](unsigned long value, unsigned long mask) {
                    if (!mask) return 0ul;
                    int shift = 0;
                    while (!((mask >> shift) & 1)) ++shift;
                    int bits = 0;
                    while ((mask >> (shift + bits)) & 1) ++bits;
                    return ((value >> (8 - (bits > 8 ? 8 : bits))) << shift) & mask;
                };
                XPutPixel(image, x, y,
                          place(r, w->visual->red_mask) | place(g, w->visual->green_mask) |
                              place(b, w->visual->blue_mask));
            }
    }
    XPutImage(w->display, w->window, w->gc, image, region.left, region.top, region.left, region.top,
              unsigned(region.width()), unsigned(region.height()));
    image->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(image);
    XFlush(w->display);
}

int32_t mouseButtons(Window* w) {
    if (w->tracking) {
        // Let the drag loop wait briefly for the next event instead of spinning.
        if (XPending(w->display) == 0) {
            pollfd fd{ConnectionNumber(w->display), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        drain(w, false);
    }
    return w->buttons;
}

CPoint mousePosition(Window* w) { return w->position; }

void pumpEvents(Window* w) { drain(w, true); }

int eventSource(Window* w) { return w ? ConnectionNumber(w->display) : -1; }

void setTracking(Window* w, bool tracking) {
    if (w) w->tracking = tracking;
}

uint32_t tickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    // Counted from the first call, so the editor's int32 stamps stay positive for weeks.
    static const uint64_t start = ms;
    return uint32_t(ms - start);
}

bool loadBitmap(int32_t id, PixelSurface& into) { return loadEmbeddedBitmap(id, into); }

}  // namespace kitPlatform

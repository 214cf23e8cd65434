// Finds the editor's X11 window among the host window's children.
#include <X11/Xlib.h>

#include "lv2/x11_editor_window.h"

// The window the editor just opened is the newest child there at least of its size (its
// background bitmap may be a pixel wider and taller than the size it reports).
uintptr_t editorWindowIn(uintptr_t parent, int32_t width, int32_t height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    ::Window root = 0, above = 0, *children = nullptr;
    unsigned count = 0;
    uintptr_t found = 0;
    const ::Window in = parent ? ::Window(parent) : DefaultRootWindow(display);
    if (XQueryTree(display, in, &root, &above, &children, &count)) {
        // Children come bottom first: the newest is on top.
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.width >= width &&
                attributes.height >= height)
                found = children[i];
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}


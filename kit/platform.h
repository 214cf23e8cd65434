// What a window-system back end provides to the kit; one implementation is linked per product.
#pragma once

#include <cstdint>

#include "kit/geometry.h"
#include "kit/pixel_surface.h"

class CFrame;

namespace kitPlatform {

struct Window;  // the back end's own record of one editor window

// A child window of `parent` (the host's window handle) of the given size, or null. The back end
// calls `frame->onMouseDown` for a button press and `frame->onExpose` when pixels were lost.
Window* createWindow(void* parent, int32_t width, int32_t height, CFrame* frame);
void destroyWindow(Window* window);

// Shows `region` of the frame's back buffer (same size as the window) on the screen.
void present(Window* window, const PixelSurface& backBuffer, const CRect& region);

// The mouse as the user holds it now: buttons and modifier keys, and the position in the window.
int32_t mouseButtons(Window* window);
CPoint mousePosition(Window* window);

// Reads pending window input and delivers it; presses are delivered only when no drag is running.
void pumpEvents(Window* window);

// A file descriptor that becomes readable when the window has input waiting (the X connection),
// for a host that watches it and then calls idle; -1 where the host's own loop delivers input.
int eventSource(Window* window);

// Tells the back end that a control's drag loop runs (presses then only update the button state).
void setTracking(Window* window, bool tracking);

// Milliseconds from an arbitrary start, wrapping at 2^32.
uint32_t tickCount();

// The bitmap resource `id` decoded into `into`; false (and `into` empty) when it does not exist.
bool loadBitmap(int32_t id, PixelSurface& into);

}  // namespace kitPlatform

// Test and snapshot controls of the window-less back end: a scripted mouse and a settable clock.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/geometry.h"
#include "kit/pixel_surface.h"

namespace headless {

struct MouseState {
    int32_t h, v;      // position in frame coordinates
    int32_t buttons;   // kLButton, kShift, ...
};

// The first state is a press, delivered at the next pump of the window's events; a drag loop
// then reads one further state for each time it asks for the buttons. After the last state the
// buttons read as released at the last position.
void scriptMouse(const std::vector<MouseState>& states);
// Whether the script has been used up.
bool mouseScriptDone();

// The clock the kit reads, in milliseconds.
void setTicks(uint32_t ms);
void advanceTicks(uint32_t ms);
uint32_t ticks();

// The pixels last presented in the most recently created window that is still open, or null.
const PixelSurface* screen();
// Windows open now.
int32_t openWindowCount();
// The parent handle the most recent window was created with.
void* lastParent();

}  // namespace headless

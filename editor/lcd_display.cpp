// Display drawing and the program stepping drag.
#include "editor/lcd_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/bitmap.h"
#include "params/parameters.h"

namespace {
// Paints four text lines and an optional bar into an offscreen surface and copies the result to
// the screen in one go, and turns a vertical drag into program steps. The setters only store and
// mark the display; the picture changes at the next draw. The drag changes the control's value and
// leaves the program change itself to the listener.
constexpr CColor kInkColour{255, 236, 200};
constexpr CColor kBarColour{126, 210, 204};
constexpr int32_t kLineHeight = 10;
constexpr int32_t kStepPixels = 10;  // mouse travel per program step
}  // namespace

CLcdDisplay::CLcdDisplay(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

void CLcdDisplay::setLine(int32_t n, const char* text) {
    if (n >= 1 && n <= 4) {
        // strncpy writes no terminator when the text fills the space, hence the explicit zero
        // after it. A null text empties the line.
        std::strncpy(lines[n - 1], text ? text : "", kLineLength - 1);
        lines[n - 1][kLineLength - 1] = 0;
    }
    setDirty(true);
}

void CLcdDisplay::setBar(float x) {
    bar = x;
    setDirty(true);
}

const char* CLcdDisplay::line(int32_t n) const { return n >= 1 && n <= 4 ? lines[n - 1] : ""; }

void CLcdDisplay::draw(CDrawContext* context) {
    const int32_t w = size.width();
    const int32_t h = size.height();
    if (!offscreen) offscreen = std::make_unique<COffscreenContext>(w, h);
    COffscreenContext* os = offscreen.get();
    if (background) background->draw(os, CRect(0, 0, w, h), CPoint(size.left, size.top));
    os->setFont(kNormalFontVerySmall);
    os->setFontColor(kInkColour);
    os->setFrameColor(kInkColour);
    os->setLineWidth(1);
    os->setFillColor(kBarColour);
    for (int32_t n = 1; n <= 4; ++n)
        os->drawString(lines[n - 1], CRect(2, kLineHeight * (n - 1), w, kLineHeight * n));
    if (bar >= 0.0f) {
        // Outline from (2, 42) to (w - 3, 47) inclusive; the fill 4..3 + trunc((w - 7) x bar).
        os->drawRect(CRect(2, 42, w - 2, 48));
        // On a display 142 pixels wide, bar 0.5 gives trunc(135 x 0.5) = 67, so columns 4 to 70
        // are filled. Values above 1 stop at the full 135.
        int32_t fill = truncToInt(float(w - 7) * bar);
        if (fill > w - 7) fill = w - 7;
        os->fillRect(CRect(4, 44, 4 + fill, 47));
    }
    os->copyFrom(context, size);
}

void CLcdDisplay::mouse(CDrawContext* context, CPoint& where, int32_t) {
    if (!mouseEnabled) return;
    int32_t y0 = where.v;
    int32_t held;
    do {
        held = getMouseButtons();
        const int32_t y = getMouseLocation().v;
        bool changed = false;
        // Ten pixels are not enough, eleven make one step. The origin then moves to the mouse, so
        // a jump of 40 pixels between two polls is still a single step.
        if (std::abs(y - y0) > kStepPixels) {
            const float before = value;
            if (y < y0) {
                // Upward travel goes back one program and stops at 0; at 0 nothing has changed and
                // the listener is not called.
                if (value > 0.0f) value -= 1.0f;
            } else {
                value += 1.0f;
            }
            y0 = y;
            changed = value != before;
        }
        // The display is marked for redraw at every idle, so only a step counts as a change.
        if (changed && listener) listener->valueChanged(context, this);
        doIdleStuff();
    } while (held & kLButton);
}

void noteName(int32_t key, char* text) {
    static const char* const kFormats[12] = {"C%1d",  "C#%1d", "D%1d",  "D#%1d", "E%1d",  "F%1d",
                                             "F#%1d", "G%1d",  "G#%1d", "A%1d",  "A#%1d", "B%1d"};
    // Negative keys are raised to 0 because % would give a negative index. Key 61 gives 61 % 12 =
    // 1 and 61 / 12 = 5, thus "C#5".
    if (key < 0) key = 0;
    std::snprintf(text, 16, kFormats[key % 12], key / 12);
}

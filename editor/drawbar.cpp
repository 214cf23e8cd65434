// Drawbar composition: the visible end of the strip, then the panel below the bar's end.
#include "editor/drawbar.h"

#include <algorithm>

#include "kit/bitmap.h"
#include "params/parameters.h"

// Draws a bar as a strip moved up by the rows its value hides, and reverses the base class's drag
// so that pulling down raises the value.
CDrawbar::CDrawbar(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* strip,
                   CBitmap* background, int32_t handle)
    : CBufferedControl(size, listener, tag, strip, background), handle(handle) {
    offscreenWidth = bounds.width();
    offscreenHeight = bounds.height();
    upIncreases = false;
}

int32_t CDrawbar::shift() const {
    // With a strip of 150 rows and a handle of 31 the travel is 119, so value 0.5 hides
    // trunc(59.5) = 59 rows.
    const int32_t travel = std::max(0, imageHeight - handle);
    return std::clamp(truncToInt(float(travel) * (1.0f - value)), 0, travel);
}

void CDrawbar::drawContent(CDrawContext* context) {
    const int32_t s = shift();
    if (image) image->draw(offscreen.get(), CRect(0, 0, imageWidth, imageHeight), CPoint(0, s));
    // The shifted strip ends s rows early; the matching piece of the panel fills them.
    if (background)
        background->draw(offscreen.get(), CRect(0, imageHeight - s, imageWidth, imageHeight),
                         CPoint(bounds.left, bounds.bottom - s));
    offscreen->copyFrom(context, bounds);
}

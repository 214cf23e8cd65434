// Frame choice and drawing of the film strip.
#include "kit/movie_bitmap.h"

#include "kit/bitmap.h"

// Draws one frame of a strip: draw() gets the frame number from frameIndex() and moves the image
// origin down by that many frame heights. The mouse is switched off, so the control only displays
// its value.
CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag,
                           int32_t subPixmaps, int32_t heightOfOneImage, CBitmap* image,
                           const CPoint& offset)
    : CControl(size, listener, tag, image),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage),
      offset(offset) {
    mouseEnabled = false;
}

int32_t CMovieBitmap::frameIndex() const {
    // NaN fails the comparison too, so it shows frame 0 like zero and negative values.
    if (subPixmaps <= 1 || !(value > 0.0f)) return 0;
    // With 5 frames, 0.6 gives 4 x 0.6 + 0.5 = 2.9, so frame 2; from 0.875 on it is frame 4.
    const float position = float(subPixmaps - 1) * value + 0.5f;
    // Also catches values so large that the conversion would overflow.
    if (!(position < float(subPixmaps - 1))) return subPixmaps - 1;
    return int32_t(position);
}

void CMovieBitmap::draw(CDrawContext* context) {
    if (!background) return;
    const CPoint where(offset.h, offset.v + frameIndex() * heightOfOneImage);
    if (transparent)
        background->drawTransparent(context, size, where);
    else
        background->draw(context, size, where);
}

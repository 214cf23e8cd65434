// A lamp or meter: shows one frame of a vertical film strip chosen by the value.
#pragma once

#include "kit/control.h"

class CMovieBitmap : public CControl {
public:
    CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                 int32_t heightOfOneImage, CBitmap* image, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    // trunc((frames - 1) x value + 0.5), limited to the first and last frame.
    int32_t frameIndex() const;

private:
    int32_t subPixmaps;
    int32_t heightOfOneImage;
    CPoint offset;
};

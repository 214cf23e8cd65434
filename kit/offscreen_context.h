// A drawing context with its own pixels, composed off screen and copied to the frame in one step.
#pragma once

#include "kit/draw_context.h"

class COffscreenContext : public CDrawContext {
public:
    // Cleared to black, as a freshly made surface is.
    COffscreenContext(int32_t width, int32_t height);

    int32_t getWidth() const { return pixels.width(); }
    int32_t getHeight() const { return pixels.height(); }

    // Copies this surface from `sourceOffset` on into `destination` of `context`.
    void copyFrom(CDrawContext* context, const CRect& destination, const CPoint& sourceOffset = CPoint());

private:
    PixelSurface pixels;
};

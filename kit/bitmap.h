// A picture loaded by resource id, shared by reference count between the editor and its controls.
#pragma once

#include <cstdint>

#include "kit/geometry.h"
#include "kit/pixel_surface.h"

class CDrawContext;

class CBitmap {
public:
    // The count starts at 1, the creator's reference. A missing resource gives a 0 x 0 bitmap.
    explicit CBitmap(int32_t resourceId);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember() { ++references; }
    // Drops one reference; the last one deletes the bitmap.
    void forget();

    int32_t getWidth() const { return pixels.width(); }
    int32_t getHeight() const { return pixels.height(); }
    int32_t getResourceId() const { return resourceId; }
    const PixelSurface& surface() const { return pixels; }

    // Copies the region starting at `offset` into `destination` of the context.
    void draw(CDrawContext* context, const CRect& destination, const CPoint& offset = CPoint());
    // The same, leaving the pixels under pure white source pixels untouched.
    void drawTransparent(CDrawContext* context, const CRect& destination,
                         const CPoint& offset = CPoint());

    // Bitmaps alive in this process; a leak test expects 0 after the editor closed.
    static int32_t liveCount();

private:
    ~CBitmap();

    int32_t resourceId;
    int32_t references = 1;
    PixelSurface pixels;
};

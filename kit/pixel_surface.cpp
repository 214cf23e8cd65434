// Filling and copying rectangles of pixels, always clipped so no caller can write outside.
#include "kit/pixel_surface.h"

#include <algorithm>

// Keeps pixels row after row in one array whose length is w x h. resize() sets all three together,
// and fill() and blit() cut their rectangles to the existing pixels before forming row pointers,
// since row() itself checks nothing.
PixelSurface::PixelSurface(int32_t width, int32_t height, uint32_t fill) { resize(width, height, fill); }

// Negative sizes count as 0. The old picture is lost, and pointers taken from row() earlier must
// not be used afterwards.
void PixelSurface::resize(int32_t width, int32_t height, uint32_t fill) {
    w = std::max(0, width);
    h = std::max(0, height);
    // Widened before multiplying, so the product cannot overflow 32 bits.
    pixels.assign(std::size_t(w) * std::size_t(h), fill);
}

void PixelSurface::fill(const CRect& area, uint32_t pixel) {
    const CRect r = area.intersected(bounds());
    for (int32_t y = r.top; y < r.bottom; ++y) std::fill(row(y) + r.left, row(y) + r.right, pixel);
}

void PixelSurface::blit(const PixelSurface& source, const CRect& destination,
                        const CPoint& sourceOrigin, const CRect& clip, bool whiteIsTransparent) {
    // The part of the source that exists, moved to where it lands.
    const CRect fromSource = source.bounds().offset(destination.left - sourceOrigin.h,
                                                    destination.top - sourceOrigin.v);
    const CRect r = destination.intersected(clip).intersected(bounds()).intersected(fromSource);
    if (r.isEmpty()) return;
    // Turns target coordinates into source ones: with destination.left 10 and sourceOrigin.h 4, dx
    // is -6, so target column 10 reads source column 4, also when clipping has moved r.left.
    const int32_t dx = sourceOrigin.h - destination.left;
    const int32_t dy = sourceOrigin.v - destination.top;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint32_t* from = source.row(y + dy) + (r.left + dx);
        uint32_t* to = row(y) + r.left;
        const int32_t n = r.width();
        if (whiteIsTransparent) {
            // The top byte is ignored in the test for white but copied along with the others.
            for (int32_t i = 0; i < n; ++i)
                if ((from[i] & 0x00ffffff) != kWhitePixel) to[i] = from[i];
        } else {
            std::copy(from, from + n, to);
        }
    }
}

// A block of 32-bit pixels (0x00RRGGBB, rows top to bottom): the memory every picture is drawn in.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/geometry.h"

class PixelSurface {
public:
    PixelSurface() = default;
    PixelSurface(int32_t width, int32_t height, uint32_t fill = 0);

    void resize(int32_t width, int32_t height, uint32_t fill = 0);
    int32_t width() const { return w; }
    int32_t height() const { return h; }
    CRect bounds() const { return CRect(0, 0, w, h); }

    uint32_t* row(int32_t y) { return pixels.data() + std::size_t(y) * std::size_t(w); }
    const uint32_t* row(int32_t y) const { return pixels.data() + std::size_t(y) * std::size_t(w); }
    uint32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
    const std::vector<uint32_t>& data() const { return pixels; }
    std::vector<uint32_t>& data() { return pixels; }

    void fill(const CRect& area, uint32_t pixel);

    // Copies source pixels from `sourceOrigin` on into `destination` (clipped to `clip`, to this
    // surface and to the source). With `whiteIsTransparent`, pure white source pixels are skipped.
    void blit(const PixelSurface& source, const CRect& destination, const CPoint& sourceOrigin,
              const CRect& clip, bool whiteIsTransparent);

private:
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
};

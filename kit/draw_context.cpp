// Software drawing: every back end shows these same pixels.
#include "kit/draw_context.h"

#include "kit/embedded_resources.h"
#include "kit/offscreen_context.h"

// Colours, line width, font and clip are kept as state, and each drawing call limits itself to
// clipRect before pixels change; without a surface the calls do nothing. An offscreen context
// draws into pixels of its own, and copyFrom then sends them through the receiving context's
// drawPixels, so the receiver's clip applies.
CDrawContext::CDrawContext(PixelSurface* surface) : target(surface), font(&displayFont()) {
    resetClipRect();
}

void CDrawContext::resetClipRect() { clipRect = target ? target->bounds() : CRect(); }

void CDrawContext::setFont(CFontId) { font = &displayFont(); }

void CDrawContext::fillRect(const CRect& r) {
    // Corners are put in order first, since an intersection of swapped ones would come out empty.
    if (target) target->fill(r.normalized().intersected(clipRect), fillColor.pixel());
}

void CDrawContext::drawRect(const CRect& r) {
    if (!target) return;
    const CRect n = r.normalized();
    if (n.isEmpty()) return;
    const uint32_t pixel = frameColor.pixel();
    const int32_t t = lineWidth;
    // The sides overlap at the corners, which does no harm because the colour is opaque.
    const CRect sides[4] = {
        CRect(n.left, n.top, n.right, n.top + t),
        CRect(n.left, n.bottom - t, n.right, n.bottom),
        CRect(n.left, n.top, n.left + t, n.bottom),
        CRect(n.right - t, n.top, n.right, n.bottom),
    };
    // Cutting each side to the rectangle keeps thick lines inside it: with lineWidth 5 and a
    // height of 3, the top side would otherwise reach 2 rows past the bottom.
    for (const CRect& side : sides) target->fill(side.intersected(n).intersected(clipRect), pixel);
}

void CDrawContext::drawString(const char* text, const CRect& box) {
    if (!target || !text || !font) return;
    // The surface bounds are included because the glyph loop writes to rows directly, and
    // setClipRect accepts rectangles larger than the surface.
    const CRect clip = box.normalized().intersected(clipRect).intersected(target->bounds());
    if (clip.isEmpty()) return;
    // The text cell (ascent + descent) centred in the box, as a single centred line is.
    const int32_t cell = font->ascent + font->descent;
    // With a box top of 10, a height of 20, an ascent of 9 and a descent of 3, the baseline is 10
    // + (20 - 12) / 2 + 9 = 23.
    const int32_t baseline = box.top + (box.height() - cell) / 2 + font->ascent;
    int32_t pen = box.left + 1;
    const uint32_t ink = fontColor.pixel();
    const uint32_t inkR = (ink >> 16) & 0xff, inkG = (ink >> 8) & 0xff, inkB = ink & 0xff;
    for (const char* c = text; *c; ++c) {
        const FontGlyph* g = font->glyph(*c);
        if (!g) continue;
        const int32_t x0 = pen + g->left;
        const int32_t y0 = baseline - g->top;
        for (int32_t gy = 0; gy < g->height; ++gy) {
            const int32_t y = y0 + gy;
            // Clipping goes pixel by pixel, so a glyph on the edge is cut rather than dropped.
            if (y < clip.top || y >= clip.bottom) continue;
            const uint8_t* coverage = font->coverage + g->offset + std::size_t(gy) * g->width;
            uint32_t* row = target->row(y);
            for (int32_t gx = 0; gx < g->width; ++gx) {
                const int32_t x = x0 + gx;
                const uint32_t a = coverage[gx];
                if (x < clip.left || x >= clip.right || a == 0) continue;
                const uint32_t bg = row[x];
                // Coverage mixes ink and background per channel, and adding 127 rounds to nearest.
                // Black ink at coverage 128 over 255 gives (255 * 127 + 127) / 255 = 127.
                const uint32_t r = (inkR * a + ((bg >> 16) & 0xff) * (255 - a) + 127) / 255;
                const uint32_t gr = (inkG * a + ((bg >> 8) & 0xff) * (255 - a) + 127) / 255;
                const uint32_t b = (inkB * a + (bg & 0xff) * (255 - a) + 127) / 255;
                row[x] = (r << 16) | (gr << 8) | b;
            }
        }
        // The pen moves on even when the glyph was clipped away, so later glyphs keep their
        // places.
        pen += g->advance;
    }
}

void CDrawContext::drawPixels(const PixelSurface& source, const CRect& destination,
                              const CPoint& offset, bool whiteIsTransparent) {
    if (target) target->blit(source, destination.normalized(), offset, clipRect, whiteIsTransparent);
}

COffscreenContext::COffscreenContext(int32_t width, int32_t height)
    : CDrawContext(nullptr), pixels(width, height, 0) {
    // The base is built before the member pixels exist; point it at them now.
    attachSurface(&pixels);
}

void COffscreenContext::copyFrom(CDrawContext* context, const CRect& destination,
                                 const CPoint& sourceOffset) {
    if (context) context->drawPixels(pixels, destination, sourceOffset, false);
}

// Knob composition: panel, filmstrip frame, then the read-out glyphs, all off screen.
#include "editor/digit_knob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/bitmap.h"
#include "params/parameters.h"

namespace {
// Glyphs of the digit image after the ten digits.
constexpr int32_t kGlyphPoint = 10;
constexpr int32_t kGlyphPercent = 11;
// Where the read-out starts inside the knob: four 5-pixel glyphs sit centred on 44 pixels.
constexpr int32_t kTextLeft = 12;
constexpr int32_t kTextTop = 18;
}  // namespace

CDigitKnob::CDigitKnob(const CRect& size, CControlListener* listener, int32_t tag,
                       CBitmap* knobImage, CBitmap* digitImage, CBitmap* background)
    : CBufferedControl(size, listener, tag, knobImage, background),
      frames(imageWidth > 0 ? imageHeight / imageWidth : 0),
      glyphWidth(digitImage ? digitImage->getWidth() : 0),
      glyphHeight(digitImage ? digitImage->getHeight() / 12 : 0),
      digits(digitImage) {
    std::memset(text, ' ', 15);
    text[15] = 0;
    // Only the first square of the strip is ever composed.
    offscreenHeight = imageWidth;
}

int32_t CDigitKnob::frameIndex() const {
    if (frames <= 0) return 0;
    return std::clamp(truncToInt(float(frames - 1) * value), 0, frames - 1);
}

void CDigitKnob::drawGlyph(int32_t glyph, int32_t left, int32_t top) {
    if (!digits) return;
    digits->drawTransparent(offscreen.get(), CRect(left, top, left + glyphWidth, top + glyphHeight),
                            CPoint(0, glyphHeight * glyph));
}

void CDigitKnob::drawContent(CDrawContext* context) {
    if (converter) {
        converter(value, text);
        text[15] = 0;
    } else {
        // The 0.001 keeps a value such as 0.29 from reading 28.
        std::snprintf(text, sizeof text, "%3d%%", truncToInt(value * 100.0f + 0.001f));
    }
    const int32_t fw = imageWidth;
    const CRect square(0, 0, fw, fw);
    if (background) background->draw(offscreen.get(), square, CPoint(bounds.left, bounds.top));
    if (image && frames > 0) image->drawTransparent(offscreen.get(), square, CPoint(0, frameIndex() * fw));

    int32_t x = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') {
            // The point sits in the lower right corner of the digit before it, one row lower.
            drawGlyph(kGlyphPoint, kTextLeft + std::max(0, x - glyphWidth), kTextTop + 1);
        } else if (*c == ' ') {
            x += glyphWidth;
        } else if (*c == '%') {
            drawGlyph(kGlyphPercent, kTextLeft + x, kTextTop);
            x += glyphWidth;
        } else if (*c >= '0' && *c <= '9') {
            drawGlyph(*c - '0', kTextLeft + x, kTextTop);
            x += glyphWidth;
        }
    }
    offscreen->copyFrom(context, CRect(bounds.left, bounds.top, bounds.left + fw, bounds.top + fw));
}

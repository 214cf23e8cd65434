// Drawing into a pixel surface: colours, line width, the small font, rectangles, text and copies.
#pragma once

#include <cstdint>

#include "kit/geometry.h"
#include "kit/pixel_surface.h"

struct BitmapFont;

// The one font the kit offers: the 9-pixel sans of the display (Arial metrics), normal weight.
enum CFontId { kNormalFontVerySmall };

class CDrawContext {
public:
    explicit CDrawContext(PixelSurface* surface);
    virtual ~CDrawContext() = default;

    PixelSurface* surface() const { return target; }

    // Drawing is limited to this rectangle (and to the surface).
    void setClipRect(const CRect& clip) { clipRect = clip; }
    void resetClipRect();
    const CRect& getClipRect() const { return clipRect; }

    void setFrameColor(const CColor& c) { frameColor = c; }
    void setFillColor(const CColor& c) { fillColor = c; }
    void setFontColor(const CColor& c) { fontColor = c; }
    void setLineWidth(int32_t width) { lineWidth = width < 1 ? 1 : width; }
    void setFont(CFontId id);

    // Fills the pixels from left/top up to but excluding right/bottom in the fill colour.
    void fillRect(const CRect& r);
    // Outlines the same pixels' border, lineWidth pixels wide, in the frame colour.
    void drawRect(const CRect& r);
    // One line of text, left-aligned one pixel inside the box, vertically centred, clipped to it,
    // without a background. Characters the font lacks take no room.
    void drawString(const char* text, const CRect& box);

    // Region copy of a pixel surface, optionally with pure white transparent.
    void drawPixels(const PixelSurface& source, const CRect& destination, const CPoint& offset,
                    bool whiteIsTransparent);

protected:
    void attachSurface(PixelSurface* surface) { target = surface; resetClipRect(); }

private:
    PixelSurface* target;
    CRect clipRect;
    CColor frameColor{0, 0, 0}, fillColor{255, 255, 255}, fontColor{0, 0, 0};
    int32_t lineWidth = 1;
    const BitmapFont* font;
};

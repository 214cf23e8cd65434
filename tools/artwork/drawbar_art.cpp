// The drawbar strips: a numbered shaft (8 at the top down to 1) ending in a rounded handle.
#include <cmath>
#include <string>

#include "artwork.h"
#include "materials.h"
#include "panel_layout.h"

namespace {

constexpr int kStripWidth = 22, kStripHeight = 150, kHandleRows = 31;
constexpr int kShaftRows = kStripHeight - kHandleRows;  // 119 rows, 8 numbered steps
constexpr float kShaftLeft = 4.5f, kShaftRight = 17.5f;

struct Colours {
    Rgb body, ink;
    float gloss;
};

Colours coloursOf(DrawbarColour c) {
    switch (c) {
    case DrawbarColour::Brown: return {rgb(118, 60, 30), rgb(240, 222, 188), 0.30f};
    case DrawbarColour::White: return {rgb(222, 214, 194), rgb(52, 34, 22), 0.18f};
    case DrawbarColour::Black: return {rgb(30, 29, 28), rgb(232, 222, 198), 0.38f};
    }
    return {};
}

// Lit from the upper left: a rounded bar is brighter left of its middle and falls off at the sides.
Rgb cylinder(Rgb body, float gloss, float x, float left, float right) {
    const float u = clamp01((x - left) / (right - left));
    const float shade = 0.72f + 0.38f * std::sin(u * 3.14159265f) - 0.10f * u;
    Rgb c = scale(body, shade);
    const float highlight = std::exp(-std::pow((u - 0.33f) / 0.10f, 2.0f));
    return mix(c, rgb(250, 246, 236), gloss * highlight);
}

}  // namespace

Canvas drawDrawbarStrip(const TextRenderer& text, DrawbarColour colour) {
    const Colours c = coloursOf(colour);
    Canvas strip(kStripWidth, kStripHeight);
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x) strip.at(x, y) = slotColour(x);

    // Shaft with the eight steps; 1 sits next to the handle, as on the instrument.
    strip.fillShape(0, 0, kStripWidth, kShaftRows,
                    [](float x, float) { return std::max(kShaftLeft - x, x - kShaftRight); },
                    [&](float x, float) { return cylinder(c.body, c.gloss * 0.7f, x, kShaftLeft, kShaftRight); });
    for (int step = 0; step < 8; ++step) {
        const float top = kShaftRows * step / 8.0f, bottom = kShaftRows * (step + 1) / 8.0f;
        if (step > 0)
            strip.fillShape(0, int(top) - 1, kStripWidth, int(top) + 2,
                            [&](float x, float y) { return std::max({std::fabs(y - top) - 0.45f, kShaftLeft - x, x - kShaftRight}); },
                            scale(c.body, 0.45f), 0.8f);
        const std::string number(1, char('8' - step));
        text.draw(strip, Typeface::SansBold, 9.0f, number, 11.0f, std::floor((top + bottom) * 0.5f + 3.5f), c.ink,
                  Align::Centre);
    }

    // The handle: a collar, then a wide tab with a rounded end.
    const float hTop = float(kShaftRows);
    strip.fillShape(0, kShaftRows, kStripWidth, kShaftRows + 4,
                    [&](float x, float y) { return sdRoundRect(x, y, 2.5f, hTop, 19.5f, hTop + 3.0f, 1.0f); },
                    [&](float x, float) { return cylinder(rgb(120, 118, 114), 0.5f, x, 2.5f, 19.5f); });
    strip.fillShape(0, kShaftRows + 2, kStripWidth, kStripHeight,
                    [&](float x, float y) { return sdRoundRect(x, y, 0.5f, hTop + 3.0f, 21.5f, 149.6f, 5.0f); },
                    [&](float x, float y) {
                        Rgb b = cylinder(c.body, c.gloss, x, 0.5f, 21.5f);
                        // The rounded end curves away from the light.
                        return scale(b, 1.0f - 0.35f * smoothstep(141.0f, 150.0f, y));
                    });
    // A fine bright rim, so that even the black tab stands out of its dark slot.
    strip.fillShape(0, kShaftRows + 2, kStripWidth, kStripHeight,
                    [&](float x, float y) { return std::fabs(sdRoundRect(x, y, 0.5f, hTop + 3.0f, 21.5f, 149.6f, 5.0f) + 0.6f) - 0.45f; },
                    [&](float, float y) { return mix(rgb(236, 230, 216), rgb(120, 116, 108), clamp01((y - hTop - 3.0f) / 27.0f)); },
                    colour == DrawbarColour::White ? 0.25f : 0.45f);
    // A soft reflection across the top of the tab.
    strip.shade(1, kShaftRows + 4, 21, kShaftRows + 9, [&](float, float y) {
        return -0.10f * c.gloss * 3.0f * std::exp(-std::pow((y - (hTop + 5.5f)) / 1.5f, 2.0f));
    });
    return strip;
}

// The surfaces of the instrument: walnut end-cheeks, brushed dark metal, black lacquer.
#pragma once

#include <cmath>

#include "canvas.h"
#include "noise.h"

namespace palette {
const Rgb kCream = rgb(238, 226, 198);
const Rgb kCreamDim = rgb(196, 184, 158);
const Rgb kGold = rgb(214, 180, 112);
const Rgb kInkShadow = rgb(0, 0, 0);
const Rgb kSlotDark = rgb(13, 12, 11);
const Rgb kLcdGlass = rgb(24, 21, 18);
const Rgb kMetal = rgb(54, 54, 57);
const Rgb kLacquer = rgb(20, 18, 17);
}  // namespace palette

// Walnut with a warped grain that runs along the cheek (vertically).
inline Rgb walnut(float x, float y) {
    const float warp = fractalNoise(x * 0.02f, y * 0.004f, 11, 4) * 38.0f;
    const float grain = std::sin((x + warp) * 0.9f + fractalNoise(x * 0.3f, y * 0.02f, 12, 3) * 3.0f);
    const float fine = fractalNoise(x * 0.8f, y * 0.05f, 13, 2);
    const float t = 0.5f + 0.32f * grain + 0.25f * (fine - 0.5f);
    const Rgb dark = rgb(58, 30, 16), light = rgb(128, 74, 40);
    return mix(dark, light, clamp01(t));
}

// Charcoal metal brushed along the rows: long faint streaks over a fine grain.
inline Rgb brushedMetal(float x, float y) {
    const float streak = fractalNoise(x * 0.006f, y * 0.9f, 21, 3);
    const float grain = valueNoise(x * 0.45f, y * 1.7f, 22);
    const float v = (streak - 0.5f) * 9.0f + (grain - 0.5f) * 5.0f;
    const Rgb base = palette::kMetal;
    return rgb(base.r + v, base.g + v, base.b + v * 1.05f);
}

// Deep black lacquer: a soft vertical sheen and almost no texture.
inline Rgb lacquer(float x, float y, float top, float bottom) {
    const float t = clamp01((y - top) / std::max(1.0f, bottom - top));
    const float sheen = 6.0f * std::exp(-std::pow((t - 0.22f) / 0.18f, 2.0f));
    const float grain = (valueNoise(x * 0.7f, y * 0.7f, 31) - 0.5f) * 1.6f;
    const Rgb base = palette::kLacquer;
    return rgb(base.r + sheen + grain, base.g + sheen + grain, base.b + sheen * 1.1f + grain);
}

// The drawbar slot's colour across its width; the strips use the same so their sides match.
inline Rgb slotColour(int x) {
    const float edge = std::min(x, 21 - x);
    const float lift = std::min(edge, 4.0f) * 1.5f;
    const Rgb base = palette::kSlotDark;
    return rgb(base.r + lift, base.g + lift, base.b + lift);
}

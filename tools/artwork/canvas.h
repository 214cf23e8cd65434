// An RGB picture in floating point with the few anti-aliased primitives the artwork is drawn from.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Channels run from 0 to 255 but are not clamped here: lighting factors may push them higher, and
// the limit is applied when the picture is written.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb rgb(float r, float g, float b) { return {r, g, b}; }
// t = 0 gives a and t = 1 gives b; t is not clamped, so callers keep it in range.
inline Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float smoothstep(float e0, float e1, float x) {
    // The two edges must differ, or this divides by zero. Halfway between them t is 0.5 and the
    // result 0.5, with a level slope at both ends.
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Signed distance functions, negative inside; all in pixel units with pixel (i, j) covering [i, i+1).
inline float sdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
inline float sdRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The box is shrunk by the radius, and the radius is taken off the distance again at the end,
    // which rounds the corners. For a 10 by 10 box with radius 2, the middle gives -3 - 2 = -5.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}
inline float sdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Clamping the projection to the two ends gives the segment round caps; a segment of no length
    // becomes a disc instead of dividing by zero.
    const float t = len2 > 0 ? std::min(1.0f, std::max(0.0f, (px * dx + py * dy) / len2)) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}
// Coverage of a pixel by the shape, from the distance at the pixel centre.
inline float coverage(float d) { return clamp01(0.5f - d); }

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Canvas() = default;
    Canvas(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}

    // Rows lie one after another from the top. There is no range check, so callers clip first, as
    // the methods below do.
    Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    void blend(int x, int y, Rgb c, float alpha) {
        // Pixels off the canvas are dropped here, so a caller may draw past the edges.
        if (!inside(x, y) || alpha <= 0) return;
        Rgb& p = at(x, y);
        p = mix(p, c, std::min(alpha, 1.0f));
    }

    // Paints colour(x, y) over every pixel of the box, weighted by the shape's coverage.
    void fillShape(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf,
                   const std::function<Rgb(float, float)>& colour, float opacity = 1.0f) {
        // The box is clipped to the canvas, and its right and lower edges are exclusive. A box
        // tighter than the shape cuts it off, soft edge included.
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const float fx = x + 0.5f, fy = y + 0.5f;
                const float a = coverage(sdf(fx, fy)) * opacity;
                // colour is asked only for pixels the shape touches, so it need not make sense
                // elsewhere in the box.
                if (a > 0) blend(x, y, colour(fx, fy), a);
            }
    }
    void fillShape(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf, Rgb c,
                   float opacity = 1.0f) {
        fillShape(x0, y0, x1, y1, sdf, [c](float, float) { return c; }, opacity);
    }
    void fillRect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) at(x, y) = c;
    }
    // Unlike fillShape, this passes whole pixel indices instead of centres and overwrites without
    // blending.
    void fillRect(int x0, int y0, int x1, int y1, const std::function<Rgb(int, int)>& colour) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) at(x, y) = colour(x, y);
    }
    // Darkens (amount > 0) or lightens (amount < 0) by a factor, weighted by the shape's coverage.
    void shade(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& amount) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const float a = amount(x + 0.5f, y + 0.5f);
                if (a == 0) continue;
                Rgb& p = at(x, y);
                // An amount of 0.55 leaves 45% of the pixel; -0.1 moves it a tenth of the way to a
                // warm white.
                p = a > 0 ? scale(p, 1.0f - std::min(a, 1.0f)) : mix(p, rgb(255, 250, 240), std::min(-a, 1.0f));
            }
    }
    // Copies a region of another canvas to (dx, dy).
    void paste(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
        // Each pixel is checked against both canvases, so a region that overhangs either one is
        // copied in part.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(dx + x, dy + y) && src.inside(sx + x, sy + y)) at(dx + x, dy + y) = src.at(sx + x, sy + y);
    }
};

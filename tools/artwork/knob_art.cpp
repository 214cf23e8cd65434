// The knob filmstrip: a black skirted knob whose pointer sweeps 270 degrees in 41 frames.
#include <cmath>

#include "artwork.h"
#include "materials.h"
#include "panel_layout.h"

namespace {

constexpr int kFrames = 41;
constexpr float kCentre = 22.0f;
constexpr float kBodyRadius = 15.6f;   // black cap ring from the read-out window out to here
constexpr float kSkirtRadius = 18.4f;  // brushed aluminium skirt
constexpr float kPi = 3.14159265f;
// Pixels less covered than this stay transparent; the rest take the blended edge colour.
constexpr float kCoverageThreshold = 0.35f;

Rgb knobColour(float x, float y, float pointerAngle) {
    const float dx = x - kCentre, dy = y - kCentre;
    const float r = std::hypot(dx, dy);
    const float theta = std::atan2(dx, -dy);  // 0 up, clockwise positive
    // Light from the upper left, fixed while the knob turns.
    const float light = (-dx * 0.55f - dy * 0.83f) / std::max(r, 1.0f);
    Rgb c;
    if (r < kBodyRadius) {
        // Bakelite crown: a rounded profile that catches the light on its upper left shoulder.
        const float profile = std::sin((r - kKnobCapRadius) / (kBodyRadius - kKnobCapRadius) * kPi);
        const float v = 26.0f + 12.0f * light * profile + 6.0f * profile;
        c = rgb(v + 1, v, v - 1);
        const float specular = std::exp(-std::pow((light - 0.9f) / 0.18f, 2.0f)) * profile;
        c = mix(c, rgb(150, 146, 140), 0.45f * specular);
    } else {
        // Spun aluminium: the conical highlights of a turned metal skirt, darker towards its foot.
        const float cone = 0.5f + 0.5f * std::cos(2.0f * (theta + 0.6f));
        const float foot = (r - kBodyRadius) / (kSkirtRadius - kBodyRadius);
        const float v = 92.0f + 92.0f * cone + 30.0f * light - 40.0f * foot;
        c = rgb(v, v * 0.99f, v * 0.96f);
        // Fine concentric turning marks.
        c = scale(c, 0.94f + 0.06f * std::sin(r * 9.0f));
        // A ring of shadow where the crown meets the skirt.
        c = scale(c, 0.55f + 0.45f * smoothstep(kBodyRadius, kBodyRadius + 0.9f, r));
    }
    // The pointer: a cream inlay running across the crown and down the skirt, edged dark on the
    // bright metal so it reads at every angle.
    const float px = std::sin(pointerAngle), py = -std::cos(pointerAngle);
    const float inner = kKnobCapRadius + 0.3f, outer = kSkirtRadius - 0.4f;
    const float line = sdSegment(x, y, kCentre + px * inner, kCentre + py * inner, kCentre + px * outer, kCentre + py * outer, 0.95f);
    if (r > kBodyRadius) c = mix(c, rgb(24, 22, 20), coverage(line - 0.9f) * 0.8f);
    c = mix(c, rgb(248, 236, 206), coverage(line));
    return c;
}

}  // namespace

Rgb knobOuterEdgeColour() { return rgb(30, 30, 31); }
Rgb knobCapColour(float radius) {
    // A smoked-glass read-out window, a shade lighter towards its rim.
    const float t = clamp01(radius / kKnobCapRadius);
    return mix(rgb(12, 11, 10), rgb(26, 24, 22), t * t);
}

Canvas drawKnobStrip() {
    const int size = layout::kKnobSize;
    Canvas strip(size, size * kFrames, rgb(255, 255, 255));
    for (int k = 0; k < kFrames; ++k) {
        const float angle = (-135.0f + 270.0f * float(k) / float(kFrames - 1)) * kPi / 180.0f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float fx = x + 0.5f, fy = y + 0.5f;
                const float r = std::hypot(fx - kCentre, fy - kCentre);
                const float outer = coverage(r - kSkirtRadius), inner = coverage(kKnobCapRadius - r);
                const float a = std::min(outer, inner);
                if (a < kCoverageThreshold) continue;
                const Rgb edge = inner < outer ? knobCapColour(kKnobCapRadius) : knobOuterEdgeColour();
                Rgb c = mix(edge, knobColour(fx, fy, angle), a);
                c = rgb(std::min(c.r, 250.0f), std::min(c.g, 250.0f), std::min(c.b, 250.0f));
                strip.at(x, k * size + y) = c;
            }
    }
    return strip;
}

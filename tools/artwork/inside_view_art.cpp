// The inside view: the tonewheel generator, its wiring harness and the valve amplifier, drawn from shapes.
#include <cmath>
#include <string>

#include "artwork.h"
#include "materials.h"
#include "noise.h"

namespace {

constexpr float kPi = 3.14159265f;
// The picture's size in pixels; the coordinates in the drawing below are laid out by hand for it
// and do not scale with it.
constexpr int kW = 710, kH = 449;

// Warm light from a work lamp at the upper left, falling off across the cabinet.
float lampLight(float x, float y) {
    // The lamp sits above the picture at (140, -60). Light falls in a straight line with distance,
    // from about 1.08 right below it to about 0.29 in the far lower right corner, so the factor
    // stays positive over the whole picture.
    const float d = std::hypot(x - 140.0f, y + 60.0f) / 620.0f;
    return 1.15f - 0.7f * d;
}

void cabinetInterior(Canvas& c) {
    // The noise runs twelve times slower along x than along y, which stretches its spots into
    // horizontal grain.
    c.fillRect(0, 0, kW, kH, [](int x, int y) {
        // Unfinished plywood back, with a coarse grain running across.
        const float grain = fractalNoise(x * 0.01f, y * 0.12f, 71, 4);
        const float v = 0.55f + 0.45f * grain;
        Rgb w = mix(rgb(46, 32, 20), rgb(92, 66, 40), v);
        return scale(w, lampLight(float(x), float(y)) * 0.8f);
    });
    // Side walls of the case.
    for (int side = 0; side < 2; ++side) {
        // Each wall is 16 pixels wide. The right one gets 0.80 of the wood's colour and the left
        // one 0.55, as the left wall lies turned away from the lamp.
        const int x0 = side == 0 ? 0 : kW - 16;
        c.fillRect(x0, 0, x0 + 16, kH, [&](int x, int y) { return scale(walnut(x + 40.0f, y), 0.55f + 0.25f * side); });
    }
}

// A rounded steel box lit from the upper left.
void steelBox(Canvas& c, float x0, float y0, float x1, float y1, Rgb paint, float radius) {
    // The shadow goes down before the box, which then covers the part beneath it. It is shifted
    // right and down, away from the lamp, and outside its outline fades to about a third every 4
    // pixels.
    c.shade(int(x0) - 2, int(y0) - 2, int(x1) + 14, int(y1) + 14, [&](float x, float y) {
        const float d = sdRoundRect(x, y, x0 + 6, y0 + 8, x1 + 8, y1 + 10, radius + 4);
        return d < 0 ? 0.55f : 0.55f * std::exp(-d / 4.0f);
    });
    c.fillShape(int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2, [&](float x, float y) { return sdRoundRect(x, y, x0, y0, x1, y1, radius); },
                [&](float x, float y) {
                    // t goes from 0 at the top edge to 1 at the bottom, taking the paint from 1.1
                    // down to 0.75 of its colour before noise and lamp light. The box must have
                    // some height, or this divides by zero.
                    const float t = (y - y0) / (y1 - y0);
                    const float n = (fractalNoise(x * 0.04f, y * 0.04f, 73, 3) - 0.5f) * 0.12f;
                    return scale(paint, (1.1f - 0.35f * t + n) * lampLight(x, y));
                });
    // Bright top edge, dark lower edge.
    c.fillShape(int(x0), int(y0), int(x1) + 1, int(y0) + 3, [&](float x, float y) { return sdSegment(x, y, x0 + radius, y0 + 1, x1 - radius, y0 + 1, 0.6f); },
                rgb(230, 226, 214), 0.35f);
}

// Paints the disc, then the gear, then the hole, each over the last. teeth is a whole number so
// that the wave closes on itself where atan2 jumps from pi to -pi.
void tonewheel(Canvas& c, float cx, float cy, float r, int teeth, float phase) {
    // A steel disc with a wavy rim; the turned face shows the conical sheen of machined metal.
    c.fillShape(int(cx - r) - 2, int(cy - r) - 2, int(cx + r) + 3, int(cy + r) + 3,
                [&](float x, float y) {
                    const float a = std::atan2(y - cy, x - cx);
                    // The wave adds 0 to 0.9, so the rim moves between r - 1.2 and r - 0.3 and the
                    // teeth stay within the radius the caller gave.
                    const float tooth = 0.9f * (0.5f + 0.5f * std::cos(a * teeth + phase));
                    return std::hypot(x - cx, y - cy) - (r - 1.2f + tooth);
                },
                [&](float x, float y) {
                    const float a = std::atan2(y - cy, x - cx);
                    const float rr = std::hypot(x - cx, y - cy) / r;
                    // Doubling the angle gives two bright sectors opposite each other, at the
                    // upper right and lower left, with dark ones between. Without the noise v runs
                    // from 56 to 180.
                    float v = 118 + 62 * std::cos(2 * (a + 0.8f)) + 10 * (valueNoise(rr * 40, a * 3, 79) - 0.5f);
                    if (rr > 0.86f) v *= 0.78f;  // the toothed rim, a shade darker than the face
                    return scale(rgb(v, v * 0.97f, v * 0.9f), lampLight(x, y));
                });
    // Brass drive gear at the hub.
    c.fillShape(int(cx) - 7, int(cy) - 7, int(cx) + 8, int(cy) + 8,
                [&](float x, float y) {
                    const float a = std::atan2(y - cy, x - cx);
                    // The sign of the cosine makes square teeth: 14 of them, stepping the radius
                    // between 4.6 and 5.2.
                    return std::hypot(x - cx, y - cy) - (4.6f + 0.6f * (std::cos(a * 14) > 0 ? 1.0f : 0.0f));
                },
                [&](float x, float y) { return scale(mix(rgb(226, 186, 104), rgb(140, 100, 44), clamp01((x - cx + y - cy + 5) / 10)), lampLight(x, y)); });
    c.fillShape(int(cx) - 3, int(cy) - 3, int(cx) + 4, int(cy) + 4, [&](float x, float y) { return sdCircle(x, y, cx, cy, 1.8f); }, rgb(40, 36, 30));
}

void pickup(Canvas& c, float x, float y) {
    // A magnet rod whose tip almost touches the wheel's rim at (x, y), in its copper coil.
    c.fillShape(int(x) - 3, int(y) - 1, int(x) + 4, int(y) + 9, [&](float px, float py) { return sdSegment(px, py, x, y + 1.5f, x, y + 7, 1.3f); },
                [&](float px, float py) { return scale(rgb(176, 176, 172), lampLight(px, py)); });
    // Drawn after the rod, so that the coil hides its lower end and leaves the tip showing. The
    // tip starts at y + 1.5 less the half width of 1.3, a fifth of a pixel below the rim point.
    c.fillShape(int(x) - 5, int(y) + 5, int(x) + 6, int(y) + 23, [&](float px, float py) { return sdRoundRect(px, py, x - 4, y + 7, x + 4, y + 21, 2); },
                [&](float px, float py) {
                    const float u = (px - x + 4) / 8.0f;
                    // One turn of the winding is about two pixels high, dimming the copper to
                    // between 0.7 and 1.
                    const float wind = 0.85f + 0.15f * std::sin(py * 3.2f);
                    return scale(rgb(184, 102, 42), (0.55f + 0.6f * std::sin(u * kPi)) * wind * lampLight(px, py));
                });
}

// The curve starts at the first point and ends at the fourth; the middle two only pull it. width
// is half the drawn thickness, as sdSegment takes it.
void wire(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, Rgb colour, float width) {
    // A cubic curve drawn as a chain of round segments with a highlight along its upper side.
    float px = x0, py = y0;
    // Starts at 1 because the first point is already in px and py. The round caps of neighbouring
    // pieces overlap, so the bends show no gaps.
    for (int i = 1; i <= 48; ++i) {
        const float t = i / 48.0f, u = 1 - t;
        const float x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
        const float y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
        // A tight box around each piece keeps the work small: only pixels near it are tested, not
        // the whole canvas.
        const int bx0 = int(std::min(px, x) - width - 2), by0 = int(std::min(py, y) - width - 2);
        const int bx1 = int(std::max(px, x) + width + 3), by1 = int(std::max(py, y) + width + 3);
        c.fillShape(bx0, by0, bx1, by1, [&](float qx, float qy) { return sdSegment(qx, qy, px, py, x, y, width); },
                    [&](float qx, float qy) {
                        const float d = sdSegment(qx, qy, px, py - width * 0.45f, x, y - width * 0.45f, 0.0f);
                        return mix(scale(colour, 1.3f), scale(colour, 0.55f), clamp01(d / width)); });
        // The lambdas above read px and py by reference, so these move on only after the piece has
        // been painted.
        px = x;
        py = y;
    }
}

// base is the y of the valve's foot and the glass rises height pixels above it. The layers go from
// back to front: cathode, filament, glow, glass, getter, base. The glow has to come before the
// glass, or it would tint the reflections.
void valve(Canvas& c, float cx, float base, float height, float radius) {
    const float top = base - height;
    // Glowing cathode and filament first, seen through the glass.
    c.fillShape(int(cx - 14), int(top), int(cx + 15), int(base), [&](float x, float y) { return sdRoundRect(x, y, cx - 5, top + height * 0.3f, cx + 5, base - 10, 2); },
                [&](float x, float y) {
                    const float g = 1.0f - std::fabs(x - cx) / 6.0f;
                    return mix(rgb(70, 60, 56), rgb(110, 104, 98), g * 0.5f + 0.1f * std::sin(y));
                });
    // The filament ends 14 pixels above the foot, whatever the height, and starts 35% down the
    // glass. With the smallest height used here, 34, about 8 pixels remain between its ends.
    c.fillShape(int(cx - 4), int(top), int(cx + 5), int(base), [&](float x, float y) { return sdSegment(x, y, cx, top + height * 0.35f, cx, base - 14, 1.2f); },
                rgb(255, 170, 70));
    for (int y = int(top) - 8; y < int(base); ++y)
        for (int x = int(cx - radius * 2.2f); x < int(cx + radius * 2.2f); ++x) {
            // The glow is a tall ellipse: x counts 1.5 and y 0.55, so it reaches about 2.7 times
            // as far up and down as sideways. It is strongest at 62% of the height down from the
            // top.
            const float d = std::hypot((x + 0.5f - cx) * 1.5f, (y + 0.5f - (top + height * 0.62f)) * 0.55f);
            c.blend(x, y, rgb(255, 120, 30), 0.38f * std::exp(-d / 10.0f));
        }
    // The glass envelope: rims and reflections only, so the inside shows.
    auto envelope = [&](float x, float y) { return sdRoundRect(x, y, cx - radius, top, cx + radius, base, radius * 0.95f); };
    // Taking the absolute value turns the solid outline into a ring, 1.6 pixels wide, lying just
    // inside the edge.
    c.fillShape(int(cx - radius) - 2, int(top) - 2, int(cx + radius) + 3, int(base) + 2,
                [&](float x, float y) { return std::fabs(envelope(x, y) + 0.8f) - 0.8f; }, rgb(196, 190, 176), 0.35f);
    // A narrow streak left of the middle, on the lamp's side.
    c.fillShape(int(cx - radius), int(top), int(cx + radius), int(base),
                [&](float x, float y) { return sdRoundRect(x, y, cx - radius * 0.72f, top + 6, cx - radius * 0.45f, base - 12, 1.5f); },
                rgb(236, 232, 220), 0.28f);
    // Silvered getter at the top of the glass.
    c.fillShape(int(cx - radius), int(top), int(cx + radius), int(top + radius * 1.6f),
                [&](float x, float y) { return std::max(envelope(x, y), y - (top + radius * 0.9f)); },
                [&](float x, float) { return mix(rgb(60, 58, 66), rgb(170, 168, 176), 0.5f + 0.5f * std::sin((x - cx) * 0.35f)); }, 0.85f);
    // Bakelite base.
    c.fillShape(int(cx - radius) - 2, int(base) - 8, int(cx + radius) + 3, int(base) + 4,
                [&](float x, float y) { return sdRoundRect(x, y, cx - radius - 1, base - 6, cx + radius + 1, base + 2, 2); },
                [&](float x, float) { return scale(rgb(44, 30, 22), 0.8f + 0.4f * std::sin((x - cx + radius) / (2 * radius) * kPi)); });
}

void capacitor(Canvas& c, float cx, float base, float height, float radius, Rgb sleeve) {
    c.fillShape(int(cx - radius) - 1, int(base - height) - 1, int(cx + radius) + 2, int(base) + 1,
                [&](float x, float y) { return sdRoundRect(x, y, cx - radius, base - height, cx + radius, base, 2); },
                [&](float x, float y) {
                    // Runs from 0 at the left edge to 1 at the right. The sine rounds the can from
                    // it, and the narrow peak at 0.3 is the lamp's reflection.
                    const float u = (x - cx + radius) / (2 * radius);
                    Rgb s = scale(sleeve, 0.5f + 0.75f * std::sin(u * kPi) + 0.25f * std::exp(-std::pow((u - 0.3f) / 0.08f, 2.0f)));
                    // The top 5 pixels swap the sleeve for bare metal, which has the same rounding
                    // but no reflection.
                    if (y < base - height + 5) s = scale(rgb(170, 170, 172), 0.6f + 0.6f * std::sin(u * kPi));
                    return s;
                });
}

void transformer(Canvas& c, float x0, float y0, float x1, float y1) {
    steelBox(c, x0, y0, x1, y1, rgb(38, 38, 40), 2);
    // Lamination lines every 4 pixels, kept clear of the top and bottom edges. A 54 pixel high
    // transformer gets 11.
    for (float y = y0 + 6; y < y1 - 4; y += 4)
        c.fillShape(int(x0), int(y) - 1, int(x1), int(y) + 2, [&](float x, float yy) { return sdSegment(x, yy, x0 + 3, y, x1 - 3, y, 0.4f); },
                    rgb(90, 90, 92), 0.6f);
}

}  // namespace

// Everything is painted back to front on one canvas, so the order of the blocks decides what
// covers what: cabinet, generator, amplifier, preamp, wiring, and last the darkening that must lie
// over all of them.
Canvas drawInsideView(const TextRenderer& text) {
    Canvas c(kW, kH);
    cabinetInterior(c);

    // The generator: a long painted steel trough with a window onto each pair of wheels.
    const float gx0 = 40, gy0 = 34, gx1 = 668, gy1 = 196;
    // These four edges also place the shaft, openings, lugs, wires and main loom, so moving the
    // trough moves them along; the motor and the maker's plate have their own fixed positions.
    steelBox(c, gx0, gy0, gx1, gy1, rgb(104, 96, 78), 6);
    // The synchronous drive motor at its left end.
    steelBox(c, 22, 70, 58, 160, rgb(52, 54, 56), 12);
    for (float y = 82; y < 150; y += 6)
        c.fillShape(22, int(y) - 1, 58, int(y) + 2, [&](float x, float yy) { return sdSegment(x, yy, 28, y, 52, y, 0.6f); }, rgb(20, 20, 20), 0.6f);
    // The drive shaft with its couplings.
    c.fillShape(int(gx0), 108, int(gx1), 120, [&](float x, float y) { return sdSegment(x, y, gx0 + 4, 114, gx1 - 4, 114, 2.6f); },
                [&](float x, float y) { const float v = 150 + 80 * std::exp(-std::pow((y - 112.5f) / 1.2f, 2.0f)); return scale(rgb(v, v, v * 0.96f), lampLight(x, y)); });
    const int compartments = 12;
    // 12 pixels are kept free at the left and the rest is shared out: (628 - 24) / 12 gives about
    // 50.3 per compartment, of which 42.3 is opening and 8 is the bar between.
    const float pitch = (gx1 - gx0 - 24) / compartments;
    for (int i = 0; i < compartments; ++i) {
        const float wx0 = gx0 + 12 + i * pitch, wx1 = wx0 + pitch - 8;
        // The opening in the trough, dark inside.
        c.fillShape(int(wx0) - 1, int(gy0) + 10, int(wx1) + 2, int(gy1) - 8,
                    [&](float x, float y) { return sdRoundRect(x, y, wx0, gy0 + 12, wx1, gy1 - 12, 3); },
                    [&](float x, float y) { return scale(rgb(24, 22, 18), 0.7f + 0.3f * lampLight(x, y)); });
        // Two wheels per compartment on the shaft, teeth counts rising along the generator.
        for (int w = 0; w < 2; ++w) {
            // The centres lie about 18 pixels apart while the radii are 17.5 and 15.5, so the
            // second wheel overlaps the first and must be drawn after it.
            const float cx = wx0 + (wx1 - wx0) * (w == 0 ? 0.3f : 0.72f);
            // Teeth go from 12 and 14 in the first compartment to 56 and 58 in the last. The phase
            // differs from wheel to wheel so that the teeth do not line up.
            tonewheel(c, cx, 114, 17.5f - w * 2.0f, 12 + i * 4 + w * 2, float(i * 7 + w * 3));
            // The rod meets the wheel at its lowest point, half a pixel below the radius: y = 132
            // for the large wheel and 130 for the small one.
            pickup(c, cx, 114 + 17.5f - w * 2.0f + 0.5f);
        }
        // Terminal lugs along the lower edge.
        for (int l = 0; l < 4; ++l) {
            // The outer lugs sit 6 pixels in from the opening's sides, which leaves about 10
            // pixels from one lug to the next.
            const float lx = wx0 + 6 + l * (wx1 - wx0 - 12) / 3.0f;
            c.fillShape(int(lx) - 3, int(gy1) - 10, int(lx) + 4, int(gy1) + 4, [&](float x, float y) { return sdRoundRect(x, y, lx - 2, gy1 - 8, lx + 2, gy1 + 2, 1); },
                        rgb(200, 170, 96));
        }
    }
    // Maker's plate on the generator.
    const float px0 = 500, py0 = 40, px1 = 660, py1 = 60;
    c.fillShape(int(px0) - 1, int(py0) - 1, int(px1) + 2, int(py1) + 2, [&](float x, float y) { return sdRoundRect(x, y, px0, py0, px1, py1, 2); },
                [&](float x, float y) { return mix(rgb(196, 162, 92), rgb(130, 100, 52), clamp01((y - py0) / 20 + (x - px0) / 900)); });
    // The plate is 160 pixels wide, so px0 + 80 centres both lines of text on it.
    text.draw(c, Typeface::SansBold, 8.0f, "KLINGELSTEIN SONAX  TWX9", px0 + 80, py0 + 9, rgb(50, 34, 16), Align::Centre, 1.0f, 0.8f);
    text.draw(c, Typeface::Sans, 7.0f, "TONEWHEEL GENERATOR  No. 0091", px0 + 80, py0 + 17, rgb(60, 42, 20), Align::Centre, 1.0f, 0.4f);

    // The amplifier chassis with its valves, transformers and filter capacitors.
    const float ax0 = 372, ay0 = 336, ax1 = 680, ay1 = 432;
    steelBox(c, ax0, ay0, ax1, ay1, rgb(150, 150, 148), 3);
    // The parts on the chassis end 4 to 6 pixels below its top edge, so they appear to stand on
    // it; the chassis must be painted first.
    transformer(c, ax0 + 12, ay0 - 48, ax0 + 70, ay0 + 6);
    transformer(c, ax0 + 78, ay0 - 32, ax0 + 118, ay0 + 6);
    capacitor(c, ax0 + 134, ay0 + 4, 44, 9, rgb(70, 90, 150));
    capacitor(c, ax0 + 156, ay0 + 4, 36, 8, rgb(70, 90, 150));
    // Two tall valves, then four shorter ones, 22 pixels apart. The glow of a tall one spreads
    // almost 20 pixels to each side and so also warms the neighbour already drawn.
    for (int v = 0; v < 6; ++v) valve(c, ax0 + 186 + v * 22, ay0 + 6, v < 2 ? 70 : 56, v < 2 ? 9.0f : 7.5f);
    // Ventilation slots along the chassis front.
    for (int i = 0; i < 18; ++i) {
        const float x = ax0 + 20 + i * 15.5f;
        c.fillShape(int(x) - 3, int(ay1) - 30, int(x) + 4, int(ay1) - 8, [&](float px, float py) { return sdSegment(px, py, x, ay1 - 26, x, ay1 - 12, 1.6f); },
                    rgb(20, 20, 20), 0.85f);
    }
    text.draw(c, Typeface::SansBold, 7.0f, "POWER AMPLIFIER", ax0 + 154, ay0 + 26, rgb(40, 40, 40), Align::Centre, 0.9f, 1.2f);

    // The preamp and matching panel at the lower left: a row of small valves and a terminal board.
    const float bx0 = 34, by0 = 304, bx1 = 336, by1 = 432;
    steelBox(c, bx0, by0, bx1, by1, rgb(92, 84, 70), 4);
    // The board starts 52 pixels down, leaving the upper part of the panel as bare paint; the box
    // passed here is merely a generous bound around it.
    c.fillShape(int(bx0) + 10, int(by0) + 10, int(bx1) - 9, int(by1) - 9,
                [&](float x, float y) { return sdRoundRect(x, y, bx0 + 12, by0 + 52, bx1 - 12, by1 - 12, 3); },
                [&](float x, float y) { return scale(rgb(86, 50, 30), 0.75f + 0.25f * fractalNoise(x * 0.05f, y * 0.3f, 77, 2)); });
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 16; ++col) {
            const float lx = bx0 + 24 + col * 16.5f, ly = by0 + 64 + row * 20;
            c.fillShape(int(lx) - 3, int(ly) - 3, int(lx) + 4, int(ly) + 4, [&](float x, float y) { return sdCircle(x, y, lx, ly, 2.2f); },
                        [&](float x, float y) { return mix(rgb(236, 210, 140), rgb(150, 118, 60), clamp01((x - lx + y - ly + 2) / 4)); });
            // The last row has no row below to reach. The remainder test leaves a fixed pattern of
            // gaps, columns 0, 5, 10 and 15 in the first row and 1, 6 and 11 in the second, so
            // each run draws the same board.
            if (row < 2 && (col * 7 + row * 3) % 5 != 0) {
                // A resistor across to the next row, with its colour bands.
                const float y0 = ly + 3, y1 = ly + 17;
                c.fillShape(int(lx) - 3, int(y0), int(lx) + 4, int(y1), [&](float x, float y) { return sdRoundRect(x, y, lx - 2, y0 + 3, lx + 2, y1 - 3, 1.5f); },
                            rgb(200, 180, 140));
                static const Rgb kBands[5] = {rgb(120, 60, 20), rgb(200, 40, 30), rgb(230, 140, 30), rgb(40, 40, 40), rgb(60, 120, 60)};
                // Bands are one pixel high with one pixel between. Stepping the colour by 2 modulo
                // 5 gives each resistor three different ones: column 1 of the first row takes
                // entries 1, 3 and 0.
                for (int b = 0; b < 3; ++b)
                    c.fillRect(int(lx) - 2, int(y0) + 5 + b * 2, int(lx) + 2, int(y0) + 6 + b * 2, kBands[(col + row + b * 2) % 5]);
            }
        }
    for (int v = 0; v < 4; ++v) valve(c, bx0 + 40 + v * 40, by0 + 6, 34, 5.5f);

    // The harness: cloth-covered wires drop from the generator's lugs into a laced loom, which
    // branches down to the two chassis.
    static const Rgb kWire[6] = {rgb(170, 40, 30), rgb(200, 170, 60), rgb(60, 110, 170), rgb(50, 130, 70), rgb(190, 110, 40), rgb(150, 140, 130)};
    const float loomY = 238;
    for (int i = 0; i < 46; ++i) {
        const float sx = gx0 + 18 + i * 13.4f;
        // The ends are staggered over 234, 237 and 240, so the wires do not all stop on one line.
        // The main loom is painted later and laps over them.
        const float ey = loomY - 4 + (i % 3) * 3.0f;
        // The second point lies straight below the first, so each wire leaves the trough
        // vertically before bending right. Stepping by 5 modulo 6 uses all six colours in turn,
        // and neighbours always differ.
        wire(c, sx, gy1 - 1, sx, gy1 + 18, sx + 6, ey - 10, sx + 14, ey, kWire[(i * 5) % 6], 1.2f);
    }
    // Draws one bundle along a cubic curve in three layers: a dark, slightly thicker copy shifted
    // right and down as its shadow, the bundle itself, then the cords across it.
    auto loom = [&](float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float width) {
        wire(c, x0 + 2, y0 + 5, x1 + 2, y1 + 5, x2 + 2, y2 + 5, x3 + 2, y3 + 5, rgb(14, 10, 8), width + 1.0f);
        wire(c, x0, y0, x1, y1, x2, y2, x3, y3, rgb(70, 50, 34), width);
        // Lacing cord every few pixels along the loom.
        const int ties = int(std::hypot(x3 - x0, y3 - y0) / 26.0f);
        // Both ends stay free of cord. The count comes from the straight distance between the
        // ends: the main loom, 610 long, gives 23 parts and 22 cords, and the short left branch
        // just one.
        for (int i = 1; i < ties; ++i) {
            const float t = float(i) / ties, u = 1 - t;
            const float x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
            const float y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            // The derivative of the same curve gives its direction here, so that each cord can be
            // laid square across the loom, even in the bends.
            const float dx = 3 * u * u * (x1 - x0) + 6 * u * t * (x2 - x1) + 3 * t * t * (x3 - x2);
            const float dy = 3 * u * u * (y1 - y0) + 6 * u * t * (y2 - y1) + 3 * t * t * (y3 - y2);
            // The lower limit prevents a division by zero should the curve stand still at this
            // point.
            const float len = std::max(1e-3f, std::hypot(dx, dy));
            // The direction turned by a right angle and stretched to the half width, so the cord
            // reaches from one side of the loom to the other.
            const float nx = -dy / len * width, ny = dx / len * width;
            c.fillShape(int(x - width) - 2, int(y - width) - 2, int(x + width) + 3, int(y + width) + 3,
                        [&](float px, float py) { return sdSegment(px, py, x - nx, y - ny, x + nx, y + ny, 0.7f); }, rgb(196, 182, 148), 0.9f);
        }
    };
    // The main loom comes first, because the two thinner branches start on it and have to lie on
    // top. They end just inside the preamp panel and the amplifier chassis.
    loom(gx0 + 10, loomY + 2, 250, loomY + 4, 450, loomY, gx1 - 8, loomY + 2, 6.0f);
    loom(200, loomY + 4, 190, loomY + 30, 170, by0 - 30, 160, by0 + 4, 4.5f);
    loom(520, loomY + 2, 530, loomY + 40, 560, ay0 - 40, 580, ay0 + 2, 4.5f);

    // Depth: darken towards the corners.
    c.shade(0, 0, kW, kH, [](float x, float y) {
        // Measured from the middle in fractions of the picture: a corner gives 0.5 * 1.1 - 0.05 =
        // 0.5 and loses half its light. Near the middle the sum is negative, and the clamp is
        // needed there because shade would otherwise lighten those pixels.
        const float u = x / kW - 0.5f, v = y / kH - 0.5f;
        return clamp01((u * u + v * v) * 1.1f - 0.05f);
    });
    return c;
}

// The two panel backgrounds: the whole organ face with every label, differing only in the lower area.
#include <cmath>
#include <iterator>
#include <string>

#include "artwork.h"
#include "materials.h"
#include "panel_layout.h"

namespace {

using namespace layout;

constexpr float kPi = 3.14159265f;
constexpr int kCheek = 10;             // walnut end-cheeks at both sides
constexpr int kTopRail = 6;            // and a walnut rail along the top, where the lid closes
constexpr int kHeaderBottom = 74;      // black lacquer name board above the knob row
constexpr int kMainBottom = 314;       // brushed metal down to the lower area's rail
// The four rows from kMainBottom to here belong to no field. The four-row trim in drawCabinet
// fills exactly that gap, so these values have to move together.
constexpr int kLowerPanelTop = 318;

// Paints from back to front: the flat fields first, then the trims over their joints, then the top
// rail, and the cheeks last so that they cover the ends of everything before them.
void drawCabinet(Canvas& c) {
    // Name board and bottom rail in lacquer, the control field in brushed metal.
    c.fillRect(0, 0, kWidth, kHeaderBottom, [](int x, int y) { return lacquer(x, y, 0, kHeaderBottom); });
    c.fillRect(0, kHeaderBottom, kWidth, kMainBottom, [](int x, int y) { return brushedMetal(x, y); });
    c.fillRect(0, kLowerPanelTop, kWidth, kLowerBottom, [](int x, int y) {
        return mix(lacquer(x, y, kLowerPanelTop, kLowerBottom), brushedMetal(x, y), 0.25f);
    });
    c.fillRect(0, kLowerBottom, kWidth, kHeight, [](int x, int y) { return lacquer(x, y, kLowerBottom, kHeight); });

    // Chrome trims between the fields.
    auto trim = [&](int top, int rows) {
        c.fillRect(0, top, kWidth, top + rows, [&](int x, int y) {
            // t is the middle of the row as a fraction of the trim's height. With four rows it is
            // 0.125, 0.375, 0.625 and 0.875, so the second row lies nearest the highlight at 0.35
            // and reaches about 219. With two rows the values are about 204 and 95.
            const float t = (y - top + 0.5f) / rows;
            const float v = 70 + 150 * std::exp(-std::pow((t - 0.35f) / 0.3f, 2.0f)) + (valueNoise(x * 0.3f, y, 41) - 0.5f) * 8;
            return rgb(v, v * 0.98f, v * 0.94f);
        });
        // The trim's shadow falls on the field below it, fading in a straight line from 0.35 to
        // nothing over three rows.
        c.shade(0, top + rows, kWidth, top + rows + 3, [&](float, float y) { return 0.35f * (1.0f - (y - top - rows) / 3.0f); });
    };
    trim(kHeaderBottom, 2);
    trim(kMainBottom, 4);
    trim(kLowerBottom, 2);

    // The top rail: grain running along it, rounded over towards the player.
    c.fillRect(0, 0, kWidth, kTopRail, [&](int x, int y) {
        const float u = (y + 0.5f) / kTopRail;
        const float round = 0.75f + 0.35f * std::sin(u * kPi * 0.8f) - 0.3f * smoothstep(0.75f, 1.0f, u);
        // The coordinates are swapped because walnut runs its grain along its second argument;
        // here that has to be the panel's x. The factor 3 squeezes more grain into the six rows,
        // and the offset 500 picks a different stretch of noise from the left cheek's.
        return scale(walnut(float(y) * 3.0f + 500.0f, float(x) * 1.0f), round);
    });
    c.shade(0, kTopRail, kWidth, kTopRail + 5, [&](float, float y) { return 0.55f * std::exp(-(y - kTopRail) / 1.5f); });

    // Walnut cheeks, rounded towards their outer edge, throwing a shadow onto the panel.
    for (int side = 0; side < 2; ++side) {
        const int x0 = side == 0 ? 0 : kWidth - kCheek;
        c.fillRect(x0, 0, x0 + kCheek, kHeight, [&](int x, int y) {
            // Both cheeks share one profile by mirroring u. On the left cheek the outermost pixel
            // gives 0.05 and the innermost 0.95; on the right cheek the order is reversed.
            const float u = side == 0 ? (x + 0.5f) / kCheek : 1.0f - (x - x0 + 0.5f) / kCheek;  // 0 outside, 1 at the panel
            const float round = 0.62f + 0.5f * std::sin(std::min(1.0f, u * 1.25f) * kPi * 0.5f) - 0.22f * smoothstep(0.8f, 1.0f, u);
            Rgb w = scale(walnut(float(x) + side * 300.0f, float(y)), round);
            // A warm varnish sheen along the cheek.
            w = mix(w, rgb(214, 160, 110), 0.10f * std::exp(-std::pow((u - 0.45f) / 0.2f, 2.0f)));
            return w;
        });
        // The shadow strip starts at the inner edge of the cheek on either side, and d grows away
        // from that edge. Six pixels are enough: near the end of the strip the strength has
        // dropped to about 0.02.
        const int sx0 = side == 0 ? kCheek : kWidth - kCheek - 6;
        c.shade(sx0, 0, sx0 + 6, kHeight, [&](float x, float) {
            const float d = side == 0 ? x - kCheek : kWidth - kCheek - x;
            return 0.5f * std::exp(-d / 1.8f);
        });
    }
}

// A hairline engraved groove: dark line with a light lip below it.
void groove(Canvas& c, float x0, float y0, float x1, float y1, float radius, float opacity = 1.0f) {
    // Taking the absolute distance and subtracting 0.5 turns the filled rectangle into a ring one
    // pixel wide, centred on its edge. The boxes passed to fillShape are a few pixels larger so
    // the soft edge is not cut off.
    auto outline = [=](float x, float y) { return std::fabs(sdRoundRect(x, y, x0, y0, x1, y1, radius)) - 0.5f; };
    c.fillShape(int(x0) - 2, int(y0) - 2, int(x1) + 3, int(y1) + 3, outline, rgb(6, 6, 6), 0.75f * opacity);
    // Sampling the outline at y - 1 moves it down one row, which is why this box also sits one row
    // lower.
    c.fillShape(int(x0) - 2, int(y0) - 1, int(x1) + 3, int(y1) + 4,
                [=](float x, float y) { return outline(x, y - 1.0f); }, rgb(120, 118, 112), 0.18f * opacity);
}

// A recess around an opaque control: the panel dips into a shadow so the part sits in it.
void recess(Canvas& c, const Rect& r, float radius) {
    // The shade is strongest under the control itself and dies away within about three pixels
    // outside it. The box is one row deeper at the bottom to leave room for the tail.
    c.shade(r.left - 3, r.top - 3, r.right + 3, r.bottom + 4, [&](float x, float y) {
        const float d = sdRoundRect(x, y, r.left - 1.0f, r.top - 1.0f, r.right + 1.0f, r.bottom + 1.0f, radius);
        return d < 0 ? 0.75f : 0.55f * std::exp(-d / 1.1f);
    });
    // A thin ring around the recess, black in the upper half and pale in the lower half, so the
    // edge seems lit from above.
    c.fillShape(r.left - 3, r.top - 3, r.right + 3, r.bottom + 4,
                [&](float x, float y) { return std::fabs(sdRoundRect(x, y, r.left - 1.5f, r.top - 1.5f, r.right + 1.5f, r.bottom + 1.5f, radius + 0.5f)) - 0.5f; },
                [&](float, float y) { return y > r.centreY() ? rgb(150, 146, 138) : rgb(0, 0, 0); }, 0.45f);
}

// Frames are stacked downwards in the image, so frame n starts at row n * frameHeight. The size
// copied comes from the rectangle, and one taller than a frame would take in rows of the next. The
// recess has to come first, because the paste covers its middle.
void pasteFrame(Canvas& c, const Canvas& image, int frameHeight, int frame, const Rect& r) {
    recess(c, r, 1.5f);
    c.paste(image, 0, frame * frameHeight, r.width(), r.height(), r.left, r.top);
}

// The read-out well under every knob: its shadow, the smoked window behind the digits and the scale.
void knobWell(Canvas& c, int left, int top) {
    // The offset 22 is also the centre used for the knob strip, so the well, the scale and the
    // turning knob stay concentric.
    const float cx = left + 22.0f, cy = top + 22.0f;
    c.shade(left, top, left + kKnobSize, top + kKnobSize, [&](float x, float y) {
        // The shadow's centre lies 0.4 left of and 1 below the knob's. It is at full strength out
        // to 17.5 and gone at 21, so part of it shows beyond the 18.4 skirt.
        const float r = std::hypot(x - cx + 0.4f, y - cy - 1.0f);
        return 0.62f * (1.0f - smoothstep(17.5f, 21.0f, r));
    });
    // The knob strip leaves its middle transparent, so this window shows through it. It reaches
    // 1.2 past the cap radius and uses knobCapColour, the colour the strip blends its inner edge
    // with, so no seam shows between them.
    c.fillShape(left, top, left + kKnobSize, top + kKnobSize, [&](float x, float y) { return sdCircle(x, y, cx, cy, kKnobCapRadius + 1.2f); },
                [&](float x, float y) { return knobCapColour(std::hypot(x - cx, y - cy)); });
    // Eleven ticks, 27 degrees apart, cover the pointer's sweep from -135 to 135, with i = 5
    // pointing straight up. The strip moves 6.75 degrees a frame, so each fourth frame lands on a
    // tick.
    for (int i = 0; i <= 10; ++i) {
        const float a = (-135.0f + 27.0f * i) * kPi / 180.0f;
        const float sx = std::sin(a), sy = -std::cos(a);
        const bool major = i == 0 || i == 5 || i == 10;
        // The ticks start outside the 18.4 skirt so the knob does not hide them, and end at 21.6,
        // just inside the 22 pixels from the centre to the edge.
        const float r0 = major ? 19.3f : 19.8f, r1 = 21.6f;
        c.fillShape(left, top, left + kKnobSize, top + kKnobSize,
                    [&](float x, float y) { return sdSegment(x, y, cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, major ? 0.55f : 0.4f); },
                    palette::kCreamDim, major ? 1.0f : 0.8f);
    }
}

// A name with a second line straddles the baseline instead of hanging below it: for 142 the lines
// sit at 140 and 149. Without a subName the name stands on the baseline itself.
void knobLabel(Canvas& c, const TextRenderer& text, const Knob& k, float baseline) {
    const float cx = k.left + 22.0f;
    if (k.subName) {
        text.engrave(c, Typeface::Sans, 9.0f, k.name, cx, baseline - 2, palette::kCream);
        text.engrave(c, Typeface::Sans, 9.0f, k.subName, cx, baseline + 7, palette::kCream);
    } else {
        text.engrave(c, Typeface::Sans, 9.0f, k.name, cx, baseline, palette::kCream);
    }
}

// A caption for a group of controls, centred in a hairline that spans the group.
void groupCaption(Canvas& c, const TextRenderer& text, const std::string& caption, float x0, float x1, float baseline) {
    // The measured width opens the gap in the hairline, so face, size and letter spacing have to
    // match those in the engrave call below.
    const int w = text.measure(Typeface::SansBold, 7.5f, caption, 1.4f);
    const float cx = (x0 + x1) * 0.5f, y = baseline - 3.0f;
    text.engrave(c, Typeface::SansBold, 7.5f, caption, cx, baseline, palette::kCreamDim, Align::Centre, 1.4f);
    for (int side = 0; side < 2; ++side) {
        // Each half of the line stops five pixels short of the text. For a span of 314 to 434 and
        // a caption 60 wide, the centre is 374 and the pieces run from 314 to 339 and from 409 to
        // 434.
        const float a = side == 0 ? x0 : cx + w * 0.5f + 5, b = side == 0 ? cx - w * 0.5f - 5 : x1;
        c.fillShape(int(a) - 1, int(y) - 2, int(b) + 2, int(y) + 3, [&](float x, float yy) { return sdSegment(x, yy, a, y, b, y, 0.35f); },
                    palette::kCreamDim, 0.85f);
    }
}

void drawHeader(Canvas& c, const TextRenderer& text, const ControlImages& images) {
    // Maker and model: the model name in polished brass letters, set into the lacquer.
    text.engrave(c, Typeface::SerifBoldItalic, 15.0f, "Klingelstein Sonax", 24, 29, palette::kGold, Align::Left);
    // The model name is rendered to a mask instead of engraved, because its colour changes from
    // row to row.
    const TextMask model = text.render(Typeface::SansBold, 30.0f, "TWX9", 0.5f);
    // mb is the row of the baseline. The pixel loop needs the mask's top row instead, hence mtop.
    const int mx = 22, mb = 63, mtop = mb - model.baseline;
    // A dark copy lower right and a faint pale one a row higher go down first; the brass letters
    // then cover all but their rims.
    blitMask(c, model, mx + 1, mb + 2, rgb(0, 0, 0), 0.7f);
    blitMask(c, model, mx, mb - 1, rgb(255, 246, 220), 0.35f);
    for (int y = 0; y < model.height; ++y)
        for (int x = 0; x < model.width; ++x) {
            const float a = model.at(x, y);
            if (a <= 0) continue;
            // A row 11 above the baseline gives t = 0.5, almost at the darkest brass, which is
            // reached at 0.55; below that the colour brightens again. Rows beyond either end are
            // held at the end colours by clamp01.
            const float t = (y - (model.baseline - 22.0f)) / 22.0f;  // 0 at the cap line, 1 on the baseline
            const Rgb top = rgb(252, 238, 200), middle = rgb(206, 166, 96), bottom = rgb(236, 204, 140);
            const Rgb brass = t < 0.55f ? mix(top, middle, clamp01(t / 0.55f)) : mix(middle, bottom, clamp01((t - 0.55f) / 0.45f));
            c.blend(mx + x, mtop + y, brass, a);
        }
    // The subtitle and the gold line start from the rendered width, so they shift with the model
    // name. The line's right end and its dot stay fixed at 368.
    const float after = mx + model.width + 9.0f;
    text.engrave(c, Typeface::Sans, 8.0f, "TONEWHEEL ORGAN", after, 62, palette::kCreamDim, Align::Left, 2.2f);
    c.fillShape(int(after) - 2, 36, 372, 42, [&](float x, float y) { return sdSegment(x, y, after, 38.5f, 368, 38.5f, 0.35f); }, palette::kGold, 0.7f);
    c.fillShape(160, 33, 372, 44, [&](float x, float y) { return sdCircle(x, y, 368, 38.5f, 1.3f); }, palette::kGold, 0.9f);

    // The display window: a chrome bezel around smoked glass.
    const Rect d = kDisplay;
    // The window is built in layers, each covering the middle of the last: a shadow, the bezel
    // five pixels beyond the glass, a black surround two pixels beyond it, and finally the glass
    // at the exact display rectangle. About three pixels of bezel remain visible.
    c.shade(d.left - 9, d.top - 9, d.right + 9, d.bottom + 10, [&](float x, float y) {
        const float dist = sdRoundRect(x, y, d.left - 5.0f, d.top - 5.0f, d.right + 5.0f, d.bottom + 6.0f, 5.0f);
        return dist > 0 ? 0.6f * std::exp(-dist / 1.6f) : 0.0f;
    });
    c.fillShape(d.left - 6, d.top - 6, d.right + 6, d.bottom + 6,
                [&](float x, float y) { return sdRoundRect(x, y, d.left - 5.0f, d.top - 5.0f, d.right + 5.0f, d.bottom + 5.0f, 5.0f); },
                [&](float x, float y) {
                    // t runs from 0 at the bezel's top edge to 1 at its bottom edge, five pixels
                    // outside the glass either way, which places the highlight in the upper part
                    // of the rim.
                    const float t = (y - d.top + 5) / (d.height() + 10.0f);
                    const float v = 60 + 120 * std::exp(-std::pow((t - 0.15f) / 0.2f, 2.0f)) + (valueNoise(x * 0.5f, y * 3, 51) - 0.5f) * 10;
                    return rgb(v, v * 0.98f, v * 0.95f);
                });
    c.fillShape(d.left - 3, d.top - 3, d.right + 3, d.bottom + 3,
                [&](float x, float y) { return sdRoundRect(x, y, d.left - 2.0f, d.top - 2.0f, d.right + 2.0f, d.bottom + 2.0f, 2.5f); },
                rgb(6, 6, 6));
    c.fillRect(d.left, d.top, d.right, d.bottom, [&](int x, int y) {
        // Warm black glass, darkest in the middle, with a faint reflection across its upper third.
        const float u = (x - d.left + 0.5f) / d.width(), v = (y - d.top + 0.5f) / d.height();
        // The factor is 1 in the centre and about 1.175 in the corners, where both squares reach
        // 0.25.
        const float vignette = 1.0f + 0.35f * (std::pow(u - 0.5f, 2.0f) + std::pow(v - 0.5f, 2.0f));
        Rgb g = scale(palette::kLcdGlass, vignette);
        // The reflection peaks at v = 0.2 and is gone at the top edge and from v = 0.4 down. It
        // also grows from 2.5 at the left to 5 at the right.
        const float sheen = 5.0f * smoothstep(0.0f, 1.0f, 1.0f - std::fabs(v - 0.2f) / 0.2f) * (0.5f + 0.5f * u);
        return rgb(g.r + sheen, g.g + sheen, g.b + sheen);
    });

    // Split learning button and its label.
    pasteFrame(c, images.smallButton, 12, 0, kSplitButton);
    text.engrave(c, Typeface::Sans, 8.0f, "BASS PEDAL", kSplitButton.right + 6.0f, 54, palette::kCream, Align::Left, 0.6f);
    text.engrave(c, Typeface::Sans, 8.0f, "MIDI SPLIT", kSplitButton.right + 6.0f, 63, palette::kCream, Align::Left, 0.6f);

    // The service hatch that opens onto the inside of the instrument.
    const float hx0 = 678, hy0 = 9, hx1 = 698, hy1 = 70;
    // The shadow shape is moved right and down against the plate drawn next, so more of it shows
    // on those two sides.
    c.shade(int(hx0) - 4, int(hy0) - 4, int(hx1) + 5, int(hy1) + 6, [&](float x, float y) {
        const float dist = sdRoundRect(x, y, hx0, hy0 + 1, hx1 + 1, hy1 + 1.5f, 2.5f);
        return dist > 0 ? 0.6f * std::exp(-dist / 1.5f) : 0.0f;
    });
    c.fillShape(int(hx0) - 1, int(hy0) - 1, int(hx1) + 2, int(hy1) + 2,
                [&](float x, float y) { return sdRoundRect(x, y, hx0, hy0, hx1, hy1, 2.5f); },
                [&](float x, float y) {
                    // The plate darkens by 0.6 a row, about 37 levels over its height of 61, on
                    // top of the brushed streaks.
                    const float v = 96 + (fractalNoise(x * 0.05f, y * 0.8f, 61, 3) - 0.5f) * 30 - (y - hy0) * 0.6f;
                    return rgb(v, v * 0.98f, v * 0.94f);
                });
    for (int slot = 0; slot < 7; ++slot) {
        const float y = hy0 + 13.0f + slot * 5.5f;
        c.fillShape(int(hx0), int(y) - 2, int(hx1), int(y) + 3,
                    [&](float x, float yy) { return sdSegment(x, yy, hx0 + 5, y, hx1 - 5, y, 1.2f); }, rgb(10, 9, 8));
        c.fillShape(int(hx0), int(y) - 1, int(hx1), int(y) + 4,
                    [&](float x, float yy) { return sdSegment(x, yy, hx0 + 5, y + 1.5f, hx1 - 5, y + 1.5f, 0.4f); }, rgb(190, 186, 178), 0.5f);
    }
    for (float sy : {hy0 + 5.0f, hy1 - 5.0f}) {
        const float sx = (hx0 + hx1) * 0.5f;
        // Adding the x and y offsets shades the screw head along the diagonal, light at the upper
        // left and dark at the lower right.
        c.fillShape(int(sx) - 4, int(sy) - 4, int(sx) + 5, int(sy) + 5, [&](float x, float y) { return sdCircle(x, y, sx, sy, 2.4f); },
                    [&](float x, float y) { return mix(rgb(200, 196, 188), rgb(70, 68, 64), clamp01((x - sx + y - sy + 3) / 6)); });
        // The screw's slot runs across that shading, from lower left to upper right, and is drawn
        // last to stay on top.
        c.fillShape(int(sx) - 4, int(sy) - 4, int(sx) + 5, int(sy) + 5,
                    [&](float x, float y) { return sdSegment(x, y, sx - 1.7f, sy + 1.7f, sx + 1.7f, sy - 1.7f, 0.4f); }, rgb(30, 28, 26));
    }
}

void drawKnobRow(Canvas& c, const TextRenderer& text, const ControlImages& images) {
    for (const Knob& k : kKnobRow) {
        knobWell(c, k.left, k.top);
        knobLabel(c, text, k, 142);
    }
    // The group spans are fixed numbers and are not worked out from kKnobRow, so moving a knob
    // there does not move its caption.
    groupCaption(c, text, "PERCUSSION", 314, 434, 85);
    groupCaption(c, text, "VOLUME", 490, 654, 85);
    groupCaption(c, text, "ORGAN", 94, 258, 85);
    pasteFrame(c, images.smallButton, 12, 0, kMonoButton);
    text.engrave(c, Typeface::Sans, 9.0f, "mono", kMonoButton.centreX(), 142, palette::kCream);
}

// A footage marking such as 16', 8' or 2 2/3', centred over its drawbar.
void footage(Canvas& c, const TextRenderer& text, const Footage& f, float cx, float baseline) {
    const Rgb ink = palette::kCream;
    const std::string feet = std::to_string(f.feet);
    // A numerator of zero marks a whole footage, which needs no fraction layout and can be centred
    // by engrave.
    if (f.numerator == 0) {
        text.engrave(c, Typeface::Sans, 9.0f, feet + "'", cx, baseline, ink);
        return;
    }
    const TextMask whole = text.render(Typeface::Sans, 9.0f, feet);
    const TextMask num = text.render(Typeface::Sans, 6.0f, std::to_string(f.numerator));
    const TextMask den = text.render(Typeface::Sans, 6.0f, std::to_string(f.denominator));
    const TextMask tick = text.render(Typeface::Sans, 9.0f, "'");
    // This sum repeats the steps x takes below: 2 pixels for the slash after the numerator, and 1
    // taken back so the tick sits close to the denominator. If one side changes alone, the marking
    // is no longer centred.
    const int width = whole.width + num.width + 2 + den.width + tick.width - 1;
    // Masks are placed on whole pixels, so the left edge is rounded to the nearest one: centre 100
    // and width 21 give 89.5, which becomes 90.
    int x = int(std::floor(cx - width * 0.5f + 0.5f));
    const int b = int(baseline);
    // Stamps one piece with its shadow a row lower. The shadow has to go first or it would darken
    // the ink.
    auto put = [&](const TextMask& m, int px, int pb) {
        blitMask(c, m, px, pb + 1, rgb(0, 0, 0), 0.55f);
        blitMask(c, m, px, pb, ink, 1.0f);
    };
    put(whole, x, b);
    x += whole.width;
    // The numerator is raised three rows and the denominator lowered by one, leaving room for the
    // slash that climbs six rows between them.
    put(num, x, b - 3);
    // The fraction bar, a short slash between the raised numerator and the lowered denominator.
    const float sx = x + num.width - 0.5f;
    c.fillShape(int(sx) - 2, b - 8, int(sx) + 5, b + 2, [&](float px, float py) { return sdSegment(px, py, sx, b - 0.5f, sx + 3.0f, b - 6.5f, 0.35f); }, ink);
    x += num.width + 2;
    put(den, x, b + 1);
    x += den.width - 1;
    put(tick, x, b);
}

void drawManuals(Canvas& c, const TextRenderer& text, const ControlImages& images) {
    for (int m = 0; m < 3; ++m) {
        const Manual& man = kManuals[m];
        // The drawbar field: a black recessed channel with thin rails between the slots.
        const int x0 = man.drawbarLeft, x1 = man.drawbarLeft + kDrawbarPitch * (man.drawbars - 1) + kDrawbarWidth;
        c.shade(x0 - 6, kDrawbarTop - 6, x1 + 6, kDrawbarBottom + 7, [&](float x, float y) {
            const float d = sdRoundRect(x, y, x0 - 2.0f, kDrawbarTop - 2.0f, x1 + 2.0f, kDrawbarBottom + 2.5f, 2.0f);
            return d > 0 ? 0.55f * std::exp(-d / 1.6f) : 0.0f;
        });
        c.fillShape(x0 - 3, kDrawbarTop - 3, x1 + 3, kDrawbarBottom + 3,
                    [&](float x, float y) { return sdRoundRect(x, y, x0 - 2.0f, kDrawbarTop - 2.0f, x1 + 2.0f, kDrawbarBottom + 2.0f, 2.0f); },
                    rgb(30, 29, 28));
        for (int i = 0; i < man.drawbars; ++i) {
            const int left = man.drawbarLeft + kDrawbarPitch * i;
            // slotColour mirrors its shading around x and 21 - x, so it needs x counted from the
            // slot's own left edge, not from the panel's.
            c.fillRect(left, kDrawbarTop, left + kDrawbarWidth, kDrawbarBottom, [&](int x, int) { return slotColour(x - left); });
            // The footage is picked by the bar's position alone, so each manual starts at the
            // first entry, and the table needs at least as many entries as the longest manual has
            // bars.
            footage(c, text, kFootages[i], left + 11.0f, 155);
        }
        // Percussion and sustain switches, and the MIDI activity lamp, in the column before the drawbars.
        const float cx = man.buttonLeft + kButtonWidth * 0.5f;
        const Rect perc{man.buttonLeft, kPercButtonTop, man.buttonLeft + kButtonWidth, kPercButtonTop + kButtonHeight};
        const Rect sust{man.buttonLeft, kSustainButtonTop, man.buttonLeft + kButtonWidth, kSustainButtonTop + kButtonHeight};
        pasteFrame(c, images.smallButton, 12, 0, perc);
        pasteFrame(c, images.smallButton, 12, 0, sust);
        text.engrave(c, Typeface::Sans, 9.0f, "perc", cx, kPercButtonTop - 4.0f, palette::kCream);
        text.engrave(c, Typeface::Sans, 9.0f, "sust", cx, kSustainButtonTop - 4.0f, palette::kCream);
        const Rect lamp{man.lampLeft, kLampTop, man.lampLeft + kLampWidth, kLampTop + kLampHeight};
        pasteFrame(c, images.lamp, 7, 0, lamp);
        const float lx = lamp.centreX();
        text.engrave(c, Typeface::Sans, 8.0f, "MIDI", lx, kLampTop - 13.0f, palette::kCream, Align::Centre, 0.3f);
        // Channels are shown counting from 1, so manual 0 is labelled CH 1.
        text.engrave(c, Typeface::Sans, 8.0f, "CH " + std::to_string(m + 1), lx, kLampTop - 4.0f, palette::kCream, Align::Centre, 0.3f);
    }
}

// The active tab is a light plate with dark lettering and the other a dark plate with cream
// lettering. Both backgrounds are fixed pictures, so the selected state is painted in here.
void panelTab(Canvas& c, const TextRenderer& text, const Rect& r, const std::string& label, bool active) {
    c.fillShape(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1,
                [&](float x, float y) { return sdRoundRect(x, y, r.left + 0.0f, r.top + 0.0f, r.right + 0.0f, r.bottom + 0.0f, 2.5f); },
                [&](float x, float) {
                    const float u = (x - r.left) / r.width();
                    return active ? mix(rgb(214, 200, 170), rgb(170, 156, 128), u) : mix(rgb(44, 42, 40), rgb(30, 29, 28), u);
                });
    c.fillShape(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1,
                [&](float x, float y) { return std::fabs(sdRoundRect(x, y, r.left + 0.0f, r.top + 0.0f, r.right + 0.0f, r.bottom + 0.0f, 2.5f)) - 0.5f; },
                active ? rgb(250, 236, 200) : rgb(80, 78, 74), 0.6f);
    text.drawRotated(c, Typeface::SansBold, 8.0f, label, r.centreX(), r.centreY(), active ? rgb(40, 26, 14) : palette::kCreamDim, 1.0f, 0.8f);
}

// Perforated metal over the speaker opening.
void speakerGrille(Canvas& c, float x0, float y0, float x1, float y1) {
    c.fillShape(int(x0) - 2, int(y0) - 2, int(x1) + 3, int(y1) + 3, [&](float x, float y) { return sdRoundRect(x, y, x0, y0, x1, y1, 4); },
                [&](float x, float y) { return scale(brushedMetal(x, y), 0.75f); });
    groove(c, x0, y0, x1, y1, 4);
    // Holes stand 5 apart and every second row is shifted by 2.5. With y0 = 326 the first row is
    // at 332, where int(6 / 5) is 1 and the shift applies; the next, at 337, gives 2 and has none.
    for (float y = y0 + 6; y < y1 - 4; y += 5.0f)
        for (float x = x0 + 6 + (int((y - y0) / 5.0f) % 2) * 2.5f; x < x1 - 4; x += 5.0f) {
            c.fillShape(int(x) - 3, int(y) - 3, int(x) + 4, int(y) + 4, [&](float px, float py) { return sdCircle(px, py, x, y, 1.35f); }, rgb(6, 6, 6));
            // The larger of one distance and the negative of another cuts the second circle out of
            // the first. What remains is mostly a thin crescent below the hole, its lit lower
            // edge.
            c.fillShape(int(x) - 3, int(y) - 3, int(x) + 4, int(y) + 4,
                        [&](float px, float py) { return std::max(sdCircle(px, py, x, y + 0.6f, 1.6f), -sdCircle(px, py, x, y, 1.35f)); },
                        rgb(150, 146, 138), 0.35f);
        }
}

void sectionTitle(Canvas& c, const TextRenderer& text, const Rect& sw, const std::string& title) {
    text.engrave(c, Typeface::SansBold, 8.5f, title, sw.right + 7.0f, sw.bottom - 2.0f, palette::kGold, Align::Left, 1.2f);
}

// Both versions share the tabs, section switches, grooves and grille; the flag picks the titles,
// the knobs, the width of the right groove and whether the speed switch and the two small buttons
// are drawn.
void drawLower(Canvas& c, const TextRenderer& text, const ControlImages& images, LowerPanel lower) {
    const bool voice = lower == LowerPanel::Voice;
    panelTab(c, text, kVoiceTab, "VOICE", voice);
    panelTab(c, text, kFxTab, "FX", !voice);

    pasteFrame(c, images.sectionSwitch, 11, 0, kSectionSwitchLeft);
    pasteFrame(c, images.sectionSwitch, 11, 0, kSectionSwitchRight);
    groove(c, 34, 325, 228, 412, 4);
    groove(c, 297, 325, voice ? 492.0f : 624.0f, 412, 4);
    sectionTitle(c, text, kSectionSwitchLeft, voice ? "UPPER VIBRATO" : "MR. VALVE");
    sectionTitle(c, text, kSectionSwitchRight, voice ? "LOWER VIBRATO" : "SPEAKERS");
    // Takes a pointer range so that the voice and effects tables can differ in length. Each well
    // is drawn before its label.
    auto knobs = [&](const Knob* first, const Knob* last) {
        for (const Knob* k = first; k != last; ++k) {
            knobWell(c, k->left, k->top);
            knobLabel(c, text, *k, 406);
        }
    };
    speakerGrille(c, 636, 326, 692, 411);
    if (voice) {
        knobs(std::begin(kVoiceKnobs), std::end(kVoiceKnobs));
    } else {
        knobs(std::begin(kFxKnobs), std::end(kFxKnobs));
        // The FX panel's extra controls go in after the knobs, with captions placed from their own
        // rectangles, so a change in the layout moves both.
        pasteFrame(c, images.speedSwitch, 28, 0, kSpeedSwitch);
        text.engrave(c, Typeface::Sans, 9.0f, "fast", kSpeedSwitch.centreX(), kSpeedSwitch.top - 3.0f, palette::kCream);
        text.engrave(c, Typeface::Sans, 9.0f, "slow", kSpeedSwitch.centreX(), kSpeedSwitch.bottom + 9.0f, palette::kCream);
        pasteFrame(c, images.smallButton, 12, 0, kComplexButton);
        pasteFrame(c, images.smallButton, 12, 0, kPedalSpeedButton);
        text.engrave(c, Typeface::Sans, 9.0f, "complex", kComplexButton.right + 5.0f, kComplexButton.bottom - 2.0f, palette::kCream, Align::Left);
        text.engrave(c, Typeface::Sans, 9.0f, "pedal speed", kPedalSpeedButton.right + 5.0f, kPedalSpeedButton.bottom - 2.0f, palette::kCream, Align::Left);
    }
}

void drawBottomRail(Canvas& c, const TextRenderer& text, const ControlImages& images) {
    // The escape is a single byte, the middle dot in Latin-1, not UTF-8. The space after it also
    // ends the escape; a hex digit there would be read as part of it.
    text.engrave(c, Typeface::Sans, 7.5f, "KLINGELSTEIN SONAX   \xB7   TWX9 TONEWHEEL ORGAN", 40, 437, palette::kCreamDim, Align::Left, 1.6f);
    pasteFrame(c, images.levelCaption, 20, 0, kLevelCaption);
}

}  // namespace

// drawCabinet has to run first because its opaque fields cover the canvas and would wipe out
// anything drawn earlier. The later steps add to that surface, and lower is passed to drawLower
// alone, so the rest comes out the same for both panels.
Canvas drawPanel(const TextRenderer& text, const ControlImages& images, LowerPanel lower) {
    Canvas c(kWidth, kHeight);
    drawCabinet(c);
    drawHeader(c, text, images);
    drawKnobRow(c, text, images);
    drawManuals(c, text, images);
    drawLower(c, text, images, lower);
    drawBottomRail(c, text, images);
    return c;
}

// The small two-state and multi-frame images: lamp, buttons, switches, read-out digits and level caption.
#include <cmath>

#include "artwork.h"
#include "materials.h"

namespace {

constexpr float kPi = 3.14159265f;

// A glowing lens: dim when off, a hot centre fading to the rim when lit.
Rgb lensColour(Rgb dim, Rgb lit, Rgb hot, float glow, float r) {
    // Unlit glass skips the hot centre altogether and just darkens towards the rim, by a quarter
    // at r = 1.
    if (glow <= 0) return scale(dim, 1.0f - 0.25f * r);
    // r is the distance from the centre in lens radii; the hot colour has fully given way to the
    // lit one by r = 0.85.
    const Rgb c = mix(hot, lit, smoothstep(0.0f, 0.85f, r));
    return mix(dim, c, glow);
}

}  // namespace

Canvas drawLamp() {
    // The two 7-pixel frames, off then on, fill rows 0 to 13. The last four rows keep the ground
    // colour given here.
    Canvas img(14, 18, rgb(22, 21, 20));
    for (int frame = 0; frame < 2; ++frame) {
        const float top = frame * 7.0f;
        // Black bezel with a chrome edge, then the red lens.
        img.fillShape(0, int(top), 14, int(top) + 7, [&](float x, float y) { return sdRoundRect(x, y, 0, top, 14, top + 7, 2.0f); },
                      [&](float, float y) { return mix(rgb(150, 148, 144), rgb(46, 45, 44), clamp01((y - top) / 6.0f)); });
        // Inset by 1.2 pixels and drawn after the bezel, so a ring of the bezel stays visible
        // around the lens.
        img.fillShape(0, int(top), 14, int(top) + 7,
                      [&](float x, float y) { return sdRoundRect(x, y, 1.2f, top + 1.2f, 12.8f, top + 5.8f, 1.5f); },
                      [&](float x, float y) {
                          // The lens is wider than it is high, so each axis is divided by its own
                          // radius; r then reaches about 1 at the edge in both directions.
                          const float r = std::hypot((x - 7.0f) / 6.0f, (y - top - 3.5f) / 2.6f);
                          Rgb c = lensColour(rgb(72, 16, 12), rgb(236, 40, 24), rgb(255, 206, 170), float(frame), r);
                          // A glint on the upper left of the glass.
                          const float glint = std::exp(-std::pow((x - 4.5f) / 1.6f, 2.0f) - std::pow((y - top - 2.2f) / 0.7f, 2.0f));
                          // The glint is added on top of the lens colour in both frames, since a
                          // reflection on the glass does not depend on the lamp.
                          return mix(c, rgb(250, 232, 224), 0.35f * glint);
                      });
    }
    return img;
}

Canvas drawSmallButton() {
    // Frame 0 is off and frame 1 is on, 12 rows each; composePreview() picks them by that number.
    Canvas img(11, 24);
    for (int frame = 0; frame < 2; ++frame) {
        const float top = frame * 12.0f;
        const bool on = frame == 1;
        // Fills the whole cell first, because the rounded cap leaves the corners and a thin border
        // uncovered.
        img.fillRect(0, int(top), 11, int(top) + 12, rgb(12, 11, 11));
        // The cap: pressed in when on, so its top edge catches less light.
        img.fillShape(0, int(top), 11, int(top) + 12,
                      [&](float x, float y) { return sdRoundRect(x, y, 0.8f, top + 0.8f, 10.2f, top + 11.2f, 1.6f); },
                      [&](float, float y) {
                          const float t = clamp01((y - top - 1.0f) / 10.0f);
                          return on ? mix(rgb(58, 56, 54), rgb(34, 33, 32), t) : mix(rgb(92, 90, 86), rgb(38, 37, 36), t);
                      });
        // The indicator in the cap.
        img.fillShape(0, int(top), 11, int(top) + 12, [&](float x, float y) { return sdCircle(x, y, 5.5f, top + 6.0f, 2.3f); },
                      [&](float x, float y) {
                          const float r = std::hypot(x - 5.5f, y - top - 6.0f) / 2.3f;
                          return lensColour(rgb(70, 46, 18), rgb(255, 150, 40), rgb(255, 236, 180), on ? 1.0f : 0.0f, r);
                      });
    }
    // Glow halo around the lit indicator, added after the shapes so it tints the cap.
    for (int y = 12; y < 24; ++y)
        for (int x = 0; x < 11; ++x) {
            // Distance from the pixel's centre to the lit indicator's centre, which lies at 12 + 6
            // = 18 in the second frame.
            const float r = std::hypot(x + 0.5f - 5.5f, y + 0.5f - 18.0f);
            // Starts outside the 2.3-pixel indicator, so its own colours stay as drawn, and leaves
            // the outermost pixel ring dark. Strength begins at 0.45 and drops to about 0.17 at r
            // = 3.9.
            if (r > 2.3f && x > 0 && x < 10 && y > 12 && y < 23) img.blend(x, y, rgb(255, 130, 30), 0.45f * std::exp(-(r - 2.3f) / 1.6f));
        }
    return img;
}

Canvas drawSectionSwitch() {
    Canvas img(25, 22);
    for (int frame = 0; frame < 2; ++frame) {
        const float top = frame * 11.0f;
        const bool on = frame == 1;
        img.fillRect(0, int(top), 25, int(top) + 11, rgb(10, 10, 10));
        // The track, lit amber along its length when the section is on.
        img.fillShape(0, int(top), 25, int(top) + 11,
                      [&](float x, float y) { return sdRoundRect(x, y, 1.0f, top + 1.5f, 24.0f, top + 9.5f, 4.0f); },
                      [&](float x, float y) {
                          const float t = clamp01((y - top - 1.5f) / 8.0f);
                          if (!on) return mix(rgb(30, 29, 28), rgb(44, 42, 40), t);
                          // Brightest halfway down the track and three quarters as bright at its
                          // upper and lower edges, which makes it look round.
                          const float glow = 0.75f + 0.25f * std::sin(t * kPi);
                          // The bright spot is centred at x = 8, in the stretch left open when the
                          // cap sits at the right, from 14.5 to 23.5.
                          return scale(mix(rgb(150, 60, 14), rgb(255, 156, 48), std::exp(-std::pow((x - 8.0f) / 7.0f, 2.0f))), glow);
                      });
        // The slider cap: left when off, right when on.
        const float cx0 = on ? 14.5f : 1.5f;
        // Drawn after the track so that it covers the part beneath it.
        img.fillShape(0, int(top), 25, int(top) + 11,
                      [&](float x, float y) { return sdRoundRect(x, y, cx0, top + 0.5f, cx0 + 9.0f, top + 10.5f, 3.5f); },
                      [&](float x, float y) {
                          const float v = 0.35f + 0.65f * clamp01(1.0f - (y - top - 0.5f) / 10.0f);
                          // Measured from cx0, so the ridges travel with the cap instead of
                          // staying fixed to the track.
                          const float ridge = 0.85f + 0.15f * std::cos((x - cx0) * 2.0f);
                          return scale(rgb(212, 206, 192), v * ridge);
                      });
    }
    return img;
}

Canvas drawSpeedSwitch() {
    Canvas img(15, 56);
    for (int frame = 0; frame < 2; ++frame) {
        const float top = frame * 28.0f;
        const bool up = frame == 1;  // on = fast, lever up
        // A small black plate with a chrome rim.
        img.fillShape(0, int(top), 15, int(top) + 28, [&](float x, float y) { return sdRoundRect(x, y, 0, top, 15, top + 28, 2.5f); },
                      [&](float, float y) { return mix(rgb(120, 118, 114), rgb(40, 39, 38), clamp01((y - top) / 27.0f)); });
        img.fillShape(0, int(top), 15, int(top) + 28,
                      [&](float x, float y) { return sdRoundRect(x, y, 1.0f, top + 1.0f, 14.0f, top + 27.0f, 2.0f); }, rgb(18, 17, 16));
        // Mounting nut.
        const float cy = top + 14.0f;
        img.fillShape(0, int(top), 15, int(top) + 28, [&](float x, float y) { return sdCircle(x, y, 7.5f, cy, 4.6f); },
                      [&](float x, float y) {
                          // The angle is measured from straight up. Doubling it in the next line
                          // gives two opposite highlights, at the upper left and lower right, with
                          // v running from 30 to 110.
                          const float a = std::atan2(x - 7.5f, -(y - cy));
                          const float v = 70 + 40 * std::cos(2.0f * (a + 0.7f));
                          return rgb(v, v, v * 0.97f);
                      });
        // The dark opening must come before the lever, which starts at the same centre and has to
        // appear to rise out of it.
        img.fillShape(0, int(top), 15, int(top) + 28, [&](float x, float y) { return sdCircle(x, y, 7.5f, cy, 2.4f); }, rgb(28, 27, 26));
        // The bat lever, seen from the front, foreshortened towards its ball end.
        const float tipY = up ? top + 4.0f : top + 24.0f;
        // The tip lies 10 pixels above or below the nut's centre. With the ball's 3.2 radius, the
        // end stays within the frame's 28 rows either way.
        img.fillShape(0, int(top), 15, int(top) + 28, [&](float x, float y) { return sdSegment(x, y, 7.5f, cy, 7.5f, tipY, 1.7f); },
                      [&](float x, float) {
                          const float v = 150 + 90 * std::exp(-std::pow((x - 6.8f) / 0.9f, 2.0f));
                          return rgb(v, v, v * 0.97f);
                      });
        img.fillShape(0, int(top), 15, int(top) + 28, [&](float x, float y) { return sdCircle(x, y, 7.5f, tipY, 3.2f); },
                      [&](float x, float y) {
                          // The brightest point is 0.9 pixels left of and above the ball's centre,
                          // and brightness falls by 40 per pixel from there.
                          const float r = std::hypot(x - 6.6f, y - tipY + 0.9f);
                          const float v = 245 - 40 * r;
                          return rgb(v, v, v * 0.97f);
                      });
    }
    return img;
}

Canvas drawDigitGlyphs() {
    // Five columns per glyph: four of ink and one of spacing, where the decimal point sits.
    static const char* const kGlyphs[12][7] = {
        {".##..", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##.."},  // 0
        {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
        {".##..", "#..#.", "...#.", "..#..", ".#...", "#....", "####."},  // 2
        {"###..", "...#.", "...#.", ".##..", "...#.", "...#.", "###.."},  // 3
        {"..#..", ".##..", "#.#..", "#.#..", "####.", "..#..", "..#.."},  // 4
        {"####.", "#....", "###..", "...#.", "...#.", "#..#.", ".##.."},  // 5
        {".##..", "#....", "#....", "###..", "#..#.", "#..#.", ".##.."},  // 6
        {"####.", "...#.", "..#..", "..#..", ".#...", ".#...", ".#..."},  // 7
        {".##..", "#..#.", "#..#.", ".##..", "#..#.", "#..#.", ".##.."},  // 8
        {".##..", "#..#.", "#..#.", ".###.", "...#.", "...#.", ".##.."},  // 9
        {".....", ".....", ".....", ".....", ".....", ".....", "....#"},  // decimal point
        {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"},  // percent
    };
    // White ground is what drawTransparent() skips. The ink's green and blue are below 255, so it
    // is kept. The table order fixes the rows that knob() reads: digit d at d * 7, the point at
    // 70, percent at 77.
    Canvas img(5, 84, rgb(255, 255, 255));
    for (int g = 0; g < 12; ++g)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kGlyphs[g][row][col] == '#') img.at(col, g * 7 + row) = rgb(255, 236, 200);
    return img;
}

Canvas drawLevelCaption(const TextRenderer& text) {
    Canvas img(113, 100);
    for (int frame = 0; frame < 5; ++frame) {
        const int top = frame * 20;
        // Five frames cover 0 to 1 in quarters, so frame 3 has level 0.75.
        const float level = frame / 4.0f;
        // Smoked glass in a thin black frame.
        img.fillRect(0, top, 113, top + 20, rgb(8, 8, 8));
        // The fill starts one pixel inside the cell, leaving the black frame. Odd columns get
        // slightly more red, a barely visible vertical grain.
        img.fillRect(1, top + 1, 112, top + 19, [&](int x, int y) {
            const float t = (y - top) / 19.0f;
            return rgb(22 - 8 * t + (x % 2) * 0.4f, 20 - 7 * t, 18 - 6 * t);
        });
        // The caption's letters warm up with the level.
        const Rgb ink = mix(rgb(70, 48, 26), rgb(255, 188, 96), 0.15f + 0.85f * level);
        // An orange copy, one pixel right and half a pixel lower, goes down before the letters so
        // that they sit on top of it. Frame 0 has level 0 and skips it.
        if (frame > 0) text.draw(img, Typeface::SansBold, 9.0f, "OUTPUT", 8.0f, top + 13.5f, rgb(255, 140, 40), Align::Left, 0.25f * level, 1.2f);
        text.draw(img, Typeface::SansBold, 9.0f, "OUTPUT", 7.0f, top + 13.0f, ink, Align::Left, 1.0f, 1.2f);
        // A four-step meter: green, green, amber, red; frame k lights k steps.
        static const Rgb kLit[4] = {rgb(96, 230, 90), rgb(150, 236, 80), rgb(255, 190, 50), rgb(255, 70, 40)};
        for (int s = 0; s < 4; ++s) {
            // Steps start at 56, 69, 82 and 95, each 10 wide with a gap of 3, so the last ends at
            // 105 of 113.
            const float x0 = 56.0f + s * 13.0f;
            const bool lit = s < frame;
            const Rgb dim = scale(kLit[s], 0.2f);
            img.fillShape(int(x0) - 3, top, int(x0) + 14, top + 20,
                          [&](float x, float y) { return sdRoundRect(x, y, x0, top + 6.0f, x0 + 10.0f, top + 14.0f, 1.5f); },
                          [&](float, float y) {
                              if (!lit) return dim;
                              // t is 0 on the step's middle row and 1 at its top and bottom edges,
                              // so a lit step is palest along the middle.
                              const float t = std::fabs(y - top - 10.0f) / 4.0f;
                              return mix(mix(kLit[s], rgb(255, 250, 230), 0.35f), kLit[s], t);
                          });
            if (lit)
                for (int y = top + 2; y < top + 18; ++y)
                    for (int x = int(x0) - 2; x < int(x0) + 13; ++x) {
                        // The same rounded rectangle as the step itself, sampled at pixel centres,
                        // so the halo follows its outline.
                        const float d = sdRoundRect(x + 0.5f, y + 0.5f, x0, top + 6.0f, x0 + 10.0f, top + 14.0f, 1.5f);
                        // Skips the step's body and soft edge. The loop reaches 2 pixels left and
                        // 3 right, which keeps the halo in the gaps and off the neighbouring
                        // steps; widening it would tint them.
                        if (d > 0.5f) img.blend(x, y, kLit[s], 0.30f * std::exp(-d / 1.5f));
                    }
        }
    }
    return img;
}

// Debug previews: the panel with its controls drawn over it the way the editor draws them.
#include "preview.h"

#include <cmath>
#include <cstdio>

#include "panel_layout.h"

namespace {

using namespace layout;

// Pure white (all three channels at 255 or above) is the key for "leave the destination alone", so
// a sheet drawn through here needs white ground and ink that is below 255 in at least one channel.
// Clipping covers the destination; the source rectangle is taken as given.
void drawTransparent(Canvas& dst, const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb p = src.at(sx + x, sy + y);
            if (p.r >= 255 && p.g >= 255 && p.b >= 255) continue;
            if (dst.inside(dx + x, dy + y)) dst.at(dx + x, dy + y) = p;
        }
}

void knob(Canvas& c, const PreviewImages& im, int left, int top, float value, const char* textOverride = nullptr) {
    // Truncates to a frame from 0 to 40, so the knob sheet needs 41 frames stacked at 44 pixels:
    // 0.5 picks frame 20 at row 880, and 1.0 picks frame 40 at row 1760. Values must stay within 0
    // to 1.
    const int k = int(40 * value);
    drawTransparent(c, im.knob, 0, k * 44, 44, 44, left, top);
    char text[16];
    if (textOverride)
        std::snprintf(text, sizeof text, "%s", textOverride);
    else
        std::snprintf(text, sizeof text, "%3d%%", int(value * 100 + 0.001f));
    // x is the pen position in 5-pixel cells. Four characters such as " 29%" take 20 pixels, which
    // the 12-pixel offset centres in the 44-pixel knob. Characters not handled below are skipped
    // without advancing.
    int x = 0;
    for (const char* p = text; *p; ++p) {
        const char ch = *p;
        if (ch == '.') {
            // The point goes into the spacing column of the glyph before it and does not move the
            // pen. In " 0.5" the 0 is at x = 5, the point's cell is also at 5, and the 5 follows
            // at 10. The clamp keeps a leading point from starting left of the text.
            drawTransparent(c, im.digits, 0, 70, 5, 7, left + 12 + std::max(0, x - 5), top + 19);
        } else if (ch == ' ') {
            x += 5;
        } else if (ch == '%') {
            drawTransparent(c, im.digits, 0, 77, 5, 7, left + 12 + x, top + 18);
            x += 5;
        } else if (ch >= '0' && ch <= '9') {
            drawTransparent(c, im.digits, 0, (ch - '0') * 7, 5, 7, left + 12 + x, top + 18);
            x += 5;
        }
    }
}

void drawbar(Canvas& c, const Canvas& strip, const Canvas& bg, int left, float value) {
    // The strip slides up as the value falls, leaving 31 of its 150 rows visible at 0. For 0.875,
    // s is 14: strip rows 14 to 149 land at 159 to 294, and background fills 295 to 308.
    const int s = int((150 - 31) * (1 - value));
    c.paste(strip, 0, s, 22, 150 - s, left, kDrawbarTop);
    // Source and destination are the same spot, because the slot is exactly 150 high, so the
    // printing below the bar reappears in register. Changing the slot height means changing both
    // 150s.
    c.paste(bg, left, kDrawbarBottom - s, 22, s, left, kDrawbarTop + 150 - s);
}

// The rectangle sets the size copied while frameHeight sets the step between frames, so the two
// heights must agree or part of a neighbouring frame shows.
void frame(Canvas& c, const Canvas& img, int frameHeight, int n, const Rect& r) {
    c.paste(img, 0, n * frameHeight, r.width(), r.height(), r.left, r.top);
}

// Right and bottom are exclusive, hence the - 1. Corner pixels are blended by both loops and come
// out slightly stronger.
void outline(Canvas& c, const Rect& r) {
    for (int x = r.left; x < r.right; ++x) {
        c.blend(x, r.top, rgb(0, 255, 0), 0.8f);
        c.blend(x, r.bottom - 1, rgb(0, 255, 0), 0.8f);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        c.blend(r.left, y, rgb(0, 255, 0), 0.8f);
        c.blend(r.right - 1, y, rgb(0, 255, 0), 0.8f);
    }
}

}  // namespace

Canvas composePreview(const PreviewImages& im, LowerPanel lower, bool overlay) {
    // Work on a copy: drawbar() still reads the untouched background while controls are being
    // drawn.
    Canvas c = im.background;
    std::vector<Rect> rects;
    // Both arrays run parallel to kKnobRow, so a knob added there needs an entry in each. A
    // nullptr text prints the value as a percentage.
    const float knobValues[11] = {0.0f, 0.5f, 0.29f, 1.0f, 0.3f, 0.55f, 0.75f, 0.8f, 0.8f, 0.65f, 0.9f};
    const char* knobText[11] = {nullptr, "  6", nullptr, "  8", "  5", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int i = 0;
    for (const Knob& k : kKnobRow) {
        knob(c, im, k.left, k.top, knobValues[i], knobText[i]);
        rects.push_back({k.left, k.top, k.left + 44, k.top + 44});
        ++i;
    }
    // The pedal row gives five values; man.drawbars stops the loop before the zero-filled rest.
    const float registration[3][9] = {{0.875f, 0.875f, 1, 0, 0, 0, 0, 0, 0}, {0.75f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f}, {0.625f, 0, 0.375f, 0, 0}};
    for (int m = 0; m < 3; ++m) {
        const Manual& man = kManuals[m];
        for (int d = 0; d < man.drawbars; ++d) {
            const int left = man.drawbarLeft + kDrawbarPitch * d;
            drawbar(c, *im.drawbars[kDrawbarColour[d]], im.background, left, registration[m][d]);
            rects.push_back({left, kDrawbarTop, left + 22, kDrawbarBottom});
        }
        const Rect perc{man.buttonLeft, kPercButtonTop, man.buttonLeft + 11, kPercButtonTop + 12};
        const Rect sust{man.buttonLeft, kSustainButtonTop, man.buttonLeft + 11, kSustainButtonTop + 12};
        const Rect lamp{man.lampLeft, kLampTop, man.lampLeft + 14, kLampTop + 7};
        frame(c, im.smallButton, 12, m == 0 ? 1 : 0, perc);
        frame(c, im.smallButton, 12, m == 1 ? 1 : 0, sust);
        frame(c, im.lamp, 7, m == 1 ? 1 : 0, lamp);
        rects.insert(rects.end(), {perc, sust, lamp});
    }
    frame(c, im.smallButton, 12, 1, kMonoButton);
    frame(c, im.smallButton, 12, 0, kSplitButton);
    frame(c, im.caption, 20, 3, kLevelCaption);
    rects.insert(rects.end(), {kMonoButton, kSplitButton, kLevelCaption, kDisplay, kInsideZone, kVoiceTab, kFxTab});
    if (lower == LowerPanel::Voice) {
        frame(c, im.sectionSwitch, 11, 1, kSectionSwitchLeft);
        frame(c, im.sectionSwitch, 11, 0, kSectionSwitchRight);
        const float v[4] = {0.5f, 0.7f, 0.3f, 1.0f};
        for (int k = 0; k < 4; ++k) {
            knob(c, im, kVoiceKnobs[k].left, kVoiceKnobs[k].top, v[k]);
            rects.push_back({kVoiceKnobs[k].left, 352, kVoiceKnobs[k].left + 44, 396});
        }
    } else {
        frame(c, im.sectionSwitch, 11, 1, kSectionSwitchLeft);
        frame(c, im.sectionSwitch, 11, 1, kSectionSwitchRight);
        frame(c, im.speedSwitch, 28, 1, kSpeedSwitch);
        frame(c, im.smallButton, 12, 1, kComplexButton);
        frame(c, im.smallButton, 12, 0, kPedalSpeedButton);
        const float v[10] = {0.4f, 0.6f, 0.5f, 1.0f, 0.1f, 0.55f, 0.2f, 0.8f, 0.5f, 0.7f};
        const char* t[10] = {nullptr, nullptr, "1000", nullptr, " 0.5", " 5.5", " 1.2", " 7.3", nullptr, nullptr};
        for (int k = 0; k < 10; ++k) {
            knob(c, im, kFxKnobs[k].left, kFxKnobs[k].top, v[k], t[k]);
            rects.push_back({kFxKnobs[k].left, 352, kFxKnobs[k].left + 44, 396});
        }
        rects.insert(rects.end(), {kSectionSwitchLeft, kSectionSwitchRight, kSpeedSwitch, kComplexButton, kPedalSpeedButton});
    }
    // The display as the editor fills it while a drawbar is dragged.
    const char* lines[4] = {"Klingelstein TWX9 V2.0  P07", "Jimmy's Blues", "Splitpoint=C3", "Percussion volume :  55%"};
    for (int n = 0; n < 4; ++n)
        im.text.draw(c, Typeface::Sans, 9.0f, lines[n], kDisplay.left + 3.0f, kDisplay.top + 10.0f * n + 8.0f, rgb(255, 236, 200));
    for (int x = 2; x <= 139; ++x) {
        c.at(kDisplay.left + x, kDisplay.top + 42) = rgb(255, 236, 200);
        c.at(kDisplay.left + x, kDisplay.top + 47) = rgb(255, 236, 200);
    }
    for (int y = 42; y <= 47; ++y) {
        // The meter frame spans columns 2 to 139 and rows 42 to 47. The fill below starts at
        // column 4 and has 135 columns at full scale, so 0.55 gives 74 columns, ending at 77. That
        // factor and the 55% in the last text line must be changed together.
        c.at(kDisplay.left + 2, kDisplay.top + y) = rgb(255, 236, 200);
        c.at(kDisplay.left + 139, kDisplay.top + y) = rgb(255, 236, 200);
    }
    for (int y = 44; y <= 46; ++y)
        for (int x = 4; x <= 3 + int(135 * 0.55f); ++x) c.at(kDisplay.left + x, kDisplay.top + y) = rgb(126, 210, 204);
    // Outlines come last so that no control image covers them.
    if (overlay)
        for (const Rect& r : rects) outline(c, r);
    return c;
}

// The custom controls on their own: knob read-outs and frames, drawbar travel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/digit_knob.h"
#include "editor/drawbar.h"
#include "kit/bitmap.h"
#include "kit/embedded_bitmaps.h"
#include "params/parameters.h"

namespace {

// Builds knobs and drawbars directly, without a window or plug-in, sets a value and compares the
// read-out, filmstrip frame or shift with a worked-out number. A Bitmaps object holds one
// reference to each of four pictures and gives them back when it is destroyed. It is declared
// before the controls that use it, so they go first. The knob tests draw into a memory surface
// before reading results.
struct Bitmaps {
    CBitmap* knob = new CBitmap(135);
    CBitmap* digits = new CBitmap(142);
    CBitmap* panel = new CBitmap(146);
    CBitmap* strip = new CBitmap(137);
    ~Bitmaps() {
        for (CBitmap* b : {knob, digits, panel, strip}) b->forget();
    }
};

// Formats into a full-size host buffer, then copies at most 15 characters plus the terminator, so
// the caller's text needs room for 16 bytes.
void bender(float v, char* text) {
    char full[kMaxHostText];
    formatDisplay(DisplayRule::BendRange, v, full);
    const std::size_t length = strnlen(full, 15);
    std::memcpy(text, full, length);
    text[length] = 0;
}

void rotor(float v, char* text) {
    char full[kMaxHostText];
    formatDisplay(DisplayRule::RotorSpeed, v, full);
    const std::size_t length = strnlen(full, 15);
    std::memcpy(text, full, length);
    text[length] = 0;
}

}  // namespace

TEST(DigitKnob, ReadoutAndFilmstripFrameFollowTheValue) {
    Bitmaps b;
    struct Case {
        float value;
        TextConverter converter;
        const char* text;
        int32_t frame;
    };
    // Frames are cut, not rounded: 0.29 * 40 = 11.6 gives 11. Out of range, the frame stops at 0
    // or 40 while the text runs on to 300% but stops at -99%.
    const Case cases[] = {
        {0.0f, nullptr, "  0%", 0},   {1.0f, nullptr, "100%", 40},  {0.5f, nullptr, " 50%", 20},
        {0.29f, nullptr, " 29%", 11}, {0.5f, bender, "  6 ", 20},   {0.55f, rotor, "  5.5", 22},
        {3.0f, nullptr, "300%", 40},  {-1.0f, nullptr, "-99%", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDigitKnob knob(CRect(88, 88, 132, 132), nullptr, 1, b.knob, b.digits, b.panel);
        knob.setTextConverter(c.converter);
        knob.setValue(c.value);
        PixelSurface target(710, 449);
        CDrawContext context(&target);
        knob.draw(&context);
        EXPECT_STREQ(knob.readoutText(), c.text);
        EXPECT_EQ(knob.frameIndex(), c.frame);
    }
}

TEST(DigitKnob, DecimalPointSitsInTheLowerRightOfTheDigitBeforeIt) {
    Bitmaps b;
    PixelSurface digits;
    ASSERT_TRUE(loadEmbeddedBitmap(142, digits));
    // "  5.5": the 5 at x = 12 + 10, the point one row lower at 12 + 15 - 5, the last 5 at 12 + 15.
    CDigitKnob knob(CRect(0, 0, 44, 44), nullptr, 50, b.knob, b.digits, b.panel);
    knob.setTextConverter(rotor);
    knob.setValue(0.55f);
    PixelSurface target(44, 44);
    CDrawContext context(&target);
    knob.draw(&context);
    // Compares a 5 by 7 glyph with the target, skipping white as background. The ink count keeps
    // an empty glyph from passing.
    auto glyphShown = [&](int32_t glyph, int32_t left, int32_t top) {
        int32_t ink = 0, matching = 0;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const uint32_t p = digits.at(x, 7 * glyph + y);
                if (p == kWhitePixel) continue;
                ++ink;
                if (target.at(left + x, top + y) == p) ++matching;
            }
        return ink > 0 && matching == ink;
    };
    // The point lies over this same digit, so the match also shows that drawing the point leaves
    // the digit's ink intact.
    EXPECT_TRUE(glyphShown(5, 22, 18));
    EXPECT_TRUE(glyphShown(5, 27, 18));
    EXPECT_TRUE(glyphShown(10, 22, 19));
}

TEST(Drawbar, ShiftSpansTheStripAboveTheHandle) {
    Bitmaps b;
    // The bar is 150 pixels high and its handle 31, which leaves 119 of travel: 0.5 gives 59.5,
    // cut to 59. Values outside 0 to 1 stop at the ends.
    const std::pair<float, int32_t> cases[] = {{0.0f, 119}, {1.0f, 0}, {0.5f, 59}, {2.0f, 0}, {-1.0f, 119}};
    for (const auto& [value, shift] : cases) {
        CDrawbar bar(CRect(42, 159, 64, 309), nullptr, 12, b.strip, b.panel, 31);
        bar.setValue(value);
        EXPECT_EQ(bar.shift(), shift) << value;
    }
}

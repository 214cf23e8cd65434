// The display font: every printable character, with the small sans metrics the display lays out by.
#include <gtest/gtest.h>

#include <cstring>

#include "resources/display_font.h"

namespace {

TEST(DisplayFont, HasAGlyphForEveryPrintableCharacter) {
    const BitmapFont& font = displayFont();
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        const FontGlyph* g = font.glyph(char(c));
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->advance, 0);
        EXPECT_LE(g->offset + uint32_t(g->width) * uint32_t(g->height), font.coverageSize);
        if (c == ' ') continue;
        ASSERT_GT(g->width * g->height, 0);
        int ink = 0;
        for (int i = 0; i < g->width * g->height; ++i) ink = std::max<int>(ink, font.coverage[g->offset + i]);
        EXPECT_GT(ink, 128);  // every visible character has at least one strong pixel
        // Glyphs stay inside the line: no ink above the ascent or below the descent.
        EXPECT_LE(g->top, font.ascent + 1);
        EXPECT_LE(g->height - g->top, font.descent + 1);
    }
    EXPECT_EQ(font.glyph('\t'), nullptr);
    EXPECT_EQ(font.glyph(char(127)), nullptr);
    EXPECT_EQ(font.glyph(char(200)), nullptr);
}

TEST(DisplayFont, MetricsAreThoseOfArialAtNinePixels) {
    const BitmapFont& font = displayFont();
    EXPECT_GE(font.ascent, 8);
    EXPECT_LE(font.ascent, 9);
    EXPECT_EQ(font.descent, 2);
    EXPECT_GE(font.height, font.ascent + font.descent);
    EXPECT_LE(font.height, 11);
    // Arial's advances at a 9-pixel em, rounded: digits are all alike so numbers line up.
    const struct {
        char c;
        int advance;
    } kAdvances[] = {{'0', 5}, {'5', 5}, {'9', 5}, {'a', 5}, {'i', 2}, {'l', 2}, {'m', 7}, {'W', 8}, {'.', 3}};
    for (const auto& a : kAdvances) {
        SCOPED_TRACE(a.c);
        EXPECT_NEAR(font.glyph(a.c)->advance, a.advance, 1);
    }
    for (char d = '0'; d <= '9'; ++d) EXPECT_EQ(font.glyph(d)->advance, font.glyph('0')->advance);
    // The display is 142 pixels wide and starts its text at x = 3: its longest texts fit.
    for (const char* text : {"Klingelstein TWX9 V2.0  P07", "=== Klingelstein Sonax ===", "===    PLEASE DONATE   ===",
                             "Select Pedal Splitpoint", "Speed lower/slow :  7.3 Hz"}) {
        SCOPED_TRACE(text);
        EXPECT_LE(font.textWidth(text), 139);
        EXPECT_GE(font.textWidth(text), int(std::strlen(text)) * 3);
    }
    EXPECT_EQ(font.textWidth("a\tb"), font.textWidth("ab"));
}

}  // namespace

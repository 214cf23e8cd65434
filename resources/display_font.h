// The display's small sans font as pre-rasterised glyphs: 8-bit coverage bitmaps with their metrics.
#pragma once

#include <cstddef>
#include <cstdint>

// One glyph; left and top place its bitmap relative to the pen on the baseline (top counts upwards).
struct FontGlyph {
    int16_t advance, left, top, width, height;
    uint32_t offset;  // first coverage byte of the glyph, rows of `width` bytes
};

struct BitmapFont {
    int ascent, descent, height;  // pixels above and below the baseline, and the line distance
    const FontGlyph* glyphs;      // characters 32 to 126
    const uint8_t* coverage;      // 0 = background, 255 = full ink
    uint32_t coverageSize;        // bytes in coverage

    static constexpr int kFirstChar = 32;
    static constexpr int kLastChar = 126;

    // The glyph of a printable ASCII character, or nullptr for any other byte.
    const FontGlyph* glyph(char c) const {
        const int code = static_cast<unsigned char>(c);
        return code >= kFirstChar && code <= kLastChar ? &glyphs[code - kFirstChar] : nullptr;
    }
    // Sum of the advances; characters without a glyph take no room.
    int textWidth(const char* text) const {
        int width = 0;
        for (; text && *text; ++text)
            if (const FontGlyph* g = glyph(*text)) width += g->advance;
        return width;
    }
};

// Liberation Sans (metric-compatible with Arial) at a character height of 9 pixels, normal weight.
const BitmapFont& displayFont();

// What the kit draws with and the product links in: the display font and the editor's bitmaps
// compiled into the binary (resources/ provides them), declared here so that the kit depends on
// nothing but what it is given.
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

// The display's font.
const BitmapFont& displayFont();

struct ResourceData {
    const unsigned char* bytes;  // the whole .bmp file, header included
    size_t size;                 // 0 for an unknown identifier
};

// Identifiers 135 to 144 and 146 to 148; any other gives {nullptr, 0}. In a build without the
// embedded copies (Windows loads the same files from the module's BITMAP resources) every lookup
// gives {nullptr, 0}.
ResourceData findBitmapResource(int id);

// Whether this build carries the bitmaps itself.
bool bitmapResourcesEmbedded();

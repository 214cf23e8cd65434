// Rasterises the display's small sans font into a C++ table for the editor's text drawing.
#include "font_export.h"

#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H

namespace {

// The display asks for a 9-pixel character height: the em square is 9 pixels tall.
constexpr int kPixelSize = 9;

struct Glyph {
    int advance, left, top, width, height;
    unsigned offset;
};

}  // namespace

bool writeDisplayFont(const std::string& fontFile, const std::string& outFile) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return false;
    // At nine pixels the familiar system face is drawn grid-fitted and without smoothing (its own
    // table of sizes asks for that), which keeps such small text crisp: do the same with the
    // font's TrueType instructions and a one-bit rendering, stored as coverage 0 or 255.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
    FT_Face face;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "twx9-artwork: cannot load font %s\n", fontFile.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    std::vector<Glyph> glyphs;
    std::vector<unsigned char> coverage;
    for (int c = 32; c <= 126; ++c) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_TARGET_MONO | FT_LOAD_RENDER);
        const FT_GlyphSlot g = face->glyph;
        Glyph out{int((g->advance.x + 32) >> 6), g->bitmap_left, g->bitmap_top, int(g->bitmap.width),
                  int(g->bitmap.rows), unsigned(coverage.size())};
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const unsigned char bits = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col / 8];
                coverage.push_back((bits >> (7 - col % 8)) & 1 ? 255 : 0);
            }
        glyphs.push_back(out);
    }
    // Ascent and descent from the font's design units, rounded; the line is their sum.
    const int ascent = int(face->ascender * kPixelSize / double(face->units_per_EM) + 0.5);
    const int descent = int(-face->descender * kPixelSize / double(face->units_per_EM) + 0.5);
    const int height = ascent + descent;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::string temp = outFile + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "twx9-artwork: cannot write %s\n", outFile.c_str());
        return false;
    }
    std::fprintf(f,
                 "// The display's 9-pixel sans font, rasterised from Liberation Sans by tools/artwork "
                 "(regenerate, do not edit).\n"
                 "#include \"resources/display_font.h\"\n\n"
                 "namespace {\n\n"
                 "// advance, left, top, width, height, offset into the coverage, for characters 32 to 126.\n"
                 "constexpr FontGlyph kGlyphs[95] = {\n");
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const int c = int(i) + 32;
        std::fprintf(f, "    {%d, %d, %d, %d, %d, %u},  // ", g.advance, g.left, g.top, g.width, g.height, g.offset);
        if (c == '\\')
            std::fprintf(f, "backslash\n");
        else
            std::fprintf(f, "'%c'\n", c);
    }
    std::fprintf(f, "};\n\n// 8-bit coverage, row by row, glyph after glyph.\nconstexpr uint8_t kCoverage[%zu] = {\n",
                 coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        if (i % 16 == 0) std::fprintf(f, "    ");
        std::fprintf(f, "%u,", coverage[i]);
        std::fprintf(f, (i % 16 == 15 || i + 1 == coverage.size()) ? "\n" : " ");
    }
    std::fprintf(f,
                 "};\n\n"
                 "constexpr BitmapFont kDisplayFont = {%d, %d, %d, kGlyphs, kCoverage, sizeof kCoverage};\n\n"
                 "}  // namespace\n\n"
                 "const BitmapFont& displayFont() { return kDisplayFont; }\n",
                 ascent, descent, height);
    const bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), outFile.c_str()) == 0;
}

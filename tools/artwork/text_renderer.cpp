// Lays out and rasterises text with FreeType, for the labels printed on the panel.
#include "text_renderer.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

// Turns a string into a coverage mask and blends that mask onto a canvas. load opens the four
// faces that render needs; render moves a pen along the text, collects the glyph bitmaps and adds
// them into one box. The drawing methods all go through render and differ in where and how they
// blend its mask; nothing is cached between calls. The library and face handles are the shared
// state, held from constructor to destructor.
struct TextRenderer::Impl {
    FT_Library library = nullptr;
    FT_Face faces[4] = {};
};

TextRenderer::TextRenderer() : impl(new Impl) { FT_Init_FreeType(&impl->library); }

TextRenderer::~TextRenderer() {
    // Faces go first: closing the library also destroys those still open in it, which would leave
    // these handles dangling.
    for (FT_Face f : impl->faces)
        if (f) FT_Done_Face(f);
    if (impl->library) FT_Done_FreeType(impl->library);
    delete impl;
}

bool TextRenderer::load(const std::string& fontDir) {
    // The order must match Typeface, whose value render uses as the index: SerifItalic is 2 and
    // picks the third file.
    static const char* const files[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                         "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"};
    for (int i = 0; i < 4; ++i) {
        const std::string path = fontDir + "/" + files[i];
        if (FT_New_Face(impl->library, path.c_str(), 0, &impl->faces[i]) != 0) {
            std::fprintf(stderr, "twx9-artwork: cannot load font %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

TextMask TextRenderer::render(Typeface typeface, float sizePx, const std::string& text, float tracking) const {
    FT_Face face = impl->faces[int(typeface)];
    // Sizes are in 1/64 point and at 72 dpi a point is a pixel, so 12.5 px is passed as 800. This
    // alters the shared face, so two threads must not render with one renderer at once, although
    // the method is const.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(sizePx * 64 + 0.5f), 72, 72);
    const int ascent = int(face->size->metrics.ascender >> 6) + 2;
    const int descent = int(-face->size->metrics.descender >> 6) + 2;

    struct Placed {
        int x, top, w, h;
        std::vector<unsigned char> bits;
    };
    std::vector<Placed> glyphs;
    float pen = 0;
    int minX = 0, maxX = 0;
    FT_UInt previous = 0;
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous && tracking == 0 && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) continue;
        // Each glyph is placed at its exact fractional pen position, so spaced-out capitals keep
        // even gaps instead of jumping by whole pixels.
        const float whole = std::floor(pen);
        // The shift has to come before rendering, while the glyph is still an outline: at pen
        // 10.25 it moves 16/64 pixel, and whole supplies the 10.
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&face->glyph->outline, FT_Pos((pen - whole) * 64.0f + 0.5f), 0);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        Placed p{int(whole) + face->glyph->bitmap_left, face->glyph->bitmap_top, int(bm.width), int(bm.rows), {}};
        // The next glyph overwrites this bitmap, so its pixels are copied, without the padding
        // that pitch may add to a row.
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) p.bits.push_back(bm.buffer[row * bm.pitch + col]);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x + p.w);
        glyphs.push_back(std::move(p));
        pen += face->glyph->linearHoriAdvance / 65536.0f + tracking;
    }
    // Drops the tracking added after the last glyph, and lets trailing spaces, which have no
    // pixels, count towards the width.
    maxX = std::max(maxX, int(std::ceil(pen - tracking)));

    TextMask mask;
    mask.width = maxX - minX;
    mask.height = ascent + descent;
    mask.baseline = ascent;
    mask.alpha.assign(size_t(mask.width) * mask.height, 0.0f);
    for (const Placed& p : glyphs)
        for (int row = 0; row < p.h; ++row)
            for (int col = 0; col < p.w; ++col) {
                const int x = p.x - minX + col, y = ascent - p.top + row;
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) continue;
                float& a = mask.alpha[size_t(y) * mask.width + x];
                // Overlapping glyphs add up to full coverage at most: 200 and 100 give 1, not
                // 1.18.
                a = std::min(1.0f, a + p.bits[size_t(row) * p.w + col] / 255.0f);
            }
    return mask;
}

int TextRenderer::measure(Typeface face, float sizePx, const std::string& text, float tracking) const {
    return render(face, sizePx, text, tracking).width;
}

void blitMask(Canvas& canvas, const TextMask& mask, int x, int baseline, Rgb colour, float opacity) {
    for (int y = 0; y < mask.height; ++y)
        for (int c = 0; c < mask.width; ++c) canvas.blend(x + c, baseline - mask.baseline + y, colour, mask.at(c, y) * opacity);
}

void TextRenderer::draw(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float x, float baseline,
                        Rgb colour, Align align, float opacity, float tracking) const {
    const TextMask mask = render(face, sizePx, text, tracking);
    float left = x;
    if (align == Align::Centre) left = x - mask.width * 0.5f;
    if (align == Align::Right) left = x - mask.width;
    blitMask(canvas, mask, int(std::floor(left + 0.5f)), int(std::floor(baseline + 0.5f)), colour, opacity);
}

void TextRenderer::engrave(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float x,
                           float baseline, Rgb ink, Align align, float tracking) const {
    // The dark copy goes first, one row lower, so that the ink covers it where they overlap.
    draw(canvas, face, sizePx, text, x, baseline + 1, rgb(0, 0, 0), align, 0.55f, tracking);
    draw(canvas, face, sizePx, text, x, baseline, ink, align, 1.0f, tracking);
}

void TextRenderer::drawRotated(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float cx,
                               float cy, Rgb colour, float opacity, float tracking) const {
    const TextMask mask = render(face, sizePx, text, tracking);
    // The text's own height is measured from the baseline up to the cap height, for optical centring.
    const float capHeight = sizePx * 0.72f;
    // Puts the baseline at column left + mask.baseline. With sizePx 20, cx 100 and mask.baseline
    // 20, the cap height is 14.4 and left is 93 - (20 - 14) = 87, so capitals span columns 93 to
    // 107 around cx.
    const int left = int(std::floor(cx - capHeight * 0.5f + 0.5f)) - (mask.baseline - int(capHeight + 0.5f));
    const int top = int(std::floor(cy - mask.width * 0.5f + 0.5f));
    // A quarter turn to the left: mask column c goes to row (width - 1 - c), mask row y to column y.
    for (int y = 0; y < mask.height; ++y)
        for (int c = 0; c < mask.width; ++c)
            canvas.blend(left + y, top + (mask.width - 1 - c), colour, mask.at(c, y) * opacity);
}

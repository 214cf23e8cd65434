// The kit's pixels: bitmap decoding, white-transparent copies, rectangles, clipped text, film strips.
#include <gtest/gtest.h>

#include <vector>

#include "kit/bmp_decoder.h"
#include "kit/draw_context.h"
#include "kit/embedded_bitmaps.h"
#include "kit/movie_bitmap.h"
#include "resources/resource_data.h"

namespace {

// Counts the pixels in `r` that differ from `background`; right and bottom edges are exclusive.
// With the expected colour passed as `background`, a result of 0 proves that the whole rectangle
// has that colour.
int32_t inkPixels(const PixelSurface& s, const CRect& r, uint32_t background) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += s.at(x, y) != background;
    return n;
}

}  // namespace

TEST(Bitmaps, EveryEditorBitmapLoadsAtItsSize) {
    const struct { int32_t id, width, height; } sizes[] = {
        {135, 44, 1804}, {136, 15, 56},  {137, 22, 150},  {138, 22, 150},  {139, 710, 449},
        {140, 14, 18},   {141, 11, 24},  {142, 5, 84},    {143, 25, 22},   {144, 22, 150},
        {146, 710, 449}, {147, 710, 449}, {148, 113, 100},
    };
    for (const auto& s : sizes) {
        PixelSurface p;
        EXPECT_TRUE(loadEmbeddedBitmap(s.id, p)) << s.id;
        EXPECT_EQ(p.width(), s.width) << s.id;
        EXPECT_EQ(p.height(), s.height) << s.id;
    }
    PixelSurface missing;
    // 145 is the gap in the table above; a failed load must leave the surface empty.
    EXPECT_FALSE(loadEmbeddedBitmap(145, missing));
    EXPECT_EQ(missing.width(), 0);
}

TEST(Bitmaps, DamagedFilesLoadAsNothing) {
    const ResourceData lamp = findBitmapResource(140);
    // A BMP's file and info headers take 14 + 40 = 54 bytes, so every offset patched below lies
    // inside the copy.
    ASSERT_GT(lamp.size, 54u);
    std::vector<uint8_t> bytes(lamp.bytes, lamp.bytes + lamp.size);
    PixelSurface p;
    // The intact file has to decode first: it fills `p`, so the zero width after the next failure
    // shows that the old pixels were dropped.
    ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), p));
    // Cut short, wrong magic, absurd size, compressed.
    EXPECT_FALSE(decodeBmp(bytes.data(), bytes.size() - 1, p));
    EXPECT_EQ(p.width(), 0);
    std::vector<uint8_t> bad = bytes;
    bad[0] = 'X';
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), p));
    bad = bytes;
    // Bytes 18 to 21 hold the width, low byte first: this makes it 0x7fffffff, where a row size
    // computed in 32 bits would overflow.
    bad[18] = 0xff, bad[19] = 0xff, bad[20] = 0xff, bad[21] = 0x7f;
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), p));
    bad = bytes;
    // Byte 30 starts the compression field, in which 0 means plain pixels.
    bad[30] = 1;
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), p));
    EXPECT_FALSE(decodeBmp(nullptr, 0, p));
}

TEST(Drawing, TransparentCopySkipsPureWhiteOnly) {
    PixelSurface source(3, 1);
    source.row(0)[0] = kWhitePixel;
    // One step of blue below white, so a comparison with any tolerance would wrongly skip it.
    source.row(0)[1] = 0x00fffffe;
    source.row(0)[2] = 0x00123456;
    PixelSurface target(3, 1, 0x00abcdef);
    CDrawContext context(&target);
    context.drawPixels(source, CRect(0, 0, 3, 1), CPoint(), true);
    EXPECT_EQ(target.at(0, 0), 0x00abcdefu);
    EXPECT_EQ(target.at(1, 0), 0x00fffffeu);
    EXPECT_EQ(target.at(2, 0), 0x00123456u);
    // The same copy without transparency now overwrites pixel 0, which the first one had left
    // alone.
    context.drawPixels(source, CRect(0, 0, 3, 1), CPoint(), false);
    EXPECT_EQ(target.at(0, 0), kWhitePixel);
}

TEST(Drawing, CopiesAreClippedToSourceTargetAndClip) {
    PixelSurface source(4, 4, 0x00111111);
    PixelSurface target(6, 6, 0);
    CDrawContext context(&target);
    context.setClipRect(CRect(1, 1, 5, 5));
    // Source (0, 0) goes to the rectangle's corner (-2, -2), so target (1, 1) receives source (3,
    // 3). The rectangle is larger than the source, which is neither stretched nor repeated.
    context.drawPixels(source, CRect(-2, -2, 8, 8), CPoint(0, 0), false);
    // Source lands at -2..1; clip starts at 1: only row/column 1 is written.
    EXPECT_EQ(inkPixels(target, target.bounds(), 0), 1);
    EXPECT_EQ(target.at(1, 1), 0x00111111u);
}

TEST(Drawing, RectanglesCoverExactlyTheirPixels) {
    PixelSurface target(20, 20, 0);
    CDrawContext context(&target);
    context.setFrameColor({255, 0, 0});
    context.drawRect(CRect(2, 3, 10, 8));
    // The frame is 8 wide and 5 high: two rows of 8 plus two sides of 3, with the corners counted
    // once, give 22.
    EXPECT_EQ(inkPixels(target, target.bounds(), 0), 2 * 8 + 2 * 3);
    EXPECT_EQ(target.at(2, 3), 0x00ff0000u);
    EXPECT_EQ(target.at(9, 7), 0x00ff0000u);
    EXPECT_EQ(target.at(3, 4), 0u);
    context.setFillColor({0, 0, 255});
    // Exactly the inside of the frame: columns 3 to 8, rows 4 to 6.
    context.fillRect(CRect(3, 4, 9, 7));
    EXPECT_EQ(inkPixels(target, CRect(3, 4, 9, 7), 0x000000ff), 0);
    EXPECT_EQ(target.at(10, 7), 0u);
}

TEST(Drawing, TextIsLeftAlignedCentredAndClippedToItsBox) {
    PixelSurface target(100, 30, 0);
    CDrawContext context(&target);
    context.setFont(kNormalFontVerySmall);
    context.setFontColor({255, 236, 200});
    const CRect box(2, 10, 40, 20);
    // Twenty capitals are far wider than the box's 38 columns, so missing clipping would leave ink
    // from column 40 on.
    context.drawString("MMMMMMMMMMMMMMMMMMMM", box);
    EXPECT_GT(inkPixels(target, box, 0), 0);
    EXPECT_EQ(inkPixels(target, CRect(0, 0, 100, 10), 0), 0);
    EXPECT_EQ(inkPixels(target, CRect(0, 20, 100, 30), 0), 0);
    EXPECT_EQ(inkPixels(target, CRect(40, 0, 100, 30), 0), 0);
    // The first column inside the box stays free: text starts one pixel in.
    EXPECT_EQ(inkPixels(target, CRect(0, 0, 3, 30), 0), 0);
    // Ink in column 3 or 4 shows that the text begins at the left edge even when it overflows.
    EXPECT_GT(inkPixels(target, CRect(3, 10, 5, 20), 0), 0);
}

TEST(MovieBitmap, FrameIsRoundedAndLimitedToTheStrip) {
    // Five frames span values 0 to 1, so the frame is the value times 4, rounded: 0.12 gives 0.48
    // and frame 0, 0.13 gives 0.52 and frame 1. Values outside the range stop at the first or last
    // frame.
    const std::pair<float, int32_t> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.12f, 0}, {0.13f, 1},
                                               {0.5f, 2},  {1.0f, 4}, {7.0f, 4}};
    for (const auto& [value, frame] : cases) {
        CMovieBitmap caption(CRect(0, 0, 113, 20), nullptr, 70, 5, 20, nullptr);
        caption.setValue(value);
        EXPECT_EQ(caption.frameIndex(), frame) << value;
    }
}

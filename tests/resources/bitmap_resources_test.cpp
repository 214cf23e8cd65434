// The embedded editor bitmaps: their format, sizes and frame layouts, as the kit and the controls read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "resources/resource_data.h"

namespace {

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator<(const Pixel& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    bool white() const { return r == 255 && g == 255 && b == 255; }
    int brightness() const { return r + g + b; }
};

uint32_t read32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t read16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// A decoded 24-bit bitmap, rows top to bottom; empty when the bytes are no such file.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    Pixel at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Bitmap decode(const ResourceData& data) {
    Bitmap bm;
    if (data.size < 54 || data.bytes[0] != 'B' || data.bytes[1] != 'M') return bm;
    const unsigned char* p = data.bytes;
    const uint32_t offset = read32(p + 10);
    const int32_t w = int32_t(read32(p + 18)), h = int32_t(read32(p + 22));
    if (read32(p + 14) != 40 || read16(p + 26) != 1 || read16(p + 28) != 24 || read32(p + 30) != 0) return bm;
    if (w <= 0 || h <= 0) return bm;
    const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    if (read32(p + 2) != data.size || offset + rowBytes * size_t(h) != data.size) return bm;
    bm.width = w;
    bm.height = h;
    bm.pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = p + offset + rowBytes * size_t(h - 1 - y);  // stored bottom-up
        for (int x = 0; x < w; ++x) bm.pixels[size_t(y) * w + x] = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    }
    return bm;
}

Bitmap load(int id) { return decode(findBitmapResource(id)); }

// The pixels of one frame of a strip, for comparing frames.
std::vector<Pixel> frame(const Bitmap& bm, int frameHeight, int n) {
    return std::vector<Pixel>(bm.pixels.begin() + size_t(n) * frameHeight * bm.width,
                              bm.pixels.begin() + size_t(n + 1) * frameHeight * bm.width);
}
double meanBrightness(const std::vector<Pixel>& px) {
    double sum = 0;
    for (const Pixel& p : px) sum += p.brightness();
    return sum / px.size();
}

class BitmapResources : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bitmapResourcesEmbedded()) GTEST_SKIP() << "this build loads the bitmaps from the module's resources";
    }
};

TEST_F(BitmapResources, EveryBitmapIsA24BitFileOfItsLayoutSize) {
    const struct {
        int id, width, height;
    } kTable[] = {{135, 44, 1804}, {136, 15, 56},   {137, 22, 150},  {138, 22, 150},  {139, 710, 449},
                  {140, 14, 18},   {141, 11, 24},   {142, 5, 84},    {143, 25, 22},   {144, 22, 150},
                  {146, 710, 449}, {147, 710, 449}, {148, 113, 100}};
    for (const auto& entry : kTable) {
        SCOPED_TRACE(entry.id);
        const Bitmap bm = load(entry.id);
        EXPECT_EQ(bm.width, entry.width);
        EXPECT_EQ(bm.height, entry.height);
    }
}

TEST_F(BitmapResources, UnknownIdentifiersHaveNoData) {
    for (int id : {-1, 0, 134, 145, 149, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(findBitmapResource(id).size, 0u);
        EXPECT_EQ(findBitmapResource(id).bytes, nullptr);
    }
}

// Only the knob and the digits are drawn with white as the transparent colour; anywhere else a
// white pixel would be a hole as soon as some kit draws the image transparently.
TEST_F(BitmapResources, OpaqueImagesHoldNoPureWhite) {
    for (int id : {136, 137, 138, 139, 140, 141, 143, 144, 146, 147, 148}) {
        SCOPED_TRACE(id);
        const Bitmap bm = load(id);
        int white = 0;
        for (const Pixel& p : bm.pixels) white += p.white();
        EXPECT_EQ(white, 0);
    }
}

// The pointer is the cream inlay of the knob; its centroid gives the angle each frame shows.
double pointerAngleDegrees(const Bitmap& knob, int n) {
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            const Pixel p = knob.at(x, n * 44 + y);
            const double dx = x + 0.5 - 22, dy = y + 0.5 - 22, r = std::hypot(dx, dy);
            if (!p.white() && p.r > 200 && p.g > 185 && p.b > 150 && p.r - p.b > 15 && r > 12 && r < 16) {
                sx += dx;
                sy += dy;
                ++count;
            }
        }
    if (count == 0) return NAN;
    return std::atan2(sx, -sy) * 180.0 / M_PI;  // 0 straight up, clockwise positive
}

TEST_F(BitmapResources, KnobPointerSweepsFromMinimumToMaximum) {
    const Bitmap knob = load(135);
    ASSERT_EQ(knob.height, 41 * 44);
    double previous = -180;
    for (int n = 0; n < 41; ++n) {
        SCOPED_TRACE(n);
        const double angle = pointerAngleDegrees(knob, n);
        ASSERT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, -135.0 + 270.0 * n / 40.0, 6.0);
        EXPECT_GT(angle, previous);
        previous = angle;
    }
    std::set<std::vector<Pixel>> distinct;
    for (int n = 0; n < 41; ++n) distinct.insert(frame(knob, 44, n));
    EXPECT_EQ(distinct.size(), 41u);
}

// The control copies the panel first and the knob transparently over it, then the digits in
// rows 18 to 25 from x = 12 to 31: there, and in the corners, the knob must let the panel show.
TEST_F(BitmapResources, KnobIsTransparentAroundTheRingAndBehindTheReadout) {
    const Bitmap knob = load(135);
    for (int n = 0; n < 41; ++n) {
        SCOPED_TRACE(n);
        for (int y = 18; y <= 25; ++y)
            for (int x = 12; x <= 31; ++x) ASSERT_TRUE(knob.at(x, n * 44 + y).white()) << x << "," << y;
        for (int corner : {0, 43})
            for (int y : {0, 43}) ASSERT_TRUE(knob.at(corner, n * 44 + y).white());
        // And it draws a ring: the pixel straight above the centre, at radius 15, is knob.
        EXPECT_FALSE(knob.at(22, n * 44 + 7).white());
    }
}

TEST_F(BitmapResources, DigitStripHoldsTwelveDistinctGlyphsInTheReadoutColour) {
    const Bitmap digits = load(142);
    std::set<std::vector<Pixel>> glyphs;
    for (int g = 0; g < 12; ++g) {
        const std::vector<Pixel> px = frame(digits, 7, g);
        int ink = 0;
        for (const Pixel& p : px) {
            EXPECT_TRUE(p.white() || p == (Pixel{255, 236, 200}));
            ink += !p.white();
        }
        EXPECT_GT(ink, 0) << "glyph " << g;
        glyphs.insert(px);
    }
    EXPECT_EQ(glyphs.size(), 12u);
    // The point glyph is a dot: a single pixel, in the spacing column of the previous digit.
    const std::vector<Pixel> point = frame(digits, 7, 10);
    int ink = 0;
    for (int i = 0; i < 35; ++i) ink += !point[i].white();
    EXPECT_EQ(ink, 1);
}

TEST_F(BitmapResources, TwoStateImagesShowOffAboveOn) {
    const struct {
        int id, frameHeight;
    } kImages[] = {{136, 28}, {140, 7}, {141, 12}, {143, 11}};
    for (const auto& image : kImages) {
        SCOPED_TRACE(image.id);
        const Bitmap bm = load(image.id);
        EXPECT_NE(frame(bm, image.frameHeight, 0), frame(bm, image.frameHeight, 1));
    }
    // The lamp's lit frame is red and clearly brighter than the dark one.
    const Bitmap lamp = load(140);
    const Pixel darkCentre = lamp.at(7, 3), litCentre = lamp.at(7, 10);
    EXPECT_GT(litCentre.r, darkCentre.r + 100);
    EXPECT_GT(litCentre.r, litCentre.b);
}

TEST_F(BitmapResources, LevelCaptionBrightensFrameByFrame) {
    const Bitmap caption = load(148);
    double previous = -1;
    for (int n = 0; n < 5; ++n) {
        const double brightness = meanBrightness(frame(caption, 20, n));
        EXPECT_GT(brightness, previous) << "frame " << n;
        previous = brightness;
    }
}

TEST_F(BitmapResources, DrawbarStripsShareTheirGeometryInThreeColours) {
    const Bitmap brown = load(137), white = load(138), black = load(144);
    auto handle = [](const Bitmap& bm) { return meanBrightness(std::vector<Pixel>(bm.pixels.begin() + 125 * 22, bm.pixels.begin() + 140 * 22)); };
    EXPECT_GT(handle(white), handle(brown));
    EXPECT_GT(handle(brown), handle(black));
    // The slot colour beside the shaft is the same in all three, so a bar's sides match the panel.
    for (int y : {10, 60, 110})
        for (int x : {0, 1, 20, 21}) {
            EXPECT_EQ(brown.at(x, y), white.at(x, y));
            EXPECT_EQ(brown.at(x, y), black.at(x, y));
        }
}

// The two backgrounds show the same panel except the lower area, so every control outside it
// looks the same whichever panel is shown.
TEST_F(BitmapResources, BackgroundsDifferOnlyInTheLowerArea) {
    const Bitmap fx = load(146), voice = load(147);
    ASSERT_EQ(fx.pixels.size(), voice.pixels.size());
    int differentOutside = 0, differentInside = 0;
    for (int y = 0; y < fx.height; ++y)
        for (int x = 0; x < fx.width; ++x) {
            const bool different = !(fx.at(x, y) == voice.at(x, y));
            (y >= 320 && y <= 415 ? differentInside : differentOutside) += different;
        }
    EXPECT_EQ(differentOutside, 0);
    EXPECT_GT(differentInside, 1000);
}

// Below a pushed-in drawbar the control shows the panel's slot; the strips' sides use the same
// colours, so the slot must be there in the background at every drawbar position.
TEST_F(BitmapResources, BackgroundHasAnEmptySlotUnderEveryDrawbar) {
    const Bitmap panel = load(146), strip = load(137);
    const int lefts[] = {42, 66, 90, 114, 138, 162, 186, 210, 234, 305, 329, 353, 377, 401,
                         425, 449, 473, 497, 569, 593, 617, 641, 665};
    for (int left : lefts) {
        SCOPED_TRACE(left);
        for (int y : {159, 200, 308})
            for (int x : {0, 21}) EXPECT_EQ(panel.at(left + x, y), strip.at(x, 30));
    }
}

}  // namespace

// The tonewheel shapes, footage tables, drawbar mix with its octave folds and the click levels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/wave_tables.h"

namespace {

// One registration: every drawbar of every manual at 0 except the ones given.
struct Tables {
    ParameterValues params;
    std::unique_ptr<WaveTables> tables = std::make_unique<WaveTables>();

    // The shape has to be built before mixing, because the zone tables are mixed from the footage
    // tables derived from it.
    explicit Tables(int shape = 0) {
        tables->makeWaveShape(shape);
        mixAll();
    }
    // Setting a parameter alone changes no table; the value reaches the zones and click levels
    // only through the next mixAll(). Tests that need several values set them in `params` first
    // and mix once.
    void pull(int parameter, float value) {
        params.set(parameter, value);
        mixAll();
    }
    void mixAll() {
        // Mixing counts the manuals from 1, while zone() and clickLevel() count them from 0:
        // manual 3 here is index 2 there.
        for (int manual = 1; manual <= 3; ++manual) tables->mixManualTables(manual, params);
        tables->updateClickLevels(params);
    }
    const float* zone(int manualIndex, int z) const { return tables->table(manualIndex, z); }
};

}  // namespace

TEST(WaveTables, ShapeSamplesFollowTheirDefinitions) {
    struct Case {
        int type, sample;
        float expected, tolerance;
    };
    // The triangle moves 1/128 per sample: from 64/128 at sample 63, 129 steps down reach -65/128
    // at 192, and 63 steps up end at -2/128 at 255. A tolerance of 0 demands the exact float.
    const Case cases[] = {
        {0, 64, 0.5f, 0.0f},                     // pure sine of amplitude 0.5
        {0, 0, 0.0f, 0.0f},
        {1, 0, 0.0f, 0.0f},
        {2, 64, 0.4375f, 1e-6f},                 // y = 0.5: (1 - 0.125) / 2
        {3, 64, 0.25f, 1e-6f},                   // y = 1 clips at the cubic's peak
        {4, 63, 0.5f, 0.0f},                     // the triangle peaks where it turns
        {4, 192, -65.0f / 128.0f, 0.0f},
        {4, 255, -2.0f / 128.0f, 0.0f},          // the accumulated asymmetry
        {5, 0, -0.5f, 0.0f},
        {5, 128, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sample " << c.sample);
        WaveTables tables;
        // A new object for each case makes even type 0 count as a change; makeWaveShape() returns
        // false for a type that is already built.
        ASSERT_TRUE(tables.makeWaveShape(c.type));
        EXPECT_NEAR(tables.shapeSamples()[c.sample], c.expected, c.tolerance);
    }
}

TEST(WaveTables, UnknownShapeTypesBuildTheSine) {
    WaveTables sine;
    sine.makeWaveShape(0);
    for (int type : {6, -5, 99}) {
        SCOPED_TRACE(type);
        WaveTables other;
        other.makeWaveShape(type);
        for (int j = 0; j < WaveTables::kTableLength; ++j)
            ASSERT_EQ(other.shapeSamples()[j], sine.shapeSamples()[j]);
    }
}

TEST(WaveTables, SameShapeTypeIsNotRebuilt) {
    Tables t(2);
    EXPECT_FALSE(t.tables->makeWaveShape(2));
    EXPECT_EQ(t.tables->shape(), 2);
    EXPECT_TRUE(t.tables->makeWaveShape(4));
    EXPECT_EQ(t.tables->shape(), 4);
    // Without this call the type 4 built just above would be skipped as unchanged.
    t.tables->forgetShape();
    EXPECT_TRUE(t.tables->makeWaveShape(4));
}

TEST(WaveTables, FootageTablesResampleTheBaseWaveWithoutInterpolation) {
    WaveTables tables;
    tables.makeWaveShape(5);
    const float* base = tables.shapeSamples();
    // harmonic 16 at d = 16 wraps to base sample 0; harmonic 3 at d = 100 reads 300 mod 256
    EXPECT_EQ(tables.footageSamples(8)[16], base[0]);
    EXPECT_EQ(tables.footageSamples(2)[100], base[44]);
    // Footage 0 is harmonic 1, so it repeats the base wave sample for sample.
    EXPECT_EQ(tables.footageSamples(0)[200], base[200]);
}

TEST(WaveTables, ZoneOfKeyFollowsTheKeyRanges) {
    // The rows sit on both sides of each zone boundary, so a limit that is off by one fails: key
    // 85 is still zone 1, key 86 is zone 2.
    const int zones[][2] = {{0, 0},   {80, 0},  {81, 1},  {85, 1},  {86, 2},  {88, 2},
                            {89, 3},  {92, 3},  {93, 4},  {97, 4},  {98, 5},  {100, 5},
                            {101, 6}, {104, 6}, {105, 7}, {127, 7}};
    for (const auto& z : zones) EXPECT_EQ(WaveTables::zoneOfKey(z[0]), z[1]) << "key " << z[0];
}

TEST(WaveTables, ManualWithAllDrawbarsInIsSilentAndClickless) {
    Tables t;
    // Click is turned fully up, so the zero click levels of the other two manuals can only come
    // from their drawbars.
    t.params.set(1, 1.0f);
    t.pull(12, 1.0f);  // only the upper manual has a drawbar out
    for (int m : {1, 2})
        for (int z = 0; z < WaveTables::kZones; ++z)
            for (int i = 0; i < WaveTables::kTableLength; ++i) ASSERT_EQ(t.zone(m, z)[i], 0.0f);
    EXPECT_EQ(t.tables->clickLevel(1), 0.0f);
    EXPECT_EQ(t.tables->clickLevel(2), 0.0f);
    EXPECT_GT(t.tables->clickLevel(0), 0.0f);
}

TEST(WaveTables, BasePartIsTheSameInEveryZone) {
    // Slot 1 (named "8") sounds harmonic 2, the 8' pitch, at weight 1.0.
    Tables t(3);
    t.pull(13, 1.0f);
    const float* f2 = t.tables->footageSamples(1);
    for (int z = 0; z < WaveTables::kZones; ++z)
        for (int i = 0; i < WaveTables::kTableLength; ++i) ASSERT_EQ(t.zone(0, z)[i], f2[i]);
}

TEST(WaveTables, HighFootagesFoldDownByOctavesInTheUpperZones) {
    struct Case {
        int manualIndex, parameter, footage;
        float weight;
        int folds[WaveTables::kZones];  // -1: absent
    };
    // A fold is the number of octaves a footage drops in that zone. Upper 1' has 3 in zone 7:
    // sample i reads footage[i >> 3] at 0.6 / 8 = 0.075, so the table covers 32 footage samples
    // and harmonic 16 sounds as harmonic 2. Parameter minus footage gives the manual's first
    // drawbar: 12, 25 or 38.
    const Case cases[] = {
        {0, 20, 8, 0.6f, {0, 1, 1, 1, 2, 2, 2, 3}},     // upper 1'
        {1, 31, 6, 0.8f, {0, 0, 0, 1, 1, 1, -1, -1}},   // lower 1 3/5': gone from key 101 up
        {0, 17, 5, 0.8f, {0, 0, 0, 0, 1, 1, 1, 2}},     // upper 2'
        {2, 41, 3, 0.8f, {0, 0, 0, 0, 0, 0, 0, 1}},     // pedal 4'
        {2, 42, 4, 0.8f, {0, 0, 0, 0, 0, 1, 1, 1}},     // pedal 2 2/3'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        Tables t(1);
        t.pull(c.parameter, 1.0f);
        const float* footage = t.tables->footageSamples(c.footage);
        for (int z = 0; z < WaveTables::kZones; ++z) {
            SCOPED_TRACE(z);
            const int n = c.folds[z];
            for (int i = 0; i < WaveTables::kTableLength; ++i) {
                const float expected = n < 0 ? 0.0f : c.weight / float(1 << n) * footage[i >> n];
                ASSERT_EQ(t.zone(c.manualIndex, z)[i], expected) << "sample " << i;
            }
        }
    }
}

TEST(WaveTables, PedalMixesOnlyItsFiveDrawbars) {
    // Parameters 43..46 follow the pedal's drawbars but are effect settings, not drawbars.
    Tables t;
    // The pedal's drawbars are 38 to 42. A mix that took nine of them, as the upper manual does
    // from 12 to 20, would run on through exactly these four.
    for (int n = 43; n <= 46; ++n) t.params.set(n, 1.0f);
    t.mixAll();
    for (int z = 0; z < WaveTables::kZones; ++z)
        for (int i = 0; i < WaveTables::kTableLength; ++i) ASSERT_EQ(t.zone(2, z)[i], 0.0f);
}

TEST(WaveTables, ManualOutsideOneToThreeMixesTheUpper) {
    for (int manual : {0, 4, -3}) {
        SCOPED_TRACE(manual);
        Tables t;
        // The value is set without pull(), which would mix the upper manual itself and hide
        // whether the out-of-range number did. Sample 64 is the peak of the sine.
        t.params.set(12, 1.0f);
        t.tables->mixManualTables(manual, t.params);
        EXPECT_NE(t.zone(0, 0)[64], 0.0f);
        EXPECT_EQ(t.zone(1, 0)[64], 0.0f);
    }
}

TEST(WaveTables, GuardFloatAfterTheLastTableStaysZero) {
    Tables t(4);
    for (int n = 12; n <= 42; ++n) t.params.set(n, 1.0f);
    t.mixAll();
    const float* block = t.tables->block();
    EXPECT_EQ(block[WaveTables::kBlockLength - 1], 0.0f);
    // and the tables sit back to back: the upper zone 1 starts right after zone 0
    EXPECT_EQ(t.zone(0, 1), block + 256);
    // Eight zones of 256 samples make 2048 floats per manual, so the last table starts at 5888 and
    // ends at 6143.
    EXPECT_EQ(t.zone(2, 7), block + 2 * 2048 + 7 * 256);
}

TEST(WaveTables, ClickLevelsScaleWithDrawbarsAndClick) {
    struct Case {
        float click, drawbars;
        float upper, pedal;
    };
    // Five pedal drawbars at 1.0 sum to 5, which is multiplied by the click setting and divided by
    // 22; click 0.5 gives 2.5 / 22. Either factor at zero removes the click.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 5.0f / 22.0f},  // the pedal divides by 22
        {0.5f, 1.0f, 0.5f, 2.5f / 22.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Tables t;
        t.params.set(1, c.click);
        for (int n = 12; n <= 42; ++n) t.params.set(n, c.drawbars);
        t.mixAll();
        EXPECT_FLOAT_EQ(t.tables->clickLevel(0), c.upper);
        EXPECT_FLOAT_EQ(t.tables->clickLevel(1), c.upper);
        EXPECT_FLOAT_EQ(t.tables->clickLevel(2), c.pedal);
    }
}

// The 66 parameters as a host sees them: names, labels, display texts, bad values and the
// pseudo-parameters the editor uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/host/test_host.h"
#include "tests/plugin/one_manual.h"

namespace {

// Checks the parameter table through the host's calls: each value is written with setParameter,
// then read back as a number and as display text, and compared with the two tables here. Finite
// values are kept as given, even far outside 0 to 1, while NaN and infinity are ignored. Indices
// 73, 80, 81 and 83 lie outside the table and act as commands or read-outs. The fixture leaves the
// warm-up running, during which notes are refused and the output level reads zero, so tests that
// need notes end it themselves. Names are compared with their padding blanks.
const char* const kNames[66] = {
    "Mono    ", "Click   ", "Bender  ", "Shape   ", "Percussion register", "Percussion volume",
    "Percussion fadetime", "Volume 1", "Volume 2", "Volume 3", "Volume Master", "1/ Percussion on",
    "1/ 16   ", "1/ 8    ", "1/ 5 1/3", "1/ 4    ", "1/ 2 2/3", "1/ 2    ", "1/ 1 3/5", "1/ 1 1/3",
    "1/ 1    ", "1/ Vibrato", "1/ Vibrato Strength", "1/ Vibrato Mix", "2/ Percussion on",
    "2/ 16   ", "2/ 8    ", "2/ 5 1/3", "2/ 4    ", "2/ 2 2/3", "2/ 2    ", "2/ 1 3/5", "2/ 1 1/3",
    "2/ 1    ", "2/ Vibrato", "2/ Vibrato Strength", "2/ Vibrato Mix", "3/ Percussion on",
    "3/ 16   ", "3/ 8    ", "3/ 5 1/3", "3/ 4    ", "3/ 2 2/3", "Mr. Valve on", "Drive   ",
    "Set     ", "Tone    ", "Mix     ", "Speakers on", "Speed   ", "Speed lower/slow",
    "Speed lower/fast", "Speed upper/slow", "Speed upper/fast", "Belt friction",
    "Microhpone spread", "Complex on", "Pedal speed on", "Splitpoint", "Sustain time",
    "Sustain 1 on", "Sustain 2 on", "Sustain 3 on", "spare  1", "spare  2", "spare  3",
};

// The display texts of program 0 "muddy moods SPLIT", the program current after loading.
const char* const kProgramZeroDisplays[66] = {
    "0.0 %", "50.0 %", "  2 ", "  3 ", "  4", "33.0 %",
    "50.0 %", "60.0 %", "60.0 %", "34.0 %", "30.0 %", "100.0 %",
    "65.0 %", "0.0 %", "100.0 %", "19.0 %", "54.0 %", "0.0 %",
    "23.0 %", "15.0 %", "0.0 %", "0.0 %", "30.0 %", "35.0 %",
    "100.0 %", "100.0 %", "21.0 %", "34.0 %", "37.0 %", "0.0 %",
    "0.0 %", "0.0 %", "0.0 %", "0.0 %", "0.0 %", "30.1 %",
    "35.1 %", "0.0 %", "100.0 %", "59.0 %", "94.0 %", "0.0 %",
    "0.0 %", "100.0 %", "44.0 %", "100.0 %", "1245", "18.0 %",
    "100.0 %", "0.0 %", "  0.9", "  4.8", "  0.5", "  6.5",
    "50.0 %", "42.0 %", "100.0 %", "100.0 %", "46.1 %", "67.0 %",
    "0.0 %", "0.0 %", "100.0 %", "0.0 %", "0.0 %", "0.0 %",
};

class Parameters : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.loaded()) << host.error(); }
    TestHost host{builtPluginPath()};
};

}  // namespace

TEST_F(Parameters, NamesAndLabelsAreTheFullNamesOfTheTable) {
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.parameterName(i), kNames[i]);
        // The label repeats the name; no parameter has a unit.
        EXPECT_EQ(host.parameterLabel(i), kNames[i]);
    }
}

TEST_F(Parameters, IndicesOutsideTheTableAreDashesAndZero) {
    // 73, 80, 81 and 83 have a function when written or read, yet they show dashes like any unused
    // index.
    for (int index : {66, 67, 73, 80, 81, 83, 100, 100000, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(host.parameterName(index), "---");
        EXPECT_EQ(host.parameterLabel(index), "---");
        EXPECT_EQ(host.parameterDisplay(index), "---");
    }
    // 73, 80 and 83 are left out here, because writing them would act on the plugin.
    for (int index : {66, 70, 100, -1, -100}) {
        SCOPED_TRACE(index);
        host.setParameter(index, 0.7f);
        EXPECT_EQ(host.getParameter(index), 0.0f);
    }
    // Nothing in the table moved.
    EXPECT_EQ(host.getParameter(65), 0.0f);
    EXPECT_EQ(host.getParameter(0), 0.0f);
}

TEST_F(Parameters, DisplaysOfTheProgramCurrentAfterLoading) {
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.parameterDisplay(i), kProgramZeroDisplays[i]);
    }
}

TEST_F(Parameters, DisplayRulesAtTheirEdges) {
    // Where a display picks a step, the product is cut, not rounded: a bend of 0.99 is 11.88
    // semitones and reads 11, and shape 0.19 gives 0.95 and stays number 1, while 0.2 reaches
    // number 2. The tone is 300 + 3500 x value, so 0.5 reads 2050. The speeds are 10 x value
    // rounded to one decimal, so 0.999 reads 10.0.
    const struct {
        int index;
        float value;
        const char* display;
    } cases[] = {
        // Percent with one decimal, a blank and the sign.
        {0, 0.5f, "50.0 %"}, {10, 1.0f, "100.0 %"}, {63, 0.0f, "0.0 %"}, {22, 0.123f, "12.3 %"},
        {7, 1.5f, "150.0 %"}, {7, -0.25f, "-25.0 %"},
        // Bend range in whole semitones.
        {2, 0.2f, "  2 "}, {2, 0.0f, "  0 "}, {2, 1.0f, " 12 "}, {2, 0.99f, " 11 "},
        // Shape number 1..6.
        {3, 0.0f, "  1 "}, {3, 0.19f, "  1 "}, {3, 0.2f, "  2 "}, {3, 0.48f, "  3 "}, {3, 1.0f, "  6 "},
        // Percussion register footages.
        {4, 0.0f, "  0"}, {4, 0.099f, "  0"}, {4, 0.1f, " 16"}, {4, 0.25f, "  8"}, {4, 0.35f, " 5.33"},
        {4, 0.4f, "  4"}, {4, 0.5f, " 2.66"}, {4, 0.6f, "  2"}, {4, 0.7f, " 1.6"}, {4, 0.8f, " 1.36"},
        {4, 0.9f, "  1"}, {4, 1.0f, "  1"}, {4, -3.0f, "  0"}, {4, 7.0f, "  1"},
        // Tone read-out, 300 to 3800.
        {46, 0.0f, " 300"}, {46, 1.0f, "3800"}, {46, 0.5f, "2050"},
        // Rotor speeds, five characters wide from 0 to 1.
        {52, 1.0f, " 10.0"}, {52, 0.5f, "  5.0"}, {50, 0.0f, "  0.0"}, {53, 0.999f, " 10.0"},
        {51, 2.0f, "  20.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
        host.setParameter(c.index, c.value);
        // The stored number is untouched even where the text is clamped: parameter 4 at 7.0 shows
        // the last footage but still reads 7.0.
        EXPECT_EQ(host.getParameter(c.index), c.value);
        EXPECT_EQ(host.parameterDisplay(c.index), c.display);
    }
}

TEST_F(Parameters, EveryTextIsTerminatedAndBoundedWhateverTheValue) {
    // 3e9 is beyond the range of a 32-bit integer, which matters for displays that turn the value
    // into a whole number or a step.
    const float wild[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e30f,
                          -1e30f, 3e9f, -3e9f, 123456.7f, 1e-30f, -0.0f};
    for (float value : wild) {
        for (int i = 0; i < 66; ++i) {
            SCOPED_TRACE(testing::Message() << i << " at " << value);
            host.setParameter(i, value);
            for (int32_t opcode : {effGetParamDisplay, effGetParamName, effGetParamLabel}) {
                char buffer[256];
                // The filler makes both faults visible: a missing terminator, and a write past the
                // permitted length.
                std::memset(buffer, 'X', sizeof(buffer));
                host.dispatch(opcode, i, 0, buffer);
                const void* terminator = std::memchr(buffer, 0, sizeof(buffer));
                // Must stop the test on failure, since strlen below would run past an unterminated
                // buffer.
                ASSERT_NE(terminator, nullptr);
                EXPECT_LE(std::strlen(buffer), 63u);
                // Nothing past 63 characters and the terminator is touched.
                for (std::size_t k = 64; k < sizeof(buffer); ++k) ASSERT_EQ(buffer[k], 'X');
            }
        }
    }
    // The program name stays within its 24 bytes.
    char name[64];
    std::memset(name, 'X', sizeof(name));
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "muddy moods SPLIT");
    // 24 bytes are 23 characters and the terminator.
    for (std::size_t k = 24; k < sizeof(name); ++k) ASSERT_EQ(name[k], 'X');
}

TEST_F(Parameters, OutOfRangeValuesAreStoredUnchanged) {
    for (float value : {-1.0f, 2.5f, 1e30f, -1e30f}) {
        SCOPED_TRACE(value);
        for (int i = 0; i < 66; ++i) host.setParameter(i, value);
        // Read in a second pass, after all 66 are written, so a write that disturbs another
        // parameter is noticed.
        for (int i = 0; i < 66; ++i) ASSERT_EQ(host.getParameter(i), value) << i;
    }
    // And they are kept in the program, as any other value.
    host.dispatch(effSetProgram, 0, 1);
    host.dispatch(effSetProgram, 0, 0);
    // -1e30 was the last value of the loop above, so it is what the program must have kept.
    EXPECT_EQ(host.getParameter(3), -1e30f);
}

TEST_F(Parameters, NotANumberAndInfinityAreIgnored) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        for (int i = 0; i < 66; ++i) host.setParameter(i, value);
        // The pseudo-parameters ignore them too: no program switch, no unmuting.
        host.setParameter(73, value);
        // Ending the warm-up is what a write to 83 does, so a bad value that got through would let
        // the note below be accepted.
        host.setParameter(83, value);
    }
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.parameterDisplay(i), kProgramZeroDisplays[i]);
    }
    EXPECT_EQ(host.dispatch(effGetProgram), 0);
    EXPECT_EQ(host.noteOn(1, 60), 0) << "still warming up";
    // Nothing was written into the stored program either.
    host.dispatch(effSetProgram, 0, 0);
    // Selecting the program again loads its stored values, so a bad value saved there would come
    // back here.
    EXPECT_EQ(host.getParameter(10), 0.3f);
}

TEST_F(Parameters, ProgramSelectPseudoParameterClampsAndTruncates) {
    const struct {
        float value;
        int program;
    } cases[] = {{40.0f, 31}, {-3.0f, 0}, {2.9f, 2}, {31.0f, 31}, {0.99f, 0}, {17.5f, 17}, {1e30f, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        host.setParameter(73, c.value);
        EXPECT_EQ(host.dispatch(effGetProgram), c.program);
        // The selector does not hold its value; it reads 0 whichever program was chosen.
        EXPECT_EQ(host.getParameter(73), 0.0f);
    }
}

TEST_F(Parameters, ProgramSelectOfTheCurrentProgramDoesNothing) {
    host.endWarmUp();
    // A MIDI volume message changes the working value only; re-selecting the program through the
    // pseudo-parameter leaves it, re-selecting it through the host restores the stored one.
    host.controller(1, 7, 100);
    host.render(1);
    EXPECT_EQ(host.getParameter(10), 100 * 0.0078125f);
    // 0 is the program already selected, so this write leaves the volume from the message in
    // place.
    host.setParameter(73, 0.0f);
    EXPECT_EQ(host.getParameter(10), 100 * 0.0078125f);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.getParameter(10), 0.3f);
}

TEST_F(Parameters, SplitLearnPseudoParameterArmsOnlyAtExactlyOne) {
    host.endWarmUp();
    host.clearCalls();
    for (float value : {0.5f, 0.999f, 2.0f, 0.0f}) {
        SCOPED_TRACE(value);
        host.setParameter(80, value);
        host.noteOn(1, 50);
        // No rendering is needed, because an armed split reports its key as soon as the note is
        // sent.
        EXPECT_TRUE(host.calls(audioMasterAutomate).empty());
    }
    host.setParameter(80, 1.0f);
    host.setParameter(80, 0.5f);  // disarms again
    host.noteOn(1, 50);
    EXPECT_TRUE(host.calls(audioMasterAutomate).empty());
    host.setParameter(80, 1.0f);
    host.noteOn(1, 50);
    EXPECT_EQ(host.calls(audioMasterAutomate).size(), 1u);
    // Reads 0 although 1 was written last, so a host cannot see the armed state here after
    // learning.
    EXPECT_EQ(host.getParameter(80), 0.0f);
}

TEST_F(Parameters, OutputLevelIsZeroWhileMutedAndFollowsTheLeftOutputAfterwards) {
    host.setParameter(48, 0.0f);  // speakers off: the output is the mono signal x master volume
    host.setParameter(43, 0.0f);  // valve off
    Block out = host.render(1000);
    EXPECT_EQ(host.getParameter(81), 0.0f);
    host.endWarmUp();
    out = host.render(1000);
    const float left = out.left.back();
    // With a left output of 0 the comparison below would pass without testing anything.
    ASSERT_NE(left, 0.0f);
    // The level is seven times the magnitude of the block's last left sample, capped at 1: a
    // sample of 0.1 reads 0.7, one of 0.2 reads 1.
    EXPECT_FLOAT_EQ(host.getParameter(81), std::fmin(7.0f * std::fabs(left), 1.0f));
    host.suspend();
    host.render(10);
    EXPECT_EQ(host.getParameter(81), 0.0f);
}

TEST(ParameterEffects, MonoRebuildsTheVoicePoolOnlyWhenItsValueChanges) {
    OneManualSpeaks organ(kUpper);
    ASSERT_TRUE(organ.host.loaded());
    organ.host.setParameter(0, 1.0f);
    EXPECT_TRUE(organ.sounds(1, 60));
    // The same value again leaves the pool and its note alone.
    organ.host.setParameter(0, 1.0f);
    // The note from sounds() was not released, so it is still heard unless the pool was rebuilt.
    EXPECT_TRUE(organ.heard(4410));
    // A new value rebuilds the pool, which silences every voice.
    organ.host.setParameter(0, 0.7f);
    // Lets a tenth of a second pass before listening, so what is left of the old note does not
    // count as sound. 0.7 instead of 0 shows that any change of the number rebuilds the pool.
    organ.host.render(4410);
    EXPECT_FALSE(organ.heard(4410));
}

// What a careless or hostile host can hand the organ, row by row of the list of bad inputs, all
// through the built plug-in's entry point. Where another test already proves a row through the
// host, it is named here and only what it leaves open is tested.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/organ_host.h"
#include "tests/host/test_host.h"
#include "tests/plugin/one_manual.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// An organ past its warm-up with the key click off: the click's noise is shared by every organ
// in a process, so without it two organs given the same calls give the same samples.
void prepare(TestHost& host) {
    ASSERT_TRUE(host.loaded()) << host.error();
    host.setParameter(1, 0.0f);
    host.setParameter(83, 0.0f);
    host.resume();
}

void playChord(TestHost& host) {
    host.sendMidi({{0x90, 72, 100, 0}, {0x91, 60, 100, 3}, {0x92, 36, 100, 7}});
}

bool sameSamples(const Block& a, const Block& b) {
    return a.left.size() == b.left.size() &&
           std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)) == 0 &&
           std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)) == 0;
}

std::vector<HostCall> automation(const TestHost& host) { return host.calls(audioMasterAutomate); }

}  // namespace

// Row: a parameter value outside 0..1 is stored and applied unchanged. Parameters'
// OutOfRangeValuesAreStoredUnchanged, DisplayRulesAtTheirEdges and
// EveryTextIsTerminatedAndBoundedWhateverTheValue cover storing and the display texts; left open
// are the conversions the values feed while the organ plays (the sanitizer run reports any
// undefined one) and the in-range results they must keep.
TEST(OutOfRangeParameter, EveryParameterTakesWildValuesWhileTheOrganPlays) {
    const float wild[] = {-1.0f, 2.5f, 3e9f, -3e9f, 1e30f, -1e30f, kMax, -kMax};
    TestHost host(builtPluginPath());
    prepare(host);
    for (float value : wild) {
        SCOPED_TRACE(value);
        for (int index = 0; index < 66; ++index) {
            // Manual volume, drawbar and pedal controllers, due before the wild value comes.
            playChord(host);
            host.sendMidi({{0xb0, 3, 90, 2}, {0xb1, 77, 64, 3}, {0xb0, 64, 127, 4}});
            host.render(64);
            host.setParameter(index, value);
            // Pitch bend reads the wild bend range; the notes play with the wild values.
            host.sendMidi({{0xe0, 127, 127, 0}, {0xe1, 0, 0, 1}, {0x90, 74, 100, 2}, {0x80, 72, 0, 9}});
            host.render(64);
            EXPECT_EQ(host.getParameter(index), value) << index;
        }
        host.dispatch(effSetProgram, 0, 0);
    }
}

TEST(OutOfRangeParameter, ConversionsSaturateAndKeepTheirInRangeResults) {
    // The split key is trunc(128 x value), held to the integer range: a huge value puts every key
    // of channel 1 on the pedal, a huge negative one removes the split.
    const struct {
        float splitpoint;
        int key;
        Manual plays;
    } cases[] = {{1e30f, 127, kPedal}, {kMax, 100, kPedal}, {2.0f, 127, kPedal}, {-1e30f, 20, kUpper},
                 {-0.5f, 20, kUpper}, {0.4609f, 58, kPedal}, {0.4609f, 59, kUpper}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.splitpoint << " key " << c.key);
        for (Manual manual : {kUpper, kPedal}) {
            OneManualSpeaks organ(manual);
            organ.host.setParameter(58, c.splitpoint);
            EXPECT_EQ(organ.sounds(1, c.key), c.plays == manual);
        }
    }
}

// Row: NaN or infinite values are ignored. Parameters' NotANumberAndInfinityAreIgnored covers
// the 66 parameters, program select and mute; left open is split learning, where any value but
// 1.0 would otherwise remove the split.
TEST(NotANumberParameter, SplitLearningIgnoresItAndKeepsTheSplit) {
    for (float bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        OneManualSpeaks pedal(kPedal);
        pedal.host.setParameter(80, bad);
        for (int index : {67, 68, 69, 81}) pedal.host.setParameter(index, bad);
        EXPECT_TRUE(pedal.sounds(1, 40)) << "key 40 lies below the split of program 0";
    }
}

// Row: a parameter or program index out of range is ignored, with "---" texts. Parameters'
// IndicesOutsideTheTableAreDashesAndZero, Programs' HostSelectionOutsideTheBankIsIgnored and
// IndexedNamesIgnoreTheCategoryAndRefuseIndicesOutsideTheBank, and Midi's
// ProgramChangeSelectsProgramsOfTheBankOnly cover the near misses; left open are the extremes of
// the 32-bit index and the requests that take a parameter index without a text.
TEST(IndexOutOfRange, TheExtremesOfTheIndexAreIgnoredToo) {
    TestHost host(builtPluginPath());
    prepare(host);
    host.dispatch(effSetProgram, 0, 3);
    for (int32_t index : {INT_MIN, INT_MIN + 1, -66, 66, 32767, 65536, INT_MAX}) {
        SCOPED_TRACE(index);
        host.setParameter(index, 0.9f);
        EXPECT_EQ(host.getParameter(index), 0.0f);
        EXPECT_EQ(host.parameterName(index), "---");
        EXPECT_EQ(host.parameterLabel(index), "---");
        EXPECT_EQ(host.parameterDisplay(index), "---");
        EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 0);
        char text[64];
        std::memset(text, 'X', sizeof(text));
        EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, index, -1, text), 0);
        EXPECT_EQ(text[0], 'X');
    }
    for (intptr_t program : {intptr_t(INT_MIN), intptr_t(INT_MAX), (intptr_t(1) << 32) + 5, -(intptr_t(1) << 32)}) {
        SCOPED_TRACE(program);
        host.dispatch(effSetProgram, 0, program);
        EXPECT_EQ(host.dispatch(effGetProgram), 3);
    }
    EXPECT_EQ(host.programName(), "hollow SPLIT");
}

// Row: a sample rate that is not positive and finite is ignored. Lifecycle's
// ASampleRateThatIsNotPositiveAndFiniteIsIgnored shows that the warm-up keeps its length; left
// open is that nothing else takes the rate either: the organ goes on sample for sample as one
// that never saw it.
TEST(BadSampleRate, ThePlayingOrganGoesOnExactlyAsBefore) {
    TestHost told(builtPluginPath()), untold(builtPluginPath());
    prepare(told);
    prepare(untold);
    for (TestHost* host : {&told, &untold}) {
        playChord(*host);
        host->render(2048);
    }
    for (float rate : {0.0f, -0.0f, -1.0f, -44100.0f, -kMax, kNaN, -kNaN, kInf, -kInf})
        told.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_TRUE(sameSamples(told.render(8192), untold.render(8192)));
}

// A rate above zero but far from any host's (a subnormal, one hertz, 1e30) is taken, as the
// list says; the organ must still keep every conversion defined (the sanitizer run reports any
// that is not), write only finite samples, and play as before once a real rate returns.
TEST(BadSampleRate, AnAbsurdPositiveRateLeavesTheOutputFiniteAndPassesOver) {
    for (float rate : {1e-42f, 1e-30f, 1.0f, 100.0f, 1e30f, kMax}) {
        SCOPED_TRACE(rate);
        TestHost host(builtPluginPath()), untouched(builtPluginPath());
        prepare(host);
        prepare(untouched);
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        playChord(host);
        for (float x : host.render(4096).left) ASSERT_TRUE(std::isfinite(x));
        host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        for (TestHost* organ : {&host, &untouched}) {
            organ->dispatch(effSetProgram, 0, 0);
            organ->sendMidi({{0xb0, 123, 0, 0}});  // all notes off, then the same chord on both
            organ->render(4096);
            playChord(*organ);
        }
        const Block a = host.render(8192), b = untouched.render(8192);
        double energy[2] = {0.0, 0.0};
        for (int n = 4096; n < 8192; ++n) {
            ASSERT_TRUE(std::isfinite(a.left[n]));
            energy[0] += double(a.left[n]) * a.left[n];
            energy[1] += double(b.left[n]) * b.left[n];
        }
        EXPECT_GT(energy[0], 0.25 * energy[1]);
        EXPECT_LT(energy[0], 4.0 * energy[1]);
    }
}

// Row: an audio input sample that is NaN or infinite is taken as 0. Not proven elsewhere.
TEST(BadAudioInput, ANonFiniteInputSampleIsTakenAsSilence) {
    for (float bad : {kNaN, -kNaN, kInf, -kInf}) {
        for (int channel : {0, 1}) {
            SCOPED_TRACE(testing::Message() << bad << " on input " << channel);
            TestHost hit(builtPluginPath()), clean(builtPluginPath());
            prepare(hit);
            prepare(clean);
            // A quiet tone into both inputs; the hit organ gets bad samples where the clean one
            // gets zeros.
            std::vector<float> tone(4096), spoiled[2];
            for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = 0.1f * std::sin(0.05f * float(n));
            spoiled[0] = spoiled[1] = tone;
            std::vector<float> zeroed[2] = {tone, tone};
            for (std::size_t n : {std::size_t(0), std::size_t(17), std::size_t(600), std::size_t(601), std::size_t(4095)}) {
                spoiled[channel][n] = bad;
                zeroed[channel][n] = 0.0f;
            }
            playChord(hit);
            playChord(clean);
            const Block a = hit.render(4096, spoiled[0].data(), spoiled[1].data());
            const Block b = clean.render(4096, zeroed[0].data(), zeroed[1].data());
            EXPECT_TRUE(sameSamples(a, b));
            // And afterwards too: nothing of the bad sample stayed in a filter.
            EXPECT_TRUE(sameSamples(hit.render(4096, tone.data(), tone.data()),
                                    clean.render(4096, tone.data(), tone.data())));
        }
    }
}

// Row: event lists that are null, empty, oversized, with foreign entries, negative or
// out-of-block offsets leave the queue intact, and at most 1023 events wait. Midi's
// BrokenListsAreSurvived (null list, negative count, holes, sysex), AtMost1023EventsWaitAndLater
// ListsStillArrive, ANegativeOffsetFallsDueAtOnce and AnOutOfOrderListStillPlaysInListOrder cover
// those; left open are the empty list, entries of unknown types and offsets far past the block.
class EventLists : public ::testing::Test {
protected:
    void SetUp() override {
        prepare(host);
        host.clearCalls();
    }
    int silencedAt(const std::vector<TestHost::Midi>& list) { return organ::silencedAt(host, list); }
    TestHost host{builtPluginPath()};  // tells the plug-in a block size of 512 and renders such
};

TEST_F(EventLists, AnEmptyListAndEntriesOfUnknownTypesChangeNothing) {
    VstEvents empty{};
    EXPECT_EQ(host.sendEvents(&empty), 1);
    VstMidiEvent odd{};
    odd.byteSize = sizeof(odd);
    odd.midiData[0] = static_cast<char>(0xb0);  // a volume message, if it were read as MIDI
    odd.midiData[1] = 3;
    odd.midiData[2] = 127;
    for (int32_t type : {0, 2, 3, 5, 7, -1, INT_MAX}) {
        odd.type = type;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&odd);
        EXPECT_EQ(host.sendEvents(&list), 1);
    }
    host.render(1024);
    EXPECT_TRUE(automation(host).empty());
    EXPECT_EQ(silencedAt({{0xb0, 3, 0, 5}}), 5);
}

TEST_F(EventLists, AnOffsetAtOrPastTheBlockFallsDueInTheBlocksLastFrame) {
    for (int32_t offset : {512, 513, 100000, 1000000000, INT_MAX}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(silencedAt({{0xb0, 3, 0, offset}}), 511);
        // The queue counts the next list from its own block again.
        EXPECT_EQ(silencedAt({{0xb0, 3, 0, 3}}), 3);
    }
}

TEST_F(EventLists, HugeOffsetsOfEitherSignDoNotHoldUpLaterEvents) {
    // Far past the block: all due together in its last frame.
    EXPECT_EQ(silencedAt({{0xb1, 3, 1, INT_MAX}, {0xb1, 3, 2, 1000000000}, {0xb2, 3, 3, INT_MAX},
                          {0xb0, 3, 0, 1024}}),
              511);
    EXPECT_EQ(automation(host).size(), 4u);
    // Far before it: due at once.
    EXPECT_EQ(silencedAt({{0xb1, 3, 1, INT_MIN}, {0xb2, 3, 2, -1000000000}, {0xb0, 3, 0, INT_MIN}}), 0);
    EXPECT_EQ(automation(host).size(), 3u);
    EXPECT_EQ(silencedAt({{0xb0, 3, 0, 40}}), 40);
}

// Row: null buffer pointers and frame counts of zero or less: nothing written, nothing read.
// Lifecycle's RenderingWithoutBuffersOrFramesWritesNothing covers the replacing and the double
// call; left open are the old accumulating call and the requests that write through a pointer.
TEST(NullBuffers, TheAccumulatingCallWritesNothingWithoutBuffersOrFrames) {
    TestHost host(builtPluginPath());
    prepare(host);
    playChord(host);
    AEffect* effect = host.effect();
    float left[8], right[8], in[8] = {};
    for (int i = 0; i < 8; ++i) left[i] = right[i] = 7.0f;
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    float* halfOutputs[2] = {nullptr, right};
    effect->process(effect, inputs, outputs, 0);
    effect->process(effect, inputs, outputs, -100);
    effect->process(effect, inputs, outputs, INT_MIN);
    effect->process(effect, inputs, nullptr, 8);
    effect->process(effect, inputs, halfOutputs, 8);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(left[i], 7.0f);
        ASSERT_EQ(right[i], 7.0f);
    }
    // One input channel missing reads as silence on that channel.
    float* oneInput[2] = {in, nullptr};
    effect->processReplacing(effect, oneInput, outputs, 8);
    effect->process(effect, oneInput, outputs, 8);
    effect->process(effect, nullptr, outputs, 8);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
}

TEST(NullBuffers, RequestsThatWriteThroughAPointerTakeANullOne) {
    TestHost host(builtPluginPath());
    prepare(host);
    const int32_t opcodes[] = {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                               effGetParamName, effEditGetRect, effGetChunk, effSetChunk, effProcessEvents,
                               effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties,
                               effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
                               27 /* string to parameter */, effGetParameterProperties, effVendorSpecific};
    for (int32_t opcode : opcodes) {
        SCOPED_TRACE(opcode);
        for (int32_t index : {0, 1, 65})
            EXPECT_LE(host.dispatch(opcode, index, 16, nullptr), 1);
    }
    EXPECT_EQ(host.programName(), "muddy moods SPLIT");
    playChord(host);
    for (float x : host.render(1024).left) ASSERT_TRUE(std::isfinite(x));
}

// Row: every text written for the host is zero-terminated and bounded. Parameters'
// EveryTextIsTerminatedAndBoundedWhateverTheValue covers the parameter texts and the program
// name, Programs' ALongNameIsCutTo23Characters a long name; left open are the other texts, each
// within the length the host interface gives it.
TEST(HostTexts, EveryTextEndsWithinItsBookLength) {
    TestHost host(builtPluginPath());
    prepare(host);
    const struct {
        int32_t opcode, index;
        intptr_t value;
        std::size_t bound;  // bytes, the terminator included
    } cases[] = {{effGetEffectName, 0, 0, 32}, {effGetVendorString, 0, 0, 64}, {effGetProductString, 0, 0, 64}};
    auto check = [](const char* buffer, std::size_t size, std::size_t bound) {
        const void* terminator = std::memchr(buffer, 0, bound);
        EXPECT_NE(terminator, nullptr);
        for (std::size_t k = bound; k < size; ++k) ASSERT_EQ(buffer[k], 'X') << k;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        char buffer[256];
        std::memset(buffer, 'X', sizeof(buffer));
        host.dispatch(c.opcode, c.index, c.value, buffer);
        check(buffer, sizeof(buffer), c.bound);
    }
    for (int program = 0; program < 32; ++program) {
        SCOPED_TRACE(program);
        char buffer[256];
        std::memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, program, 0, buffer), 1);
        check(buffer, sizeof(buffer), 24);
    }
    for (int pin : {0, 1}) {
        SCOPED_TRACE(pin);
        VstPinProperties properties;
        std::memset(&properties, 'X', sizeof(properties));
        EXPECT_EQ(host.dispatch(effGetOutputProperties, pin, 0, &properties), 1);
        EXPECT_NE(std::memchr(properties.label, 0, sizeof(properties.label)), nullptr);
        EXPECT_NE(std::memchr(properties.shortLabel, 0, sizeof(properties.shortLabel)), nullptr);
    }
    // A renamed program gives back no more than it keeps, whatever the host handed over.
    std::string longName(300, 'n');
    host.dispatch(effSetProgramName, 0, 0, longName.data());
    char buffer[256];
    std::memset(buffer, 'X', sizeof(buffer));
    host.dispatch(effGetProgramName, 0, 0, buffer);
    check(buffer, sizeof(buffer), 24);
    EXPECT_EQ(std::strlen(buffer), 23u);
}

// Row: a broken or missing file given to a tool gives a clear message naming the file, a
// non-zero exit and no partial output. Render's BadInputFailsWithOneLineNamingTheFileAndLeaves
// NoOutput and AFailedRenderKeepsAnOlderFileOfTheSameName cover every file the renderer reads or
// writes; tests/fuzz's MIDI reader target covers damaged files beyond the fixtures.

// MIDI through the host: which controllers reach the host as automation, split learning, and
// when queued events fall due.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/engine/organ_host.h"
#include "tests/host/test_host.h"
#include "tests/plugin/one_manual.h"

namespace {

// Plays MIDI into a loaded plugin through a test host and checks what comes back as automation
// calls, parameter values and sound. Events are handed over as lists, and render lets them fall
// due at their sample offsets; a controller mapped to a parameter then shows up among the host's
// recorded calls. Split learning is the exception, since it acts as soon as the list arrives.
// Tests that count calls depend on the record having been cleared first. The routing tests at the
// end use OneManualSpeaks instead of the fixture, because they tell by sound which manual a key
// reached.
class Midi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        // Drops whatever was recorded while loading and warming up, so the counts in the tests
        // start from zero.
        host.clearCalls();
    }
    std::vector<HostCall> automation() const { return host.calls(audioMasterAutomate); }
    int silencedAt(const std::vector<TestHost::Midi>& list) { return organ::silencedAt(host, list); }
    TestHost host{builtPluginPath()};
};

// Channels count from 1 here but from 0 in the status byte: channel 3 gives 0xb0 | 2 = 0xb2. The
// argument must stay within 1 to 16, as 17 would fold back to 0xb0, which is channel 1.
uint8_t controlChange(int channel) { return static_cast<uint8_t>(0xb0 | (channel - 1)); }

}  // namespace

TEST_F(Midi, ControllersThatReachTheHostAsAutomation) {
    // Switches flip at a threshold (for controller 1, 62 is off and 63 is on), while volumes and
    // drawbars take value / 127. The rows share one host, so a row may write the value a parameter
    // already has, as channel 5 does with parameter 7 after channel 1; the call is expected all
    // the same.
    const struct {
        int channel, controller, value;
        float pedalSpeed;  // "Pedal speed on"
        int parameter;     // -1: no automation
        float expected;
    } cases[] = {
        {1, 1, 62, 0.0f, 49, 0.0f},  {1, 1, 63, 0.0f, 49, 1.0f},   {4, 1, 127, 0.0f, 49, 1.0f},
        {1, 64, 127, 0.0f, -1, 0},   {1, 64, 65, 1.0f, 49, 1.0f},  {1, 64, 64, 1.0f, 49, 0.0f},
        {2, 64, 65, 0.5f, 49, 1.0f}, {1, 64, 127, 0.49f, -1, 0},
        {1, 3, 127, 0, 7, 1.0f},     {2, 3, 64, 0, 8, 64 / 127.0f}, {3, 3, 0, 0, 9, 0.0f},
        {5, 3, 127, 0, 7, 1.0f},     {16, 3, 127, 0, 7, 1.0f},
        {1, 7, 100, 0, -1, 0},       {1, 2, 100, 0, -1, 0},       {1, 121, 0, 0, -1, 0},
        {1, 123, 0, 0, -1, 0},       {1, 74, 127, 0, -1, 0},      {1, 84, 127, 0, -1, 0},
        // Drawbar controllers follow the sounding footages: 76 is the 5 1/3' slot, 77 the 8'.
        {1, 75, 127, 0, 12, 1.0f},   {1, 76, 127, 0, 14, 1.0f},   {1, 77, 127, 0, 13, 1.0f},
        {1, 78, 127, 0, 15, 1.0f},   {1, 79, 127, 0, 16, 1.0f},   {1, 83, 64, 0, 20, 64 / 127.0f},
        {6, 80, 127, 0, 17, 1.0f},   {2, 75, 127, 0, 25, 1.0f},   {2, 76, 127, 0, 27, 1.0f},
        {2, 77, 1, 0, 26, 1 / 127.0f}, {2, 83, 127, 0, 33, 1.0f}, {3, 75, 127, 0, 38, 1.0f},
        {3, 76, 127, 0, 40, 1.0f},   {3, 77, 127, 0, 39, 1.0f},   {3, 79, 127, 0, 42, 1.0f},
        {3, 80, 127, 0, -1, 0},      {3, 83, 127, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " controller " << c.controller
                                        << " value " << c.value);
        // Written before the record is cleared, so nothing this write causes can count as
        // automation from the controller.
        host.setParameter(57, c.pedalSpeed);
        host.clearCalls();
        EXPECT_EQ(host.controller(c.channel, c.controller, c.value), 1);
        // One frame is enough for an event at offset 0 to fall due.
        host.render(1);
        const std::vector<HostCall> calls = automation();
        if (c.parameter < 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].index, c.parameter);
        EXPECT_FLOAT_EQ(calls[0].opt, c.expected);
        EXPECT_FLOAT_EQ(host.getParameter(c.parameter), c.expected);
    }
}

TEST_F(Midi, MasterVolumeChangesTheWorkingValueOnly) {
    host.controller(1, 7, 100);
    host.render(1);
    EXPECT_TRUE(automation().empty());
    // Scaled by 1/128, unlike the automated controllers with their 1/127: 100 gives 0.78125. The
    // factor is a power of two, so the product is exact and EXPECT_EQ can compare it.
    EXPECT_EQ(host.getParameter(10), 100 * 0.0078125f);
    EXPECT_EQ(host.parameterDisplay(10), "78.1 %");
    // The stored program keeps its own master volume.
    host.dispatch(effSetProgram, 0, 1);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.getParameter(10), 0.3f);
}

TEST_F(Midi, ProgramChangeSelectsProgramsOfTheBankOnly) {
    host.sendMidi({{0xc0, 5, 0, 10}});
    host.render(512);
    EXPECT_EQ(host.dispatch(effGetProgram), 5);
    EXPECT_EQ(host.programName(), "fat amped SPLIT");
    // The bank ends at 31, so 32 is the first number refused; the program chosen above has to
    // stay.
    for (uint8_t program : {32, 40, 127}) {
        host.sendMidi({{0xc3, program, 0, 0}});
        host.render(1);
        EXPECT_EQ(host.dispatch(effGetProgram), 5);
    }
    // Program selection is plain parameter setting: nothing is reported as automation.
    EXPECT_TRUE(automation().empty());
}

TEST_F(Midi, SplitLearningTakesTheNextKeyAndReportsTheSplitpoint) {
    host.setParameter(80, 1.0f);
    EXPECT_EQ(host.noteOn(1, 48), 1);
    // Learning happens in the event list itself, before any rendering.
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 58);
    // The key is stored as key / 128, here 48 / 128 = 0.375.
    EXPECT_EQ(calls[0].opt, 0.375f);
    EXPECT_EQ(host.getParameter(58), 0.375f);
    EXPECT_EQ(host.parameterDisplay(58), "37.5 %");
    // Learning is over: the next key plays.
    host.clearCalls();
    host.noteOn(1, 50);
    host.render(10);
    EXPECT_TRUE(automation().empty());
    // The learned value belongs to the program.
    host.dispatch(effSetProgram, 0, 1);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.getParameter(58), 0.375f);
}

TEST_F(Midi, SplitLearningIgnoresKeyZeroAndListensOnEveryChannel) {
    host.setParameter(80, 1.0f);
    host.noteOn(1, 0);
    host.noteOn(2, 70, 0, 0);  // velocity 0 is a note-off
    // A real note-off, next to the note-on with velocity 0 above; neither may use up the armed
    // state.
    host.sendMidi({{0x80, 70, 64, 0}});
    EXPECT_TRUE(automation().empty()) << "still armed";
    host.noteOn(9, 100);
    const std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 58);
    EXPECT_EQ(calls[0].opt, 100 * 0.0078125f);
}

TEST_F(Midi, AnEventFallsDueAtItsOffset) {
    // Offsets inside the host's block of 512.
    for (int32_t offset : {0, 1, 63, 511}) {
        SCOPED_TRACE(offset);
        host.clearCalls();
        EXPECT_EQ(silencedAt({{controlChange(1), 3, 0, offset}}), offset);
        EXPECT_EQ(automation().size(), 1u);
    }
}

TEST_F(Midi, EventsAtTheSameOffsetFallDueTogetherInListOrder) {
    EXPECT_EQ(silencedAt({{controlChange(3), 3, 10, 40}, {controlChange(1), 3, 20, 40},
                          {controlChange(2), 3, 30, 40}, {controlChange(1), 3, 0, 40}}),
              40);
    const std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 4u);
    // Channels 3, 1, 2, 1 in list order. Parameter 7 is written twice at the same frame, first 20
    // / 127 and then 0, and the later entry decides what remains.
    const int expectedIndex[] = {9, 7, 8, 7};
    const int expectedValue[] = {10, 20, 30, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].index, expectedIndex[i]);
        EXPECT_FLOAT_EQ(calls[i].opt, expectedValue[i] / 127.0f);
    }
    EXPECT_EQ(host.getParameter(7), 0.0f);
}

TEST_F(Midi, AnOutOfOrderListStillPlaysInListOrder) {
    // The second entry lies 60 samples before the first, so it falls due 60 samples after it.
    EXPECT_EQ(silencedAt({{controlChange(2), 3, 1, 100}, {controlChange(1), 3, 0, 40}}), 160);
    ASSERT_EQ(automation().size(), 2u);
    // The list is not sorted by offset: channel 2 stays ahead although its entry carries the
    // larger one.
    EXPECT_EQ(automation()[0].index, 8);
    EXPECT_EQ(automation()[1].index, 7);
}

TEST_F(Midi, AtMost1023EventsWaitAndLaterListsStillArrive) {
    std::vector<TestHost::Midi> flood(1100, TestHost::Midi{controlChange(1), 3, 5, 0});
    // Of 1100 events the last 77 are dropped. Had this one been queued, parameter 7 would end at
    // 99 / 127 instead of 5 / 127.
    flood.back().data2 = 99;  // among the lost ones
    host.sendMidi(flood);
    host.render(1);
    EXPECT_EQ(automation().size(), 1023u);
    EXPECT_FLOAT_EQ(host.getParameter(7), 5 / 127.0f);
    host.clearCalls();
    host.controller(2, 3, 127, 3);
    // Four frames cover offsets 0 to 3, so the event at offset 3 is included. That it arrives
    // shows the drained queue takes events again.
    host.render(4);
    ASSERT_EQ(automation().size(), 1u);
    EXPECT_EQ(automation()[0].index, 8);
}

TEST_F(Midi, ANegativeOffsetFallsDueAtOnce) {
    EXPECT_EQ(silencedAt({{controlChange(2), 3, 127, -1000}, {controlChange(1), 3, 0, -5}}), 0);
    EXPECT_EQ(automation().size(), 2u);
    // A list after the negative offsets is timed from its own start: 10 stays 10, with nothing
    // carried over.
    EXPECT_EQ(silencedAt({{controlChange(1), 3, 0, 10}}), 10);
}

TEST_F(Midi, BrokenListsAreSurvived) {
    EXPECT_EQ(host.sendEvents(nullptr), 1);

    // A list with a negative count, one with holes and foreign entries.
    VstMidiEvent midi[2];
    std::memset(midi, 0, sizeof(midi));
    for (VstMidiEvent& event : midi) {
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(0xb0);
        event.midiData[1] = 3;
        event.midiData[2] = 127;
    }
    midi[1].midiData[0] = static_cast<char>(0xb1);
    midi[1].deltaFrames = 2;
    VstEvent sysex;
    std::memset(&sysex, 0, sizeof(sysex));
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(sysex);
    sysex.data[0] = static_cast<char>(0xb2);  // would read as a volume message if decoded as MIDI
    sysex.data[1] = 3;
    // Laid out like VstEvents but with room for four pointers, so it can be passed through a cast.
    struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[4];
    } list = {-3, 0, {reinterpret_cast<VstEvent*>(&midi[0]), nullptr, &sysex, reinterpret_cast<VstEvent*>(&midi[1])}};
    EXPECT_EQ(host.sendEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    host.render(5);
    // A negative count means no entries. The pointers behind it are valid, so reading even the
    // first would have produced a call.
    EXPECT_TRUE(automation().empty());

    list.numEvents = 4;
    EXPECT_EQ(host.sendEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    host.render(5);
    const std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 7);
    EXPECT_EQ(calls[1].index, 8);
    // Still the value of program 0, so the sysex entry was not taken for a volume message on
    // channel 3. The entries on either side of it were played.
    EXPECT_EQ(host.getParameter(9), 0.34f);
}

TEST(Manuals, ChannelsPlayTheirManualsAndLowKeysOfManualOneThePedal) {
    // Program 0 sets the split at key 58.
    const struct {
        int channel, key;
        Manual plays;
    } cases[] = {
        {1, 60, kUpper}, {2, 60, kLower}, {3, 60, kPedal}, {5, 60, kUpper}, {16, 72, kUpper},
        {1, 40, kPedal}, {2, 40, kLower}, {3, 40, kPedal}, {1, 58, kPedal}, {1, 59, kUpper},
        {4, 50, kPedal},
    };
    for (Manual manual : {kUpper, kLower, kPedal}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "channel " << c.channel << " key " << c.key << " on manual "
                                            << manual + 1);
            // A new organ for each case, because sounds() leaves its note held and the next case
            // would hear it.
            OneManualSpeaks organ(manual);
            ASSERT_TRUE(organ.host.loaded());
            EXPECT_EQ(organ.sounds(c.channel, c.key), c.plays == manual);
        }
    }
}

TEST(Manuals, ALearnedSplitMovesTheBoundaryAndARemovedOneSendsEveryKeyUp) {
    OneManualSpeaks pedal(kPedal);
    pedal.host.setParameter(80, 1.0f);
    pedal.host.noteOn(1, 48);  // learned, not played
    // Key 50 lies above the learned split and goes to the upper manual, whose drawbars are closed
    // here. This check has to come before key 48, which keeps sounding once it is pressed.
    EXPECT_FALSE(pedal.sounds(1, 50));
    EXPECT_TRUE(pedal.sounds(1, 48));
    OneManualSpeaks upper(kUpper);
    // Writing 0 takes the split of program 0 away, so key 30, far below 58, now reaches the upper
    // manual.
    upper.host.setParameter(80, 0.0f);
    EXPECT_TRUE(upper.sounds(1, 30));
}

// MIDI decoding below the host interface: which organ event each message queues, on which
// manual, and the bend factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vst/organ_plugin.h"
#include "params/parameters.h"

namespace {

// Answers just the version and the sample rate. Every other question gets 0, so the plug-in under
// test runs on its own defaults.
intptr_t VST_CALL quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

class MidiIntake : public ::testing::Test {
protected:
    // Without this step processEvents would return 0 and queue nothing, and the check inside
    // queued() would fail in each test.
    void SetUp() override {
        plugin.setParameter(kMute, 0.0f);  // past the warm-up
    }

    // The events one message queues, in order.
    std::vector<QueuedEvent> queued(uint8_t status, uint8_t data1, uint8_t data2) {
        VstMidiEvent midi;
        // Zeroing also sets deltaFrames to 0, so the message is due at the start of the block.
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(midi);
        midi.midiData[0] = static_cast<char>(status);
        midi.midiData[1] = static_cast<char>(data1);
        midi.midiData[2] = static_cast<char>(data2);
        VstEvents list;
        list.numEvents = 1;
        list.reserved = 0;
        // The list holds generic event pointers, and the type field set above tells the plug-in
        // that this one is a MIDI message.
        list.events[0] = reinterpret_cast<VstEvent*>(&midi);
        EXPECT_EQ(plugin.processEvents(&list), 1);
        std::vector<QueuedEvent> events;
        // Taken out as the render loop would, so the next message meets an empty queue.
        QueuedEvent event;
        while (plugin.eventQueue().pop(event)) events.push_back(event);
        return events;
    }

    // For messages that must queue exactly one event. A wrong count is recorded as a failure
    // without ending the test, and an empty result gives a default event so that callers never
    // index an empty vector.
    QueuedEvent single(uint8_t status, uint8_t data1, uint8_t data2) {
        const std::vector<QueuedEvent> events = queued(status, data1, data2);
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? QueuedEvent{} : events[0];
    }

    // The test framework builds a new fixture for each test, so a split, a mute or an armed learn
    // set in one test does not reach the next.
    OrganPlugin plugin{quietHost};
};

}  // namespace

TEST_F(MidiIntake, ChannelsMapToManualsAndTheSplitSendsLowKeysOfManualOneToThePedal) {
    ASSERT_EQ(plugin.getSplitKey(), 58);  // program 0 "muddy moods SPLIT"
    // The split key itself belongs to the pedal: on channel 1, key 58 goes to manual 2 and key 59
    // to manual 0. Channels 2 and 3 ignore the split, while 5 and 16 behave like channel 1 where
    // they are tried.
    const struct {
        int channel, key;
        float manual;
    } cases[] = {
        {1, 60, 0}, {2, 60, 1}, {3, 60, 2}, {5, 60, 0}, {16, 60, 0},
        {1, 40, 2}, {2, 40, 1}, {3, 40, 2}, {5, 40, 2}, {1, 58, 2}, {1, 59, 0}, {1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " key " << c.key);
        const uint8_t channelBits = static_cast<uint8_t>(c.channel - 1);
        QueuedEvent on = single(0x90 | channelBits, c.key, 99);
        EXPECT_EQ(on.type, NoteOn);
        EXPECT_EQ(on.value1, float(c.key));
        EXPECT_EQ(on.value2, 99.0f);
        EXPECT_EQ(on.manual, c.manual);
        // The release velocity of 64 is dropped, so value2 must be 0.
        QueuedEvent off = single(0x80 | channelBits, c.key, 64);
        EXPECT_EQ(off.type, NoteOff);
        EXPECT_EQ(off.value2, 0.0f);
        EXPECT_EQ(off.manual, c.manual);
        // In MIDI a note-on with velocity 0 is a note-off. It must reach the same manual as the
        // note-on did, or the note would go on sounding.
        QueuedEvent silentOn = single(0x90 | channelBits, c.key, 0);
        EXPECT_EQ(silentOn.type, NoteOff);
        EXPECT_EQ(silentOn.manual, c.manual);
    }
}

TEST_F(MidiIntake, TheSplitpointParameterSetsOrRemovesTheSplit) {
    const struct {
        float value;
        int splitKey;
    } cases[] = {{0.375f, 48}, {0.0f, 0}, {1.0f, 128}, {0.4609f, 58}, {-1.0f, -128}, {1e30f, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        plugin.setParameter(58, c.value);
        EXPECT_EQ(plugin.getSplitKey(), c.splitKey);
    }
    // Key 20 would lie below either split used here, so manual 0 shows that the split is really
    // gone.
    plugin.setParameter(58, 0.0f);
    EXPECT_EQ(single(0x90, 20, 1).manual, 0.0f) << "no split";
    plugin.setParameter(58, 0.375f);
    plugin.setParameter(kSplitLearn, 0.0f);
    EXPECT_EQ(plugin.getSplitKey(), 0);
    EXPECT_EQ(single(0x90, 20, 1).manual, 0.0f);
    // Any value but exactly 1.0 removes the split, and disarms learning too.
    plugin.setParameter(58, 0.375f);
    plugin.setParameter(kSplitLearn, 1.0f);
    plugin.setParameter(kSplitLearn, 0.5f);
    EXPECT_EQ(plugin.getSplitKey(), 0);
    EXPECT_FALSE(plugin.isSplitLearning());
}

TEST_F(MidiIntake, ALearnedSplitQueuesNoNote) {
    plugin.setParameter(kSplitLearn, 1.0f);
    EXPECT_TRUE(plugin.isSplitLearning());
    // The learning key arrives on channel 2, so learning is not tied to the manual that gets
    // split. The key is consumed, and one key is enough to disarm learning.
    EXPECT_TRUE(queued(0x91, 48, 100).empty());
    EXPECT_FALSE(plugin.isSplitLearning());
    EXPECT_EQ(plugin.getSplitKey(), 48);
    // The learnt key reads back as 48 / 128 = 0.375, which a float holds exactly, so an exact
    // comparison works.
    EXPECT_EQ(plugin.getParameter(58), 0.375f);
    // Key 0 plays normally and leaves learning armed.
    plugin.setParameter(kSplitLearn, 1.0f);
    EXPECT_EQ(single(0x90, 0, 100).type, NoteOn);
    EXPECT_TRUE(plugin.isSplitLearning());
}

TEST_F(MidiIntake, ControllersAndOtherMessagesBecomeOrganEvents) {
    // A manual of -1 marks an event that concerns no single manual. The speed switch turns on at
    // 63, but the sustain pedal only at 65. Master volume is scaled, 64 / 128 = 0.5, while manual
    // volumes keep the raw 77. Drawbar numbers count from controller 75, so 83 is drawbar 8. A
    // bend of 0, 64 is the centre, 64 * 128 = 8192, hence factor 1.
    const struct {
        uint8_t status, data1, data2;
        int type;  // 0: nothing queued
        float value1, value2, manual;
    } cases[] = {
        {0xb0, 1, 62, SpeedSwitch, 0, 0, -1},      {0xb1, 1, 63, SpeedSwitch, 1, 0, -1},
        {0xb1, 3, 77, ManualVolume, 77, 0, 1},     {0xb2, 3, 5, ManualVolume, 5, 0, 2},
        {0xb0, 7, 64, MasterVolume, 0.5f, 0, -1},  {0xb0, 64, 64, SustainPedal, 0, 0, 0},
        {0xb2, 64, 65, SustainPedal, 127, 0, 2},   {0xb0, 75, 10, Drawbar, 0, 10, 0},
        {0xb1, 83, 127, Drawbar, 8, 127, 1},       {0xb0, 120, 0, AllNotesOff, 0, 0, -1},
        {0xb3, 123, 0, AllNotesOff, 0, 0, -1},     {0xb0, 127, 0, AllNotesOff, 0, 0, -1},
        {0xb0, 2, 64, 0, 0, 0, 0},                 {0xb0, 119, 64, 0, 0, 0, 0},
        {0xc4, 17, 0, ProgramChange, 17, 0, -1},   {0xcf, 127, 0, ProgramChange, 127, 0, -1},
        {0xe2, 0, 64, PitchBend, 1, 0, 2},         {0xe0, 0, 64, PitchBend, 1, 0, 0},
        {0xa0, 60, 10, 0, 0, 0, 0},
        {0xd0, 60, 0, 0, 0, 0, 0},                 {0xf0, 1, 2, 0, 0, 0, 0},
        {0x45, 3, 4, 0, 0, 0, 0},
        // Data bytes keep seven bits.
        {0x90, 0xbc, 0xff, NoteOn, 60, 127, 0},
    };
    // Set explicitly because at 0.5 or more the controller 64 rows would yield speed switch events
    // instead.
    plugin.setParameter(57, 0.0f);  // controller 64 is the sustain pedal
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.status) << " " << std::dec << int(c.data1)
                                        << " " << int(c.data2));
        const std::vector<QueuedEvent> events = queued(c.status, c.data1, c.data2);
        if (c.type == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // This has to stop the test on a wrong count, since the lines below read events[0].
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
        EXPECT_EQ(events[0].value1, c.value1);
        EXPECT_EQ(events[0].value2, c.value2);
        EXPECT_EQ(events[0].manual, c.manual);
    }
    // Reset All Controllers: all notes off, then the pedal up and the bend centred on the manual
    // of its channel.
    const std::vector<QueuedEvent> reset = queued(0xb1, 121, 0);
    ASSERT_EQ(reset.size(), 3u);
    EXPECT_EQ(reset[0].type, AllNotesOff);
    EXPECT_EQ(reset[1].type, SustainPedal);
    EXPECT_EQ(reset[1].value1, 0.0f);
    EXPECT_EQ(reset[1].manual, 1.0f);
    EXPECT_EQ(reset[2].type, PitchBend);
    EXPECT_EQ(reset[2].value1, 1.0f);
    EXPECT_EQ(reset[2].manual, 1.0f);
}

TEST_F(MidiIntake, PedalSpeedTurnsTheSustainPedalIntoTheSpeedSwitch) {
    plugin.setParameter(57, 1.0f);
    // Pressing queues the speed switch alone; only the release below queues two events. That is
    // why single() fits here and queued() is needed there.
    QueuedEvent down = single(0xb1, 64, 65);
    EXPECT_EQ(down.type, SpeedSwitch);
    EXPECT_EQ(down.value1, 1.0f);
    EXPECT_EQ(down.manual, -1.0f);
    // Up, it also lets go a pedal that was pressed as a sustain pedal before.
    const std::vector<QueuedEvent> up = queued(0xb1, 64, 64);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0].type, SustainPedal);
    EXPECT_EQ(up[0].value1, 0.0f);
    EXPECT_EQ(up[1].type, SpeedSwitch);
    EXPECT_EQ(up[1].value1, 0.0f);
    // The setting counts as on from exactly 0.5. Both checks send 127, a press, so one event is
    // expected either way.
    plugin.setParameter(57, 0.5f);
    EXPECT_EQ(single(0xb0, 64, 127).type, SpeedSwitch);
    plugin.setParameter(57, 0.4999f);
    EXPECT_EQ(single(0xb0, 64, 127).type, SustainPedal);
}

TEST_F(MidiIntake, NothingIsQueuedWhileMuted) {
    // Mutes again after SetUp ended the warm-up. The message is built by hand because queued()
    // insists that processEvents returns 1, and here it must return 0.
    plugin.setParameter(kMute, 1.0f);
    VstMidiEvent midi;
    std::memset(&midi, 0, sizeof(midi));
    midi.type = kVstMidiType;
    midi.midiData[0] = static_cast<char>(0x90);
    midi.midiData[1] = 60;
    midi.midiData[2] = 100;
    VstEvents list = {1, 0, {reinterpret_cast<VstEvent*>(&midi), nullptr}};
    EXPECT_EQ(plugin.processEvents(&list), 0);
    EXPECT_EQ(plugin.eventQueue().waiting(), 0);
}

TEST(PitchFactor, BendsLinearlyOutsideTheDeadBand) {
    // The constant is the twelfth root of 2, one semitone. Bender times 12, cut to a whole number,
    // gives the range: 0.2 * 12 = 2.4, so two semitones and a ratio of about 1.1225.
    const double r2 = std::pow(1.059463094359, 2);  // Bender 0.2: two semitones
    // Bends run from 0 to 16383 around 8192, and 600 steps either side still give 1.0. Past that
    // the distance is measured from the centre, not from the band's edge: 8793 gives 601 / 8192 =
    // 0.0734, times 0.1225, so the factor jumps to about 1.009.
    const struct {
        int bend;
        float bender;
        double factor;
    } cases[] = {
        {8192, 0.2f, 1.0},  {7592, 0.2f, 1.0},  {8792, 0.2f, 1.0},  {8000, 1.0f, 1.0},
        {16383, 0.2f, r2 * (16383 / 8192.0 - 1) + 1 - (16383 / 8192.0 - 1)},
        {0, 0.2f, 1.0 / r2},
        {8793, 0.2f, 1 + (8793 / 8192.0 - 1) * (r2 - 1)},
        {16383, 0.0f, 1.0}, {0, 0.0f, 1.0},
        {16383, 1.0f, 1 + (16383 / 8192.0 - 1) * (std::pow(1.059463094359, 12) - 1)},
        {0, 0.0833f, 1.0},  // trunc(0.9996) = 0 semitones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bend << " with Bender " << c.bender);
        // The bend is split into its low and high seven bits, as a MIDI message carries it: 8793
        // becomes 89 and 68.
        const float factor = OrganPlugin::pitchFactor(c.bend & 0x7f, c.bend >> 7, c.bender);
        EXPECT_NEAR(factor, c.factor, 1e-5);
    }
    // Rounded literals check both ends of the range without repeating the formula used in the
    // table.
    EXPECT_NEAR(OrganPlugin::pitchFactor(127, 127, 0.2f), 1.12, 0.005);
    EXPECT_NEAR(OrganPlugin::pitchFactor(0, 0, 0.2f), 0.89, 0.005);
}

TEST(PitchFactor, AWildBendRangeStillGivesAFiniteFactor) {
    // Taken literally, 1e30 would mean so many semitones that the power overflows to infinity one
    // way and sinks to zero the other. The factor must stay finite and, with the bend fully down,
    // above zero.
    for (float bender : {1e30f, -1e30f, 100.0f, -3.0f}) {
        SCOPED_TRACE(bender);
        EXPECT_TRUE(std::isfinite(OrganPlugin::pitchFactor(127, 127, bender)));
        EXPECT_TRUE(std::isfinite(OrganPlugin::pitchFactor(0, 0, bender)));
        EXPECT_GT(OrganPlugin::pitchFactor(0, 0, bender), 0.0f);
    }
}

TEST(FootageHarmonic, RegisterValuesSelectTheFootagesAboveTheFundamental) {
    // The cases fit a step for each full tenth: 0.25 falls to step 2 and 0.35 to step 3. From 0.5
    // on the harmonics skip numbers, 0.9 and 1.0 share 16, and values outside the range take the
    // nearest end.
    const struct {
        float value, harmonic;
    } cases[] = {{0.0f, 0}, {0.05f, 0}, {0.1f, 1}, {0.25f, 2}, {0.35f, 3}, {0.4f, 4}, {0.5f, 6},
                 {0.6f, 8}, {0.7f, 10}, {0.8f, 12}, {0.9f, 16}, {1.0f, 16}, {-5.0f, 0}, {1e30f, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(footageHarmonic(c.value), c.harmonic);
    }
}

TEST(TruncToInt, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(truncToInt(2.9f), 2);
    EXPECT_EQ(truncToInt(-2.9f), -2);
    EXPECT_EQ(truncToInt(-0.5f), 0);
    EXPECT_EQ(truncToInt(2147483520.0f), 2147483520);  // the largest float below 2^31
    // Converting a float that does not fit an int is undefined in C++, so from 2^31 upwards the
    // result must be pinned to the largest int.
    EXPECT_EQ(truncToInt(2147483648.0f), 2147483647);
    // This one fits exactly. The expected value is written as a subtraction because 2147483648 is
    // itself too large for an int literal.
    EXPECT_EQ(truncToInt(-2147483648.0f), -2147483647 - 1);
    EXPECT_EQ(truncToInt(1e30f), 2147483647);
    EXPECT_EQ(truncToInt(-1e30f), -2147483647 - 1);
}

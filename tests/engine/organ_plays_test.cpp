// The built plug-in plays: timing, pitch, manuals, split, volumes, sustain, bend, Mono, programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/engine/organ_host.h"

using organ::Session;
using organ::frequency;
using organ::peak;

namespace {

constexpr double kRate = 44100.0;

int firstChange(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) return int(i);
    return -1;
}

bool allExactlyZero(const std::vector<float>& x) { return firstChange(x) < 0; }

}  // namespace

TEST(Organ, SilentOrganOutputsTheMonoOffsetTimesMasterVolume) {
    for (float master : {1.0f, 0.5f, 0.22f}) {
        SCOPED_TRACE(master);
        Session s({{10, master}});
        const Block out = s.host.render(3000);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_EQ(out.left[i], 0.0001f * master) << "frame " << i;
            ASSERT_EQ(out.right[i], 0.0001f * master) << "frame " << i;
        }
    }
}

TEST(Organ, NoteOnAtOffsetStartsInItsFrameAndChangesTheNextOne) {
    for (int offset : {0, 1, 63, 511}) {
        SCOPED_TRACE(offset);
        // With a click the envelope moves every sample, so the first sample after the start
        // already differs; the start frame itself still has an envelope of 0.
        Session s({{1, 1.0f}, {organ::kUpper8, 1.0f}});
        s.host.noteOn(1, 69, offset);
        EXPECT_EQ(firstChange(s.signal(1024)), offset + 1);
    }
}

TEST(Organ, SingleDrawbarSoundsItsFootage) {
    struct Case {
        int parameter;
        double hertz;
    };
    // The second and third drawbars sound 8' and 5 1/3', as their names say.
    const Case cases[] = {{12, 220.0}, {13, 440.0}, {14, 660.0}, {15, 880.0}, {26, 440.0}, {38, 220.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        Session s({{c.parameter, 1.0f}});
        const int channel = c.parameter < 25 ? 1 : (c.parameter < 38 ? 2 : 3);
        s.host.noteOn(channel, 69);
        s.host.render(4410);
        EXPECT_NEAR(frequency(s.signal(44100), kRate), c.hertz, 0.05);
    }
}

TEST(Organ, EveryDrawbarsNameSaysThePitchItSounds) {
    // A host, its automation lanes and the renderer show the name: the footage in it, in feet,
    // is the pitch that drawbar sounds, 16' at 220 Hz for key 69.
    const struct {
        const char* feet;
        double value;
    } footages[] = {{"16", 16.0},       {"8", 8.0},   {"5 1/3", 16.0 / 3.0}, {"4", 4.0},      {"2 2/3", 8.0 / 3.0},
                    {"2", 2.0},         {"1 3/5", 1.6}, {"1 1/3", 4.0 / 3.0}, {"1", 1.0}};
    for (int manual = 0; manual < 3; ++manual) {
        const int first = 12 + 13 * manual, count = manual == 2 ? 5 : 9;
        for (int parameter = first; parameter < first + count; ++parameter) {
            Session s({{parameter, 1.0f}});
            std::string name = s.host.parameterName(parameter).substr(3);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            SCOPED_TRACE(testing::Message() << parameter << " \"" << name << "\"");
            double feet = 0.0;
            for (const auto& f : footages)
                if (name == f.feet) feet = f.value;
            ASSERT_GT(feet, 0.0) << "a footage";
            s.host.noteOn(manual + 1, 69);
            s.host.render(4410);
            const double hertz = 220.0 * 16.0 / feet;
            EXPECT_NEAR(frequency(s.signal(44100), kRate), hertz, 1e-3 * hertz);
        }
    }
}

TEST(Organ, MidiKeysBelowTwelveAreSilent) {
    Session s({{organ::kUpper16, 1.0f}, {organ::kLower16, 1.0f}, {organ::kPedal16, 1.0f}});
    for (int key = 0; key < 12; ++key)
        for (int channel : {1, 2, 3}) s.host.noteOn(channel, key);
    EXPECT_TRUE(allExactlyZero(s.signal(8192)));
    s.host.noteOn(1, 12);
    EXPECT_FALSE(allExactlyZero(s.signal(8192)));
}

TEST(Organ, ChannelsPlayTheirManuals) {
    struct Case {
        int channel, drawbar;
        bool sounds;
    };
    const Case cases[] = {
        {1, organ::kUpper16, true},  {1, organ::kLower16, false}, {1, organ::kPedal16, false},
        {2, organ::kLower16, true},  {2, organ::kUpper16, false}, {3, organ::kPedal16, true},
        {3, organ::kUpper16, false}, {4, organ::kUpper16, true},  {16, organ::kUpper16, true},
        {16, organ::kLower16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " drawbar " << c.drawbar);
        Session s({{c.drawbar, 1.0f}});
        s.host.noteOn(c.channel, 60);
        EXPECT_EQ(!allExactlyZero(s.signal(4096)), c.sounds);
    }
}

TEST(Organ, PedalSplitSendsLowUpperKeysToThePedal) {
    // Split key trunc(128 x 0.46875) = 60: keys up to 60 on channel 1 play the pedal.
    struct Case {
        int key, drawbar;
        bool sounds;
    };
    const Case cases[] = {{60, organ::kPedal16, true}, {60, organ::kUpper16, false},
                          {61, organ::kUpper16, true}, {61, organ::kPedal16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " drawbar " << c.drawbar);
        Session s({{58, 0.46875f}, {c.drawbar, 1.0f}});
        s.host.noteOn(1, c.key);
        EXPECT_EQ(!allExactlyZero(s.signal(4096)), c.sounds);
    }
}

TEST(Organ, ManualVolumesScaleEachManual) {
    // Gains 0.3, 0.4 and 0.6 times "Volume 1", "Volume 2", "Volume 3" on the same table.
    struct Case {
        int channel, drawbar, volumeParameter;
        float volume, gain;
    };
    const Case cases[] = {
        {1, organ::kUpper16, 7, 1.0f, 0.3f}, {1, organ::kUpper16, 7, 0.5f, 0.15f},
        {2, organ::kLower16, 8, 1.0f, 0.4f}, {3, organ::kPedal16, 9, 1.0f, 0.6f},
        {3, organ::kPedal16, 9, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " volume " << c.volume);
        Session s({{c.drawbar, 1.0f}, {c.volumeParameter, c.volume}});
        s.host.noteOn(c.channel, 60);
        s.host.render(4410);
        // 16' at weight 1.5 of a sine of amplitude 0.5
        EXPECT_NEAR(peak(s.signal(8820)), 0.75f * c.gain, 2e-4f);
    }
}

TEST(Organ, SustainPedalHoldsNotesOfAllManuals) {
    for (bool pedal : {false, true}) {
        SCOPED_TRACE(pedal);
        Session s({{organ::kUpper16, 1.0f}, {organ::kLower16, 1.0f}, {organ::kPedal16, 1.0f}});
        s.host.noteOn(1, 72);
        s.host.noteOn(2, 60);
        s.host.noteOn(3, 40);
        s.host.render(2205);
        if (pedal) s.host.controller(2, 64, 127);
        s.host.noteOff(1, 72);
        s.host.noteOff(2, 60);
        s.host.noteOff(3, 40);
        s.host.render(4410);
        const std::vector<float> held = s.signal(4410);
        if (pedal) {
            // all three still sound at their full level: 0.75 x (0.3 + 0.4 + 0.6) at most
            EXPECT_GT(peak(held), 0.5f);
            s.host.controller(1, 64, 0);
            s.host.render(4410);
        }
        EXPECT_TRUE(allExactlyZero(s.signal(4410)));
    }
}

TEST(Organ, PitchBendMovesOneManualByTheBendFactor) {
    struct Case {
        int noteChannel, bendChannel, lsb, msb;
        float bender;
        double factor;
    };
    const Case cases[] = {
        {1, 1, 127, 127, 1.0f, 2.0 * (16383 / 8192.0 - 1) + 2 - 16383 / 8192.0},
        {1, 1, 0, 0, 1.0f, 0.5},
        {2, 2, 0, 0, 0.5f, 1.0 / 1.4142135},     // 6 semitones down
        {1, 1, 88, 68, 1.0f, 1.0},               // 8792: still inside the dead band
        {1, 1, 89, 68, 1.0f, 1.0 + (8793 / 8192.0 - 1)},
        {1, 2, 127, 127, 1.0f, 1.0},             // a bend of the lower manual leaves the upper
        {2, 1, 0, 0, 1.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.noteChannel << " bend " << c.bendChannel
                                        << " " << c.msb * 128 + c.lsb);
        Session s({{organ::kUpper8, 1.0f}, {organ::kLower16 + 1, 1.0f}, {2, c.bender}});
        s.host.noteOn(c.noteChannel, 69);
        s.host.render(4410);
        s.host.sendMidi({{uint8_t(0xe0 | (c.bendChannel - 1)), uint8_t(c.lsb), uint8_t(c.msb), 0}});
        s.host.render(441);
        EXPECT_NEAR(frequency(s.signal(44100), kRate), 440.0 * c.factor, 0.05);
    }
}

TEST(Organ, MonoPlaysOnlyTheLastNote) {
    Session s({{organ::kUpper8, 1.0f}, {organ::kLower16 + 1, 1.0f}, {0, 1.0f}});
    s.host.noteOn(1, 60);
    s.host.render(2205);
    s.host.noteOn(2, 72);  // upper and lower share the one voice
    s.host.render(2205);
    EXPECT_NEAR(frequency(s.signal(44100), kRate), 523.25, 0.05);
    s.host.noteOff(2, 72);
    s.host.render(2205);
    EXPECT_TRUE(allExactlyZero(s.signal(4410)));  // the held 60 does not come back
}

TEST(Organ, PolyphonyReturnsWhenMonoIsOff) {
    Session s({{organ::kUpper8, 1.0f}});
    s.host.setParameter(0, 1.0f);
    s.host.setParameter(0, 0.3f);  // back below 0.5: eleven voices again
    s.host.noteOn(1, 60);
    s.host.noteOn(1, 72);
    s.host.render(4410);
    // Both keys sound: the sum has the level of two sines, not one.
    EXPECT_GT(peak(s.signal(4410)), 0.3f * 0.5f * 1.5f);
}

TEST(Organ, MidiProgramChangeWhileNotesSound) {
    struct Case {
        float monoOfTarget;
        bool notesGoOn;
    };
    // A change of the Mono value rebuilds the pool and stops every note; otherwise the notes
    // sound on with the new registration.
    for (const Case c : {Case{0.0f, true}, Case{1.0f, false}}) {
        SCOPED_TRACE(c.monoOfTarget);
        Session s;
        // Program 30 becomes a plain registration too, differing only in Mono and drawbars.
        organ::cleanRegistration(s.host, {{0, c.monoOfTarget}, {organ::kUpper8, 1.0f}}, 30);
        organ::cleanRegistration(s.host, {{organ::kUpper16, 1.0f}});
        s.host.noteOn(1, 60);
        s.host.noteOn(1, 64);
        s.host.render(4410);
        s.host.clearCalls();
        s.host.sendMidi({{0xc0, 30, 0, 100}});
        s.host.render(4410);
        EXPECT_EQ(s.host.dispatch(effGetProgram), 30);
        EXPECT_EQ(s.host.getParameter(organ::kUpper8), 1.0f);
        // a program switch is not a host automation
        EXPECT_TRUE(s.host.calls(audioMasterAutomate).empty());
        EXPECT_EQ(!allExactlyZero(s.signal(4410)), c.notesGoOn);
    }
}

TEST(Organ, ProgramChangeToTheCurrentOrAMissingProgramChangesNothing) {
    for (int program : {31, 32, 127}) {
        SCOPED_TRACE(program);
        Session s({{organ::kUpper8, 1.0f}});
        s.host.sendMidi({{0xc0, uint8_t(program), 0, 0}});
        s.host.render(64);
        EXPECT_EQ(s.host.dispatch(effGetProgram), 31);
        EXPECT_EQ(s.host.getParameter(organ::kUpper8), 1.0f);  // not re-applied from the bank
    }
}

TEST(Organ, KeyZonesPickTheirTables) {
    // The lower 1 3/5' has no part in zones 6 and 7, keys from 101 up.
    struct Case {
        int key;
        bool sounds;
    };
    for (const Case c : {Case{100, true}, Case{101, false}, Case{105, false}}) {
        SCOPED_TRACE(c.key);
        Session s({{31, 1.0f}});
        s.host.noteOn(2, c.key);
        EXPECT_EQ(!allExactlyZero(s.signal(4096)), c.sounds);
    }
}

TEST(Organ, ControllersReachTheirParameters) {
    struct Case {
        int channel, controller, value, parameter;
        float expected;
        bool automated;
    };
    const Case cases[] = {
        {1, 76, 127, 14, 1.0f, true},   // the second drawbar controller: 5 1/3' pitch
        {1, 77, 127, 13, 1.0f, true},   // the third: 8' pitch
        {1, 83, 64, 20, 64 / 127.0f, true},
        {2, 75, 127, 25, 1.0f, true},
        {3, 79, 127, 42, 1.0f, true},   // the pedal's fifth drawbar
        {3, 80, 127, 43, 0.0f, false},  // the pedal has no sixth: ignored
        {2, 3, 127, 8, 1.0f, true},     // "Volume 2"
        {1, 7, 32, 10, 0.25f, false},   // master volume: straight into the working value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " controller " << c.controller);
        Session s;
        s.host.clearCalls();
        s.host.controller(c.channel, c.controller, c.value, 5);
        s.host.render(16);
        EXPECT_FLOAT_EQ(s.host.getParameter(c.parameter), c.expected);
        bool automated = false;
        for (const HostCall& call : s.host.calls(audioMasterAutomate))
            automated = automated || call.index == c.parameter;
        EXPECT_EQ(automated, c.automated);
    }
}

TEST(Organ, MasterVolumeControllerChangesTheLevelAtOnce) {
    Session s;
    s.host.controller(1, 7, 64, 10);
    const Block out = s.host.render(32);
    EXPECT_EQ(out.left[9], 0.0001f);
    EXPECT_EQ(out.left[10], 0.0001f * 0.5f);
    EXPECT_EQ(out.right[31], 0.0001f * 0.5f);
}

TEST(Organ, EventsOfOneFrameActInListOrder) {
    struct Case {
        bool offFirst;
        bool sounds;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.offFirst);
        Session s({{organ::kUpper8, 1.0f}});
        const TestHost::Midi on{0x90, 60, 100, 10}, off{0x80, 60, 0, 10};
        s.host.sendMidi(c.offFirst ? std::vector<TestHost::Midi>{off, on} : std::vector<TestHost::Midi>{on, off});
        s.host.render(4410);
        EXPECT_EQ(!allExactlyZero(s.signal(4410)), c.sounds);
    }
}

TEST(Organ, SuspendedOrganOutputsExactZeroUntilResumed) {
    Session s({{organ::kUpper8, 1.0f}});
    s.host.noteOn(1, 60);
    s.host.render(2205);
    s.host.suspend();
    const Block muted = s.host.render(1024);
    for (std::size_t i = 0; i < muted.left.size(); ++i) {
        ASSERT_EQ(muted.left[i], 0.0f);
        ASSERT_EQ(muted.right[i], 0.0f);
    }
    EXPECT_EQ(s.host.getParameter(81), 0.0f);  // the level meter reads the muted output
    s.host.resume();
    // Suspend silenced the voices at once: back to the bare offset.
    EXPECT_TRUE(allExactlyZero(s.signal(1024)));
}

// The demo song shows what the organ does: all manuals, the split, registrations, drawbars,
// the speaker's two speeds and the sustain pedal.
#include <gtest/gtest.h>

#include <set>

#include "tools/render/demo_song.h"

namespace {

TEST(DemoSong, UsesEveryManualTheSplitAndTheOrgansControls) {
    const double rate = 44100;
    const Song song = demoSong(rate);
    ASSERT_FALSE(song.events.empty());
    EXPECT_GE(song.lengthFrames / rate, 30.0);
    EXPECT_LE(song.lengthFrames / rate, 45.0);

    std::set<int> noteChannels, drawbarControllers;
    std::vector<int> speeds, sustain, programs;
    bool pedalBelowSplit = false, splitActive = true;  // program 0 splits at key 58
    int64_t lastFrame = 0;
    int sounding = 0;
    for (const SongEvent& e : song.events) {
        ASSERT_GE(e.frame, lastFrame) << "events out of order";
        lastFrame = e.frame;
        const int kind = e.status & 0xF0, channel = (e.status & 0x0F) + 1;
        if (kind == 0x90 && e.data2 > 0) {
            noteChannels.insert(channel);
            if (channel == 1 && splitActive && e.data1 <= 58) pedalBelowSplit = true;
            ++sounding;
        } else if (kind == 0x80) {
            --sounding;
        } else if (kind == 0xC0) {
            programs.push_back(e.data1);
            splitActive = false;  // "Volle Kante" has no split
        } else if (kind == 0xB0 && e.data1 == 1) {
            speeds.push_back(e.data2 >= 63);
        } else if (kind == 0xB0 && e.data1 == 64) {
            sustain.push_back(e.data2 > 64);
        } else if (kind == 0xB0 && e.data1 >= 75 && e.data1 <= 83) {
            drawbarControllers.insert(e.data1);
        }
    }
    EXPECT_EQ(noteChannels, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(pedalBelowSplit);
    EXPECT_EQ(sounding, 0) << "every note is released";
    EXPECT_EQ(programs, std::vector<int>{1});
    EXPECT_EQ(speeds, (std::vector<int>{0, 1, 0})) << "slow, fast, slow";
    EXPECT_EQ(sustain, (std::vector<int>{1, 0}));
    EXPECT_GE(drawbarControllers.size(), 3u);
    // Controller 64 must reach the voices as the sustain pedal in both programs it plays.
    for (int program : {0, 1}) {
        bool pedalIsSustain = false;
        for (const ProgramEdit& edit : song.programEdits)
            if (edit.program == program && edit.parameter == 57 && edit.value < 0.5f) pedalIsSustain = true;
        EXPECT_TRUE(pedalIsSustain) << "program " << program;
    }
    EXPECT_EQ(song.startProgram, 0);
}

}  // namespace

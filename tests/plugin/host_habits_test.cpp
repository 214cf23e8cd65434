// Notes are neither lost nor stuck under the habits of real hosts: unsorted or several event
// lists per block, blocks longer than announced, panics, transport stops, and a pedal or a split
// whose meaning changes while it is held.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/organ_host.h"

namespace {

constexpr int kRate = 44100;
constexpr int kThreeSeconds = 3 * kRate;

uint8_t status(int kind, int channel) { return static_cast<uint8_t>(kind | (channel - 1)); }

// The spread of the output around its mean: what a note adds to the organ's idle level.
double level(const std::vector<float>& x, std::size_t from = 0) {
    double mean = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) mean += x[i];
    mean /= double(x.size() - from);
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += (x[i] - mean) * (x[i] - mean);
    return std::sqrt(sum / double(x.size() - from));
}

double levelOf(TestHost& host, int frames) { return level(host.render(frames).left); }

// A plain registration where all three manuals speak through their 16' and 8' drawbars, with a
// key click so that a note's first frame is exact, and no sustain switch.
struct Organ : organ::Session {
    Organ()
        : organ::Session({{1, 1.0f}, {organ::kUpper16, 1.0f}, {organ::kUpper8, 1.0f},
                          {organ::kLower16, 1.0f}, {organ::kPedal16, 1.0f}}) {}
    // A note held long enough to be at its full level, and that level.
    double heldLevel(int channel, int key) {
        host.noteOn(channel, key);
        host.render(4410);
        return levelOf(host, 4410);
    }
    // Three seconds after a release: what is left of the notes, against what they gave held.
    double leftAfterThreeSeconds() {
        const Block out = host.render(kThreeSeconds);
        return level(out.left, out.left.size() - 4410);
    }
};

}  // namespace

TEST(HostHabits, UnsortedListsAndSeveralListsPerBlockAllFallDueInTheNextBlockInListOrder) {
    // Manual volume by controller 3, its value the entry's number: the host hears of each one as
    // an automation of parameter 7, in the order they were delivered.
    const struct {
        const char* what;
        std::vector<std::vector<int>> lists;  // each list's offsets
    } cases[] = {
        {"1023 entries in reverse order", {[] {
             std::vector<int> offsets;
             for (int i = 1022; i >= 0; --i) offsets.push_back(i);
             return offsets;
         }()}},
        {"ten sorted lists", std::vector<std::vector<int>>(10, {0, 100, 200, 300, 400, 500, 511})},
        {"a late entry, then early ones", {{511, 0, 1, 2, 3}, {510, 0}, {400, 300}}},
        {"offsets past the block and below zero", {{900, -4, 100000, 3, -1000000, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Organ organ;
        TestHost& host = organ.host;
        int sent = 0;
        for (const std::vector<int>& offsets : c.lists) {
            std::vector<TestHost::Midi> list;
            for (int offset : offsets) list.push_back({status(0xb0, 1), 3, uint8_t(sent++ % 128), offset});
            ASSERT_EQ(host.sendMidi(list), 1);
        }
        host.clearCalls();
        host.render(512);
        const std::vector<HostCall> calls = host.calls(audioMasterAutomate);
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(sent)) << "delivered within the block";
        for (int i = 0; i < sent; ++i) {
            ASSERT_EQ(calls[i].index, 7);
            ASSERT_EQ(calls[i].opt, float(i % 128) / 127.0f) << "entry " << i;
        }
        // The next block's note is on its own frame again.
        host.setParameter(7, 1.0f);
        const float idle = 0.0001f * host.getParameter(10);
        host.noteOn(1, 69, 37);
        EXPECT_EQ(organ::onset(host.render(512).left, idle), 38);
    }
}

TEST(HostHabits, AfterMessyListsAHostResetBringsTheSoundBack) {
    // Notes and pedals at wild offsets, in two lists before one block; then what a host does to
    // start afresh: all notes off and the pedal up on every channel, then a chord.
    Organ organ;
    TestHost& host = organ.host;
    const double usual = organ.heldLevel(1, 60);
    host.controller(1, 123, 0);
    host.render(kThreeSeconds);
    for (int round = 0; round < 20; ++round) {
        host.sendMidi({{status(0x90, 1), 64, 100, 100000}, {status(0xb0, 1), 64, 127, -5},
                       {status(0x90, 2), 50, 100, 4000}, {status(0x80, 1), 64, 0, 3},
                       {status(0xe0, 1), 0, 127, 700}});
        host.sendMidi({{status(0x90, 3), 36, 100, 1000}, {status(0x90, 1), 72, 100, 2}});
        host.render(256);
    }
    std::vector<TestHost::Midi> reset;
    for (int channel = 1; channel <= 16; ++channel) {
        reset.push_back({status(0xb0, channel), 64, 0, 0});
        reset.push_back({status(0xb0, channel), 121, 0, 0});
        reset.push_back({status(0xb0, channel), 123, 0, 0});
    }
    host.sendMidi(reset);
    host.render(kThreeSeconds);
    EXPECT_LT(levelOf(host, 4410), 0.01 * usual) << "the messy notes ended";
    EXPECT_NEAR(organ.heldLevel(1, 60), usual, 0.05 * usual);
}

TEST(HostHabits, ABlockLongerThanAnnouncedPlaysEveryOffsetOnItsFrame) {
    const struct {
        const char* what;
        intptr_t announced;  // 0: the host never says
    } hosts[] = {{"announced 512", 512}, {"announced 64", 64}, {"never announced", 0}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.what);
        TestHost::Options options;
        options.blockSize = 4096;
        TestHost host(builtPluginPath(), options);
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        organ::cleanRegistration(host, {{1, 1.0f}, {organ::kUpper8, 1.0f}});
        if (h.announced > 0) host.dispatch(effSetBlockSize, 0, h.announced);
        const float idle = 0.0001f * host.getParameter(10);
        host.sendMidi({{status(0x90, 1), 69, 100, 1000}, {status(0x80, 1), 69, 0, 3000}});
        const std::vector<float> out = host.render(4096).left;
        EXPECT_EQ(organ::onset(out, idle), 1001);
        EXPECT_GT(level(std::vector<float>(out.begin() + 2500, out.begin() + 3000)), 0.01);
        EXPECT_LT(levelOf(host, kThreeSeconds), 0.01) << "released at frame 3000";

        // Past the block it falls due in the block's last frame; below zero in its first.
        host.sendMidi({{status(0x90, 1), 70, 100, 5000}});
        std::vector<float> late = host.render(4096).left;
        const std::vector<float> after = host.render(16).left;
        late.insert(late.end(), after.begin(), after.end());
        EXPECT_EQ(organ::onset(late, idle), 4096);
    }
}

TEST(HostHabits, APedalHeldWhileItBecomesTheSpeakerSwitchStillLetsTheNotesGo) {
    const struct {
        const char* what;
        std::function<void(TestHost&)> change;
    } changes[] = {
        {"host selects a pedal-speed program", [](TestHost& h) { h.dispatch(effSetProgram, 0, 1); }},
        {"MIDI program change", [](TestHost& h) {
             h.sendMidi({{status(0xc0, 1), 1, 0, 0}});
             h.render(64);
         }},
        {"host sets Pedal speed on", [](TestHost& h) { h.setParameter(57, 1.0f); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        Organ organ;
        TestHost& host = organ.host;
        host.controller(1, 64, 127);
        const double held = organ.heldLevel(1, 60);
        host.noteOff(1, 60);
        host.render(4410);
        c.change(host);
        host.controller(1, 64, 0);
        EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held);
        // A fresh note after a transport stop's all-notes-off is not held either.
        host.controller(1, 123, 0);
        host.render(4410);
        host.noteOn(1, 64);
        host.render(4410);
        host.noteOff(1, 64);
        EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held);
    }
}

TEST(HostHabits, ResetAllControllersLetsThePedalUpAndCentresTheBendOfItsManual) {
    for (int channel : {1, 2, 3}) {
        SCOPED_TRACE(channel);
        Organ organ;
        TestHost& host = organ.host;
        const int key = channel == 3 ? 36 : 60;
        host.noteOn(channel, key);
        host.render(4410);
        const double unbent = organ::frequency(host.render(8820).left, kRate);
        host.noteOff(channel, key);
        host.render(kThreeSeconds);
        host.controller(channel, 64, 127);
        const double held = organ.heldLevel(channel, key);
        host.noteOff(channel, key);
        host.sendMidi({{status(0xe0, channel), 0, 127, 0}});  // bend up as far as it goes
        host.controller(channel, 121, 0);
        EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held) << "the pedal went up";

        host.noteOn(channel, key);
        host.render(4410);
        EXPECT_NEAR(organ::frequency(host.render(8820).left, kRate), unbent, 0.003 * unbent)
            << "the bend is centred";
        host.noteOff(channel, key);
        EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held) << "and nothing holds the new note";
    }
}

TEST(HostHabits, AllNotesOffAloneLeavesThePedalDown) {
    for (int controller : {120, 123, 127}) {
        SCOPED_TRACE(controller);
        Organ organ;
        TestHost& host = organ.host;
        host.controller(1, 64, 127);
        host.controller(1, controller, 0);
        const double held = organ.heldLevel(1, 60);
        host.noteOff(1, 60);
        EXPECT_GT(organ.leftAfterThreeSeconds(), 0.5 * held) << "the pedal holds the note";
    }
}

TEST(HostHabits, ANoteOffEndsTheNoteItsKeyStartedWhereverTheSplitIsNow) {
    // Key 50 on channel 1 plays the pedal below a split at 58, the upper manual without it.
    const struct {
        const char* what;
        float splitBefore;
        std::function<void(TestHost&)> change;
    } cases[] = {
        {"host clears Splitpoint", 0.4609f, [](TestHost& h) { h.setParameter(58, 0.0f); }},
        {"host sets Splitpoint", 0.0f, [](TestHost& h) { h.setParameter(58, 0.4609f); }},
        {"MIDI program change to one without a split", 0.4609f, [](TestHost& h) {
             h.sendMidi({{status(0xc0, 1), 2, 0, 0}});
             h.render(64);
         }},
        {"MIDI program change to one with a split", 0.0f, [](TestHost& h) {
             h.sendMidi({{status(0xc0, 1), 0, 0, 0}});
             h.render(64);
         }},
        {"a new split learnt below the key", 0.4609f, [](TestHost& h) {
             h.setParameter(80, 1.0f);
             h.noteOn(1, 40);
             h.render(64);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Organ organ;
        TestHost& host = organ.host;
        host.setParameter(58, c.splitBefore);
        const double held = organ.heldLevel(1, 50);
        c.change(host);
        host.render(4410);
        host.noteOff(1, 50);
        EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held);
    }
}

TEST(HostHabits, APedalUpSentWhileSuspendedDoesNotLeaveTheNextNotesHanging) {
    Organ organ;
    TestHost& host = organ.host;
    host.controller(1, 64, 127);
    const double held = organ.heldLevel(1, 60);
    host.suspend();
    EXPECT_EQ(host.controller(1, 64, 0), 0) << "dropped while suspended";
    host.resume();
    host.noteOn(1, 67);
    host.render(4410);
    host.noteOff(1, 67);
    EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held);
}

TEST(HostHabits, APedalDownStillQueuedAtSuspendIsLetGoByAPedalUpAsSpeakerSwitch) {
    // The pedal-down waits in the queue through the suspend and arrives with the first block
    // after it; the pedal-up comes when it has become the speaker switch.
    Organ organ;
    TestHost& host = organ.host;
    const double held = organ.heldLevel(1, 60);
    host.controller(1, 64, 127);
    host.suspend();
    host.resume();
    host.noteOn(1, 67);
    host.render(4410);
    host.noteOff(1, 67);
    host.dispatch(effSetProgram, 0, 1);
    host.controller(1, 64, 0);
    EXPECT_LT(organ.leftAfterThreeSeconds(), 0.01 * held);
}

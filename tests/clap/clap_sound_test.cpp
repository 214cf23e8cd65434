// The CLAP edition sounds as the VST edition does, to the bit, and takes events at their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/clap/clap_session.h"
#include "tests/clap/clap_test_host.h"
#include "tests/host/test_host.h"

namespace {

// The first frame where two blocks differ in either channel, or -1.
int firstDifference(const ClapBlock& a, const ClapBlock& b) {
    for (std::size_t i = 0; i < a.left.size(); ++i)
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return static_cast<int>(i);
    return -1;
}

std::size_t differingSamples(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) ++differing;
    return differing;
}

float peak(const std::vector<float>& samples) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    return largest;
}

}  // namespace

TEST(ClapSound, SessionRendersBitForBitAsTheVstEdition) {
    const std::vector<SessionStep> session = organSession();
    const std::vector<float> vst = playThroughVst(builtPluginPath(), session);
    ASSERT_FALSE(vst.empty());
    ASSERT_GT(peak(vst), 0.01f) << "the session is audible";
    for (NoteDialect dialect : {NoteDialect::Midi, NoteDialect::ClapNotes}) {
        SCOPED_TRACE(dialect == NoteDialect::Midi ? "MIDI dialect" : "CLAP notes");
        const std::vector<float> clap = playThroughClap(builtClapPath(), session, dialect);
        ASSERT_EQ(clap.size(), vst.size());
        EXPECT_EQ(differingSamples(clap, vst), 0u);
    }
}

// The organs compared below play one after the other, each alone in the library: the click
// noise of key attacks is one generator shared by every instance the library holds.

TEST(ClapSound, ParameterEventTakesEffectAtItsFrame) {
    // The same chord; once with the master volume halved at frame 100 of a block.
    auto play = [](bool change) {
        ClapTestHost host(builtClapPath());
        EXPECT_TRUE(host.loaded());
        host.endWarmUp();
        host.process(512, {ClapEvent::note(true, 0, 60, 0.8, 0), ClapEvent::note(true, 0, 67, 0.8, 0)});
        host.process(512);
        const double master = host.paramValue(kVolumeMaster);
        const ClapBlock block =
            host.process(512, change ? std::vector<ClapEvent>{ClapEvent::paramValue(kVolumeMaster, master * 0.5, 100)}
                                     : std::vector<ClapEvent>{});
        EXPECT_EQ(host.paramValue(kVolumeMaster), static_cast<double>(static_cast<float>(master * 0.5)) * change +
                                                      master * !change);
        return block;
    };
    const ClapBlock reference = play(false);
    const ClapBlock changed = play(true);
    ASSERT_GT(peak(reference.left), 0.01f);
    EXPECT_EQ(firstDifference(reference, changed), 100);
}

TEST(ClapSound, NotesSoundAtTheirFramesInEitherDialect) {
    auto play = [](const std::vector<ClapEvent>& events) {
        ClapTestHost host(builtClapPath());
        EXPECT_TRUE(host.loaded());
        host.endWarmUp();
        return host.process(512, events);
    };
    const ClapBlock quiet = play({});
    for (uint32_t frame : {0u, 1u, 63u, 300u}) {
        SCOPED_TRACE(frame);
        const ClapBlock byMidi = play({ClapEvent::midi(0x90, 60, 100, frame)});
        const ClapBlock byNote = play({ClapEvent::note(true, 0, 60, 100 / 127.0, frame)});
        // The voice starts from an envelope of 0 in the note's own frame.
        EXPECT_EQ(firstDifference(quiet, byMidi), static_cast<int>(frame) + 1);
        EXPECT_EQ(firstDifference(byMidi, byNote), -1);
    }
}

TEST(ClapSound, NoteOffsForAnyKeyOrChannelEndNotesAsTheirOwnOffsDo) {
    // A chord on two manuals, ended note by note, by one note off for any key of each channel,
    // or by one for any channel at all: the same sound.
    auto play = [](const std::vector<ClapEvent>& offs) {
        ClapTestHost host(builtClapPath());
        EXPECT_TRUE(host.loaded());
        host.endWarmUp();
        host.process(512, {ClapEvent::note(true, 0, 60, 1.0, 0), ClapEvent::note(true, 0, 64, 1.0, 0),
                           ClapEvent::note(true, 1, 48, 1.0, 0)});
        host.process(512);
        host.process(512, offs);
        return host.render(22050);
    };
    const ClapBlock held = play({});
    const ClapBlock oneByOne = play({ClapEvent::note(false, 0, 60, 0.0, 7), ClapEvent::note(false, 0, 64, 0.0, 7),
                                     ClapEvent::note(false, 1, 48, 0.0, 7)});
    ASSERT_NE(firstDifference(held, oneByOne), -1);
    EXPECT_EQ(firstDifference(oneByOne, play({ClapEvent::note(false, 0, -1, 0.0, 7), ClapEvent::note(false, 1, -1, 0.0, 7)})), -1);
    // Any channel ends every note of the organ, as All Notes Off does.
    const ClapBlock allOff = play({ClapEvent::midi(0xb0, 123, 0, 7)});
    EXPECT_EQ(firstDifference(allOff, play({ClapEvent::note(false, -1, -1, 0.0, 7)})), -1);
}

TEST(ClapSound, ResetIsTheVstEditionsSuspendAndResume) {
    std::vector<float> vstOut;
    {
        TestHost vst(builtPluginPath());
        ASSERT_TRUE(vst.loaded());
        vst.endWarmUp();
        vst.sendMidi({{0x90, 60, 100, 0}, {0x91, 48, 100, 0}});
        vst.render(1024);
        vst.suspend();
        vst.resume();
        vstOut = vst.render(2048).left;
    }
    ClapTestHost clap(builtClapPath());
    ASSERT_TRUE(clap.loaded());
    clap.endWarmUp();
    clap.process(512, {ClapEvent::midi(0x90, 60, 100, 0), ClapEvent::midi(0x91, 48, 100, 0)});
    clap.process(512);
    clap.reset();
    EXPECT_EQ(differingSamples(clap.render(2048).left, vstOut), 0u);
}

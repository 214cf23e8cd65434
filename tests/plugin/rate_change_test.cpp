// What the organ plays in the first blocks after the host changes its rate, or resets it after
// wild values: the chain starts from rest, so nothing comes near full scale but the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/host/test_host.h"

namespace {

constexpr int32_t kBlock = 1024;
// Program 0 with the chords held below peaks near 0.35 at any rate; a state left over from the
// old rate or from wild values goes far past the bound.
constexpr float kBound = 1.0f;

float peakOf(const Block& b) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < b.left.size(); ++i)
        peak = std::max({peak, std::fabs(b.left[i]), std::fabs(b.right[i])});
    // Not a number shows as beyond any bound.
    for (std::size_t i = 0; i < b.left.size(); ++i)
        if (!std::isfinite(b.left[i]) || !std::isfinite(b.right[i])) return INFINITY;
    return peak;
}

// Program 0 with every stage of the chain running and chords held on the three manuals, past
// the warm-up and a second of playing at `rate`.
void playChords(TestHost& host) {
    host.endWarmUp();
    for (const auto& [index, value] : {std::pair{21, 1.0f}, {34, 1.0f}, {43, 1.0f}, {44, 0.9f}, {48, 1.0f}, {56, 1.0f}})
        host.setParameter(index, value);
    host.sendMidi({{0x90, 60, 100, 0}, {0x90, 64, 100, 0}, {0x90, 67, 100, 0}, {0x91, 48, 100, 0},
                   {0x91, 55, 100, 0}, {0x92, 36, 100, 0}});
    host.render(int32_t(host.sampleRate()));
}

TestHost::Options atRate(float rate) {
    TestHost::Options options;
    options.sampleRate = rate;
    options.blockSize = kBlock;
    return options;
}

}  // namespace

// Each sequence starts at its first rate and sets the others one by one, a block rendered at
// each; the blocks after the last change stay below the bound, and the chords sound on.
TEST(RateChange, TheBlocksAfterARateChangeStayBelowTheBoundAndTheNotesSoundOn) {
    struct Sequence {
        const char* name;
        std::vector<float> rates;
    };
    const Sequence sequences[] = {
        {"an absurd rate, then a real one", {44100.0f, 100.0f, 8000.0f}},
        {"1 Hz, then the highest rate", {44100.0f, 1.0f, 384000.0f}},
        {"far above the range, then the lowest", {48000.0f, 7e10f, 8000.0f}},
        {"lowest to highest", {8000.0f, 384000.0f}},
        {"highest to lowest", {384000.0f, 8000.0f}},
        {"just outside both ends, then a real rate", {44100.0f, 7999.0f, 384001.0f, 96000.0f}},
        {"up and down between real rates", {44100.0f, 192000.0f, 22050.0f, 48000.0f}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        TestHost host(builtPluginPath(), atRate(s.rates[0]));
        ASSERT_TRUE(host.loaded()) << host.error();
        playChords(host);
        float after = 0.0f;
        for (std::size_t k = 1; k < s.rates.size(); ++k) {
            host.dispatch(effSetSampleRate, 0, 0, nullptr, s.rates[k]);
            after = std::max(after, peakOf(host.render(kBlock)));
        }
        for (int n = 0; n < 4; ++n) after = std::max(after, peakOf(host.render(kBlock)));
        EXPECT_LT(after, kBound);
        EXPECT_GT(peakOf(host.render(kBlock)), 0.05f) << "the chords fell silent";
    }
}

// Wild values played for a while, then the host's reset: suspend, resume, program 0 and its
// values. No value outside 0..1 is left, so the first blocks after it stay below the bound,
// and the chords played then sound.
TEST(RateChange, AResetAfterWildValuesStartsTheChainFromRest) {
    struct Wild {
        const char* name;
        int index;
        float value;
    };
    const Wild cases[] = {
        {"valve mix far above 1", 47, 9.0f},       {"valve drive far above 1", 44, 9.5f},
        {"vibrato mix below 0", 23, -8.0f},        {"master volume", 10, 9.0f},
        {"tone far above 1", 46, 1e3f},            {"horn fast speed", 53, 3e9f},
        {"upper drawbar", 14, 9.9f},               {"percussion volume", 5, 9.0f},
        // Left in the valve's gains of the last ramp tick, and in the microphones' weights,
        // which follow only at the next tick.
        {"valve mix hugely below 0", 47, -3e9f},   {"microphone spread", 55, -3.4e38f},
    };
    for (const Wild& w : cases) {
        SCOPED_TRACE(w.name);
        TestHost host(builtPluginPath(), atRate(44100.0f));
        ASSERT_TRUE(host.loaded()) << host.error();
        std::vector<float> factory(66);
        for (int i = 0; i < 66; ++i) factory[i] = host.getParameter(i);
        playChords(host);
        host.setParameter(w.index, w.value);
        host.render(4 * kBlock);
        host.suspend();
        host.resume();
        host.dispatch(effSetProgram, 0, 0);
        for (int i = 0; i < 66; ++i) host.setParameter(i, factory[i]);
        host.sendMidi({{0x90, 72, 100, 0}, {0x91, 60, 100, 0}});
        float after = 0.0f;
        for (int n = 0; n < 4; ++n) after = std::max(after, peakOf(host.render(kBlock)));
        EXPECT_LT(after, kBound);
        EXPECT_GT(peakOf(host.render(kBlock)), 0.05f) << "silent after the reset";
    }
}

// Rendering a run of frames at once gives every sample exactly as rendering frame by frame does:
// clicks on several voices at once, percussion, steals, releases, bends, odd gains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/voice_manager.h"

namespace {

constexpr int kUpper = 0, kLower = 1, kPedal = 2;

// Three manuals of eight zone tables and the guard, as the plug-in lays them out; each table a
// different mixture, so that a wrong table or a wrong neighbour shows.
std::vector<float> makeTables() {
    std::vector<float> block(3 * 8 * 256 + 1, 0.0f);
    for (int t = 0; t < 24; ++t)
        for (int i = 0; i < 256; ++i)
            block[t * 256 + i] = 0.4f * std::sin(6.2831853f * i / 256.0f) +
                                 0.05f * (t + 1) * std::sin(6.2831853f * 3 * i / 256.0f);
    return block;
}

// What happens at a frame of the session: note and controller calls on the pool.
using Step = std::function<void(VoiceManager&, const float*)>;
struct Timed {
    int frame;
    Step step;
};

std::vector<Timed> session() {
    auto on = [](int key, int manual, bool percussion, float click, float sustain = 0.0f) {
        return [=](VoiceManager& v, const float* t) {
            v.noteOn(key, 100, t + manual * 2048 + (key > 90 ? 5 * 256 : 0), 256, manual,
                     percussion, click, sustain);
        };
    };
    auto off = [](int key, int manual) { return [=](VoiceManager& v, const float*) { v.noteOff(key, manual); }; };
    std::vector<Timed> s = {
        // A chord whose attacks click together on one shared noise, with percussion.
        {0, on(60, kUpper, true, 0.4f)}, {0, on(64, kUpper, true, 0.4f)},
        {0, on(67, kUpper, true, 0.4f)}, {0, on(96, kUpper, false, 0.3f)},
        {3, on(48, kLower, false, 0.0f)}, {3, on(55, kLower, true, 0.0f, 0.5f)},
        {10, on(36, kPedal, false, 0.2f)},
        {700, off(64, kUpper)},  // a release click while the others hold
        {701, off(67, kUpper)},
        {1500, [](VoiceManager& v, const float*) { v.pitchBend(1.12f, kUpper); }},
        // A bend so far up that one step passes the table's end more than once.
        {1800, [](VoiceManager& v, const float*) { v.pitchBend(700.0f, kLower); }},
        {2300, [](VoiceManager& v, const float*) { v.pitchBend(1.0f, kLower); }},
        {2400, [](VoiceManager& v, const float*) { v.setManualGain(-0.7f, kLower); }},
        {2500, [](VoiceManager& v, const float*) { v.sustainPedal(127, kUpper); }},
        {2600, off(60, kUpper)},
        {2900, [](VoiceManager& v, const float*) { v.sustainPedal(0, kUpper); }},
    };
    // More notes than voices: steals that fade out and start the waiting key.
    for (int k = 0; k < 14; ++k) s.push_back({3000 + 17 * k, on(70 + k, k % 2, k % 3 == 0, k % 2 ? 0.0f : 0.25f)});
    s.push_back({4500, [](VoiceManager& v, const float*) { v.allNotesOff(); }});
    s.push_back({4600, on(62, kUpper, true, 0.3f)});
    s.push_back({4600, on(50, kLower, true, 0.3f)});
    return s;
}

// Eight held notes on one manual, one group of lanes where the processor has eight, bent so far
// up that a step passes the table's end, then back, up again through steps of half the table and
// more, and let go.
std::vector<Timed> bentChord() {
    std::vector<Timed> s;
    for (int k = 0; k < 8; ++k)
        s.push_back({0, [k](VoiceManager& v, const float* t) {
                         v.noteOn(40 + 5 * k, 100, t + kLower * 2048 + k * 256, 256, kLower, false, 0.0f, 0.0f);
                     }});
    s.push_back({1000, [](VoiceManager& v, const float*) { v.pitchBend(700.0f, kLower); }});
    s.push_back({1400, [](VoiceManager& v, const float*) { v.pitchBend(13.0f, kLower); }});
    // Steps through half the table and on towards the whole of it, lane after lane.
    for (int k = 0; k < 9; ++k)
        s.push_back({1450 + 50 * k, [k](VoiceManager& v, const float*) { v.pitchBend(20.0f * (k + 1) + 10.0f * k * k, kLower); }});
    s.push_back({1900, [](VoiceManager& v, const float*) { v.pitchBend(1.0f, kLower); }});
    for (int k = 0; k < 8; ++k)
        s.push_back({2500 + 50 * k, [k](VoiceManager& v, const float*) { v.noteOff(40 + 5 * k, kLower); }});
    return s;
}

constexpr int kFrames = 6000;

void prepare(VoiceManager& voices) {
    voices.setSampleRate(44100.0f);
    voices.setPercussion(0.5f, 4.0f, 0.2f);
    voices.setManualGain(0.3f, kUpper);
    voices.setManualGain(0.4f, kLower);
    voices.setManualGain(0.6f, kPedal);
}

void expectRunsAsFrames(const std::vector<Timed>& steps) {
    const std::vector<float> tables = makeTables();

    VoiceManager single(11);
    prepare(single);
    std::vector<float> expected(3 * kFrames);
    std::size_t next = 0;
    for (int n = 0; n < kFrames; ++n) {
        for (; next < steps.size() && steps[next].frame == n; ++next) steps[next].step(single, tables.data());
        const VoiceManager::Frame f = single.render();
        expected[3 * n] = f.upper;
        expected[3 * n + 1] = f.lower;
        expected[3 * n + 2] = f.pedal;
    }

    // Runs of many lengths: up to the next event, cut by a length that cycles through odd sizes
    // and sizes longer than the pool takes at once.
    const int lengths[] = {1, 5, 6, 7, 64, 255, 256, 300, 2, 1000};
    for (int first : {0, 3}) {
        SCOPED_TRACE(first);
            VoiceManager runs(11);
        prepare(runs);
        std::vector<float> upper(kFrames), lower(kFrames), pedal(kFrames);
        next = 0;
        int which = first;
        for (int n = 0; n < kFrames;) {
            for (; next < steps.size() && steps[next].frame == n; ++next) steps[next].step(runs, tables.data());
            int run = lengths[which++ % 10];
            if (next < steps.size() && n + run > steps[next].frame) run = steps[next].frame - n;
            if (n + run > kFrames) run = kFrames - n;
            runs.renderBlock(run, &upper[n], &lower[n], &pedal[n]);
            n += run;
        }
        int differing = 0;
        for (int n = 0; n < kFrames; ++n) {
            const float got[3] = {upper[n], lower[n], pedal[n]};
            if (std::memcmp(got, &expected[3 * n], sizeof(got)) != 0 && differing++ < 5)
                ADD_FAILURE() << "frame " << n << ": " << got[0] << " " << got[1] << " " << got[2]
                              << " instead of " << expected[3 * n] << " " << expected[3 * n + 1]
                              << " " << expected[3 * n + 2];
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

TEST(VoiceRuns, ARunRendersEverySampleAsFrameByFrameDoes) {
    {
        SCOPED_TRACE("clicks, percussion, steals, bends");
        expectRunsAsFrames(session());
    }
    {
        SCOPED_TRACE("eight held notes bent past the table's end");
        expectRunsAsFrames(bentChord());
    }
}

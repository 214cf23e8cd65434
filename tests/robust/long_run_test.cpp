// Long runs: the oscillators and the organ after many hours of playing sound as in their first
// second. They take minutes, so they carry the labels that keep them out of the quick run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/lfo.h"
#include "tests/host/test_host.h"

namespace {

// The chain steps its oscillators once every 5th frame.
constexpr int64_t kFramesPerStep = 5;

// Peak to peak of a sine Lfo's output over its next full cycle, stepping it on.
float cycleSwing(Lfo& lfo, int stepsPerCycle) {
    float low = lfo.output(), high = low;
    for (int n = 0; n < stepsPerCycle; ++n) {
        const float v = lfo.step();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low;
}

// Depth and tuning of a note from the upward zero crossings of one second of output.
struct Pitch {
    double hz;           // crossings per second
    double depthCents;   // peak deviation of the pitch of single periods
};

Pitch measurePitch(const std::vector<float>& x, double rate) {
    double mean = 0.0;
    for (float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    std::vector<double> crossings;
    for (std::size_t n = 1; n < x.size(); ++n) {
        const double a = x[n - 1] - mean, b = x[n] - mean;
        if (a < 0.0 && b >= 0.0) crossings.push_back(static_cast<double>(n - 1) + a / (a - b));
    }
    const double hz = (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
    // The pitch of each period in cents about the mean; a sine's peak is its RMS times sqrt 2.
    double sum = 0.0;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double cents = 1200.0 * std::log2(rate / (crossings[i] - crossings[i - 1]) / hz);
        sum += cents * cents;
    }
    return {hz, std::sqrt(2.0 * sum / static_cast<double>(crossings.size() - 1))};
}

}  // namespace

class SineLfoOverLongRuns : public testing::TestWithParam<float> {};

// 10^10 frames are about 14 hours at 192 kHz and 63 at 44.1 kHz; the depth must stay that of the
// first cycle within 10^-5 all along.
TEST_P(SineLfoOverLongRuns, KeepsItsDepthThrough10To10Frames) {
    const float rate = GetParam();
    Lfo lfo;
    lfo.setSampleRate(rate);
    lfo.setRate(35.0f, Lfo::kSine);
    const int stepsPerCycle = static_cast<int>(std::ceil(rate / 35.0f)) + 1;
    const float first = cycleSwing(lfo, stepsPerCycle);
    EXPECT_NEAR(first, 1.0f, 1e-5f);
    constexpr int64_t kSteps = 10'000'000'000 / kFramesPerStep;
    constexpr int kLooks = 200;
    float worst = 0.0f;
    for (int look = 0; look < kLooks; ++look) {
        for (int64_t n = 0; n < kSteps / kLooks - stepsPerCycle; ++n) lfo.step();
        worst = std::max(worst, std::fabs(cycleSwing(lfo, stepsPerCycle) - first));
    }
    EXPECT_LT(worst, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Rates, SineLfoOverLongRuns,
                         testing::Values(44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

// A held note through both vibratos and the speakers for an hour at 88.2 kHz: in the last second
// the vibrato is as deep and the note as high as in the first. The rotors stand still, so that
// the speakers shift no pitch of their own and the vibrato alone moves it.
TEST(OrganOverLongRuns, AnHourAt88kHzEndsWithTheVibratoAndTuningOfItsFirstSecond) {
    constexpr float kRate = 88200.0f;
    TestHost::Options options;
    options.sampleRate = kRate;
    options.blockSize = 4096;
    TestHost host(builtPluginPath(), options);
    ASSERT_TRUE(host.loaded());
    host.dispatch(effSetProgram, 0, 31);
    // One sine drawbar on the upper manual, no click, no percussion, no split.
    host.setParameter(3, 1.0f);
    for (int index = 12; index <= 20; ++index) host.setParameter(index, index == 12 ? 1.0f : 0.0f);
    for (const auto& [index, value] : std::vector<std::pair<int, float>>{
             {1, 0.0f}, {7, 1.0f}, {10, 1.0f}, {11, 0.0f}, {58, 0.0f},
             {21, 1.0f}, {22, 1.0f}, {23, 1.0f}, {34, 1.0f}, {35, 1.0f}, {36, 1.0f},
             {43, 0.0f}, {48, 1.0f}, {49, 0.0f}, {50, 0.0f}, {52, 0.0f}, {56, 0.0f}})
        host.setParameter(index, value);
    host.endWarmUp();
    // Key 81 sounds its 16' drawbar at 440 Hz.
    host.noteOn(1, 81);
    const int64_t second = static_cast<int64_t>(kRate);
    const int64_t total = 3600 * second;
    std::vector<float> firstSecond, lastSecond;
    for (int64_t done = 0; done < total;) {
        const int32_t frames = static_cast<int32_t>(std::min<int64_t>(4096, total - done));
        const Block out = host.render(frames);
        for (int32_t i = 0; i < frames; ++i) {
            const int64_t n = done + i;
            // The second after the fades and the attack have settled, and the last one.
            if (n >= second && n < 2 * second) firstSecond.push_back(out.left[i]);
            if (n >= total - second) lastSecond.push_back(out.left[i]);
        }
        done += frames;
    }
    const Pitch start = measurePitch(firstSecond, kRate), end = measurePitch(lastSecond, kRate);
    EXPECT_NEAR(start.hz, 440.0, 5.0);
    EXPECT_GT(start.depthCents, 20.0);
    EXPECT_NEAR(end.hz / start.hz, 1.0, 0.01);
    EXPECT_NEAR(end.depthCents / start.depthCents, 1.0, 0.01);
    RecordProperty("depth_start_cents", std::to_string(start.depthCents));
    RecordProperty("depth_end_cents", std::to_string(end.depthCents));
}

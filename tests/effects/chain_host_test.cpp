// The effects chain heard through the built plug-in: the audio input drives it, since the
// plug-in mixes its input into the upper manual ahead of the upper vibrato.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/host/test_host.h"

namespace {

constexpr int kMutePseudoParameter = 83;
constexpr double kTwoPi = 6.283185307179586;

// A plug-in past its warm-up with every effect off and the master volume at 1, so that the
// output is the mono chain sample. Frame i rendered from here has sampleCounter i + 1.
struct Organ {
    TestHost host;

    static TestHost::Options options(float rate) {
        TestHost::Options o;
        o.sampleRate = rate;
        return o;
    }

    explicit Organ(float rate = 44100.0f, float changedRate = 0.0f)
        : host(builtPluginPath(), options(rate)) {
        if (changedRate > 0.0f) host.dispatch(effSetSampleRate, 0, 0, nullptr, changedRate);
        // The editor's early end of the warm-up, so that the counter starts from 0 here.
        host.setParameter(kMutePseudoParameter, 0.0f);
        set({{10, 1.0f}, {21, 0.0f}, {34, 0.0f}, {43, 0.0f}, {48, 0.0f}, {56, 0.0f}});
    }
    void set(std::initializer_list<std::pair<int, float>> values) {
        for (const auto& [index, value] : values) host.setParameter(index, value);
    }
    Block play(const std::vector<float>& input) {
        return host.render(static_cast<int32_t>(input.size()), input.data(), input.data());
    }
    Block silence(int frames) { return play(std::vector<float>(frames, 0.0f)); }
};

std::vector<float> sine(int frames, double hz, double rate, double amplitude) {
    std::vector<float> out(frames);
    for (int n = 0; n < frames; ++n) out[n] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * n / rate));
    return out;
}

// Upward zero crossings in fractional frames.
std::vector<double> upwardCrossings(const std::vector<float>& x, float offset) {
    std::vector<double> times;
    for (std::size_t n = 1; n < x.size(); ++n) {
        const double a = x[n - 1] - offset, b = x[n] - offset;
        if (a < 0.0 && b >= 0.0) times.push_back(n - 1 + a / (a - b));
    }
    return times;
}

struct Modulation {
    double hz, depthMs;
};

// The delay of each zero crossing of a delayed sine against the input's, read as a
// modulation: its rate from the crossings of its mean, its depth from its range.
Modulation delayModulation(const std::vector<float>& out, double inputHz, double rate) {
    const double period = rate / inputHz;
    std::vector<double> delays;
    std::vector<double> when;
    for (double t : upwardCrossings(out, 0.0001f)) {
        double d = std::fmod(t, period);
        if (d > period / 2) d -= period;
        delays.push_back(d);
        when.push_back(t / rate);
    }
    const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
    const double mean = (*low + *high) / 2;
    std::vector<double> rising;
    for (std::size_t k = 1; k < delays.size(); ++k) {
        const double a = delays[k - 1] - mean, b = delays[k] - mean;
        if (a < 0.0 && b >= 0.0) rising.push_back(when[k - 1] + (when[k] - when[k - 1]) * a / (a - b));
    }
    const double hz = rising.size() < 2 ? 0.0 : (rising.size() - 1) / (rising.back() - rising.front());
    return {hz, (*high - *low) / rate * 1000.0};
}

// Upward crossings of half the loudest energy, one per turn of the horn for the tone and
// spread used below: the sliding energy over `window` frames, re-armed only once it has
// fallen back below a quarter, so that ripple on the flank never counts twice.
std::vector<double> swellOnsets(const std::vector<float>& x, int window, int from) {
    std::vector<double> energy(x.size(), 0.0);
    double sum = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        sum += double(x[n]) * x[n];
        if (n >= static_cast<std::size_t>(window)) sum -= double(x[n - window]) * x[n - window];
        energy[n] = sum;
    }
    const double loudest = *std::max_element(energy.begin() + from, energy.end());
    const double high = loudest * 0.5, low = loudest * 0.25;
    std::vector<double> times;
    bool armed = false;
    for (std::size_t n = from + 1; n < x.size(); ++n) {
        if (energy[n] < low) armed = true;
        if (armed && energy[n - 1] < high && energy[n] >= high) {
            times.push_back(n - 1 + (high - energy[n - 1]) / (energy[n] - energy[n - 1]));
            armed = false;
        }
    }
    return times;
}

}  // namespace

TEST(VibratoThroughThePlugin, OnlyExactlyOneModulatesTheUpperManualAt7Hz) {
    struct Case {
        float rate, changedRate, onOff;
        bool modulates;
    };
    for (const Case c : {Case{44100.0f, 0.0f, 1.0f, true}, Case{44100.0f, 0.0f, 0.99f, false},
                         Case{44100.0f, 96000.0f, 1.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.changedRate << " " << c.onOff);
        Organ organ(c.rate, c.changedRate);
        const double rate = c.changedRate > 0.0f ? c.changedRate : c.rate;
        organ.set({{21, c.onOff}, {22, 1.0f}, {23, 1.0f}});
        const int settle = static_cast<int>(rate / 10), measure = static_cast<int>(rate);
        const Block out = organ.play(sine(settle + measure, 100.0, rate, 0.5));
        const std::vector<float> heard(out.left.begin() + settle, out.left.end());
        const Modulation m = delayModulation(heard, 100.0, rate);
        if (c.modulates) {
            EXPECT_NEAR(m.hz, 7.0, 0.1);
            // Full strength sweeps the delay over 2 ms, whatever the sample rate.
            EXPECT_NEAR(m.depthMs, 2.0, 0.1);
        } else {
            EXPECT_LT(m.depthMs, 0.001);
        }
    }
}

TEST(VibratoThroughThePlugin, FadeInFromZeroToFullMixTakes1010Frames) {
    // Strength 0 holds the delay at a tenth of a sample, where an input alternating at the
    // highest frequency comes back at about 0.78 of its height: every level step shows.
    Organ organ;
    std::vector<float> alternating(1500);
    for (std::size_t n = 0; n < alternating.size(); ++n) alternating[n] = n % 2 ? -0.5f : 0.5f;
    organ.set({{22, 0.0f}, {21, 1.0f}, {23, 0.0f}});  // on at Mix 0: the level settles at 0.01
    organ.play(std::vector<float>(alternating.begin(), alternating.begin() + 500));
    organ.set({{21, 0.0f}});  // off: one step down to exactly 0
    organ.play(std::vector<float>(alternating.begin(), alternating.begin() + 20));
    organ.set({{23, 1.0f}, {21, 1.0f}});
    const Block out = organ.play(alternating);
    // A level step in frame k shows against frame k - 2 in frames k and k + 1.
    int lastStep = -1;
    for (int n = 2; n < static_cast<int>(out.left.size()); ++n)
        if (std::fabs(out.left[n] - out.left[n - 2]) > 1e-5f) lastStep = n - 1;
    EXPECT_EQ(lastStep + 1, 1010);
    EXPECT_NEAR(std::fabs(out.left.back() - 0.0001f), 0.5f * (1.0f - 0.218f * 1.01f), 0.002f);
}

TEST(ValveThroughThePlugin, FadeInToFullMixTakes20RampTicks) {
    // Drive 0, clean voicing, a steady input: the output settles at (1.25 - 0.5 x level) x
    // input within each 10-frame tick.
    Organ organ;
    const std::vector<float> steady(500, 0.5f);
    const float mono = 0.5f + 0.0001f;
    organ.set({{44, 0.0f}, {45, 1.0f}, {46, 0.5f}});
    organ.play(steady);
    // Off still, but moved, so that it ramps down from Mix 1.0 to just below 0.
    organ.set({{43, 0.5f}, {47, 1.0f}});
    organ.play(steady);
    organ.set({{43, 1.0f}});
    const Block out = organ.play(std::vector<float>(400, 0.5f));
    for (int tick = 0; tick <= 30; ++tick) {
        SCOPED_TRACE(tick);
        const float level = std::min(0.05f * tick, 1.0f);
        EXPECT_NEAR(out.left[10 * tick + 8], (1.25f - 0.5f * level) * mono, 0.002f);
    }
}

TEST(RotaryThroughThePlugin, NotQuiteOneBypassesWithTheMasterVolume) {
    Organ organ;
    organ.set({{48, 0.99f}, {10, 0.8f}, {56, 1.0f}});
    organ.silence(500);
    std::vector<float> left = sine(2000, 440.0, 44100.0, 0.7), right = sine(2000, 97.0, 44100.0, 0.3);
    const Block out = organ.host.render(2000, left.data(), right.data());
    for (int n = 0; n < 2000; ++n) {
        const float upper = (right[n] + left[n]) * 0.5f;
        ASSERT_EQ(out.left[n], out.right[n]) << n;
        ASSERT_EQ(out.left[n], (upper + 0.0001f) * 0.8f) << n;
    }
}

TEST(RotaryThroughThePlugin, ImpulseReturnsFromTheReflectionLinesThroughTheMicrophoneMatrix) {
    // Two instances with the same history, one given an impulse: their difference is the
    // impulse response. Line B (20 ms) reaches the output through channel 2, line A (35 ms)
    // through channel 1; each shows as the sharpest step in its neighbourhood.
    struct Case {
        float rate, changedRate, spread, ownWeight;
    };
    for (const Case c : {Case{44100.0f, 0.0f, 1.0f, 0.06f}, Case{44100.0f, 0.0f, 0.0f, 1.02f},
                         Case{44100.0f, 48000.0f, 1.0f, 0.06f}, Case{96000.0f, 44100.0f, 0.5f, 0.54f}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.changedRate << " " << c.spread);
        const double rate = c.changedRate > 0.0f ? c.changedRate : c.rate;
        Organ struck(c.rate, c.changedRate), quiet(c.rate, c.changedRate);
        for (Organ* organ : {&struck, &quiet}) {
            organ->set({{48, 1.0f}, {56, 0.0f}, {55, c.spread}});
            organ->silence(2000);
        }
        const int frames = static_cast<int>(rate * 0.05);
        std::vector<float> impulse(frames, 0.0f);
        impulse[0] = 1.0f;
        const Block a = struck.play(impulse), b = quiet.silence(frames);
        auto response = [&](const std::vector<float>& x, const std::vector<float>& y, int n) {
            return x[n] - y[n];
        };
        auto step = [&](const std::vector<float>& x, const std::vector<float>& y, int n) {
            return response(x, y, n) - response(x, y, n - 1);
        };
        // The instantaneous response is a spike, so a pure delay brings back a spike.
        auto loudestFrame = [&](double ms) {
            const int centre = static_cast<int>(ms * rate / 1000.0);
            int best = centre;
            auto size = [&](int n) {
                return std::fabs(response(a.left, b.left, n)) + std::fabs(response(a.right, b.right, n));
            };
            for (int n = centre - centre / 10; n <= centre + centre / 10; ++n)
                if (size(n) > size(best)) best = n;
            return best;
        };
        const int fromB = loudestFrame(20.0), fromA = loudestFrame(35.0);
        // Whole samples: a line without interpolation rounds the delay up.
        EXPECT_NEAR(fromB, 0.020 * rate, 1.0);
        EXPECT_NEAR(fromA, 0.035 * rate, 1.0);
        // Left = own weight x channel 1 + channel 2, right the other way round.
        EXPECT_NEAR(step(a.right, b.right, fromB) / step(a.left, b.left, fromB), c.ownWeight, 0.01);
        EXPECT_NEAR(step(a.left, b.left, fromA) / step(a.right, b.right, fromA), c.ownWeight, 0.01);
    }
}

TEST(ValveThroughThePlugin, RecoversFromAWildDriveOnceItIsSaneAgain) {
    Organ organ;
    organ.set({{43, 1.0f}, {47, 1.0f}});
    const std::vector<float> tone = sine(4410, 440.0, 44100.0, 0.3);
    // 1 / (Drive + 0.1) is infinite here: the chain may be garbage while it lasts...
    organ.set({{44, -0.1f}});
    organ.play(tone);
    organ.set({{44, 0.5f}});
    organ.play(tone);
    // ...but not for good.
    const Block out = organ.play(tone);
    float peak = 0.0f;
    for (float v : out.left) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.01f);
}

TEST(RotaryThroughThePlugin, HornSpeedsUpFromSlowToFastInAboutOnePointOneSecondsOnTheOutput) {
    // Horn 0.5 and 6.5 rotations per second, "Belt friction" 0: 0.012 per 100-frame tick, so
    // 6 / (0.012 x 441) s of ramp. A drum slow speed of 0 keeps the drum band unmodulated. At
    // 1 kHz with the widest spread each turn of the horn shows as one loud swell on the left.
    Organ organ;
    organ.set({{48, 1.0f}, {56, 0.0f}, {55, 1.0f}, {49, 0.0f}, {50, 0.0f}, {51, 0.0f},
               {52, 0.05f}, {53, 0.65f}, {54, 0.0f}});
    const double rate = 44100.0;
    const int slow = 6 * 44100, fast = 3 * 44100;
    const std::vector<float> tone = sine(slow + fast, 1000.0, rate, 0.5);
    const Block before = organ.play(std::vector<float>(tone.begin(), tone.begin() + slow));
    organ.set({{49, 1.0f}});
    const Block after = organ.play(std::vector<float>(tone.begin() + slow, tone.end()));
    std::vector<float> heard = before.left;
    heard.insert(heard.end(), after.left.begin(), after.left.end());

    // Ten periods of the tone per energy window; each turn runs from one swell to the next.
    const std::vector<double> swells = swellOnsets(heard, 441, 22050);
    struct Turn {
        double start, end, hz;  // seconds from the switch to fast
    };
    std::vector<Turn> turns;
    for (std::size_t k = 1; k < swells.size(); ++k) {
        const double start = (swells[k - 1] - slow) / rate, end = (swells[k] - slow) / rate;
        turns.push_back({start, end, 1.0 / (end - start)});
    }
    const double rampEnd = 6.0 / (0.012 * 441.0);
    auto ideal = [&](double t) { return std::min(0.5 + 6.0 * t / rampEnd, 6.5); };

    int slowTurns = 0, rampTurns = 0, fastTurns = 0;
    double sumT = 0.0, sumHz = 0.0, sumTT = 0.0, sumTHz = 0.0;
    for (const Turn& turn : turns) {
        SCOPED_TRACE(testing::Message() << "turn from " << turn.start << " s to " << turn.end << " s");
        const double middle = (turn.start + turn.end) / 2;
        if (turn.end < 0.0) {
            ++slowTurns;
            EXPECT_NEAR(turn.hz, 0.5, 0.02);
        } else if (turn.start > 0.0 && turn.end < rampEnd) {
            // Along a straight ramp the mean speed of a turn is the speed at its middle.
            ++rampTurns;
            EXPECT_NEAR(turn.hz, ideal(middle), 0.2);
            sumT += middle;
            sumHz += turn.hz;
            sumTT += middle * middle;
            sumTHz += middle * turn.hz;
        } else if (turn.start > rampEnd + 0.1) {
            ++fastTurns;
            EXPECT_NEAR(turn.hz, 6.5, 0.1);
        }
    }
    EXPECT_GE(slowTurns, 2);
    EXPECT_GE(fastTurns, 10);
    // Whole turns inside the ramp at speeds in between: the horn speeds up, it does not jump.
    // About four turns fit into the ramp, so at least two lie wholly inside it.
    ASSERT_GE(rampTurns, 2);
    const double slope = (rampTurns * sumTHz - sumT * sumHz) / (rampTurns * sumTT - sumT * sumT);
    const double startHz = (sumHz - slope * sumT) / rampTurns;
    EXPECT_NEAR(startHz, 0.5, 0.2);
    EXPECT_NEAR((6.5 - startHz) / slope, rampEnd, 0.06);
}

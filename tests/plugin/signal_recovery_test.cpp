// The organ after a wild value has driven its signal to infinity or NaN: the host never gets a
// sample that is not finite, and once the value is sane again the held notes sound as before.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tests/host/test_host.h"

namespace {

constexpr int32_t kBlock = 512;

struct Manual {
    int channel, key;
};
// One held key per manual; channel 1 stays above program 0's split point.
constexpr Manual kManuals[] = {{1, 72}, {2, 60}, {3, 36}};

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float x : samples) sum += double(x) * x;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

bool allFinite(const Block& block) {
    for (std::size_t i = 0; i < block.left.size(); ++i)
        if (!std::isfinite(block.left[i]) || !std::isfinite(block.right[i])) return false;
    return true;
}

// Program 0, with the rotary speaker bypassed so that the level of a note does not depend on
// where the rotors happen to stand; the valve stays on, so a wild Drive reaches the signal.
void prepare(TestHost& host) {
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    host.setParameter(48, 0.0f);
}

struct Wild {
    const char* name;
    int parameter;
    float value;
    float valve, speaker;  // "Mr. Valve on", "Speakers on" for the case
};

}  // namespace

TEST(SignalRecovery, AfterAWildValueTheHeldNoteOfEachManualSoundsAgainAtItsLevel) {
    const Wild cases[] = {
        {"Volume Master", 10, 1e30f, 1.0f, 0.0f},
        {"Volume Master", 10, 3.4e38f, 1.0f, 1.0f},
        {"Drive", 44, 1e38f, 1.0f, 0.0f},
        {"Drive", 44, -0.1f, 1.0f, 0.0f},  // 1/d is infinite
        {"Click", 1, 3e38f, 0.0f, 0.0f},
        {"Percussion volume", 5, 3e38f, 0.0f, 0.0f},
        {"Percussion volume", 5, 3e38f, 1.0f, 1.0f},
        // The decay step turns negative: the percussion grows without end.
        {"Percussion fadetime", 6, 1e38f, 0.0f, 0.0f},
        {"Percussion fadetime", 6, 1e38f, 1.0f, 1.0f},
        // Finite all the way, but the growth would go on for seconds.
        {"Percussion fadetime", 6, 5.0f, 0.0f, 0.0f},
        // Huge but finite states, which would take a second to die away in the filters and
        // the speaker's reflections.
        {"Volume 1", 7, 1e15f, 1.0f, 1.0f},
        {"Volume 2", 8, 1e15f, 1.0f, 0.0f},
        {"Volume 3", 9, 1e15f, 0.0f, 1.0f},
    };
    for (const Wild& wild : cases) {
        for (const Manual& manual : kManuals) {
            SCOPED_TRACE(testing::Message() << wild.name << " = " << wild.value << ", speaker "
                                            << wild.speaker << ", channel " << manual.channel);
            TestHost host(builtPluginPath()), clean(builtPluginPath());
            prepare(host);
            prepare(clean);
            for (TestHost* h : {&host, &clean}) {
                h->setParameter(43, wild.valve);
                h->setParameter(48, wild.speaker);
            }
            const float sane = host.getParameter(wild.parameter);
            for (TestHost* h : {&host, &clean}) {
                h->noteOn(manual.channel, manual.key);
                h->render(4 * kBlock);
            }

            // The wild value, and a second key struck under it and held, so that a click or a
            // percussion starts under it too.
            host.setParameter(wild.parameter, wild.value);
            for (int b = 0; b < 8; ++b) {
                if (b == 1)
                    for (TestHost* h : {&host, &clean}) h->noteOn(manual.channel, manual.key + 7);
                ASSERT_TRUE(allFinite(host.render(kBlock))) << "block " << b;
                clean.render(kBlock);
            }

            host.setParameter(wild.parameter, sane);
            ASSERT_TRUE(allFinite(host.render(kBlock)));
            clean.render(kBlock);
            // From the next block on, the note sounds as in the instance that never saw the
            // value. With the rotary speaker, whose filters were emptied with the rest and whose
            // rotors may have been restarted, the sweep sits elsewhere than in the other
            // instance: there the note only has to be back near its level, a few blocks later.
            const bool speaker = wild.speaker == 1.0f;
            if (speaker) {
                ASSERT_TRUE(allFinite(host.render(8 * kBlock)));
                clean.render(8 * kBlock);
            }
            const Block after = host.render(4 * kBlock);
            const Block reference = clean.render(4 * kBlock);
            ASSERT_TRUE(allFinite(after));
            for (const auto& channel : {std::make_pair(&after.left, &reference.left),
                                        std::make_pair(&after.right, &reference.right)}) {
                const double got = rms(*channel.first), level = rms(*channel.second);
                ASSERT_GT(level, 1e-3);
                if (speaker) {
                    EXPECT_GT(got, level / 1.5);
                    EXPECT_LT(got, level * 1.5);
                } else {
                    EXPECT_NEAR(got, level, 0.03 * level);
                }
            }
        }
    }
}

TEST(SignalRecovery, InputSamplesThatAreNotFiniteAreTakenAsSilence) {
    TestHost host(builtPluginPath()), clean(builtPluginPath());
    prepare(host);
    prepare(clean);
    // The speaker on as well: its filters would keep a NaN for good. No click: the click noise
    // is shared by the two instances, so each would hear other values of it.
    for (TestHost* h : {&host, &clean}) {
        h->setParameter(48, 1.0f);
        h->setParameter(1, 0.0f);
    }
    for (TestHost* h : {&host, &clean}) {
        for (const Manual& manual : kManuals) h->noteOn(manual.channel, manual.key);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f), zeros(kBlock, 0.0f);
    for (int i = 0; i < kBlock; i += 7) {
        left[i] = i % 3 ? nan : inf;
        right[(i * 5) % kBlock] = i % 2 ? -inf : nan;
    }
    for (int b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        const Block out = host.render(kBlock, left.data(), right.data());
        const Block reference = clean.render(kBlock, zeros.data(), zeros.data());
        ASSERT_TRUE(allFinite(out));
        // Bit for bit the instance that got silence.
        EXPECT_EQ(out.left, reference.left);
        EXPECT_EQ(out.right, reference.right);
    }
}

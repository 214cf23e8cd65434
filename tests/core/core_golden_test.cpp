// The golden session through the core alone, linked with no binding: the same bits as through
// the VST 2.4 plug-in.
#include <gtest/gtest.h>

#include "tests/core/core_host.h"
#include "tests/golden/golden_session.h"

// Each session an organ of its own, whose click noise starts with it.
TEST(CoreGoldenRender, EverySessionSoundsThroughTheCoreAsThroughThePlugin) {
    for (const golden::Golden& golden : golden::kGolden) {
        CoreHost::Options options;
        options.sampleRate = golden.rate;
        options.blockSize = 1024;
        CoreHost host(options);
        const golden::Session session = golden::playSession(host, golden);
        ASSERT_GT(session.frames, 0u) << golden.name;
        EXPECT_EQ(session.hash, golden.hash) << golden.name << ": the core alone sounds otherwise";
    }
}

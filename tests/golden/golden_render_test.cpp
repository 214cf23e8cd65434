// The organ's output pinned to the bit, through the built VST 2.4 plug-in. Work that only makes
// the organ faster must leave each hash exactly as it is.
//
// Set TWX9_GOLDEN_DUMP to a folder to get the raw output of each session there (float32,
// interleaved), for finding the first sample that differs.
#include <gtest/gtest.h>

#include "tests/golden/golden_session.h"
#include "tests/host/test_host.h"

// One test for all rates; each session is an organ of its own and sounds the same in any order.
TEST(GoldenRender, EverySessionSoundsExactlyAsRecorded) {
    for (const golden::Golden& golden : golden::kGolden) {
        TestHost::Options options;
        options.sampleRate = golden.rate;
        options.blockSize = 1024;
        TestHost host(builtPluginPath(), options);
        ASSERT_TRUE(host.loaded()) << host.error();
        const golden::Session session = golden::playSession(host, golden);
        golden::dump(session, golden.name);
        ASSERT_GT(session.frames, 0u) << golden.name;
        EXPECT_TRUE(session.finite) << golden.name;
        EXPECT_GT(session.peak, 0.05) << golden.name << ": the session should be audible";
        std::printf("%s: %zu frames, peak %.4f, hash 0x%016llxULL\n", golden.name, session.frames,
                    session.peak, static_cast<unsigned long long>(session.hash));
        EXPECT_EQ(session.hash, golden.hash) << golden.name << ": the output differs from the recorded one";
    }
}

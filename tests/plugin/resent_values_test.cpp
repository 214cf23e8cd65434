// Hosts playing automation send every value again before every block, and a host restoring a
// project sets all 66 back to what it read: a value set again unchanged changes nothing audible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/host/test_host.h"

namespace {

constexpr int kBlock = 512;

// A chord on all three manuals with every effect on, in `program`. The key click draws on noise
// that the whole process shares, so the renders compared here go without it.
void playChord(TestHost& host, int program) {
    host.dispatch(effSetProgram, 0, program);
    host.setParameter(1, 0.0f);
    host.endWarmUp();
    for (int index : {21, 34, 43, 48, 56}) host.setParameter(index, 1.0f);
    // Upper manual last: a program in Mono plays only the last note.
    host.sendMidi({{0x92, 36, 100, 0}, {0x91, 48, 100, 0}, {0x91, 55, 100, 0},
                   {0x90, 60, 100, 0}, {0x90, 64, 100, 0}, {0x90, 67, 100, 0}});
}

// The chord's output over `blocks` blocks; before each, the values of `resent` are set to what
// getParameter answers for them. The effects were just switched on, so the first blocks also
// hear the fades.
std::vector<float> render(int program, int blocks, const std::vector<int>& resent) {
    TestHost host(builtPluginPath());
    playChord(host, program);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        for (int index : resent) host.setParameter(index, host.getParameter(index));
        const Block block = host.render(kBlock);
        out.insert(out.end(), block.left.begin(), block.left.end());
        out.insert(out.end(), block.right.begin(), block.right.end());
    }
    return out;
}

struct Difference {
    double largest = 0.0, peak = 0.0;
};

Difference compare(const std::vector<float>& a, const std::vector<float>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        d.largest = std::fmax(d.largest, std::fabs(double(a[i]) - b[i]));
        d.peak = std::fmax(d.peak, std::fabs(double(a[i])));
    }
    return d;
}

}  // namespace

TEST(ResentValues, AFadeSwitchOrTheSpreadSentAgainEveryBlockLeavesTheSoundAsItIs) {
    // Each of these once restarted something: a fade that then stepped past its end, a level set
    // back to Mix, the rotors' phases.
    const int indices[] = {21, 23, 34, 36, 43, 47, 55};
    // Half a minute: enough for a fade restarted every block to run far off.
    const int blocks = 30 * 44100 / kBlock;
    const std::vector<float> undisturbed = render(0, blocks, {});
    for (int index : indices) {
        SCOPED_TRACE(index);
        const Difference d = compare(undisturbed, render(0, blocks, {index}));
        EXPECT_GT(d.peak, 0.02);
        EXPECT_EQ(d.largest, 0.0);
    }
}

TEST(ResentValues, SettingAll66BackAsReadChangesTheSoundOfNoProgram) {
    std::vector<int> all;
    for (int index = 0; index < 66; ++index) all.push_back(index);
    for (int program = 0; program < 32; ++program) {
        SCOPED_TRACE(program);
        const Difference d = compare(render(program, 40, {}), render(program, 40, all));
        EXPECT_GT(d.peak, 0.02);
        EXPECT_EQ(d.largest, 0.0);
    }
}

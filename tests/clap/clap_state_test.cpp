// What a CLAP host keeps of the organ: the whole state, reloaded into a fresh instance exactly;
// a state the organ refuses leaves it as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"

namespace {

// Checks that the organ's state survives a save and a load through the CLAP state table, comparing
// raw bytes, rendered sound and a text snapshot of what a host can read. An organ is first moved
// away from its defaults by edit, then savedState takes its bytes and everything turns its
// readable values into one string. Two tests load those bytes into a new instance, and two offer
// damaged bytes or failing streams and expect a refusal. Ids 0 to 65 are read as ordinary
// parameters, while id 66 selects the program.
constexpr clap_id kProgram = 66;

// Everything a host can read of the organ's values and names.
std::string everything(const ClapTestHost& host) {
    std::string out = "program " + std::to_string(host.paramValue(kProgram)) + "\n";
    for (int program = 0; program < 32; ++program) out += host.valueText(kProgram, program) + "\n";
    // These are the values of the selected program only. std::to_string keeps six decimals, so
    // smaller differences show up in the byte comparisons, not here.
    for (clap_id id = 0; id < 66; ++id) out += std::to_string(host.paramValue(id)) + " " + host.valueText(id, host.paramValue(id)) + "\n";
    return out;
}

// Edits that only a whole state can carry: values in two programs, a renamed program.
void edit(ClapTestHost& host) {
    // List order matters although all times are 0: the program change comes first so that the
    // values after it land in program 9.
    host.flush({ClapEvent::paramValue(kProgram, 9, 0), ClapEvent::paramValue(kDrive, 0.123, 0),
                ClapEvent::paramValue(kUpperDrawbar8, 0.9, 0)});
    // Program 21 stays selected afterwards, which the reload test relies on.
    host.flush({ClapEvent::paramValue(kProgram, 21, 0), ClapEvent::paramValue(kClick, 0.77, 0),
                ClapEvent::paramValue(kSpeakersOn, 0.0, 0)});
}

std::vector<uint8_t> savedState(const ClapTestHost& host, uint64_t chunk = 7) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(host.saveState(&bytes, chunk));
    return bytes;
}

}  // namespace

TEST(ClapState, WholeOrganReloadsIntoAFreshInstance) {
    ClapTestHost saved(builtClapPath());
    ASSERT_TRUE(saved.loaded());
    edit(saved);
    const std::vector<uint8_t> state = savedState(saved);
    ASSERT_FALSE(state.empty());

    ClapTestHost fresh(builtClapPath());
    ASSERT_TRUE(fresh.loaded());
    // Without this difference beforehand, the equality after the load would prove nothing.
    ASSERT_NE(everything(fresh), everything(saved));
    ASSERT_TRUE(fresh.loadState(state, 3));
    EXPECT_EQ(everything(fresh), everything(saved));
    EXPECT_EQ(fresh.paramValue(kProgram), 21.0);
    // A load changes values behind the host's back, so the plug-in has to ask for both values and
    // texts to be read again.
    EXPECT_TRUE(fresh.requests.rescanFlags & kClapParamRescanValues);
    EXPECT_TRUE(fresh.requests.rescanFlags & kClapParamRescanText);
    // Saved again, the same bytes, whatever the host's stream takes per call.
    EXPECT_EQ(savedState(fresh, 1), state);
    EXPECT_EQ(savedState(fresh, 1 << 20), state);
    // The other edited program came along too.
    fresh.flush({ClapEvent::paramValue(kProgram, 9, 0)});
    saved.flush({ClapEvent::paramValue(kProgram, 9, 0)});
    EXPECT_EQ(fresh.paramValue(kDrive), saved.paramValue(kDrive));
    // Values come back rounded to float, so 0.123 is only matched within a tolerance.
    EXPECT_NEAR(fresh.paramValue(kDrive), 0.123, 1e-6);

}

TEST(ClapState, ReloadedOrganSoundsAsTheOneSaved) {
    // Played one after the other, each alone in the library (the key click's noise is shared).
    std::vector<uint8_t> state;
    // The call with false has to run first, since it fills the state that the call with true
    // loads.
    auto play = [&](bool reload) {
        ClapTestHost host(builtClapPath());
        EXPECT_TRUE(host.loaded());
        if (reload) {
            EXPECT_TRUE(host.loadState(state));
        } else {
            edit(host);
            state = savedState(host);
        }
        host.endWarmUp();
        host.process(256, {ClapEvent::note(true, 0, 62, 1.0, 0), ClapEvent::note(true, 2, 38, 1.0, 10)});
        return host.render(8192);
    };
    const ClapBlock saved = play(false);
    const ClapBlock reloaded = play(true);
    // Comparing bytes demands identical bits, so even 0.0 against -0.0 would fail.
    EXPECT_EQ(std::memcmp(saved.left.data(), reloaded.left.data(), saved.left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(saved.right.data(), reloaded.right.data(), saved.right.size() * sizeof(float)), 0);
}

TEST(ClapState, RefusedStatesLeaveTheOrganAsItWas) {
    ClapTestHost source(builtClapPath());
    ASSERT_TRUE(source.loaded());
    const std::vector<uint8_t> good = savedState(source);
    // The cases below cut at byte 4 and alter bytes 0 and 4, so the state must be long enough for
    // that.
    ASSERT_GE(good.size(), 12u);
    auto with = [&](std::size_t at, uint8_t byte) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"empty", {}},
        {"the magic only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"cut off by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"wrong magic", with(0, static_cast<uint8_t>(good[0] ^ 0xff))},
        {"another version", with(4, static_cast<uint8_t>(good[4] + 1))},
        {"a byte too many", [&] { auto b = good; b.push_back(0); return b; }()},
        {"foreign bytes", std::vector<uint8_t>(good.size(), 0xa5)},
    };
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded());
    // Edited first, so that a refused load which fell back to defaults would be noticed.
    edit(host);
    const std::string before = everything(host);
    const std::vector<uint8_t> stateBefore = savedState(host);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(host.loadState(r.bytes));
        EXPECT_EQ(everything(host), before);
        EXPECT_EQ(savedState(host), stateBefore);
    }
    // Neither the edits made through flush nor a refused load may make the plug-in request a
    // rescan.
    EXPECT_EQ(host.requests.rescans, 0);
}

TEST(ClapState, BrokenStreamsAreRefused) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded());
    // The table is called directly because the host's own saveState and loadState supply only
    // working streams.
    const auto* state = host.extension<clap_plugin_state>(kClapExtState);
    ASSERT_NE(state, nullptr);
    // A write that takes 0 bytes must count as failure; a plug-in that kept retrying would never
    // return.
    const clap_ostream full = {nullptr, [](const clap_ostream*, const void*, uint64_t) -> int64_t { return 0; }};
    const clap_ostream failing = {nullptr, [](const clap_ostream*, const void*, uint64_t) -> int64_t { return -1; }};
    const clap_istream error = {nullptr, [](const clap_istream*, void*, uint64_t) -> int64_t { return -1; }};
    // An endless stream of zeros: read until it is longer than any state, then refused.
    const clap_istream endless = {nullptr, [](const clap_istream*, void* buffer, uint64_t size) -> int64_t {
                                      std::memset(buffer, 0, size);
                                      return static_cast<int64_t>(size);
                                  }};
    EXPECT_FALSE(state->save(host.instance(), &full));
    EXPECT_FALSE(state->save(host.instance(), &failing));
    EXPECT_FALSE(state->save(host.instance(), nullptr));
    EXPECT_FALSE(state->load(host.instance(), &error));
    EXPECT_FALSE(state->load(host.instance(), &endless));
    EXPECT_FALSE(state->load(host.instance(), nullptr));
}

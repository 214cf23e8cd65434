// The host's automation on its audio thread while the interface thread holds the program bank
// for a switch: the audio thread never waits, and its values land in the order it set them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/organ_core.h"

namespace {

using Setting = std::pair<int32_t, float>;

// Holds the bank from inside the switch (the organ tells its listener of a new program with
// the bank still taken) until the audio thread has made all its calls, or a generous while.
struct SlowSwitch : OrganListener {
    std::atomic<bool> bankHeld{false};
    std::atomic<int> returned{0};
    int wanted = 0;
    int returnedWhileHeld = -1;
    void programChanged(int32_t) override {
        bankHeld = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (returned.load() < wanted && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        returnedWhileHeld = returned.load();
    }
    void parameterChanged(int32_t, float) override {}
    void gestureBegan(int32_t) override {}
    void gestureEnded(int32_t) override {}
    void allValuesChanged() override {}
};

// Every value the organ applies, in order, as the editor hears of them.
struct AppliedValues : OrganView {
    std::mutex lock;
    std::vector<Setting> applied;
    void setParameter(int32_t index, float value) override {
        std::lock_guard<std::mutex> hold(lock);
        applied.push_back({index, value});
    }
};

void renderBlock(OrganCore& organ) {
    static constexpr int32_t kFrames = 64;
    float left[kFrames], right[kFrames];
    float* outputs[2] = {left, right};
    organ.render(nullptr, outputs, kFrames);
}

}  // namespace

TEST(ProgramBank, SetParameterOnTheAudioThreadNeverWaitsForASwitchAndLandsInOrder) {
    struct Case {
        const char* name;
        std::vector<Setting> whileHeld;  // set while the switch holds the bank
        std::vector<Setting> afterwards; // set once it is free, before the next block
    };
    std::vector<Setting> everyParameterTwice;
    for (int round = 0; round < 2; ++round)
        for (int32_t i = 1; i < kNumParameters; ++i) everyParameterTwice.push_back({i, 0.25f * float(round + 1)});
    const Case cases[] = {
        {"one value", {{14, 0.25f}}, {}},
        {"one parameter three times", {{14, 0.1f}, {14, 0.2f}, {14, 0.3f}}, {}},
        {"every parameter twice, as automation between two blocks", everyParameterTwice, {}},
        {"a value after the switch waits behind the held ones", {{14, 0.1f}, {15, 0.2f}}, {{14, 0.7f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrganCore organ(44100.0f);
        SlowSwitch listener;
        AppliedValues view;
        organ.setListener(&listener);
        organ.setView(&view);
        listener.wanted = int(c.whileHeld.size());
        std::vector<Setting> answered;

        std::atomic<bool> switched{false};
        std::thread audio([&] {
            renderBlock(organ);  // this is the thread that renders
            while (!listener.bankHeld.load()) std::this_thread::yield();
            for (const auto& [index, value] : c.whileHeld) {
                organ.setParameter(index, value);
                answered.push_back({index, organ.getParameter(index)});
                listener.returned.fetch_add(1);
            }
            // The switch is over: the next calls, and the next block.
            while (!switched.load()) std::this_thread::yield();
            for (const auto& [index, value] : c.afterwards) {
                organ.setParameter(index, value);
                answered.push_back({index, organ.getParameter(index)});
            }
            renderBlock(organ);
        });
        organ.setProgram(5);
        switched = true;
        audio.join();

        // Every call returned while the bank was held: no waits.
        EXPECT_EQ(int(c.whileHeld.size()) - listener.returnedWhileHeld, 0) << "waits";
        std::vector<Setting> set = c.whileHeld;
        set.insert(set.end(), c.afterwards.begin(), c.afterwards.end());
        EXPECT_EQ(answered, set) << "getParameter answers the value set from the call on";
        // Applied after the switch, each in its turn.
        std::vector<Setting> landed;
        {
            std::lock_guard<std::mutex> hold(view.lock);
            std::size_t from = 0;
            for (std::size_t k = 0; k < view.applied.size(); ++k)
                if (view.applied[k].first == kProgramSelect) from = k + 1;
            landed.assign(view.applied.begin() + std::ptrdiff_t(from), view.applied.end());
        }
        EXPECT_EQ(landed, set);
        for (const auto& [index, value] : set) {
            float last = value;
            for (const auto& s : set)
                if (s.first == index) last = s.second;
            EXPECT_EQ(organ.getParameter(index), last) << index;
            EXPECT_EQ(organ.programValue(5, index), last) << "stored in the program now current";
        }
        organ.setView(nullptr);
        organ.setListener(nullptr);
    }
}

// A host that switches programs on its audio thread, and sets a value after the switch, while
// the interface thread's own switch holds the bank: neither call waits, and the value lands in
// the program the audio thread switched to.
TEST(ProgramBank, AProgramSwitchOnTheAudioThreadNeverWaitsAndKeepsItsPlaceInTheOrder) {
    OrganCore organ(44100.0f);
    SlowSwitch listener;
    organ.setListener(&listener);
    listener.wanted = 2;
    std::atomic<bool> switched{false};
    std::thread audio([&] {
        renderBlock(organ);
        while (!listener.bankHeld.load()) std::this_thread::yield();
        organ.setProgram(7);
        listener.returned.fetch_add(1);
        organ.setParameter(14, 0.3f);
        listener.returned.fetch_add(1);
        while (!switched.load()) std::this_thread::yield();
        renderBlock(organ);
    });
    organ.setProgram(5);
    switched = true;
    audio.join();
    EXPECT_EQ(2 - listener.returnedWhileHeld, 0) << "waits";
    EXPECT_EQ(organ.getProgram(), 7);
    EXPECT_EQ(organ.getParameter(14), 0.3f);
    EXPECT_EQ(organ.programValue(7, 14), 0.3f);
    EXPECT_NE(organ.programValue(5, 14), 0.3f);
    organ.setListener(nullptr);
}

// The editor open while the audio thread plays: MIDI notes light the lamps, MIDI drawbars and
// program changes notify the editor from the audio thread, while the user-interface thread runs
// idle, drags knobs, switches panels and reopens the window, or opens, idles and closes it over
// and over. Run under ThreadSanitizer by tests/editor/tsan_check.sh; in the plain build it checks
// that the panel ends up consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "editor/editor_layout.h"
#include "editor/organ_editor.h"
#include "kit/control.h"
#include "kit/frame.h"
#include "kit/headless/headless.h"
#include "vst/organ_plugin.h"
#include "tests/stress/stress_run.h"

namespace {

std::atomic<int> automations{0};

intptr_t VST_CALL host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    if (opcode == audioMasterAutomate) automations.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void sendMidi(OrganPlugin& plugin, uint8_t status, uint8_t data1, uint8_t data2, int32_t offset) {
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof midi;
    midi.deltaFrames = offset;
    midi.midiData[0] = char(status);
    midi.midiData[1] = char(data1);
    midi.midiData[2] = char(data2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&midi);
    plugin.processEvents(&list);
}

// The audio thread's side: notes on all three manuals, MIDI drawbars and program changes, each
// list followed by a block, until told to stop.
void playUntil(OrganPlugin& plugin, const std::atomic<bool>& stop) {
    Dice dice{7};
    std::vector<float> zeros(256, 0.0f), left(256), right(256);
    float* inputs[2] = {zeros.data(), zeros.data()};
    float* outputs[2] = {left.data(), right.data()};
    while (!stop.load(std::memory_order_relaxed)) {
        const uint8_t channel = uint8_t(dice.next(3));
        const uint8_t key = uint8_t(36 + dice.next(48));
        sendMidi(plugin, 0x90 | channel, key, 100, int32_t(dice.next(256)));
        sendMidi(plugin, 0x80 | channel, key, 0, int32_t(dice.next(256)));
        if (dice.next(4) == 0) sendMidi(plugin, 0xb0, uint8_t(75 + dice.next(9)), uint8_t(dice.next(128)), 0);
        if (dice.next(40) == 0) sendMidi(plugin, 0xc0, uint8_t(dice.next(32)), 0, 0);
        plugin.processReplacing(inputs, outputs, 256);
    }
}

}  // namespace

TEST(EditorStress, AudioThreadNotificationsWhileTheWindowIsUsed) {
    OrganPlugin plugin(&host);
    auto* editor = plugin.getOrganEditor();
    static int parentWindow;
    headless::setTicks(0);
    ASSERT_EQ(plugin.dispatcher(effEditOpen, 0, 0, &parentWindow, 0.0f), 1);
    for (int i = 0; i < 100 && editor->isBooting(); ++i) {
        headless::advanceTicks(50);
        plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    }
    plugin.resume();

    std::atomic<bool> stop{false};
    std::thread audio([&] { playUntil(plugin, stop); });

    Dice dice{11};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds(2.0));
    int reopenings = 0;
    while (std::chrono::steady_clock::now() < end) {
        const uint32_t what = dice.next(100);
        if (what < 40) {
            const ControlPlacement& p = kLayout[dice.next(kNumPlacements)];
            const int32_t h = (p.rect.left + p.rect.right) / 2, v = (p.rect.top + p.rect.bottom) / 2;
            const int32_t dy = int32_t(dice.next(41)) - 20;
            headless::scriptMouse({{h, v, kLButton}, {h, v + dy / 2, kLButton}, {h, v + dy, kLButton}});
        } else if (what == 40) {
            plugin.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
            ASSERT_EQ(plugin.dispatcher(effEditOpen, 0, 0, &parentWindow, 0.0f), 1);
            ++reopenings;
        }
        headless::advanceTicks(20);
        plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
        // A splash click opened the inside view: close it so that idle keeps running.
        if (editor->getFrame() && editor->getFrame()->getModalView()) {
            headless::scriptMouse({{300, 300, kLButton}});
            plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
        }
    }
    stop = true;
    audio.join();

    // Once the audio thread is quiet, one idle brings every control to the plug-in's values.
    headless::advanceTicks(300);
    plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (CControl* c = editor->controlOfTag(i)) {
            EXPECT_EQ(c->getValue(), plugin.getParameter(i)) << i;
        }
    EXPECT_GT(automations.load(), 0);
    plugin.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    (void)reopenings;
}

TEST(EditorStress, TheWindowOpensIdlesAndClosesOverAndOverWhileTheOrganPlays) {
    OrganPlugin plugin(&host);
    auto* editor = plugin.getOrganEditor();
    static int parentWindow;
    headless::setTicks(0);
    // The warm-up ends through the host here, so that the first opening's start-up sequence runs
    // while the organ already plays.
    plugin.setParameter(kMute, 0.0f);
    plugin.resume();

    std::atomic<bool> stop{false};
    std::thread audio([&] { playUntil(plugin, stop); });

    Dice dice{13};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds(2.0));
    int openings = 0;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(plugin.dispatcher(effEditOpen, 0, 0, &parentWindow, 0.0f), 1);
        ++openings;
        // A few idles, from none (closed at once) to a good many, at a host's idle pace.
        for (uint32_t n = dice.next(12); n > 0; --n) {
            headless::advanceTicks(10 + dice.next(60));
            plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
        }
        plugin.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        // Hosts also idle a closed editor now and then.
        if (dice.next(4) == 0) plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    }
    stop = true;
    audio.join();

    EXPECT_GT(openings, 10);
    EXPECT_EQ(headless::openWindowCount(), 0);
    // Opened once more with the audio thread quiet, the panel shows the plug-in's values.
    ASSERT_EQ(plugin.dispatcher(effEditOpen, 0, 0, &parentWindow, 0.0f), 1);
    headless::advanceTicks(300);
    plugin.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (CControl* c = editor->controlOfTag(i)) {
            EXPECT_EQ(c->getValue(), plugin.getParameter(i)) << i;
        }
    plugin.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
}

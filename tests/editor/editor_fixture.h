// An organ built in the test itself, its editor opened on the headless back end, and a host
// callback that records what the plug-in tells the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_layout.h"
#include "editor/lcd_display.h"
#include "editor/organ_editor.h"
#include "kit/control.h"
#include "kit/frame.h"
#include "kit/headless/headless.h"
#include "vst/organ_plugin.h"

struct RecordedCall {
    int32_t opcode;
    int32_t index;
    float opt;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return plugin->dispatcher(opcode, index, value, ptr, opt);
    }
    bool open();
    void close() { dispatch(effEditClose); }
    // Advances the clock, then lets the host's idle run once.
    void idleAfter(uint32_t ms);
    // Calls idle every 50 ms until the start-up sequence has ended, plus one more idle.
    void finishStartUp();

    // A left-button drag (or any buttons) from `from`, through `path`, then release.
    void drag(CPoint from, const std::vector<CPoint>& path, int32_t buttons = kLButton);
    void click(CPoint at, int32_t buttons = kLButton) { drag(at, {}, buttons); }
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    CControl* control(int32_t tag) const { return editor->controlOfTag(tag); }
    CLcdDisplay* display() const { return editor->getDisplay(); }
    std::string line(int32_t n) const { return display()->line(n); }
    const PixelSurface& screen() const { return *headless::screen(); }

    // MIDI straight into the plug-in, then one block rendered so the events are dispatched.
    void playMidi(uint8_t status, uint8_t data1, uint8_t data2);
    void render(int32_t frames, float input = 0.0f);

    std::vector<RecordedCall> hostCalls(int32_t opcode) const;
    std::vector<RecordedCall> allHostCalls() const { return calls; }
    void clearHostCalls() { calls.clear(); }
    // Line 4 of the display at each automation call the host received.
    std::vector<std::string> lineFourAtAutomation;

    std::unique_ptr<OrganPlugin> plugin;
    OrganEditor* editor = nullptr;

private:
    static intptr_t VST_CALL hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t value,
                                          void* ptr, float opt);
    static EditorTest* current;
    std::vector<RecordedCall> calls;
};

// The placement row of a tag.
const ControlPlacement& placementOf(int32_t tag);

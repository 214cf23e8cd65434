// The editor test fixture.
#include "editor_fixture.h"

#include <cstring>

// Runs the plug-in against a recording host, with a scripted mouse and clock. The static host
// callback ignores its AEffect argument and finds the running test through this pointer, which
// SetUp sets before constructing the plug-in and TearDown clears after destroying it. The input
// helpers prepare the headless state first, then dispatch the idle in which the editor meets it.
EditorTest* EditorTest::current = nullptr;

intptr_t VST_CALL EditorTest::hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t,
                                           void*, float opt) {
    // These two queries are answered even with no current test, and never enter the recorded
    // calls.
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    if (!current) return 0;
    current->calls.push_back({opcode, index, opt});
    // The editor is still null while the plug-in's constructor runs, since SetUp assigns it
    // afterwards.
    if (opcode == audioMasterAutomate && current->editor && current->editor->getDisplay())
        current->lineFourAtAutomation.push_back(current->editor->getDisplay()->line(4));
    return 0;
}

void EditorTest::SetUp() {
    current = this;
    headless::setTicks(10000);
    plugin = std::make_unique<OrganPlugin>(&EditorTest::hostCallback);
    editor = plugin->getOrganEditor();
    ASSERT_NE(editor, nullptr);
}

void EditorTest::TearDown() {
    // Destroyed while current is still set, so host calls made on the way out are recorded too.
    plugin.reset();
    current = nullptr;
    EXPECT_EQ(headless::openWindowCount(), 0);
}

bool EditorTest::open() {
    static int parentWindow;
    return dispatch(effEditOpen, 0, 0, &parentWindow) == 1;
}

void EditorTest::idleAfter(uint32_t ms) {
    headless::advanceTicks(ms);
    dispatch(effEditIdle);
}

void EditorTest::finishStartUp() {
    // At most 200 rounds of 50 ms, 10 seconds of headless time, so a start-up that never ends
    // cannot hang the test.
    for (int i = 0; i < 200 && editor->isBooting(); ++i) idleAfter(50);
    idleAfter(50);
}

void EditorTest::drag(CPoint from, const std::vector<CPoint>& path, int32_t buttons) {
    std::vector<headless::MouseState> states{{from.h, from.v, buttons}};
    for (const CPoint& p : path) states.push_back({p.h, p.v, buttons});
    // The release repeats the last position, or the start if the path is empty, so letting go adds
    // no movement.
    states.push_back({states.back().h, states.back().v, 0});
    headless::scriptMouse(states);
    dispatch(effEditIdle);
}

void EditorTest::playMidi(uint8_t status, uint8_t data1, uint8_t data2) {
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof midi;
    midi.midiData[0] = char(status);
    midi.midiData[1] = char(data1);
    midi.midiData[2] = char(data2);
    VstEvents list{};
    list.numEvents = 1;
    // The list only points at the local event, which outlives the render below.
    list.events[0] = reinterpret_cast<VstEvent*>(&midi);
    plugin->processEvents(&list);
    render(64);
}

void EditorTest::render(int32_t frames, float input) {
    std::vector<float> inL(frames, input), inR(frames, input), outL(frames), outR(frames);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    plugin->processReplacing(inputs, outputs, frames);
}

std::vector<RecordedCall> EditorTest::hostCalls(int32_t opcode) const {
    std::vector<RecordedCall> result;
    for (const RecordedCall& c : calls)
        if (c.opcode == opcode) result.push_back(c);
    return result;
}

const ControlPlacement& placementOf(int32_t tag) {
    for (const ControlPlacement& p : kLayout)
        if (p.tag == tag) return p;
    // A reference cannot stand for "not found", so an unknown tag throws.
    throw std::runtime_error("no control with tag " + std::to_string(tag));
}

// The VST 2.4 binding: construction, the host's MIDI lists and the texts a VST host asks for.
#include "vst/organ_plugin.h"

#include <cstring>
#include <new>

#include "editor/organ_editor.h"
#include "vst/editor_window.h"

namespace {

constexpr int32_t kUniqueId = ('J' << 24) | ('B' << 16) | ('Q' << 8) | '5';

}  // namespace

AudioEffectX* createEffectInstance(audioMasterCallback host) {
    // No exception may reach the host: an instance that cannot be built is simply not there.
    try {
        return new (std::nothrow) OrganPlugin(host);
    } catch (...) {
        return nullptr;
    }
}

// The organ is tuned to the host's rate before its first program is applied.
OrganPlugin::OrganPlugin(audioMasterCallback host)
    : AudioEffectX(host, kNumPrograms, kNumParameters), organ(updateSampleRate()) {
    if (host) {
        setNumInputs(2);
        setNumOutputs(2);
        canDoubleReplacing(false);
        canProcessReplacing(true);
        isSynth(true);
        noTail(false);
        setUniqueID(kUniqueId);
    }
    AudioEffectX::setSampleRate(organ.getSampleRate());
    organ.setListener(this);
    organEditor = new (std::nothrow) OrganEditor(organ);
    if (organEditor) {
        EditorWindow* window = new (std::nothrow) EditorWindow(this, organEditor);
        if (window)
            setEditor(window);
        else
            delete organEditor;
    }
}

OrganPlugin::~OrganPlugin() {
    // The editor goes before the organ, while everything it may still ask for exists.
    delete editor;
    editor = nullptr;
    organEditor = nullptr;
    organ.setListener(nullptr);
}

void OrganPlugin::setSampleRate(float rate) {
    organ.setSampleRate(rate);
    // The host reads back what the organ took: a nonsense rate leaves the one before.
    AudioEffectX::setSampleRate(organ.getSampleRate());
}

void OrganPlugin::setBlockSize(int32_t size) {
    AudioEffectX::setBlockSize(size);
    organ.setMaxBlock(size);
}

int32_t OrganPlugin::processEvents(VstEvents* list) {
    if (!organ.acceptsMidi()) return 0;
    if (!list) return 1;
    // The host's array of event pointers runs past the two slots the record declares.
    VstEvent* const* slots = list->events;
    for (int32_t i = 0; i < list->numEvents; ++i) {
        const VstEvent* event = slots[i];
        if (!event || event->type != kVstMidiType) continue;
        const VstMidiEvent& midi = *reinterpret_cast<const VstMidiEvent*>(event);
        organ.queueMidi(static_cast<uint8_t>(midi.midiData[0]), static_cast<uint8_t>(midi.midiData[1]),
                        static_cast<uint8_t>(midi.midiData[2]), midi.deltaFrames);
    }
    return 1;
}

void OrganPlugin::getProgramName(char* name) {
    organ.programName(organ.getProgram(), name, kVstMaxProgNameLen);
}

bool OrganPlugin::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    return organ.programName(index, text, kVstMaxProgNameLen);
}

bool OrganPlugin::getOutputProperties(int32_t index, VstPinProperties* properties) {
    if (index != 0 && index != 1) return false;
    copyHostText(properties->label, "TWX9", sizeof(properties->label));
    copyHostText(properties->shortLabel, "TWX9", sizeof(properties->shortLabel));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool OrganPlugin::getEffectName(char* name) {
    copyHostText(name, "TWX9", kVstMaxEffectNameLen);
    return true;
}

bool OrganPlugin::getVendorString(char* text) {
    copyHostText(text, "Klingelstein Sonax", kVstMaxVendorStrLen);
    return true;
}

bool OrganPlugin::getProductString(char* text) {
    copyHostText(text, "TWX9", kVstMaxProductStrLen);
    return true;
}

int32_t OrganPlugin::canDo(char* text) {
    static const char* const kAbilities[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                             "sendVstMidiEvent"};
    for (const char* ability : kAbilities)
        if (std::strcmp(text, ability) == 0) return 1;
    return -1;
}

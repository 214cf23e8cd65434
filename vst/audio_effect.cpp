// The dispatcher: host requests turned into the plug-in's operations, with their defaults.
#include "vst/audio_effect.h"

#include <cstring>

namespace {

// Carries host calls from the function pointers of the AEffect record to virtual methods of the
// plug-in object. The constructor stores the entry functions and the object's own address in the
// record; objectOf fetches that address back and gives null for a null record or an empty object
// field, in which case the entries do nothing and return zero if they return a value. Requests
// with an opcode pass through dispatchEntry to the switch in dispatcher, while audio and parameter
// calls go straight to their methods. Requests to the host leave through callHost.
AudioEffectX* objectOf(AEffect* effect) {
    return effect ? static_cast<AudioEffectX*>(effect->object) : nullptr;
}

intptr_t VST_CALL dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                void* ptr, float opt) {
    AudioEffectX* plugin = objectOf(effect);
    if (!plugin) return 0;
    // Closing ends the object's life, so the delete waits until its own dispatcher has run close()
    // and returned. The AEffect record is a member of that object, so the host's pointer to it is
    // invalid from here on.
    if (opcode == effClose) {
        plugin->dispatcher(opcode, index, value, ptr, opt);
        delete plugin;
        return 1;
    }
    return plugin->dispatcher(opcode, index, value, ptr, opt);
}

void VST_CALL processEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    // The accumulating call of old hosts: rendered into a scratch block on the stack, chunk by
    // chunk, and added to what the host's buffers already hold.
    constexpr int kMaxChannels = 8;
    // Keeps the stack use fixed whatever block size the host sends: 8 channels of 64 floats are
    // 2048 bytes, and nothing is allocated during the audio call.
    constexpr int32_t kChunk = 64;
    AudioEffectX* plugin = objectOf(effect);
    const int channels = effect ? effect->numOutputs : 0;
    if (!plugin || !outputs || frames <= 0 || channels <= 0 || channels > kMaxChannels) return;
    for (int c = 0; c < channels; ++c)
        if (!outputs[c]) return;
    const int inputChannels = inputs ? effect->numInputs : 0;
    if (inputChannels > kMaxChannels) return;
    // Not cleared between chunks, so processReplacing must write every frame of each output
    // channel; whatever it leaves would be added to the host's buffers.
    float scratch[kMaxChannels][kChunk];
    float* scratchOut[kMaxChannels];
    float* chunkIn[kMaxChannels] = {};
    for (int c = 0; c < channels; ++c) scratchOut[c] = scratch[c];
    for (int32_t done = 0; done < frames; done += kChunk) {
        // The last chunk takes the remainder: 150 frames are rendered as 64, 64 and 22.
        const int32_t count = frames - done < kChunk ? frames - done : kChunk;
        // A missing input channel stays null in each chunk instead of becoming null plus an
        // offset.
        for (int c = 0; c < inputChannels; ++c) chunkIn[c] = inputs[c] ? inputs[c] + done : nullptr;
        plugin->processReplacing(inputs ? chunkIn : nullptr, scratchOut, count);
        for (int c = 0; c < channels; ++c)
            for (int32_t n = 0; n < count; ++n) outputs[c][done + n] += scratch[c][n];
    }
}

// Buffers and frame count are passed on unchecked, so processReplacing gets exactly what the host
// sent.
void VST_CALL processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    if (AudioEffectX* plugin = objectOf(effect)) plugin->processReplacing(inputs, outputs, frames);
}

void VST_CALL processDoubleEntry(AEffect* effect, double** inputs, double** outputs, int32_t frames) {
    if (AudioEffectX* plugin = objectOf(effect)) plugin->processDoubleReplacing(inputs, outputs, frames);
}

void VST_CALL setParameterEntry(AEffect* effect, int32_t index, float value) {
    if (AudioEffectX* plugin = objectOf(effect)) plugin->setParameter(index, value);
}

float VST_CALL getParameterEntry(AEffect* effect, int32_t index) {
    AudioEffectX* plugin = objectOf(effect);
    return plugin ? plugin->getParameter(index) : 0.0f;
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback host, int32_t programs, int32_t params)
    : hostCallback(host), numPrograms(programs), numParams(params) {
    // Must come before the assignments below. It leaves the flags, the unique ID and the reserved
    // fields at zero until a setter changes them.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Stored as an AudioEffectX pointer, the same type objectOf casts back to. A derived pointer
    // stored here could hold a different address under multiple inheritance.
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleEntry;
}

// Runs after the derived plug-in's destructor, so the editor's destructor must not use members of
// the derived class.
AudioEffectX::~AudioEffectX() {
    delete editor;
    editor = nullptr;
}

void AudioEffectX::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// Keeps the flag in step with the pointer: passing null clears it, and hosts read it to decide
// whether to offer an editor window.
void AudioEffectX::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

intptr_t AudioEffectX::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return hostCallback ? hostCallback(&cEffect, opcode, index, value, ptr, opt) : 0;
}

int32_t AudioEffectX::getMasterVersion() {
    const intptr_t version = callHost(audioMasterVersion);
    return version == 0 ? 0 : static_cast<int32_t>(version);
}

// The value is set before the host is told, so a host that reads the parameter back during the
// call sees the new one. Changes made by the host arrive through setParameterEntry and are not
// reported back.
void AudioEffectX::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// Paired with endEdit around a run of setParameterAutomated calls, so the host can record them as
// one gesture.
bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

// The host answers in whole hertz; zero or less, as without a callback, keeps the previous rate.
// The field is written directly, so an overridden setSampleRate is not called.
float AudioEffectX::updateSampleRate() {
    const intptr_t rate = callHost(audioMasterGetSampleRate);
    if (rate > 0) sampleRate = static_cast<float>(rate);
    return sampleRate;
}

// The return value is the host's answer, and 0 also stands for an unknown opcode. Text requests
// carry no buffer size, so the overrides must limit what they write themselves.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // With 128 programs, 0 to 127 pass; other numbers leave the current program as it is, and
        // the host still gets 0.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName: if (text) setProgramName(text); return 0;
    case effGetProgramName: if (text) getProgramName(text); return 0;
    case effGetParamLabel: if (text) getParameterLabel(index, text); return 0;
    case effGetParamDisplay: if (text) getParameterDisplay(index, text); return 0;
    case effGetParamName: if (text) getParameterName(index, text); return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        // The editor stores the address of its rectangle through ptr, so the rectangle has to
        // outlive this call.
        if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen: return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose: if (editor) editor->close(); return 0;
    case effEditIdle: if (editor) editor->idle(); return 0;
    // A nonzero index asks for the current program alone, 0 for the whole bank. The result is the
    // size in bytes.
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    // The pointer and size go through as received, so an override of setChunk has to check both
    // before reading.
    case effSetChunk: return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The program number travels in index and the category in value, so the two change places
        // in the call.
        return text ? (getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0) : 0;
    case effGetInputProperties:
        return ptr ? (getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetOutputProperties:
        return ptr ? (getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effGetEffectName: return text ? (getEffectName(text) ? 1 : 0) : 0;
    case effGetVendorString: return text ? (getVendorString(text) ? 1 : 0) : 0;
    case effGetProductString: return text ? (getProductString(text) ? 1 : 0) : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effCanDo: return text ? canDo(text) : 0;
    case effGetVstVersion: return getVstVersion();
    default: return 0;
    }
}

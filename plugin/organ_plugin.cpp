// Construction, life cycle, parameters, programs and the texts the host shows.
#include "plugin/organ_plugin.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "editor/organ_editor.h"

namespace {

// What each manual's volume parameter is multiplied by to give its output gain.
constexpr float kManualGainScale[kNumManuals] = {0.3f, 0.4f, 0.6f};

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

OrganPlugin::OrganPlugin(audioMasterCallback host)
    : AudioEffectX(host, kNumPrograms, kNumParameters), chain(params) {
    muted = true;
    warmedUp = false;
    if (host) {
        setNumInputs(2);
        setNumOutputs(2);
        canDoubleReplacing(false);
        canProcessReplacing(true);
        isSynth(true);
        noTail(false);
        setUniqueID(kUniqueId);
    }
    resetRuntimeState();
    voiceManager = new (std::nothrow) VoiceManager(11);
    chain.createDelayLines();
    setSampleRate(updateSampleRate());
    // Nothing renders yet: the organ is tuned to the host's rate before its first program.
    takeSampleRate();
    fillFactoryBank(programs);
    selectProgram(0);
    organEditor = new (std::nothrow) OrganEditor(this);
    suspend();
}

OrganPlugin::~OrganPlugin() {
    delete voiceManager;
    voiceManager = nullptr;
    // The delay lines go with the chain, a member. The editor goes before the rest of the
    // object, while everything it may still ask for exists.
    delete editor;
    editor = nullptr;
    organEditor = nullptr;
}

void OrganPlugin::resetRuntimeState() {
    sampleCounter = 0;
    lastMono = 0.0f;
    splitLearning = false;
    splitKey = 0;
    events.clear();
    tables.forgetShape();
    chain.resetRuntimeState();
    outputLeft = 0.0f;
    outputRight = 0.0f;
    meterMono = 0.0f;
}

void OrganPlugin::setSampleRate(float rate) {
    // A host that sends nonsense keeps the rate it had; every rate-derived value stays sane.
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    AudioEffectX::setSampleRate(rate);
    requestedRate.store(rate, std::memory_order_relaxed);
    rateSerial.fetch_add(1, std::memory_order_release);
}

void OrganPlugin::carryOutSampleRate(uint32_t serial) {
    ratesTaken = serial;
    // At least the rate stored before this serial; a later one comes again with its own.
    const float rate = requestedRate.load(std::memory_order_relaxed);
    renderRate = rate;
    if (voiceManager) voiceManager->setSampleRate(rate);
    chain.setSampleRate(rate);
}

void OrganPlugin::suspend() {
    if (voiceManager) voiceManager->silenceAll();
    muted = true;
    chain.suspend();
}

void OrganPlugin::resume() {
    if (warmedUp) muted = false;
}

void OrganPlugin::notifyEditor(int32_t index, float value) {
    if (organEditor) organEditor->setParameter(index, value);
}

void OrganPlugin::setParameter(int32_t index, float value) {
    if (!std::isfinite(value)) return;
    if (index >= 0 && index < kNumParameters) {
        programLock.lock();
        storeParameter(index, value);
        programLock.unlock();
        return;
    }
    switch (index) {
    case kActivityUpper:
    case kActivityLower:
    case kActivityPedal:
        notifyEditor(index, value);
        break;
    case kProgramSelect: {
        const float clamped = value < 0.0f ? 0.0f : (value > 31.0f ? 31.0f : value);
        const int32_t program = truncToInt(clamped);
        if (program != getProgram()) setProgram(program);
        break;
    }
    case kSplitLearn:
        if (value == 1.0f) {
            splitLearning = true;
        } else {
            splitLearning = false;
            splitKey = 0;
        }
        break;
    case kMute:
        if (value > 0.0f) {
            muted = true;
        } else {
            muted = false;
            warmedUp = true;
        }
        break;
    default:
        break;
    }
}

void OrganPlugin::storeParameter(int32_t index, float value) {
    programs[currentProgram.load(std::memory_order_relaxed)].values[index] = value;
    applyParameter(index, value);
}

void OrganPlugin::mixTables(int manual, uint8_t* deferredMixes) {
    if (deferredMixes)
        *deferredMixes = static_cast<uint8_t>(*deferredMixes | (1u << manual));
    else
        tables.mixManualTables(manual, params);
}

void OrganPlugin::updateClickLevels(uint8_t* deferredMixes) {
    if (deferredMixes)
        *deferredMixes = static_cast<uint8_t>(*deferredMixes | kDeferredClickLevels);
    else
        tables.updateClickLevels(params);
}

void OrganPlugin::applyParameter(int32_t index, float value, uint8_t* deferredMixes) {
    params.set(index, value);
    const ParameterInfo& info = kParameters[index];
    const int manual = info.manual;
    switch (info.recompute) {
    case Recompute::Polyphony:
        if (value != lastMono && voiceManager) {
            voiceManager->rebuild(value < 0.5f ? 11 : 1);
            for (int m = 0; m < kNumManuals; ++m)
                voiceManager->setManualGain(params[kManualVolume[m]] * kManualGainScale[m], m);
        }
        lastMono = value;
        break;
    case Recompute::ClickLevels:
        updateClickLevels(deferredMixes);
        break;
    case Recompute::WaveShape: {
        // Saturated before the subtraction so that a wild value cannot overflow; every type
        // outside 1..5 is the sine anyway.
        const int type = truncToInt(value * 5.0f + 1.0f);
        const int shape = (type == INT_MIN ? type + 1 : type) - 1;
        if (tables.makeWaveShape(shape))
            for (int m = 0; m < kNumManuals; ++m) mixTables(m + 1, deferredMixes);
        break;
    }
    case Recompute::Percussion:
        if (voiceManager)
            voiceManager->setPercussion(params[kPercussionVolume] * 1.5f,
                                        footageHarmonic(params[kPercussionRegister]), params[kPercussionFade]);
        break;
    case Recompute::ManualGain:
        if (voiceManager) voiceManager->setManualGain(value * kManualGainScale[manual], manual);
        break;
    case Recompute::ManualTables:
        // The table mixer counts the manuals from 1.
        mixTables(manual + 1, deferredMixes);
        updateClickLevels(deferredMixes);
        break;
    case Recompute::SplitKey:
        // 128 x value, truncated: the key at and below which manual 1 plays the pedal.
        splitKey = truncToInt(128.0f * value);
        break;
    default:
        chain.applyParameter(index, value);
        break;
    }
    notifyEditor(index, value);
}

float OrganPlugin::getParameter(int32_t index) {
    if (index >= 0 && index < kNumParameters) return params[index];
    if (index == kOutputLevel) {
        if (meterMono.load(std::memory_order_relaxed) == 0.0f) return 0.0f;
        const float level = 7.0f * std::fabs(outputLeft.load(std::memory_order_relaxed));
        return level > 1.0f ? 1.0f : level;
    }
    return 0.0f;
}

void OrganPlugin::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) return;
    programLock.lock();
    selectProgram(program);
    programLock.unlock();
}

void OrganPlugin::selectProgram(int32_t program) {
    currentProgram.store(program, std::memory_order_relaxed);
    // Each manual's tables are mixed once, from the program's final values, instead of once per
    // drawbar, and the click levels computed once: both are functions of the values alone, so
    // they come out the same, and a switch inside the render loop stays well within one frame's
    // worth of a host's patience.
    uint8_t mixes = 0;
    for (int32_t i = 0; i < kNumParameters; ++i) {
        // The program's own values: setParameter would only store them where they already are.
        const float value = programs[program].values[i];
        if (std::isfinite(value)) applyParameter(i, value, &mixes);
    }
    for (int manual = 1; manual <= 3; ++manual)
        if (mixes & (1u << manual)) tables.mixManualTables(manual, params);
    if (mixes & kDeferredClickLevels) tables.updateClickLevels(params);
    notifyEditor(kProgramSelect, static_cast<float>(program));
}

void OrganPlugin::setProgramName(char* name) {
    if (!name) return;
    // Hosts may hand over an unterminated buffer; read no further than the 24 bytes of a host's
    // program name, one past the longest name, which tells where a character is cut.
    char copy[kVstMaxProgNameLen + 1];
    std::size_t length = 0;
    while (length < kVstMaxProgNameLen && name[length]) ++length;
    std::memcpy(copy, name, length);
    copy[length] = 0;
    programLock.lock();
    const int32_t program = currentProgram.load(std::memory_order_relaxed);
    setProgramNameText(programs[program], copy);
    programLock.unlock();
    notifyEditor(kProgramSelect, static_cast<float>(program));
}

void OrganPlugin::getProgramName(char* name) {
    copyHostText(name, programs[getProgram()].name, kVstMaxProgNameLen);
}

bool OrganPlugin::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index < 0 || index >= kNumPrograms) return false;
    copyHostText(text, programs[index].name, kVstMaxProgNameLen);
    return true;
}

void OrganPlugin::getParameterName(int32_t index, char* text) {
    copyHostText(text, index >= 0 && index < kNumParameters ? kParameters[index].name : "---");
}

void OrganPlugin::getParameterLabel(int32_t index, char* text) { getParameterName(index, text); }

void OrganPlugin::getParameterDisplay(int32_t index, char* text) {
    if (index < 0 || index >= kNumParameters) {
        copyHostText(text, "---");
        return;
    }
    formatDisplay(kParameters[index].display, params[index], text);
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

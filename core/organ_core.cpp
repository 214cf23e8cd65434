// Construction, life cycle, parameters, programs and the texts a host shows.
#include "core/organ_core.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "core/organ_state.h"

namespace {

// What each manual's volume parameter is multiplied by to give its output gain.
constexpr float kManualGainScale[kNumManuals] = {0.3f, 0.4f, 0.6f};

}  // namespace

OrganCore::OrganCore(float sampleRate) : chain(params) {
    muted = true;
    warmedUp = false;
    resetRuntimeState();
    voiceManager = new (std::nothrow) VoiceManager(11);
    chain.createDelayLines();
    setSampleRate(sampleRate);
    // Nothing renders yet: the organ is tuned to the host's rate before its first program.
    takeRequests();
    fillFactoryBank(programs);
    selectProgram(0);
    suspend();
    takeRequests();
}

OrganCore::~OrganCore() {
    // The delay lines go with the chain, a member.
    delete voiceManager;
    voiceManager = nullptr;
}

void OrganCore::resetRuntimeState() {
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

void OrganCore::setSampleRate(float rate) {
    // A host that sends a rate no interface has keeps the rate it had; every rate-derived value
    // stays sane.
    if (!takesRate(rate)) return;
    hostRate.store(rate, std::memory_order_relaxed);
    requestedRate.store(rate, std::memory_order_relaxed);
    rateSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void OrganCore::takeRequestsSlow(uint32_t serial) {
    requestsTaken = serial;
    const uint32_t suspends = suspendSerial.load(std::memory_order_acquire);
    if (suspends != suspendsTaken) {
        suspendsTaken = suspends;
        chain.suspend();
    }
    const uint32_t rates = rateSerial.load(std::memory_order_acquire);
    if (rates != ratesTaken) {
        ratesTaken = rates;
        carryOutSampleRate();
    }
    const uint32_t rests = restSerial.load(std::memory_order_acquire);
    if (rests != restsTaken) {
        restsTaken = rests;
        if (rendered) startFromRest();
    }
}

void OrganCore::carryOutSampleRate() {
    // At least the rate stored before this serial; a later one comes again with its own.
    const float rate = requestedRate.load(std::memory_order_relaxed);
    // The same rate again (hosts send it at every start) changes nothing.
    if (rate == renderRate) return;
    renderRate = rate;
    if (voiceManager) voiceManager->setSampleRate(rate);
    chain.setSampleRate(rate);
    // What the filters, lines and oscillators hold was made at the old rate; retuned under it,
    // a filter can ring far past full scale for a block. Before the first block they are at
    // rest anyway.
    if (rendered) startFromRest();
}

void OrganCore::startFromRest() {
    chain.startFromRest();
    if (voiceManager) voiceManager->clearSignalState();
}

void OrganCore::trackWildValue(int32_t index, float value) {
    const bool sane = value >= 0.0f && value <= 1.0f;
    const bool wasWild = (wildValues[0] | wildValues[1]) != 0;
    // The usual case, a sane value where none is wild, costs a program switch nothing.
    if (sane && !wasWild) return;
    uint64_t& word = wildValues[index / 64];
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (sane)
        word &= ~bit;
    else
        word |= bit;
    if (wasWild && (wildValues[0] | wildValues[1]) == 0) {
        restSerial.fetch_add(1, std::memory_order_release);
        requestSerial.fetch_add(1, std::memory_order_release);
    }
}

void OrganCore::suspend() {
    if (voiceManager) voiceManager->silenceAll();
    muted = true;
    // The lines are emptied by the audio thread, which may be inside a block right now.
    suspendSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void OrganCore::resume() {
    if (warmedUp) muted = false;
}

void OrganCore::notifyEditor(int32_t index, float value) {
    if (OrganView* editor = view.load(std::memory_order_acquire)) editor->setParameter(index, value);
}

void OrganCore::setParameter(int32_t index, float value) {
    if (!std::isfinite(value)) return;
    if (index >= 0 && index < kNumParameters) {
        if (onAudioThread()) {
            // Behind values already held, a new one waits too, so that they land in order.
            if (heldValuesInAll.load(std::memory_order_acquire) == 0 &&
                heldEventsNow.load(std::memory_order_acquire) == 0 && programLock.tryLock()) {
                storeParameter(index, value);
                programLock.unlock();
            } else {
                holdParameter(index, value);
            }
            return;
        }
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

void OrganCore::storeParameter(int32_t index, float value) {
    programs[currentProgram.load(std::memory_order_relaxed)].values[index] = value;
    applyParameter(index, value);
}

void OrganCore::mixTables(int manual, uint8_t* deferredMixes) {
    if (deferredMixes)
        *deferredMixes = static_cast<uint8_t>(*deferredMixes | (1u << manual));
    else
        tables.mixManualTables(manual, params);
}

void OrganCore::updateClickLevels(uint8_t* deferredMixes) {
    if (deferredMixes)
        *deferredMixes = static_cast<uint8_t>(*deferredMixes | kDeferredClickLevels);
    else
        tables.updateClickLevels(params);
}

// Inline where it can be: a program switch applies 66 in a row, which costs a third more as calls.
inline void OrganCore::applyParameter(int32_t index, float value, uint8_t* deferredMixes) {
    params.set(index, value);
    trackWildValue(index, value);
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

void OrganCore::holdParameter(int32_t index, float value) {
    heldValue[index].store(value, std::memory_order_relaxed);
    heldValues[index].fetch_add(1, std::memory_order_release);
    heldValuesInAll.fetch_add(1, std::memory_order_release);
    if (heldParameters.push(index, value)) return;
    // A full ring: the value is lost, as in a full queue.
    heldValues[index].fetch_sub(1, std::memory_order_release);
    heldValuesInAll.fetch_sub(1, std::memory_order_release);
}

float OrganCore::getParameter(int32_t index) const {
    if (index >= 0 && index < kNumParameters) {
        if (heldValues[index].load(std::memory_order_acquire) > 0)
            return heldValue[index].load(std::memory_order_relaxed);
        return params[index];
    }
    if (index == kOutputLevel) {
        const float shown = shownLevel.load(std::memory_order_relaxed);
        if (shown >= 0.0f) return shown;
        if (meterMono.load(std::memory_order_relaxed) == 0.0f) return 0.0f;
        const float level = 7.0f * std::fabs(outputLeft.load(std::memory_order_relaxed));
        return level > 1.0f ? 1.0f : level;
    }
    return 0.0f;
}

void OrganCore::showOutputLevel(float level) {
    if (!std::isfinite(level)) return;
    shownLevel.store(level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level), std::memory_order_relaxed);
}

void OrganCore::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) return;
    if (onAudioThread()) {
        // As a parameter set there: never waiting, and behind whatever is held.
        if (heldValuesInAll.load(std::memory_order_acquire) == 0 &&
            heldEventsNow.load(std::memory_order_acquire) == 0 && programLock.tryLock()) {
            selectProgram(program);
            programLock.unlock();
        } else {
            heldValuesInAll.fetch_add(1, std::memory_order_release);
            if (!heldParameters.push(kProgramSelect, static_cast<float>(program)))
                heldValuesInAll.fetch_sub(1, std::memory_order_release);
        }
        return;
    }
    programLock.lock();
    selectProgram(program);
    programLock.unlock();
}

void OrganCore::selectProgram(int32_t program) {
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
    if (listener) listener->programChanged(program);
}

void OrganCore::setProgramName(const char* name, std::size_t capacity) {
    if (!name) return;
    // Hosts may hand over an unterminated buffer; read no further than its end, nor than one
    // past the longest name, which tells where a character is cut.
    char copy[kProgramNameLength + 2];
    const std::size_t limit = capacity < kProgramNameLength + 1 ? capacity : kProgramNameLength + 1;
    std::size_t length = 0;
    while (length < limit && name[length]) ++length;
    std::memcpy(copy, name, length);
    copy[length] = 0;
    programLock.lock();
    const int32_t program = currentProgram.load(std::memory_order_relaxed);
    setProgramNameText(programs[program], copy);
    programLock.unlock();
    notifyEditor(kProgramSelect, static_cast<float>(program));
    if (listener) listener->allValuesChanged();
}

bool OrganCore::programName(int32_t program, char* text, std::size_t capacity) const {
    if (program < 0 || program >= kNumPrograms || !text || capacity == 0) return false;
    copyHostText(text, programs[program].name, capacity);
    return true;
}

float OrganCore::programValue(int32_t program, int32_t index) const {
    if (program < 0 || program >= kNumPrograms || index < 0 || index >= kNumParameters) return 0.0f;
    return programs[program].values[index];
}

void OrganCore::parameterName(int32_t index, char* text) const {
    copyHostText(text, index >= 0 && index < kNumParameters ? kParameters[index].name : "---");
}

void OrganCore::parameterLabel(int32_t index, char* text) const { parameterName(index, text); }

void OrganCore::parameterDisplay(int32_t index, char* text) const {
    parameterDisplayOf(index, index >= 0 && index < kNumParameters ? params[index] : 0.0f, text);
}

void OrganCore::parameterDisplayOf(int32_t index, float value, char* text) {
    if (index < 0 || index >= kNumParameters) {
        copyHostText(text, "---");
        return;
    }
    formatDisplay(kParameters[index].display, value, text);
}

std::vector<uint8_t> OrganCore::saveState() const {
    // A copy under the lock: the audio thread may be storing a MIDI controller's value.
    programLock.lock();
    const int32_t program = currentProgram.load(std::memory_order_relaxed);
    std::vector<uint8_t> blob = organState::encode(programs, program);
    programLock.unlock();
    return blob;
}

bool OrganCore::saveStateInto(uint8_t* out, std::size_t capacity) const {
    if (!out || capacity < kStateSize || !programLock.tryLock()) return false;
    organState::encodeInto(programs, currentProgram.load(std::memory_order_relaxed), out);
    programLock.unlock();
    return true;
}

bool OrganCore::loadState(const uint8_t* data, std::size_t size, std::string* why) {
    // Read and checked whole into a bank of its own first: a state refused anywhere changes
    // nothing of the organ.
    OrganProgram loaded[kNumPrograms];
    int32_t program = 0;
    std::string reason;
    if (!organState::decode(data, size, loaded, program, reason)) {
        if (why) *why = reason;
        return false;
    }
    programLock.lock();
    for (int p = 0; p < kNumPrograms; ++p) programs[p] = loaded[p];
    selectProgram(program);
    programLock.unlock();
    if (listener) listener->allValuesChanged();
    return true;
}

void OrganCore::editParameter(int32_t index, float value) {
    setParameter(index, value);
    if (index >= 0 && index < kNumParameters) notifyHost(index, value);
}

void OrganCore::beginGesture(int32_t index) {
    if (listener && index >= 0 && index < kNumParameters) listener->gestureBegan(index);
}

void OrganCore::endGesture(int32_t index) {
    if (listener && index >= 0 && index < kNumParameters) listener->gestureEnded(index);
}

void OrganCore::queueParameter(int32_t index, float value, int32_t frame) {
    // As setParameter: a value that is not finite, or an index without a parameter, is nothing.
    if (!std::isfinite(value) || index < 0 || index >= kNumParameters) return;
    events.push(ParameterChange, frame, static_cast<float>(index), value, -1.0f);
}

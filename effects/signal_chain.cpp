// The effects chain: creation of the lines, settings, suspend and the order of the stages.
#include "effects/signal_chain.h"

#include <algorithm>
#include <new>

#include "dsp/lane_choice.h"
#include "params/parameters.h"

namespace {

struct LineShape {
    int size;
    bool interpolate;
};
// Vibrato 1 and 2, then speaker A to F; the fixed reflections A and B read whole samples.
constexpr LineShape kLineShapes[SignalChain::kNumLines] = {
    {441, true}, {441, true}, {4410, false}, {4410, false},
    {4410, true}, {4410, true}, {4410, true}, {4410, true},
};

}  // namespace

SignalChain::SignalChain(const ParameterValues& p) : params(p), vibrato(p), valve(p), rotary(p) {
    // The processor is asked here, before the audio thread needs the answer.
    lanes::wideLanes();
}

SignalChain::~SignalChain() {
    for (int i : {kSpeakerA, kSpeakerB, kVibrato1, kVibrato2, kSpeakerC, kSpeakerD, kSpeakerE,
                  kSpeakerF}) {
        delete lines[i];
        lines[i] = nullptr;
    }
}

void SignalChain::createDelayLines() {
    for (int i = 0; i < kNumLines; ++i) {
        if (lines[i]) continue;
        DelayLine* line = new (std::nothrow) DelayLine(kLineShapes[i].size, kLineShapes[i].interpolate);
        // A line whose buffer could not be had is as good as absent.
        if (line && !line->usable()) {
            delete line;
            line = nullptr;
        }
        lines[i] = line;
    }
    vibrato.setLines(lines[kVibrato1], lines[kVibrato2]);
    for (int i = 0; i < RotarySpeaker::kNumLines; ++i)
        rotary.setLine(static_cast<RotarySpeaker::Line>(i), lines[kSpeakerA + i]);
}

void SignalChain::setSampleRate(float rate) {
    valve.setOutputFilterRate(rate);
    vibrato.setSampleRate(rate);
    rotary.setFilterRate(rate);
    rotary.setLineRate(rate);
    rotary.setLfoRate(rate);
    valve.setDriveFilterRate(rate);
    valve.setToneFilterRate(rate);
}

void SignalChain::applyParameter(int index, float value) {
    const ParameterInfo& info = kParameters[index];
    const int side = info.manual == 1 ? Vibrato::kLower : Vibrato::kUpper;
    switch (info.recompute) {
    case Recompute::VibratoSwitch: vibrato.applyOnOff(side, value); break;
    case Recompute::VibratoMix: vibrato.applyMix(side, value); break;
    case Recompute::ValveSwitch: valve.applyOnOff(value); break;
    case Recompute::ValveDrive: valve.applyDrive(value); break;
    case Recompute::ValveTone: valve.applyTone(value); break;
    case Recompute::ValveMix: valve.applyMix(value); break;
    case Recompute::RotorSpeed: rotary.applySpeed(value); break;
    case Recompute::DrumSlow: rotary.applyDrumSlow(value); break;
    case Recompute::DrumFast: rotary.applyDrumFast(value); break;
    case Recompute::HornSlow: rotary.applyHornSlow(value); break;
    case Recompute::HornFast: rotary.applyHornFast(value); break;
    case Recompute::BeltFriction: rotary.applyBeltFriction(value); break;
    case Recompute::MicrophoneSpread: rotary.applySpread(value); break;
    default: break;
    }
}

void SignalChain::suspend() {
    rotary.resetAllpassStages();
    for (int i : {kSpeakerC, kSpeakerD, kSpeakerE, kSpeakerF, kVibrato1, kVibrato2, kSpeakerA,
                  kSpeakerB})
        if (lines[i]) lines[i]->fill(0.0f);
}

void SignalChain::resetRuntimeState() {
    vibrato.resetRuntimeState();
    valve.resetRuntimeState();
    rotary.resetRuntimeState();
    mono = 0.0f;
}

SignalChain::Output SignalChain::processFrame(float upper, float lower, float pedal,
                                              int sampleCounter) {
    if (sampleCounter % 10 == 0) {
        vibrato.rampTick(Vibrato::kUpper);
        vibrato.rampTick(Vibrato::kLower);
        valve.rampTick();
    }
    vibrato.process(upper, lower, sampleCounter);
    // The small offset keeps the recursive filters downstream away from subnormal numbers.
    mono = ((lower + upper) + 0.0001f) + pedal;
    if (valve.running()) mono = valve.process(mono);
    if (params[kSpeakersOn] == 1.0f) {
        const RotarySpeaker::Output out = rotary.process(mono, sampleCounter);
        return {out.left, out.right};
    }
    // "Speakers on" anything but exactly 1.0: the rotary speaker is bypassed, frozen.
    const float out = mono * params[kVolumeMaster];
    return {out, out};
}

void SignalChain::processBlock(const float* upper, const float* lower, const float* pedal,
                               const int32_t* counters, int32_t frames, float* left, float* right) {
    if (lanes::wideLanes()) {
        runAllAvx2(upper, lower, pedal, counters, frames, left, right);
        return;
    }
    runAll(upper, lower, pedal, counters, frames, left, right);
}

TWX9_BUILT_FOR_AVX2 void SignalChain::runAllAvx2(const float* upper, const float* lower, const float* pedal,
                                                 const int32_t* counters, int32_t frames, float* left,
                                                 float* right) {
    runAll(upper, lower, pedal, counters, frames, left, right);
}

void SignalChain::runAll(const float* upper, const float* lower, const float* pedal, const int32_t* counters,
                         int32_t frames, float* left, float* right) {
    // Each stage runs over the whole piece before the next: a stage depends only on its own
    // input and the counters, and the ramps of every 10th frame touch only their own stage.
    for (int32_t done = 0; done < frames; done += ControlTicks::kMaxFrames) {
        const int n = static_cast<int>(std::min<int32_t>(frames - done, ControlTicks::kMaxFrames));
        ticks.plan(counters + done, n);
        std::copy(upper + done, upper + done + n, upperRun);
        std::copy(lower + done, lower + done + n, lowerRun);
        vibrato.processRun(upperRun, lowerRun, ticks);
        for (int i = 0; i < n; ++i) monoRun[i] = ((lowerRun[i] + upperRun[i]) + 0.0001f) + pedal[done + i];
        valve.processRun(monoRun, ticks);
        mono = monoRun[n - 1];
        if (params[kSpeakersOn] == 1.0f) {
            rotary.processRun(monoRun, counters + done, ticks, left + done, right + done);
        } else {
            const float volume = params[kVolumeMaster];
            for (int i = 0; i < n; ++i) left[done + i] = right[done + i] = monoRun[i] * volume;
        }
    }
}

void SignalChain::clearSignalState() {
    // Output that was not finite: every recursive state back to the start, so the organ sounds
    // again as soon as its parameters are sane. Settings that follow parameters stay.
    for (DelayLine* line : lines)
        if (line) line->fill(0.0f);
    vibrato.clearSignalState();
    valve.clearSignalState();
    rotary.clearSignalState();
    mono = 0.0f;
}

void SignalChain::startFromRest() {
    // The signal gone, the oscillators turning on where they are: a rate change or the end of
    // wild values should not restart the rotors, which a listener would hear as a jump.
    for (DelayLine* line : lines)
        if (line) line->fill(0.0f);
    valve.clearSignalState();
    valve.endWildFade();
    vibrato.endWildFades();
    rotary.startFromRest();
    mono = 0.0f;
}

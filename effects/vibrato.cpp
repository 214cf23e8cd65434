// The two manual vibratos: level ramps, the shared oscillator and the swept lines.
#include "effects/vibrato.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/lane_choice.h"
#include "dsp/lanes.h"
#include "dsp/level_ramp.h"

namespace {

// A manual's signal with its vibrato: the dry part and the wet part at the wet level. T is float
// for one manual, lanes::Float4 for both side by side.
template <class T>
inline T mixed(T signal, T wet, T level) {
    return (1.0f - level) * signal + wet * level;
}

// A playing manual answers at its first sample; a silent one in a pass the compiler vectorises.
bool onlyPositiveZeros(const float* signal, int n) {
    uint32_t any = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &signal[i], sizeof bits);
        if (i == 0 && bits != 0) return false;
        any |= bits;
    }
    return any == 0;
}

// The swept delay: 0 to 2 ms times the strength as the oscillator runs from 0 to 1.
inline float delayMsOf(float lfoValue, float strength) { return 2.0f * lfoValue * strength; }

}  // namespace

void Vibrato::applyOnOff(int manual, float value) {
    if (appliedOnOff[manual].changes(value)) vibratoRamping[manual].store(true, std::memory_order_relaxed);
}

void Vibrato::applyMix(int manual, float mix) {
    // While off the level waits where the last ramp left it; the next switch-on climbs from there.
    if (!appliedMix[manual].changes(mix) || !switchedOn(manual)) return;
    vibratoLevel[manual].store(mix, std::memory_order_relaxed);
    vibratoRamping[manual].store(true, std::memory_order_relaxed);
}

void Vibrato::setSampleRate(float rate) {
    for (DelayLine* line : vibratoLines)
        if (line) line->setSampleRate(rate);
    vibratoLfo.setSampleRate(rate);
    vibratoLfo.setRate(kLfoRate, Lfo::kSine);
}

void Vibrato::resetRuntimeState() {
    for (auto& level : vibratoLevel) level.store(0.0f, std::memory_order_relaxed);
    vibratoLfoValue = 0.0f;
}

void Vibrato::clearSignalState() {
    vibratoLfo.restart();
    vibratoLfoValue = 0.0f;
    // A level driven so far off by a wild Mix that a ramp step no longer moves it would stay
    // there for good while the vibrato is off, since a Mix applied then does not move it; such
    // a fade ends where the switch points. Any other level stays as it is.
    for (int manual : {kUpper, kLower}) {
        const float level = vibratoLevel[manual].load(std::memory_order_relaxed);
        if (std::isfinite(level) && level + kRampStep != level && level - kRampStep != level) continue;
        endFadeAtSwitch(manual);
    }
}

void Vibrato::endFadeAtSwitch(int manual) {
    const bool on = switchedOn(manual);
    vibratoLevel[manual].store(on ? params[kMix[manual]] : 0.0f, std::memory_order_relaxed);
    vibratoRamping[manual].store(on, std::memory_order_relaxed);
}

void Vibrato::endWildFades() {
    for (int manual : {kUpper, kLower}) {
        const float level = vibratoLevel[manual].load(std::memory_order_relaxed);
        if (!(level >= 0.0f && level <= 1.0f)) endFadeAtSwitch(manual);
    }
}

void Vibrato::rampTick(int manual) {
    if (!vibratoRamping[manual].load(std::memory_order_relaxed)) return;
    float level = vibratoLevel[manual].load(std::memory_order_relaxed);
    if (!rampTowards(level, switchedOn(manual), params[kMix[manual]], kRampStep))
        vibratoRamping[manual].store(false, std::memory_order_relaxed);
    vibratoLevel[manual].store(level, std::memory_order_relaxed);
}

void Vibrato::sweep(int manual, float strength, bool& stepped) {
    // Both manuals share one oscillator, which moves at most once per tick.
    if (!stepped) {
        vibratoLfoValue = vibratoLfo.step();
        stepped = true;
    }
    if (DelayLine* line = vibratoLines[manual]) line->setDelayMs(delayMsOf(vibratoLfoValue, strength));
}

float Vibrato::processManual(int manual, float signal, int sampleCounter) {
    if (sampleCounter % 5 == 0) sweep(manual, params[kStrength[manual]], vibratoLfoStepped);
    DelayLine* line = vibratoLines[manual];
    quietFrames[manual] = 0;
    const float wet = line ? line->process(signal) : 0.0f;
    return mixed(signal, wet, vibratoLevel[manual].load(std::memory_order_relaxed));
}

void Vibrato::process(float& upperSignal, float& lowerSignal, int sampleCounter) {
    vibratoLfoStepped = false;
    // A manual whose vibrato is not running neither writes nor reads its line.
    if (switchedOn(kUpper) || ramping(kUpper))
        upperSignal = processManual(kUpper, upperSignal, sampleCounter);
    if (switchedOn(kLower) || ramping(kLower))
        lowerSignal = processManual(kLower, lowerSignal, sampleCounter);
}

void Vibrato::mixBoth(float* upper, float* lower, int first, int n, float upperLevel, float lowerLevel) {
    // The two mixes side by side, two frames at a time: lanes 0 and 1 at frame i, 2 and 3 at
    // frame i + 1.
    using lanes::Float4;
    const Float4 level = lanes::pair(upperLevel, lowerLevel);
    const Float4 levels = lanes::lowPairs(level.v, level.v);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const Float4 signals = Float4::interleavedTwo(upper + i, lower + i);
        const Float4 wets = Float4::loadPairs(wetPair[first + i], wetPair[first + i + 1]);
        const Float4 both = mixed<Float4>(signals, wets, levels);
        both.storeApart(upper + i, lower + i);
    }
    if (i < n) {
        const Float4 both =
            mixed<Float4>(lanes::pair(upper[i], lower[i]), Float4::loadTwo(wetPair[first + i]), level);
        upper[i] = both.lane<0>();
        lower[i] = both.lane<1>();
    }
}

void Vibrato::processBothOn(float* upperSignals, float* lowerSignals, const ControlTicks& ticks) {
    const float upperStrength = params[kStrength[kUpper]], lowerStrength = params[kStrength[kLower]];
    stretchLevel[0][kUpper] = vibratoLevel[kUpper].load(std::memory_order_relaxed);
    stretchLevel[0][kLower] = vibratoLevel[kLower].load(std::memory_order_relaxed);
    // The ramps and the oscillator never hear the signal, so they may be stepped between the
    // stretches of the lines before any mix is made.
    const float* const in[2] = {upperSignals, lowerSignals};
    // Silence into lines that hold only silence: every wet sample is a zero, and so is every mix
    // of a zero signal with it at a finite level, which the sum after the vibrato cannot tell
    // from the +0 the signals already are. Only the oscillator, the ramps and the lines'
    // positions have to move on.
    const int frames = ticks.frame(ticks.ticks());
    const bool upperSilent = onlyPositiveZeros(upperSignals, frames);
    const bool lowerSilent = onlyPositiveZeros(lowerSignals, frames);
    const bool quiet = upperSilent && lowerSilent && holdsOnlyZeros(kUpper) && holdsOnlyZeros(kLower) &&
                       std::isfinite(upperStrength) && std::isfinite(lowerStrength) &&
                       std::isfinite(stretchLevel[0][kUpper]) && std::isfinite(stretchLevel[0][kLower]) &&
                       std::isfinite(params[kMix[kUpper]]) && std::isfinite(params[kMix[kLower]]);
    constexpr int kEnough = 1 << 20;
    quietFrames[kUpper] = upperSilent ? std::min(quietFrames[kUpper] + frames, kEnough) : 0;
    quietFrames[kLower] = lowerSilent ? std::min(quietFrames[kLower] + frames, kEnough) : 0;
    DelayLine::processStretches(vibratoLines, 2, in, 1, wetPair, ticks, [&](int t, float* ms) {
        if (ticks.counter(t) % 10 == 0) {
            rampTick(kUpper);
            rampTick(kLower);
            stretchLevel[t + 1][kUpper] = vibratoLevel[kUpper].load(std::memory_order_relaxed);
            stretchLevel[t + 1][kLower] = vibratoLevel[kLower].load(std::memory_order_relaxed);
        } else {
            stretchLevel[t + 1][kUpper] = stretchLevel[t][kUpper];
            stretchLevel[t + 1][kLower] = stretchLevel[t][kLower];
        }
        vibratoLfoValue = vibratoLfo.step();
        ms[0] = delayMsOf(vibratoLfoValue, upperStrength);
        ms[1] = delayMsOf(vibratoLfoValue, lowerStrength);
        return 0x3;
    }, quiet);
    if (quiet) return;
    // Stretches whose levels are the same bits mix as one.
    int start = 0;
    for (int t = 0; t <= ticks.ticks(); ++t) {
        if (t < ticks.ticks() && std::memcmp(stretchLevel[t], stretchLevel[t + 1], sizeof stretchLevel[t]) == 0)
            continue;
        const int end = ticks.frame(t);
        mixBoth(upperSignals + start, lowerSignals + start, start, end - start, stretchLevel[t][kUpper],
                stretchLevel[t][kLower]);
        start = end;
    }
}

void Vibrato::processRun(float* upperSignals, float* lowerSignals, const ControlTicks& ticks) {
    if (lanes::wideLanes()) {
        runAllAvx2(upperSignals, lowerSignals, ticks);
        return;
    }
    runAll(upperSignals, lowerSignals, ticks);
}

TWX9_BUILT_FOR_AVX2 void Vibrato::runAllAvx2(float* upperSignals, float* lowerSignals, const ControlTicks& ticks) {
    runAll(upperSignals, lowerSignals, ticks);
}

void Vibrato::runAll(float* upperSignals, float* lowerSignals, const ControlTicks& ticks) {
    const bool on[2] = {switchedOn(kUpper), switchedOn(kLower)};
    if (on[kUpper] && on[kLower] && vibratoLines[kUpper] && vibratoLines[kLower]) {
        processBothOn(upperSignals, lowerSignals, ticks);
        return;
    }
    quietFrames[kUpper] = quietFrames[kLower] = 0;
    float* const signals[2] = {upperSignals, lowerSignals};
    const float strength[2] = {params[kStrength[kUpper]], params[kStrength[kLower]]};
    bool running[2];
    float level[2];
    const auto takeState = [&] {
        for (int m = 0; m < 2; ++m) {
            running[m] = on[m] || ramping(m);
            level[m] = vibratoLevel[m].load(std::memory_order_relaxed);
        }
    };
    takeState();
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        const int n = end - start;
        if (running[kUpper] && running[kLower] && vibratoLines[kUpper] && vibratoLines[kLower]) {
            // Both lines in one pass, a lane each.
            const float* const in[2] = {upperSignals + start, lowerSignals + start};
            DelayLine::processRunTogether(vibratoLines, 2, in, 1, wetPair, n);
            mixBoth(upperSignals + start, lowerSignals + start, 0, n, level[kUpper], level[kLower]);
        } else {
            for (int m = 0; m < 2; ++m) {
                if (!running[m]) continue;
                float* signal = signals[m] + start;
                if (DelayLine* line = vibratoLines[m]) {
                    line->processRun(signal, wet, n);
                } else {
                    for (int i = 0; i < n; ++i) wet[i] = 0.0f;
                }
                for (int i = 0; i < n; ++i) signal[i] = mixed(signal[i], wet[i], level[m]);
            }
        }
        if (t == ticks.ticks()) break;
        if (ticks.counter(t) % 10 == 0) {
            rampTick(kUpper);
            rampTick(kLower);
            takeState();
        }
        // The oscillator moves only for a running manual.
        bool stepped = false;
        for (int m = 0; m < 2; ++m)
            if (running[m]) sweep(m, strength[m], stepped);
        start = end;
    }
}

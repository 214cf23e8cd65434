// The valve overdrive: drive settings, level ramp and the two voicings.
#include "effects/valve_overdrive.h"

#include <cmath>

#include "dsp/flush.h"
#include "dsp/lane_choice.h"
#include "dsp/lanes.h"
#include "dsp/level_ramp.h"
#include "dsp/organ_math.h"
#include "effects/valve_avx2.h"

namespace {
constexpr float kPi = 3.1415927f;
}

void ValveOverdrive::applyDrive(float drive) {
    valveDriveOn.store(drive > 0.0f, std::memory_order_relaxed);
    // d stays within 0.2 .. 2.2 for Drive in 0..1, so 1/d is always defined there.
    const float d = (drive + 0.1f) * 2.0f;
    driveFactor.store(d, std::memory_order_relaxed);
    driveSine.store(sinOf(d), std::memory_order_relaxed);
    driveInverse.store(1.0f / d, std::memory_order_relaxed);
    directDrive.store(4.0f * d, std::memory_order_relaxed);
    lowDrive.store(8.0f * d, std::memory_order_relaxed);
}

float ValveOverdrive::toneCoefficientAt(float tone, float rate) {
    // The same arithmetic as StateVariableFilter::set, for a cutoff of 800 to 3800 Hz.
    const float cutoff = tone * 3000.0f + 800.0f;
    return 2.0f * sinOf(kPi * cutoff / rate);
}

void ValveOverdrive::retune(uint32_t serial) {
    toneTaken = serial;
    retuneTone = false;
    if (serial == 0) return;
    toneFilterCoefficient = toneCoefficientAt(toneValue.load(std::memory_order_relaxed), toneRate);
    toneFilterDamping = 0.7f;
}

void ValveOverdrive::applyOnOff(float value) {
    if (appliedOnOff.changes(value)) valveRamping.store(true, std::memory_order_relaxed);
}

void ValveOverdrive::applyMix(float mix) {
    if (!appliedMix.changes(mix)) return;
    // While off this only moves the level; a ramp down still running continues from here.
    valveLevel.store(mix, std::memory_order_relaxed);
    if (switchedOn()) valveRamping.store(true, std::memory_order_relaxed);
}

void ValveOverdrive::resetRuntimeState() {
    resting = false;
    valveLevel.store(0.0f, std::memory_order_relaxed);
    driveFactor.store(0.0f, std::memory_order_relaxed);
}

void ValveOverdrive::clearSignalState() {
    resting = false;
    valveInputFilter.clear();
    valveShapeFilter.clear();
    valveToneFilter.clear();
    valveOutputFilter.clear();
    // As for the vibrato: only a fade that a ramp step can no longer move ends at once.
    const float level = valveLevel.load(std::memory_order_relaxed);
    if (std::isfinite(level) && level + kRampStep != level && level - kRampStep != level) return;
    endFadeAtSwitch();
}

float ValveOverdrive::endFadeAtSwitch() {
    const bool on = switchedOn();
    const float level = on ? params[kValveMix] : 0.0f;
    valveLevel.store(level, std::memory_order_relaxed);
    valveRamping.store(on, std::memory_order_relaxed);
    return level;
}

void ValveOverdrive::endWildFade() {
    float level = valveLevel.load(std::memory_order_relaxed);
    if (!(level >= 0.0f && level <= 1.0f)) level = endFadeAtSwitch();
    // The gains follow the level only at ramp ticks; those of the last tick may still hold what
    // a wild Mix gave, and the frames before the next tick would play them.
    setGains(level);
}

void ValveOverdrive::rampTick() {
    if (!valveRamping.load(std::memory_order_relaxed)) return;
    float level = valveLevel.load(std::memory_order_relaxed);
    if (!rampTowards(level, switchedOn(), params[kValveMix], kRampStep)) valveRamping.store(false, std::memory_order_relaxed);
    valveLevel.store(level, std::memory_order_relaxed);
    // These keep the values of this tick until the next ramp runs.
    setGains(level);
}

float ValveOverdrive::process(float x) {
    // One frame between two ramp ticks: a run of one stretch at the gains of the last tick.
    resting = false;
    takeToneTuning();
    const bool driven = valveDriveOn.load(std::memory_order_relaxed);
    run.level[0] = valveLevel.load(std::memory_order_relaxed);
    run.dryGain[0] = driven ? drivenDryGain : cleanDryGain;
    run.wetGain[0] = cleanWetGain;
    valveToneFilter.setTuning(toneFilterCoefficient, toneFilterDamping);
    runVoicing(&x, singleFrame, 0, 0, driven);
    return x;
}

// The ramp never hears the signal, so its ticks are taken first and the samples follow, each
// filter over all the frames of a stretch of running ticks before the next.
void ValveOverdrive::processRun(float* monoSignals, const ControlTicks& ticks) {
    if (lanes::wideLanes()) {
        runAllAvx2(monoSignals, ticks);
        return;
    }
    runAll(monoSignals, ticks);
}

TWX9_BUILT_FOR_AVX2 void ValveOverdrive::runAllAvx2(float* monoSignals, const ControlTicks& ticks) {
    runAll(monoSignals, ticks);
}

void ValveOverdrive::runAll(float* monoSignals, const ControlTicks& ticks) {
    const bool on = switchedOn();
    const bool driven = valveDriveOn.load(std::memory_order_relaxed);
    const int count = ticks.ticks();
    takeToneTuning();
    for (int t = 0;; ++t) {
        run.active[t] = on || valveRamping.load(std::memory_order_relaxed);
        run.level[t] = valveLevel.load(std::memory_order_relaxed);
        run.dryGain[t] = driven ? drivenDryGain : cleanDryGain;
        run.wetGain[t] = cleanWetGain;
        if (t == count) break;
        if (ticks.counter(t) % 10 == 0) rampTick();
    }
    run.steady = true;
    for (int t = 0; t <= count; ++t) {
        if (!run.active[t] || !sameGains(t, 0)) {
            run.steady = false;
            break;
        }
    }
    if (run.steady && runSteady(monoSignals, ticks, driven)) return;
    resting = false;
    bool tuned = false;
    for (int first = 0; first <= count;) {
        if (!run.active[first]) {
            ++first;
            continue;
        }
        int last = run.steady ? count : first;
        while (last < count && run.active[last + 1]) ++last;
        const int begin = first == 0 ? 0 : ticks.frame(first - 1);
        if (ticks.frame(last) > begin) {
            if (!tuned) {
                valveToneFilter.setTuning(toneFilterCoefficient, toneFilterDamping);
                tuned = true;
            }
            runVoicing(monoSignals, ticks, first, last, driven);
        }
        first = last + 1;
    }
}

bool ValveOverdrive::Setting::operator==(const Setting& other) const {
    for (int k = 0; k < 12; ++k)
        if (!sameBits(values[k], other.values[k])) return false;
    return true;
}

ValveOverdrive::Setting ValveOverdrive::settingOf(float input, bool driven) const {
    return {{input, driven ? 1.0f : 0.0f, run.level[0], run.dryGain[0], run.wetGain[0],
             driveInverse.load(std::memory_order_relaxed), directDrive.load(std::memory_order_relaxed),
             lowDrive.load(std::memory_order_relaxed), driveSine.load(std::memory_order_relaxed),
             params[kValveSet], toneFilterCoefficient, toneFilterDamping}};
}

bool ValveOverdrive::sameGains(int t, int u) const {
    return sameBits(run.level[t], run.level[u]) &&
           sameBits(run.dryGain[t], run.dryGain[u]) &&
           sameBits(run.wetGain[t], run.wetGain[u]);
}

bool ValveOverdrive::runSteady(float* x, const ControlTicks& ticks, bool driven) {
    // A steady run (see Run) on one value.
    const int frames = ticks.frame(ticks.ticks());
    if (frames == 0) return false;
    for (int i = 1; i < frames; ++i)
        if (!sameBits(x[i], x[0])) return false;
    const Setting setting = settingOf(x[0], driven);
    if (!(resting && setting == restSetting)) {
        resting = false;
        // One frame: if it leaves every filter as it found it, the valve rests from here on.
        const StateVariableFilter before[4] = {valveInputFilter, valveShapeFilter, valveToneFilter, valveOutputFilter};
        valveToneFilter.setTuning(toneFilterCoefficient, toneFilterDamping);
        runVoicing(x, singleFrame, 0, 0, driven);
        resting = before[0].sameState(valveInputFilter) && before[1].sameState(valveShapeFilter) &&
                  before[2].sameState(valveToneFilter) && before[3].sameState(valveOutputFilter);
        if (!resting) {
            // At steady gains the rest of the run is one stretch.
            if (frames > 1) {
                steadyRest.planWithoutTicks(frames - 1);
                runVoicing(x + 1, steadyRest, 0, 0, driven);
            }
            return true;
        }
        restSetting = setting;
        restOutput = x[0];
    }
    for (int i = 0; i < frames; ++i) x[i] = restOutput;
    return true;
}

// Stretches first to last, running one after the other, with the gains of run. Each filter runs
// over all the frames at once and flushes only its states one frame at a time; what lies
// between two filters (their inputs' flush among it) is done beforehand in lanes.
void ValveOverdrive::runVoicing(float* monoSignals, const ControlTicks& ticks, int first, int last,
                                bool driven) {
    const float inverse = driveInverse.load(std::memory_order_relaxed);
    const int begin = first == 0 ? 0 : ticks.frame(first - 1);
    const int n = ticks.frame(last) - begin;
    float* const x = monoSignals + begin;
    // The tone filter's input, then its output, then the output filter's input, in place.
    float* const toned = run.toned + begin;
    const bool wide = lanes::wideLanes();
    if (driven) {
        const float direct = directDrive.load(std::memory_order_relaxed);
        const float low = lowDrive.load(std::memory_order_relaxed);
        const float threshold = params[kValveSet];
        // The input filter's input, then its output, then the shape filter's input and high
        // output, in place; its band output goes to toned.
        float* const shaped = run.shaped + begin;
        float* const directIn = run.directIn + begin;
        // Eight or four at a time in lanes, which give each sample the bits of the one-sample form.
        // The input filter hears x flushed, the direct path x as it is.
        int i = wide ? avx2::valveInputs(x, shaped, directIn, n, direct) : 0;
        for (; i + 4 <= n; i += 4) {
            const lanes::Float4 value = lanes::Float4::load(x + i);
            lanes::flush(value).store(shaped + i);
            lanes::Float4(lanes::atanOf((lanes::Float4(direct) * value).v)).store(directIn + i);
        }
        for (; i < n; ++i) {
            shaped[i] = flush(x[i]);
            directIn[i] = atanOf(direct * x[i]);
        }
        valveInputFilter.processFlushed(n, [shaped](int i) { return shaped[i]; },
                                        [shaped](int i, float, float, float l) { shaped[i] = l; });
        i = wide ? avx2::valveArctangents(shaped, n, low) : 0;
        for (; i + 4 <= n; i += 4) {
            const lanes::Float4 shaper = lanes::atanOf((lanes::Float4::load(shaped + i) * low).v);
            lanes::flush(lanes::Float4(6.0f) * shaper).store(shaped + i);
        }
        for (; i < n; ++i) shaped[i] = flush(6.0f * atanOf(shaped[i] * low));
        valveShapeFilter.processFlushed(n, [shaped](int i) { return shaped[i]; },
                                        [shaped, toned](int i, float high, float band, float) {
                                            shaped[i] = high;
                                            toned[i] = band;
                                        });
        // Above the Set threshold the valve clips hard once more.
        i = wide ? avx2::valveClip(x, shaped, directIn, toned, toned, n, threshold) : 0;
        for (; i + 4 <= n; i += 4) {
            const lanes::Float4 directPart = lanes::Float4(0.25f) * lanes::Float4::load(directIn + i);
            lanes::Float4 value = lanes::Float4::load(shaped + i) + (lanes::Float4::load(toned + i) + directPart);
            const lanes::Mask4 above = lanes::above(lanes::magnitude(lanes::Float4::load(x + i)), threshold);
            if (lanes::any(above)) {
                const lanes::Float4 clipped = lanes::atanOf((lanes::Float4(10.0f) * value).v);
                value = lanes::select(above, clipped, value);
            }
            lanes::flush(value).store(toned + i);
        }
        for (; i < n; ++i) {
            const float value = shaped[i] + (toned[i] + 0.25f * directIn[i]);
            toned[i] = flush(std::fabs(x[i]) > threshold ? atanOf(10.0f * value) : value);
        }
    } else {
        // The clean voicing's tone filter hears x itself.
        int i = 0;
        for (; i + 4 <= n; i += 4) lanes::flush(lanes::Float4::load(x + i)).store(toned + i);
        for (; i < n; ++i) toned[i] = flush(x[i]);
    }
    valveToneFilter.processFlushed(n, [toned](int i) { return toned[i]; },
                                   [toned](int i, float, float, float l) { toned[i] = l; });
    const float sine = driveSine.load(std::memory_order_relaxed);
    for (int t = first, from = 0; t <= last;) {
        // Stretches at the same gains, as all of them are between two ramps, go as one.
        int until = run.steady ? last : t;
        while (until < last && sameGains(until + 1, t)) ++until;
        const int to = ticks.frame(until) - begin;
        const float level = run.level[t], dryGain = run.dryGain[t], wetGain = run.wetGain[t];
        // One formula for four lanes and for one frame.
        const auto wet = [&](auto toneLow, auto dry) {
            // The wet part follows the live level, the dry part the level of the last ramp tick.
            if (driven) return ((toneLow * level * sine) + dryGain * dry) * sine * inverse;
            return dryGain * dry * inverse + toneLow * wetGain;
        };
        int i = from;
        for (; i + 4 <= to; i += 4)
            lanes::flush(wet(lanes::Float4::load(toned + i), lanes::Float4::load(x + i))).store(toned + i);
        for (; i < to; ++i) toned[i] = flush(wet(toned[i], x[i]));
        from = to;
        t = until + 1;
    }
    valveOutputFilter.processFlushed(toned, x, n);
}

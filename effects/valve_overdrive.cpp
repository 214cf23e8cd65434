// The valve overdrive: drive settings, level ramp and the two voicings.
#include "effects/valve_overdrive.h"

#include <cmath>

#include "dsp/flush.h"
#include "dsp/level_ramp.h"

namespace {
constexpr float kPi = 3.1415927f;
}

void ValveOverdrive::applyDrive(float drive) {
    valveDriveOn.store(drive > 0.0f, std::memory_order_relaxed);
    // d stays within 0.2 .. 2.2 for Drive in 0..1, so 1/d is always defined there.
    const float d = (drive + 0.1f) * 2.0f;
    driveFactor.store(d, std::memory_order_relaxed);
    driveSine.store(std::sin(d), std::memory_order_relaxed);
    driveInverse.store(1.0f / d, std::memory_order_relaxed);
    directDrive.store(4.0f * d, std::memory_order_relaxed);
    lowDrive.store(8.0f * d, std::memory_order_relaxed);
}

float ValveOverdrive::toneCoefficientAt(float tone, float rate) {
    // The same arithmetic as StateVariableFilter::set, for a cutoff of 800 to 3800 Hz.
    const float cutoff = tone * 3000.0f + 800.0f;
    return 2.0f * std::sin(kPi * cutoff / rate);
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
    valveLevel.store(0.0f, std::memory_order_relaxed);
    driveFactor.store(0.0f, std::memory_order_relaxed);
}

void ValveOverdrive::clearSignalState() {
    valveInputFilter.clear();
    valveShapeFilter.clear();
    valveToneFilter.clear();
    valveOutputFilter.clear();
    // As for the vibrato: only a fade that a ramp step can no longer move ends at once.
    const float level = valveLevel.load(std::memory_order_relaxed);
    if (std::isfinite(level) && level + kRampStep != level && level - kRampStep != level) return;
    const bool on = switchedOn();
    valveLevel.store(on ? params[kValveMix] : 0.0f, std::memory_order_relaxed);
    valveRamping.store(on, std::memory_order_relaxed);
}

void ValveOverdrive::rampTick() {
    if (!valveRamping.load(std::memory_order_relaxed)) return;
    float level = valveLevel.load(std::memory_order_relaxed);
    if (!rampTowards(level, switchedOn(), params[kValveMix], kRampStep)) valveRamping.store(false, std::memory_order_relaxed);
    valveLevel.store(level, std::memory_order_relaxed);
    // These keep the values of this tick until the next ramp runs.
    drivenDryGain = 2.0f - level;
    cleanWetGain = level * 0.75f;
    cleanDryGain = (1.0f - level) * 0.25f;
}

float ValveOverdrive::process(float x) {
    takeToneTuning();
    valveToneFilter.setTuning(toneFilterCoefficient, toneFilterDamping);
    const float inverse = driveInverse.load(std::memory_order_relaxed);
    float y;
    if (valveDriveOn.load(std::memory_order_relaxed)) {
        const float sine = driveSine.load(std::memory_order_relaxed);
        valveInputFilter.process(x);
        const float t = std::atan(valveInputFilter.low() * lowDrive.load(std::memory_order_relaxed));
        valveShapeFilter.process(6.0f * t);
        float s = valveShapeFilter.high() +
                  (valveShapeFilter.band() +
                   0.25f * std::atan(directDrive.load(std::memory_order_relaxed) * x));
        // Above the Set threshold the valve clips hard once more.
        if (std::fabs(x) > params[kValveSet]) s = std::atan(10.0f * s);
        valveToneFilter.process(s);
        // The wet part follows the live level, the dry part the level of the last ramp tick.
        y = ((valveToneFilter.low() * valveLevel.load(std::memory_order_relaxed) * sine) +
             drivenDryGain * x) *
            sine * inverse;
    } else {
        valveToneFilter.process(x);
        y = cleanDryGain * x * inverse + valveToneFilter.low() * cleanWetGain;
    }
    valveOutputFilter.process(y);
    return flush(valveOutputFilter.low());
}

// The ramp never hears the signal, so its ticks are taken first and the samples follow, each
// stage of the driven voicing over all the frames of a stretch of running ticks before the next:
// the filters then stay in registers instead of being saved around every call of atan, and the
// calls themselves give what they gave in any order.
void ValveOverdrive::processRun(float* monoSignals, const ControlTicks& ticks) {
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
    const float inverse = driveInverse.load(std::memory_order_relaxed);
    bool tuned = false;
    // The filters in locals for the run; they belong to the audio thread.
    StateVariableFilter input = valveInputFilter, shape = valveShapeFilter, tone = valveToneFilter,
                        output = valveOutputFilter;
    for (int first = 0; first <= count;) {
        if (!run.active[first]) {
            ++first;
            continue;
        }
        int last = first;
        while (last < count && run.active[last + 1]) ++last;
        const int begin = first == 0 ? 0 : ticks.frame(first - 1);
        if (ticks.frame(last) > begin) {
            if (!tuned) {
                tone.setTuning(toneFilterCoefficient, toneFilterDamping);
                tuned = true;
            }
            if (driven) {
                runDriven(monoSignals, ticks, first, last, input, shape, tone, output);
            } else {
                for (int t = first; t <= last; ++t) {
                    const float dryGain = run.dryGain[t], wetGain = run.wetGain[t];
                    const int end = ticks.frame(t);
                    for (int i = t == 0 ? 0 : ticks.frame(t - 1); i < end; ++i) {
                        const float x = monoSignals[i];
                        tone.process(x);
                        const float y = dryGain * x * inverse + tone.low() * wetGain;
                        monoSignals[i] = flush(output.process(y));
                    }
                }
            }
        }
        first = last + 1;
    }
    valveInputFilter = input;
    valveShapeFilter = shape;
    valveToneFilter = tone;
    valveOutputFilter = output;
}

// Stretches first to last, running one after the other.
void ValveOverdrive::runDriven(float* monoSignals, const ControlTicks& ticks, int first, int last,
                               StateVariableFilter& input, StateVariableFilter& shape,
                               StateVariableFilter& tone, StateVariableFilter& output) {
    const float sine = driveSine.load(std::memory_order_relaxed);
    const float inverse = driveInverse.load(std::memory_order_relaxed);
    const float direct = directDrive.load(std::memory_order_relaxed);
    const float low = lowDrive.load(std::memory_order_relaxed);
    const float threshold = params[kValveSet];
    const int begin = first == 0 ? 0 : ticks.frame(first - 1);
    const int end = ticks.frame(last);
    StateVariableFilter in = input, sh = shape, tn = tone, out = output;
    for (int i = begin; i < end; ++i) {
        const float x = monoSignals[i];
        in.process(x);
        run.shaperIn[i] = in.low() * low;
        run.directIn[i] = direct * x;
    }
    for (int i = begin; i < end; ++i) {
        run.shaperIn[i] = std::atan(run.shaperIn[i]);
        run.directIn[i] = std::atan(run.directIn[i]);
    }
    for (int i = begin; i < end; ++i) {
        sh.process(6.0f * run.shaperIn[i]);
        run.shaped[i] = sh.high() + (sh.band() + 0.25f * run.directIn[i]);
    }
    // Above the Set threshold the valve clips hard once more.
    for (int i = begin; i < end; ++i)
        if (std::fabs(monoSignals[i]) > threshold) run.shaped[i] = std::atan(10.0f * run.shaped[i]);
    // The output filter's recursion written out: its low state, flushed, is the output of the
    // frame before, so the flush of the one serves as the other.
    const float coefficient = out.currentCoefficient(), damping = out.currentDamping();
    float high = out.high(), band = out.band(), lowState = out.low();
    float flushedLow = flush(lowState);
    for (int t = first; t <= last; ++t) {
        // The wet part follows the live level, the dry part the level of the last ramp tick.
        const float level = run.level[t], dryGain = run.dryGain[t];
        const int stop = ticks.frame(t);
        for (int i = t == 0 ? 0 : ticks.frame(t - 1); i < stop; ++i) {
            tn.process(run.shaped[i]);
            const float y = ((tn.low() * level * sine) + dryGain * monoSignals[i]) * sine * inverse;
            const float b = flush(band);
            high = flush(y) - flushedLow - b * damping;
            band = coefficient * high + b;
            lowState = band * coefficient + flushedLow;
            flushedLow = flush(lowState);
            monoSignals[i] = flushedLow;
        }
    }
    out.setOutputs(high, band, lowState);
    input = in;
    shape = sh;
    tone = tn;
    output = out;
}

// The rotary speaker: rotor speeds, modulators, reflections and the microphone matrix.
#include "effects/rotary_speaker.h"

#include <cmath>

#include "effects/flush.h"

void RotarySpeaker::applyBeltFriction(float v) {
    // A stiffer belt scales all four speed steps alike.
    const float c = 3.0f * v + 1.0f;
    hornAccel.store(0.012f * c, std::memory_order_relaxed);
    hornDecel.store(0.008f * c, std::memory_order_relaxed);
    drumAccel.store(0.0045f * c, std::memory_order_relaxed);
    drumDecel.store(0.0035f * c, std::memory_order_relaxed);
}

void RotarySpeaker::setFilterRate(float rate) {
    crossoverFilter.set(400.0f, 1.3f, rate);
    hornPresenceFilter.set(2500.0f, 0.5f, rate);
    hornLowFilter.set(200.0f, 0.9f, rate);
}

void RotarySpeaker::setLineRate(float rate) {
    // The fixed reflections keep their times in milliseconds; both follow line A's presence.
    if (lines[kLineA]) {
        lines[kLineA]->setSampleRate(rate);
        lines[kLineA]->setDelayMs(kReflectionAMs);
        if (lines[kLineB]) {
            lines[kLineB]->setSampleRate(rate);
            lines[kLineB]->setDelayMs(kReflectionBMs);
        }
    }
    for (Line which : {kLineC, kLineD, kLineE, kLineF})
        if (lines[which]) lines[which]->setSampleRate(rate);
}

void RotarySpeaker::setLfoRate(float rate) {
    // The increments follow at the next 100-frame tick.
    for (Lfo* lfo : {&hornLfoA, &hornLfoB, &drumLfoA, &drumLfoB}) lfo->setSampleRate(rate);
}

void RotarySpeaker::resetAllpassStages() {
    for (int k = 0; k < 4; ++k) {
        phaseStages[4 + k].reset();
        phaseStages[k].reset();
    }
}

void RotarySpeaker::resetRuntimeState() {
    rotorFast.store(false, std::memory_order_relaxed);
    for (auto* value : {&drumSlowSpeed, &drumFastSpeed, &hornSlowSpeed, &hornFastSpeed, &hornAccel,
                        &hornDecel, &drumAccel, &drumDecel})
        value->store(0.0f, std::memory_order_relaxed);
    spreadReady.store(false, std::memory_order_relaxed);
    drumSpeed = hornSpeed = 0.0f;
    spreadGain = spreadOffset = ownChannelWeight = crossFeedback = 0.0f;
    drumSignal = hornSignal = hornLowSignal = 0.0f;
    hornPhaseA = hornPhaseB = drumPhaseA = drumPhaseB = 0.0f;
    hornModA = hornModB = drumModA = drumModB = 0.0f;
    hornA = hornB = drumA = drumB = 0.0f;
    phaseOutA = phaseOutB = 0.0f;
    echo1 = echo2 = echo1Previous = 0.0f;
}

void RotarySpeaker::updateRotors() {
    // A rotor only accelerates towards a fast target above it and only slows towards a slow
    // target below it; a target on the other side is taken at once.
    if (rotorFast.load(std::memory_order_relaxed)) {
        const float drumTarget = drumFastSpeed.load(std::memory_order_relaxed);
        if (drumTarget > drumSpeed) drumSpeed += drumAccel.load(std::memory_order_relaxed);
        if (drumSpeed > drumTarget) drumSpeed = drumTarget;
        const float hornTarget = hornFastSpeed.load(std::memory_order_relaxed);
        if (hornTarget > hornSpeed) hornSpeed += hornAccel.load(std::memory_order_relaxed);
        if (hornSpeed > hornTarget) hornSpeed = hornTarget;
    } else {
        const float drumTarget = drumSlowSpeed.load(std::memory_order_relaxed);
        if (drumSpeed > drumTarget) drumSpeed -= drumDecel.load(std::memory_order_relaxed);
        if (drumTarget > drumSpeed) drumSpeed = drumTarget;
        const float hornTarget = hornSlowSpeed.load(std::memory_order_relaxed);
        if (hornSpeed > hornTarget) hornSpeed -= hornDecel.load(std::memory_order_relaxed);
        if (hornTarget > hornSpeed) hornSpeed = hornTarget;
    }

    if (!spreadReady.load(std::memory_order_relaxed)) {
        // m = 0.4 .. 1.2: the angle between the microphones, as modulation depth and phase.
        const float m = (params[55] + 0.5f) * 0.8f;
        spreadGain = m + m + 1.0f;
        spreadOffset = (1.0f - spreadGain) * 0.5f;
        hornLfoA.setPhase(0.0f);
        hornLfoB.setPhase(m * 0.5f);
        drumLfoA.setPhase(0.0f);
        drumLfoB.setPhase(m * 0.5f);
        spreadReady.store(true, std::memory_order_relaxed);
        ownChannelWeight = 1.5f - m * 1.2f;
        crossFeedback = ownChannelWeight * 0.1f;
    }

    // Stepped every 5th frame, a triangle of rate 5 x speed turns once per rotor turn.
    drumLfoA.setRate(drumSpeed * 5.0f, Lfo::kTriangle);
    drumLfoB.setRate(drumSpeed * 5.0f, Lfo::kTriangle);
    hornLfoA.setRate(hornSpeed * 5.0f, Lfo::kTriangle);
    hornLfoB.setRate(hornSpeed * 5.0f, Lfo::kTriangle);
}

RotarySpeaker::Sweep RotarySpeaker::updateModulators(bool complex) {
    Sweep sweep;
    hornPhaseA = hornLfoA.step();
    hornPhaseB = 1.0f - hornPhaseA;
    sweep.delayC = hornPhaseA * 0.8f + 10.0f;
    sweep.delayD = hornPhaseB * 0.8f + 17.0f;
    hornPhaseB = hornLfoB.step();
    hornModA = spreadGain * hornPhaseA + spreadOffset;
    hornModB = spreadGain * hornPhaseB + spreadOffset;

    // The allpass coefficient sweeps from about 0.898 down to about 0.785.
    sweep.cornerA = (1.0f - std::cos(hornPhaseA * 1.8f) + 1.0f) * 0.054f;
    sweep.cornerB = (1.0f - std::cos(hornPhaseB * 1.8f) + 1.0f) * 0.054f;

    // A drum slow speed of exactly 0 stops the drum modulation, in slow and in fast mode.
    if (drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f) {
        drumPhaseA = drumLfoA.step();
        drumPhaseB = 1.0f - drumPhaseA;
    }
    sweep.sweepReflections = complex;
    sweep.delayF = drumPhaseA + 15.0f;
    sweep.delayE = drumPhaseB + 25.0f;
    drumPhaseB = drumLfoB.step();
    drumModA = spreadGain * drumPhaseA + spreadOffset;
    drumModB = spreadGain * drumPhaseB + spreadOffset;
    return sweep;
}

void RotarySpeaker::applySweep(const Sweep& sweep, AllpassStage* stages) {
    for (int k = 0; k < 4; ++k) {
        stages[4 + k].setCorner(sweep.cornerA);
        stages[k].setCorner(sweep.cornerB);
    }
}

RotarySpeaker::Output RotarySpeaker::process(float x, int sampleCounter) {
    if (sampleCounter % 100 == 0) updateRotors();

    // Crossover: the drum takes the band below 400 Hz, the horn the rest with some presence.
    crossoverFilter.process(x);
    drumSignal = 5.0f * crossoverFilter.low();
    hornSignal = crossoverFilter.high();
    hornPresenceFilter.process(hornSignal);
    hornLowFilter.process(hornSignal);
    hornSignal = static_cast<float>(hornSignal + hornPresenceFilter.low() * 0.3);
    hornLowSignal = hornLowFilter.low();

    if (sampleCounter % 5 == 0) {
        const Sweep sweep = updateModulators(params[56] > 0.5f);
        setLineDelay(kLineC, sweep.delayC);
        setLineDelay(kLineD, sweep.delayD);
        applySweep(sweep, phaseStages);
        if (sweep.sweepReflections) {
            setLineDelay(kLineF, sweep.delayF);
            setLineDelay(kLineE, sweep.delayE);
        }
    }

    if (drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f) {
        drumA = (drumModA * 0.6f + 1.0f) * drumSignal;
        drumB = (drumModB * 0.6f + 1.0f) * drumSignal;
    } else {
        drumA = drumB = drumSignal;
    }

    // Each channel's full horn band follows the other microphone's modulator; the subtracted
    // bottom of the band follows its own.
    hornA = flush(hornSignal * (hornModB + 3.0f) * 3.3f - hornLowSignal * 16.5f * (hornModA + 3.0f));
    hornB = flush(hornSignal * (hornModA + 3.0f) * 3.3f - hornLowSignal * 16.5f * (hornModB + 3.0f));

    phaseOutA = phaseStages[4].process(phaseStages[5].process(
        phaseStages[6].process(phaseStages[7].process(phaseOutA * 0.33f + hornSignal))));
    phaseOutB = phaseStages[0].process(phaseStages[1].process(
        phaseStages[2].process(phaseStages[3].process(phaseOutB * 0.33f + hornSignal))));
    hornA += phaseOutA;
    hornB += phaseOutB;

    // Each reflection feeds back the other line's output of the previous frame.
    echo1 = flush(processLine(kLineA, hornA + drumA - hornB * 0.3f - crossFeedback * echo2));
    echo2 = flush(processLine(kLineB, hornB + drumB - hornA * 0.3f - crossFeedback * echo1Previous));
    echo1Previous = echo1;

    // The two terms weighted 1.5 are summed in double precision.
    float channel1, channel2;
    if (params[56] > 0.5f) {
        // Complex: the modulated drum reaches the output only through the reflections.
        const float c1 = processLine(kLineC, hornA);
        const float e1 = processLine(kLineE, echo1);
        channel1 = static_cast<float>(1.5 * hornSignal + (e1 + (hornA * 0.3f + echo1 * 1.5f + c1)) +
                                      1.5 * drumSignal);
        const float c2 = processLine(kLineD, hornB);
        const float e2 = processLine(kLineF, echo2);
        channel2 = static_cast<float>(1.5 * hornSignal + (e2 + (hornB * 0.3f + echo2 * 1.5f + c2)) +
                                      1.5 * drumSignal);
    } else {
        const float c1 = processLine(kLineC, hornA);
        channel1 = static_cast<float>((hornA * 0.3f + echo1 * 1.5f + c1 + drumA) + 1.5 * hornSignal +
                                      1.5 * drumSignal);
        const float c2 = processLine(kLineD, hornB);
        channel2 = static_cast<float>((hornB * 0.3f + echo2 * 1.5f + c2 + drumB) + 1.5 * hornSignal +
                                      1.5 * drumSignal);
    }

    channel1 *= 0.033f;
    channel2 *= 0.033f;
    const float volume = params[10];
    return {(ownChannelWeight * channel1 + channel2) * volume,
            (ownChannelWeight * channel2 + channel1) * volume};
}

bool RotarySpeaker::runFits(int frames) const {
    for (const DelayLine* line : lines)
        if (!line || !line->usable()) return false;
    // The reflections are read for the whole run before it is written; at the organ's rates
    // they are far longer than a run.
    return lines[kLineA]->readAheadFrames() >= frames && lines[kLineB]->readAheadFrames() >= frames;
}

void RotarySpeaker::processRun(const float* x, const int32_t* counters, const ControlTicks& ticks,
                               float* left, float* right) {
    const int frames = ticks.frame(ticks.ticks());
    if (!runFits(frames)) {
        for (int i = 0; i < frames; ++i) {
            const Output out = process(x[i], counters[i]);
            left[i] = out.left;
            right[i] = out.right;
        }
        return;
    }
    const bool complex = params[56] > 0.5f;
    const bool drumModulated = drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f;
    const float volume = params[10];
    runRecursion(x, ticks, complex, drumModulated);
    runSweptLines(ticks, complex);
    runChannelSums(ticks, complex, volume, left, right);
}

void RotarySpeaker::runRecursion(const float* x, const ControlTicks& ticks, bool complex,
                                 bool drumModulated) {
    const int frames = ticks.frame(ticks.ticks());
    // The reflections' outputs for the run; each is replaced by the line's input of its frame.
    float* const lineA = run.lineA;
    float* const lineB = run.lineB;
    lines[kLineA]->readAhead(lineA, frames);
    lines[kLineB]->readAhead(lineB, frames);

    // The recursive state in locals for the run.
    StateVariableFilter crossover = crossoverFilter, presence = hornPresenceFilter,
                        bottom = hornLowFilter;
    AllpassStage stages[8];
    for (int k = 0; k < 8; ++k) stages[k] = phaseStages[k];
    float outA = phaseOutA, outB = phaseOutB;
    float reflection1 = echo1, reflection2 = echo2, reflection1Previous = echo1Previous;

    run.weight[0] = ownChannelWeight;
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        // Values that only change at the ticks.
        const float modA3 = hornModA + 3.0f, modB3 = hornModB + 3.0f;
        const float drumGainA = drumModA * 0.6f + 1.0f, drumGainB = drumModB * 0.6f + 1.0f;
        const float feedback = crossFeedback;
        for (int i = start; i < end; ++i) {
            crossover.process(x[i]);
            const float drum = 5.0f * crossover.low();
            const float high = crossover.high();
            presence.process(high);
            bottom.process(high);
            const float horn = static_cast<float>(high + presence.low() * 0.3);
            float drum1 = drum, drum2 = drum;
            if (drumModulated) {
                drum1 = drumGainA * drum;
                drum2 = drumGainB * drum;
            }
            const float bottomPart = bottom.low() * 16.5f;
            float horn1 = flush(horn * modB3 * 3.3f - bottomPart * modA3);
            float horn2 = flush(horn * modA3 * 3.3f - bottomPart * modB3);
            outA = stages[4].process(
                stages[5].process(stages[6].process(stages[7].process(outA * 0.33f + horn))));
            outB = stages[0].process(
                stages[1].process(stages[2].process(stages[3].process(outB * 0.33f + horn))));
            horn1 += outA;
            horn2 += outB;
            reflection1 = flush(lineA[i]);
            lineA[i] = horn1 + drum1 - horn2 * 0.3f - feedback * reflection2;
            reflection2 = flush(lineB[i]);
            lineB[i] = horn2 + drum2 - horn1 * 0.3f - feedback * reflection1Previous;
            reflection1Previous = reflection1;
            run.horn[i] = horn;
            run.drum[i] = drum;
            run.hornA[i] = horn1;
            run.hornB[i] = horn2;
            run.drumA[i] = drum1;
            run.drumB[i] = drum2;
            run.echo1[i] = reflection1;
            run.echo2[i] = reflection2;
        }
        if (t == ticks.ticks()) break;
        if (ticks.counter(t) % 100 == 0) updateRotors();
        run.sweep[t] = updateModulators(complex);
        applySweep(run.sweep[t], stages);
        run.weight[t + 1] = ownChannelWeight;
        start = end;
    }
    lines[kLineA]->writeBehind(lineA, frames);
    lines[kLineB]->writeBehind(lineB, frames);

    crossoverFilter = crossover;
    hornPresenceFilter = presence;
    hornLowFilter = bottom;
    for (int k = 0; k < 8; ++k) phaseStages[k] = stages[k];
    phaseOutA = outA;
    phaseOutB = outB;
    echo1 = reflection1;
    echo2 = reflection2;
    echo1Previous = reflection1Previous;
    if (frames > 0) {
        const int last = frames - 1;
        hornSignal = run.horn[last];
        drumSignal = run.drum[last];
        hornLowSignal = bottom.low();
        hornA = run.hornA[last];
        hornB = run.hornB[last];
        drumA = run.drumA[last];
        drumB = run.drumB[last];
    }
}

void RotarySpeaker::runSweptLines(const ControlTicks& ticks, bool complex) {
    // Lanes: c1, e1, c2, e2 in Complex mode, otherwise c1, c2.
    DelayLine* const complexLines[4] = {lines[kLineC], lines[kLineE], lines[kLineD], lines[kLineF]};
    DelayLine* const plainLines[2] = {lines[kLineC], lines[kLineD]};
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        if (complex) {
            const float* const in[4] = {run.hornA + start, run.echo1 + start, run.hornB + start,
                                        run.echo2 + start};
            DelayLine::processRunTogether(complexLines, 4, in, run.swept + start, end - start);
        } else {
            const float* const in[2] = {run.hornA + start, run.hornB + start};
            DelayLine::processRunTogether(plainLines, 2, in, run.swept + start, end - start);
        }
        if (t == ticks.ticks()) break;
        const Sweep& sweep = run.sweep[t];
        lines[kLineC]->setDelayMs(sweep.delayC);
        lines[kLineD]->setDelayMs(sweep.delayD);
        if (sweep.sweepReflections) {
            lines[kLineF]->setDelayMs(sweep.delayF);
            lines[kLineE]->setDelayMs(sweep.delayE);
        }
        start = end;
    }
}

void RotarySpeaker::runChannelSums(const ControlTicks& ticks, bool complex, float volume,
                                   float* left, float* right) {
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        const float weight = run.weight[t];
        // The two terms weighted 1.5 are summed in double precision.
        if (complex) {
            for (int i = start; i < end; ++i) {
                const double hornPart = 1.5 * run.horn[i], drumPart = 1.5 * run.drum[i];
                float channel1 = static_cast<float>(
                    hornPart + (run.swept[i][1] + (run.hornA[i] * 0.3f + run.echo1[i] * 1.5f + run.swept[i][0])) + drumPart);
                float channel2 = static_cast<float>(
                    hornPart + (run.swept[i][3] + (run.hornB[i] * 0.3f + run.echo2[i] * 1.5f + run.swept[i][2])) + drumPart);
                channel1 *= 0.033f;
                channel2 *= 0.033f;
                left[i] = (weight * channel1 + channel2) * volume;
                right[i] = (weight * channel2 + channel1) * volume;
            }
        } else {
            for (int i = start; i < end; ++i) {
                const double hornPart = 1.5 * run.horn[i], drumPart = 1.5 * run.drum[i];
                float channel1 = static_cast<float>(
                    (run.hornA[i] * 0.3f + run.echo1[i] * 1.5f + run.swept[i][0] + run.drumA[i]) + hornPart + drumPart);
                float channel2 = static_cast<float>(
                    (run.hornB[i] * 0.3f + run.echo2[i] * 1.5f + run.swept[i][1] + run.drumB[i]) + hornPart + drumPart);
                channel1 *= 0.033f;
                channel2 *= 0.033f;
                left[i] = (weight * channel1 + channel2) * volume;
                right[i] = (weight * channel2 + channel1) * volume;
            }
        }
        if (t == ticks.ticks()) break;
        start = end;
    }
}

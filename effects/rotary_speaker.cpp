// The rotary speaker: rotor speeds, modulators, reflections and the microphone matrix.
#include "effects/rotary_speaker.h"

#include <cmath>
#include <type_traits>

#include "dsp/flush.h"
#include "dsp/lane_choice.h"
#include "dsp/organ_math.h"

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
    zeroSignals();
}

void RotarySpeaker::zeroSignals() {
    drumSignal = hornSignal = hornLowSignal = 0.0f;
    hornPhaseA = hornPhaseB = drumPhaseA = drumPhaseB = 0.0f;
    hornModA = hornModB = drumModA = drumModB = 0.0f;
    hornA = hornB = drumA = drumB = 0.0f;
    phaseOutA = phaseOutB = 0.0f;
    echo1 = echo2 = echo1Previous = 0.0f;
}

void RotarySpeaker::clearSignalState() {
    crossoverFilter.clear();
    hornPresenceFilter.clear();
    hornLowFilter.clear();
    resetAllpassStages();
    // The rotors' oscillators start again, with the microphones' phase offset set anew at the
    // next rotor tick, as in a fresh chain. A rotor sent to an infinite speed by wild speed or
    // belt values could never slow down again, and one whose speed became NaN would leave its
    // oscillators at NaN for good; any finite speed is a setting and stays.
    for (Lfo* lfo : {&hornLfoA, &hornLfoB, &drumLfoA, &drumLfoB}) lfo->restart();
    spreadReady.store(false, std::memory_order_relaxed);
    if (!std::isfinite(drumSpeed)) drumSpeed = 0.0f;
    if (!std::isfinite(hornSpeed)) hornSpeed = 0.0f;
    zeroSignals();
}

void RotarySpeaker::takeSpread() {
    // m = 0.4 .. 1.2: the angle between the microphones, as modulation depth and phase.
    const float m = (params[kMicrophoneSpread] + 0.5f) * 0.8f;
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

void RotarySpeaker::startFromRest() {
    crossoverFilter.clear();
    hornPresenceFilter.clear();
    hornLowFilter.clear();
    resetAllpassStages();
    zeroSignals();
    if (!spreadReady.load(std::memory_order_relaxed)) takeSpread();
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

    if (!spreadReady.load(std::memory_order_relaxed)) takeSpread();

    // Stepped every 5th frame, a triangle of rate 5 x speed turns once per rotor turn.
    drumLfoA.setRate(drumSpeed * 5.0f, Lfo::kTriangle);
    drumLfoB.setRate(drumSpeed * 5.0f, Lfo::kTriangle);
    hornLfoA.setRate(hornSpeed * 5.0f, Lfo::kTriangle);
    hornLfoB.setRate(hornSpeed * 5.0f, Lfo::kTriangle);
}

RotarySpeaker::Sweep RotarySpeaker::updateModulators(bool complex) {
    // A drum slow speed of exactly 0 stops the drum modulation, in slow and in fast mode.
    const bool drumModulated = drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f;
    const float hornA = hornLfoA.step(), hornB = hornLfoB.step();
    const float drumA = drumModulated ? drumLfoA.step() : 0.0f;
    return modulate(complex, drumModulated, hornA, hornB, drumA, drumLfoB.step());
}

RotarySpeaker::Sweep RotarySpeaker::modulate(bool complex, bool drumModulated, float hornA, float hornB,
                                             float drumA, float drumB) {
    Sweep sweep;
    hornPhaseA = hornA;
    hornPhaseB = 1.0f - hornPhaseA;
    sweep.delayC = hornPhaseA * 0.8f + 10.0f;
    sweep.delayD = hornPhaseB * 0.8f + 17.0f;
    hornPhaseB = hornB;
    hornModA = spreadGain * hornPhaseA + spreadOffset;
    hornModB = spreadGain * hornPhaseB + spreadOffset;

    // The allpass coefficient sweeps from about 0.898 down to about 0.785.
    float cosA, cosB;
    lanes::cosOfTwo(hornPhaseA * 1.8f, hornPhaseB * 1.8f, cosA, cosB);
    sweep.cornerA = (1.0f - cosA + 1.0f) * 0.054f;
    sweep.cornerB = (1.0f - cosB + 1.0f) * 0.054f;

    if (drumModulated) {
        drumPhaseA = drumA;
        drumPhaseB = 1.0f - drumPhaseA;
    }
    sweep.sweepReflections = complex;
    sweep.delayF = drumPhaseA + 15.0f;
    sweep.delayE = drumPhaseB + 25.0f;
    drumPhaseB = drumB;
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
    const int32_t counter = sampleCounter;
    oneFrame.plan(&counter, 1);
    Output out;
    processRun(&x, &counter, oneFrame, &out.left, &out.right);
    return out;
}

bool RotarySpeaker::present(Line which) const { return lines[which] && lines[which]->usable(); }

int RotarySpeaker::reflectionReach() const {
    // The reflections are read for a whole run before it is written; at the organ's rates they
    // are far longer than a run, and at the lowest a run goes in pieces of what they reach.
    int reach = ControlTicks::kMaxFrames;
    for (Line which : {kLineA, kLineB})
        if (present(which) && lines[which]->readAheadFrames() < reach) reach = lines[which]->readAheadFrames();
    return reach;
}

void RotarySpeaker::processRun(const float* x, const int32_t* counters, const ControlTicks& ticks,
                               float* left, float* right) {
    if (lanes::wideLanes()) {
        runPiecesAvx2(x, counters, ticks, left, right);
        return;
    }
    runPieces(x, counters, ticks, left, right);
}

TWX9_BUILT_FOR_AVX2 void RotarySpeaker::runPiecesAvx2(const float* x, const int32_t* counters,
                                                      const ControlTicks& ticks, float* left, float* right) {
    runPieces(x, counters, ticks, left, right);
}

void RotarySpeaker::runPieces(const float* x, const int32_t* counters, const ControlTicks& ticks,
                              float* left, float* right) {
    const int frames = ticks.frame(ticks.ticks());
    const int reach = reflectionReach();
    if (reach >= frames) {
        runPiece(x, ticks, left, right);
        return;
    }
    for (int done = 0; done < frames; done += reach) {
        const int n = frames - done < reach ? frames - done : reach;
        piece.plan(counters + done, n);
        runPiece(x + done, piece, left + done, right + done);
    }
}

void RotarySpeaker::runPiece(const float* x, const ControlTicks& ticks, float* left, float* right) {
    const bool complex = params[kComplexOn] > 0.5f;
    const bool drumModulated = drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f;
    const float volume = params[kVolumeMaster];
    runRecursion(x, ticks, complex, drumModulated);
    runSweptLines(ticks, complex);
    runChannelSums(ticks, complex, volume, left, right);
}

// Lane 0 carries microphone channel 1 (chain A, line A), lane 1 channel 2 (chain B, line B);
// for the two filters on the horn band lane 0 is the presence filter, lane 1 the bottom filter.
void RotarySpeaker::runRecursion(const float* x, const ControlTicks& ticks, bool complex,
                                 bool drumModulated) {
    const int frames = ticks.frame(ticks.ticks());
    // The reflections' outputs for the run; each is replaced by the line's input of its frame.
    float* const lineA = run.lineA;
    float* const lineB = run.lineB;
    // A line that could not be had reflects nothing.
    for (Line which : {kLineA, kLineB}) {
        float* const out = which == kLineA ? lineA : lineB;
        if (present(which)) {
            lines[which]->readAhead(out, frames);
        } else {
            for (int i = 0; i < frames; ++i) out[i] = 0.0f;
        }
    }
    // What the recursion takes of them, flushed, both channels side by side: two frames a step.
    {
        int i = 0;
        for (; i + 2 <= frames; i += 2)
            flush(lanes::Float4::interleavedTwo(lineA + i, lineB + i)).store(run.echoPair[i]);
        if (i < frames) flush(lanes::Float4(lanes::pair(lineA[i], lineB[i]))).storeTwo(run.echoPair[i]);
    }

    // A run on one input value that the filters on it have come to rest on, with nothing loud
    // enough to open the phase stages: the horn and drum signals then change only at the ticks,
    // where their modulators do, and only the reflections move from frame to frame.
    const Rest rest = restOf(x, frames);

    // The crossover runs a frame ahead of the horn band, in lane 0 beside it (the horn band's
    // filters in lanes 1 and 2): the crossover hears only the input, so one step of the lanes
    // takes the crossover to frame i + 1 and the band to frame i, each lane its own filter.
    StateVariableFilter crossover = crossoverFilter;
    if (!rest.rests && frames > 0) crossover.process(x[0]);
    StateVariableFilter* const frontFilters[3] = {&crossover, &hornPresenceFilter, &hornLowFilter};
    StateVariableFilterLanes front(frontFilters, 3);

    // Phase stage k of the run is stage 7 - k of chain A and stage 3 - k of chain B.
    AllpassStage stages[8];
    for (int k = 0; k < 8; ++k) stages[k] = phaseStages[k];
    AllpassStage* const chainStage[4][2] = {
        {&stages[7], &stages[3]}, {&stages[6], &stages[2]}, {&stages[5], &stages[1]}, {&stages[4], &stages[0]}};
    AllpassStageLanes chain[4];
    for (int k = 0; k < 4; ++k) chain[k] = AllpassStageLanes(chainStage[k], 2);
    // Their memories in locals through the run, which the compiler keeps in registers.
    lanes::Float4 memory0 = chain[0].memories(), memory1 = chain[1].memories(), memory2 = chain[2].memories(),
                  memory3 = chain[3].memories();
    // The four stages of a chain always take their corners together, so one pair of
    // coefficients, chain A's and chain B's, serves all four.
    lanes::Float4 stageCoefficients = lanes::pair(stages[7].currentCoefficient(), stages[3].currentCoefficient());
    using lanes::Float4;
    Float4 phaseOut = lanes::pair(phaseOutA, phaseOutB);
    Float4 reflections = lanes::pair(echo1, echo2);
    // What each line feeds back: the other line's output of the previous frame.
    Float4 fedBack = lanes::pair(echo2, echo1Previous);
    float horn = hornSignal, drum = drumSignal;
    Float4 horns = lanes::pair(hornA, hornB), drums = lanes::pair(drumA, drumB);

    const bool steady = rest.rests;
    rested = steady;
    if (steady) {
        horn = rest.horn;
        drum = rest.drum;
    }

    // Frame i's reflection lines take their inputs at rest; what the later passes read is kept.
    const auto reflect = [&](int i, Float4 inputs) {
        lineA[i] = inputs.lane<0>();
        lineB[i] = inputs.lane<1>();
        fedBack = lanes::swapped(reflections.v);
        run.horn[i] = horn;
        run.drum[i] = drum;
        horns.storeTwo(run.hornPair[i]);
        drums.storeTwo(run.drumPair[i]);
    };

    // The rotors' four oscillators step side by side once they all run triangles (from the first
    // rotor tick on), the drum's first one only while the drum turns.
    Lfo* const rotorLfos[4] = {&hornLfoA, &hornLfoB, &drumLfoA, &drumLfoB};
    TriangleLanes triangles(rotorLfos);
    bool inLanes = TriangleLanes::fit(rotorLfos);
    const lanes::Mask4 everyRotorLfo = lanes::lanesOf(0xf), allButDrumA = lanes::lanesOf(0xb);

    run.weight[0] = ownChannelWeight;
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        // Values that only change at the ticks. Each channel's full horn band follows the other
        // microphone's modulator, the subtracted bottom of the band its own.
        const Float4 otherMod = lanes::pair(hornModB + 3.0f, hornModA + 3.0f);
        const Float4 ownMod = lanes::pair(hornModA + 3.0f, hornModB + 3.0f);
        const Float4 drumGain = lanes::pair(drumModA * 0.6f + 1.0f, drumModB * 0.6f + 1.0f);
        const Float4 feedback = crossFeedback;
        if (steady) {
            // The frame below with what does not move taken out of it, the same operations.
            drums = drum;
            if (drumModulated) drums = drumGain * drums;
            const Float4 bottomPart = rest.bottom * 16.5f;
            horns = flush(Float4(horn) * otherMod * Float4(3.3f) - bottomPart * ownMod);
            horns = horns + phaseOut;
            const Float4 unmoved = horns + drums - Float4(lanes::swapped(horns.v)) * Float4(0.3f);
            for (int i = start; i < end; ++i) {
                reflections = Float4::loadTwo(run.echoPair[i]);
                reflect(i, unmoved - feedback * fedBack);
            }
            start = end;
        }
        // The recursive part of a frame: the filters, the horn signal and the phase stages with
        // their feedback; the rest of it follows the run in pairs of frames (below). The last
        // frame of the run has no next one for the crossover: its lane is held there.
        const auto frame = [&](int i, auto last) {
            const Float4 crossed = front.highOutputs();
            drum = 5.0f * front.lowOutputs().lane<0>();
            const float high = crossed.lane<0>();

            const Float4 highs = _mm_shuffle_ps(crossed.v, crossed.v, _MM_SHUFFLE(0, 0, 0, 0));
            Float4 bandLow;
            if constexpr (decltype(last)::value) {
                const StateVariableFilterLanes before = front;
                bandLow = front.process(_mm_move_ss(highs.v, _mm_set_ss(x[i])));
                front.holdFirstLane(before);
            } else {
                bandLow = front.process(_mm_move_ss(highs.v, _mm_set_ss(x[i + 1])));
            }
            horn = static_cast<float>(high + bandLow.lane<1>() * 0.3);
            run.horn[i] = horn;
            run.drum[i] = drum;
            run.bottom[i] = bandLow.lane<2>() * 16.5f;

            Float4 v = phaseOut * Float4(0.33f) + Float4(horn);
            v = AllpassStage::step(v, memory0, stageCoefficients);
            v = AllpassStage::step(v, memory1, stageCoefficients);
            v = AllpassStage::step(v, memory2, stageCoefficients);
            v = AllpassStage::step(v, memory3, stageCoefficients);
            phaseOut = v;
            phaseOut.storeTwo(run.phase[i]);
        };
        otherMod.storeTwo(run.otherMod[t]);
        ownMod.storeTwo(run.ownMod[t]);
        drumGain.storeTwo(run.drumGain[t]);
        run.feedback[t] = crossFeedback;
        const int plain = end == frames ? end - 1 : end;
        for (int i = start; i < plain; ++i) frame(i, std::false_type{});
        if (plain < end && start <= plain) frame(plain, std::true_type{});
        if (t == ticks.ticks()) break;
        if (ticks.counter(t) % 100 == 0) {
            triangles.store(rotorLfos);
            updateRotors();
            triangles = TriangleLanes(rotorLfos);
            inLanes = TriangleLanes::fit(rotorLfos);
        }
        if (inLanes) {
            const bool drumTurns = drumSlowSpeed.load(std::memory_order_relaxed) > 0.0f;
            const Float4 phases = triangles.step(drumTurns ? everyRotorLfo : allButDrumA);
            run.sweep[t] = modulate(complex, drumTurns, phases.lane<0>(), phases.lane<1>(), phases.lane<2>(),
                                    phases.lane<3>());
        } else {
            run.sweep[t] = updateModulators(complex);
        }
        // Every stage of a chain takes the same corner; the stages themselves only need the
        // corners of the last tick, at the end.
        stageCoefficients = lanes::pair(AllpassStage::coefficientOf(run.sweep[t].cornerA),
                                        AllpassStage::coefficientOf(run.sweep[t].cornerB));
        run.weight[t + 1] = ownChannelWeight;
        start = end;
    }
    if (inLanes) triangles.store(rotorLfos);
    if (!steady && frames > 0) {
        reflectRun(ticks, drumModulated, fedBack);
        horns = Float4::loadTwo(run.hornPair[frames - 1]);
        drums = Float4::loadTwo(run.drumPair[frames - 1]);
        reflections = Float4::loadTwo(run.echoPair[frames - 1]);
        fedBack = lanes::swapped(reflections.v);
    }
    if (ticks.ticks() > 0) applySweep(run.sweep[ticks.ticks() - 1], stages);
    if (present(kLineA)) lines[kLineA]->writeBehind(lineA, frames);
    if (present(kLineB)) lines[kLineB]->writeBehind(lineB, frames);

    front.store(frontFilters, 3);
    crossoverFilter = crossover;
    chain[0].setMemories(memory0);
    chain[1].setMemories(memory1);
    chain[2].setMemories(memory2);
    chain[3].setMemories(memory3);
    for (int k = 0; k < 4; ++k) chain[k].store(chainStage[k], 2);
    for (int k = 0; k < 8; ++k) phaseStages[k] = stages[k];
    phaseOutA = phaseOut.lane<0>();
    phaseOutB = phaseOut.lane<1>();
    echo1 = reflections.lane<0>();
    echo2 = reflections.lane<1>();
    echo1Previous = fedBack.lane<1>();
    hornSignal = horn;
    drumSignal = drum;
    hornLowSignal = hornLowFilter.low();
    hornA = horns.lane<0>();
    hornB = horns.lane<1>();
    drumA = drums.lane<0>();
    drumB = drums.lane<1>();
}

// Two frames a vector, channel 1 and 2 of frame i in lanes 0 and 1 and of frame i + 1 in lanes 2
// and 3, or one frame in lanes 0 and 1: the horn and drum signals of each channel and what the
// reflection lines take, from what the recursion kept; firstFedBack is what frame 0 feeds back.
void RotarySpeaker::reflectRun(const ControlTicks& ticks, bool drumModulated, lanes::Float4 firstFedBack) {
    using lanes::Float4;
    // Each channel's full horn band follows the other microphone's modulator, the subtracted
    // bottom of the band its own; each line feeds back the other line's output of the frame
    // before.
    const auto inputsOf = [drumModulated](Float4 horn, Float4 bottom, Float4 drum, Float4 phase, Float4 fedBack,
                                          Float4 otherMod, Float4 ownMod, Float4 drumGain, Float4 feedback,
                                          Float4& horns, Float4& drums) {
        horns = flush(horn * otherMod * Float4(3.3f) - bottom * ownMod) + phase;
        drums = drumModulated ? drumGain * drum : drum;
        const Float4 otherChannel = lanes::pairsSwapped(horns.v);
        return horns + drums - otherChannel * Float4(0.3f) - feedback * fedBack;
    };
    // A pair of floats in lanes 0 and 1 and again in 2 and 3; a float twice, then the next twice.
    const auto each = [](const float* two) { return Float4::interleavedTwo(two, two); };
    // A pair of floats in lanes 0 and 1 and again in 2 and 3. Pairs of frames go stretch by
    // stretch, as the modulators and the feedback do; a stretch's odd frame goes alone.
    const auto twice = [](const float* pair) {
        const Float4 p = Float4::loadTwo(pair);
        return Float4(lanes::lowPairs(p.v, p.v));
    };
    int start = 0;
    for (int t = 0; t <= ticks.ticks(); ++t) {
        const int end = ticks.frame(t);
        const Float4 feedback = run.feedback[t];
        int i = start;
        if (end - start >= 2) {
            const Float4 otherMod = twice(run.otherMod[t]), ownMod = twice(run.ownMod[t]);
            const Float4 drumGain = twice(run.drumGain[t]);
            for (; i + 2 <= end; i += 2) {
                const Float4 fedBack =
                    i == 0 ? Float4(lanes::lowPairs(firstFedBack.v, lanes::swapped(Float4::loadTwo(run.echoPair[0]).v)))
                           : Float4(lanes::pairsSwapped(Float4::load(run.echoPair[i - 1]).v));
                Float4 horns, drums;
                const Float4 inputs = inputsOf(each(run.horn + i), each(run.bottom + i), each(run.drum + i),
                                               Float4::load(run.phase[i]), fedBack, otherMod, ownMod, drumGain,
                                               feedback, horns, drums);
                inputs.storeApart(run.lineA + i, run.lineB + i);
                horns.store(run.hornPair[i]);
                drums.store(run.drumPair[i]);
            }
        }
        if (i < end) {
            const Float4 fedBack = i == 0 ? firstFedBack : Float4(lanes::swapped(Float4::loadTwo(run.echoPair[i - 1]).v));
            Float4 horns, drums;
            const Float4 inputs =
                inputsOf(Float4(run.horn[i]), Float4(run.bottom[i]), Float4(run.drum[i]), Float4::loadTwo(run.phase[i]),
                         fedBack, Float4::loadTwo(run.otherMod[t]), Float4::loadTwo(run.ownMod[t]),
                         Float4::loadTwo(run.drumGain[t]), feedback, horns, drums);
            run.lineA[i] = inputs.lane<0>();
            run.lineB[i] = inputs.lane<1>();
            horns.storeTwo(run.hornPair[i]);
            drums.storeTwo(run.drumPair[i]);
        }
        start = end;
    }
}

RotarySpeaker::Rest RotarySpeaker::restOf(const float* x, int frames) const {
    // A single frame has nothing to share with others (and the frame-by-frame entry, which
    // comes here one frame at a time, stays the plain computation the runs are held to).
    Rest rest;
    if (frames < 2) return rest;
    for (int i = 1; i < frames; ++i)
        if (!sameBits(x[i], x[0])) return rest;
    // Both filters where one more sample leaves them...
    StateVariableFilter crossoverAfter = crossoverFilter;
    crossoverAfter.process(x[0]);
    if (!crossoverAfter.sameState(crossoverFilter)) return rest;
    const StateVariableFilter* const hornFilters[2] = {&hornPresenceFilter, &hornLowFilter};
    const StateVariableFilterLanes hornBand(hornFilters, 2);
    StateVariableFilterLanes bandAfter = hornBand;
    const lanes::Float4 bandLow = bandAfter.process(lanes::Float4(crossoverFilter.high()));
    if (!bandAfter.sameState(hornBand)) return rest;
    // ... and the phase stages closed: silent so far, and their input below what opens them.
    const float horn = static_cast<float>(crossoverFilter.high() + bandLow.lane<0>() * 0.3);
    if (!(std::fabs(horn) < kFlushThreshold)) return rest;
    if (!sameBits(phaseOutA, 0.0f) || !sameBits(phaseOutB, 0.0f))
        return rest;
    rest.rests = true;
    rest.horn = horn;
    rest.drum = 5.0f * crossoverFilter.low();
    rest.bottom = bandLow.lane<1>();
    return rest;
}

namespace {

// processStretches for a set of lines of which some could not be had (null): those give
// silence, the others run frame by frame and take their delays between the stretches alike.
template <class NewDelays>
void processStretchesWithGaps(DelayLine* const* lines, int count, const float* const* in, int inStride,
                              float (*out)[4], const ControlTicks& ticks, NewDelays&& newDelays) {
    int start = 0;
    for (int t = 0;; ++t) {
        for (int i = start; i < ticks.frame(t); ++i)
            for (int k = 0; k < count; ++k) out[i][k] = lines[k] ? lines[k]->process(in[k][i * inStride]) : 0.0f;
        if (t == ticks.ticks()) break;
        float ms[4] = {};
        const int setMask = newDelays(t, ms);
        for (int k = 0; k < count; ++k)
            if ((setMask & (1 << k)) && lines[k]) lines[k]->setDelayMs(ms[k]);
        start = ticks.frame(t);
    }
}

}  // namespace

void RotarySpeaker::runSweptLines(const ControlTicks& ticks, bool complex) {
    // Lanes: c1, e1, c2, e2 in Complex mode, otherwise c1, c2; lines E and F sweep only in
    // Complex mode, and are neither written nor read otherwise.
    const Line order[4] = {kLineC, kLineE, kLineD, kLineF};
    const Line plainOrder[2] = {kLineC, kLineD};
    const int count = complex ? 4 : 2;
    DelayLine* used[4];
    bool everyLine = true;
    for (int k = 0; k < count; ++k) {
        const Line which = complex ? order[k] : plainOrder[k];
        used[k] = present(which) ? lines[which] : nullptr;
        everyLine = everyLine && used[k];
    }
    const float* const complexIn[4] = {&run.hornPair[0][0], &run.echoPair[0][0], &run.hornPair[0][1],
                                       &run.echoPair[0][1]};
    const float* const plainIn[2] = {&run.hornPair[0][0], &run.hornPair[0][1]};
    const float* const* in = complex ? complexIn : plainIn;
    const auto delays = [&](int t, float* ms) {
        const Sweep& sweep = run.sweep[t];
        if (!complex) {
            ms[0] = sweep.delayC;
            ms[1] = sweep.delayD;
            return 0x3;
        }
        ms[0] = sweep.delayC;
        ms[1] = sweep.delayE;
        ms[2] = sweep.delayD;
        ms[3] = sweep.delayF;
        return sweep.sweepReflections ? 0xf : 0x5;
    };
    if (everyLine) {
        DelayLine::processStretches(used, count, in, 2, run.swept, ticks, delays);
    } else {
        processStretchesWithGaps(used, count, in, 2, run.swept, ticks, delays);
    }
}

void RotarySpeaker::runChannelSums(const ControlTicks& ticks, bool complex, float volume,
                                   float* left, float* right) {
    // Channel 1 and 2 side by side, for one frame in lanes 0 and 1 or for two in all four. The
    // two terms weighted 1.5 are summed in double precision, and so is each lane here.
    const __m128 volumes = _mm_set1_ps(volume);
    // In Complex mode the swept lines give c1, e1, c2, e2: the Doppler lines c are added first,
    // the reflections e last (the modulated drum reaches the output only through them);
    // otherwise the lines c1, c2 first and the drum last. Either way (horn 0.3 + echo 1.5 + X) + Y.
    const auto floatSum = [](__m128 hornAB, __m128 echo, __m128 first, __m128 last) {
        const __m128 base = _mm_add_ps(_mm_mul_ps(hornAB, _mm_set1_ps(0.3f)), _mm_mul_ps(echo, _mm_set1_ps(1.5f)));
        return _mm_add_ps(_mm_add_ps(base, first), last);
    };
    // The channels from the double sums, the other channel's share and the volume.
    const auto output = [&volumes](__m128 channels, __m128 weight) {
        channels = _mm_mul_ps(channels, _mm_set1_ps(0.033f));
        const __m128 other = lanes::pairsSwapped(channels);
        return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(weight, channels), other), volumes);
    };
    const auto one = [&](int i, __m128 weight) {
        const __m128 swept = _mm_loadu_ps(run.swept[i]);
        const __m128 sum = complex ? floatSum(lanes::pair(run.hornPair[i][0], run.hornPair[i][1]),
                                              lanes::pair(run.echoPair[i][0], run.echoPair[i][1]),
                                              lanes::evenLanes(swept, swept), lanes::oddLanes(swept, swept))
                                   : floatSum(lanes::pair(run.hornPair[i][0], run.hornPair[i][1]),
                                              lanes::pair(run.echoPair[i][0], run.echoPair[i][1]), swept,
                                              lanes::pair(run.drumPair[i][0], run.drumPair[i][1]));
        const __m128d hornPart = _mm_set1_pd(1.5 * run.horn[i]);
        const __m128d drumPart = _mm_set1_pd(1.5 * run.drum[i]);
        const __m128 out = output(_mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(hornPart, _mm_cvtps_pd(sum)), drumPart)), weight);
        left[i] = lanes::first(out);
        right[i] = lanes::second(out);
    };

    // Where the weight holds throughout the run (it moves only with the spread), two frames a
    // step, ticks or not.
    const int frames = ticks.frame(ticks.ticks());
    bool oneWeight = true;
    for (int t = 1; t <= ticks.ticks(); ++t)
        oneWeight = oneWeight && sameBits(run.weight[t], run.weight[0]);
    int done = 0;
    if (oneWeight) {
        const __m128 weight = _mm_set1_ps(run.weight[0]);
        for (; done + 2 <= frames; done += 2) {
            const int i = done;
            const __m128 s0 = _mm_loadu_ps(run.swept[i]), s1 = _mm_loadu_ps(run.swept[i + 1]);
            const __m128 hornAB = _mm_loadu_ps(run.hornPair[i]), echo = _mm_loadu_ps(run.echoPair[i]);
            const __m128 sum = complex ? floatSum(hornAB, echo, lanes::evenLanes(s0, s1), lanes::oddLanes(s0, s1))
                                       : floatSum(hornAB, echo, lanes::lowPairs(s0, s1), _mm_loadu_ps(run.drumPair[i]));
            const __m128d hornParts = _mm_mul_pd(_mm_set1_pd(1.5), _mm_cvtps_pd(lanes::Float4::loadTwo(run.horn + i).v));
            const __m128d drumParts = _mm_mul_pd(_mm_set1_pd(1.5), _mm_cvtps_pd(lanes::Float4::loadTwo(run.drum + i).v));
            const __m128d firstFrame = _mm_add_pd(_mm_add_pd(_mm_unpacklo_pd(hornParts, hornParts), _mm_cvtps_pd(sum)),
                                                  _mm_unpacklo_pd(drumParts, drumParts));
            const __m128d secondFrame =
                _mm_add_pd(_mm_add_pd(_mm_unpackhi_pd(hornParts, hornParts), _mm_cvtps_pd(_mm_movehl_ps(sum, sum))),
                           _mm_unpackhi_pd(drumParts, drumParts));
            const __m128 out = output(lanes::lowPairs(_mm_cvtpd_ps(firstFrame), _mm_cvtpd_ps(secondFrame)), weight);
            lanes::Float4(out).storeApart(left + i, right + i);
        }
    }
    int start = 0;
    for (int t = 0;; ++t) {
        const int end = ticks.frame(t);
        const __m128 weight = _mm_set1_ps(run.weight[t]);
        for (int i = start > done ? start : done; i < end; ++i) one(i, weight);
        if (t == ticks.ticks()) break;
        start = end;
    }
}

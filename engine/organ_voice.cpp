// The organ voice: table read, 6-sample envelope ticks, filtered-noise key click, percussion.
#include "engine/organ_voice.h"

#include <cmath>

#include "dsp/lane_choice.h"
#include "dsp/lanes.h"
#include "dsp/organ_math.h"
#include "engine/table_read.h"
#include "engine/voice_avx2.h"

namespace {

constexpr float kPi = 3.1415927f;

using table_read::flushedOutput;
using table_read::steppedPosition;
using table_read::tableSample;
using table_read::wrapLongStep;

// One sample of the table read at `position`, which moves on by `increment`. Sample 255 takes
// its second point from the next table in the block (or the guard).
inline float readTable(const float* table, float& position, float increment, float length, float level) {
    const int i = static_cast<int>(position);
    const float out = tableSample(table[i], table[i + 1], position - static_cast<float>(i), level);
    position = steppedPosition(position, increment, length);
    // Only a step longer than the table (a high key, bent up, at a very low sample rate) gets
    // here; the read position must stay inside the table.
    if (position >= length) position = wrapLongStep(position, length);
    return out;
}

// The percussion oscillator one sample on, two multiplications; gives the tone at the level
// `square`, the square of its envelope.
inline float percussionTone(float& cosine, float& sine, float coefficient, float volume, float square) {
    cosine -= coefficient * sine;
    sine += coefficient * cosine;
    return cosine * volume * square;
}

}  // namespace

OrganVoice::OrganVoice() {
    // MIDI note k; built by repeated multiplication in double, as the tuning was measured.
    double frequency = 8.175798915636872;
    for (int k = 0; k < kNotes; ++k) {
        noteFrequency[k] = static_cast<float>(frequency);
        frequency *= 1.059463094359;
    }
}

void OrganVoice::updateRates() {
    const float s = sampleRate / 44100.0f;
    clickRate = 0.004f / s;
    attackRate = 0.1f / s;
    fadeRate = 0.03f / s;
    if (sustain > 0.0f) {
        releaseRate = ((1.0f - sustain) * 0.0005f + 0.0001f) / s;
        // A sustain time far above 1 would make the step negative, and the released note would
        // grow until it overflowed; it takes the longest release the knob gives instead.
        if (!(releaseRate > 0.0f)) releaseRate = ((1.0f - 1.0001f) * 0.0005f + 0.0001f) / s;
    } else if (s >= 1.0f) {
        releaseRate = 0.95f / s;
    } else {
        // 0.95 / s would reach 1 at 41895 Hz and never decay below it. Below 44100 Hz the
        // per-tick factor is derived from the rate instead, so the release keeps the time it
        // has at 44100 Hz (about 18 ms to -60 dB) whatever the tick length.
        releaseRate = powOf(0.95f, 1.0f / s);
    }
    percussionDecay = percussionFade * 0.00035f / s * 3.0f;
    // A fade time far above 1 would make the percussion grow without end, louder than anything
    // else the organ plays; it ends with the first step of its decay instead.
    if (!(percussionDecay > 0.0f)) percussionDecay = 1.0f;
    const int k = currentKey;
    phaseIncrement = static_cast<float>(static_cast<double>(tableLength) /
                                        static_cast<double>(sampleRate)) *
                     noteFrequency[k] * bendFactor;
    if (percussionState == Percussion::Off) {
        // A sounding percussion tone keeps its pitch; only a new one follows the bend.
        float g = percussionRegister * noteFrequency[k];
        while (g > 3800.0f && std::isfinite(g)) g *= 0.5f;
        percussionCoefficient = 2.0f * sinOf(bendFactor * kPi * g / sampleRate);
        percussionCos = 0.5f;
        percussionSin = 0.0f;
    }
}

void OrganVoice::percussionEnvelopeTick(Percussion& state, float& level) const {
    switch (state) {
    case Percussion::Attack:
        level += attackRate;
        // No clamp: the decay starts from where the attack ended.
        if (level >= 1.0f) state = Percussion::Decay;
        break;
    case Percussion::Decay:
        level -= percussionDecay;
        break;
    case Percussion::Release:
        level -= fadeRate;
        break;
    case Percussion::Off:
        break;
    }
    if ((state == Percussion::Decay || state == Percussion::Release) && level <= 0.0f) {
        level = 0.0f;
        state = Percussion::Off;
    }
}

void OrganVoice::startPercussionIfEnabled() {
    if (percussionEnabled && percussionVolume > 0.0f && percussionRegister > 0.0f) {
        percussionState = Percussion::Attack;
        percussionEnvelope = 0.0f;
    }
}

void OrganVoice::start(int key, int, const float* table, int length, float bend, bool percussionOn,
                       float click, float sustainValue) {
    waveTable = table;
    tableLength = length;
    bendFactor = bend;
    percussionEnabled = percussionOn;
    clickLevel = click;
    sustain = sustainValue;
    if (clickLevel > 0.0f) {
        float cutoff = (noteFrequency[key] + 70.0f) * 16.0f;
        if (cutoff > 5000.0f) cutoff = 5000.0f;
        clickFilter.set(cutoff, 0.1f, sampleRate);
        clickKeyScale = static_cast<float>(key * key) * 0.0008f;
    }
    if (currentKey >= 0) {
        // Still sounding: the old note keeps its key, phase and increment while it fades.
        pendingKey = key;
        envelopeState = Envelope::FadeOut;
        percussionState = Percussion::Release;
        active = Activity::Sounding;
        return;
    }
    envelopeState = Envelope::Attack;
    currentKey = key;
    envelope = 0.0f;
    phase = 0.0f;
    percussionState = Percussion::Off;
    updateRates();
    startPercussionIfEnabled();
    active = Activity::Sounding;
}

void OrganVoice::release(int key) {
    if (key == currentKey && pendingKey >= 0) {
        if (pendingKey == key) {
            // The key was struck again while it sounded and is now let go before the fresh note
            // could start: under the pedal the fresh note starts and is held, otherwise it is
            // dropped and the fade ends the note, as the key is up.
            if (sustainPedalDown)
                active = Activity::Sustained;
            else
                pendingKey = -1;
        }
        envelopeState = Envelope::FadeOut;
    } else if (!sustainPedalDown) {
        // Also a release of the waiting key: the fade becomes the old note's release, and the
        // waiting key, which will now never start, is dropped with it.
        if (key == pendingKey) pendingKey = -1;
        envelopeState = Envelope::Release;
    } else {
        active = Activity::Sustained;
    }
}

void OrganVoice::setSustainPedal(bool down) {
    if (down == sustainPedalDown) return;
    if (!down && active == Activity::Sustained) {
        envelopeState = Envelope::Release;
        // A key waiting here was let go under the pedal, so it must never start: kept, a
        // note-off of the sounding key would turn this release back into the fade, start it,
        // and nothing would release it again.
        pendingKey = -1;
    }
    sustainPedalDown = down;
}

void OrganVoice::setBend(float factor) {
    bendFactor = factor;
    // A voice without a key has no note to retune; its next start computes the rates.
    if (currentKey >= 0) updateRates();
}

void OrganVoice::setSampleRate(float rate) {
    sampleRate = rate;
    clickFilter.setSampleRate(rate);
    // A note still sounding would otherwise keep the steps of the old rate: its pitch would be
    // wrong, and after an absurd rate its fade could take longer than any session.
    if (currentKey >= 0) updateRates();
}

void OrganVoice::setPercussion(float volume, float registerHarmonic, float fade) {
    if (volume >= 0.0f) percussionVolume = 2.0f * volume;
    if (registerHarmonic >= 0.0f) percussionRegister = registerHarmonic;
    if (fade >= 0.0f) percussionFade = 1.0f - fade + 0.5f;
}

void OrganVoice::fadeOut() {
    pendingKey = -1;
    envelopeState = Envelope::FadeOut;
}

void OrganVoice::reset() {
    silence();
    // What a suspend keeps: the pedal, the note's click and sustain, the percussion settings.
    sustainPedalDown = false;
    clickLevel = 0.0f;
    sustain = 0.0f;
    percussionEnabled = false;
    percussionRegister = 0.0f;
    percussionVolume = 0.0f;
}

void OrganVoice::silence() {
    currentKey = -1;
    pendingKey = -1;
    envelope = 0.0f;
    envelopeState = Envelope::Idle;
    phase = 0.0f;
    phaseIncrement = 0.0f;
    output = 0.0f;
    percussionEnvelope = 0.0f;
    active = Activity::Free;
    bendFactor = 1.0f;
}

float OrganVoice::render(ClickNoise& noise) {
    if (active == Activity::Free || currentKey < 0) return 0.0f;

    output = readTable(waveTable, phase, phaseIncrement, static_cast<float>(tableLength), envelope);

    if (++envelopeTick > 5) {
        envelopeTick = 0;
        switch (envelopeState) {
        case Envelope::Attack:
            if (clickLevel <= 0.0f) envelope += attackRate;
            if (envelope > 1.0f) {
                envelope = 1.0f;
                envelopeState = Envelope::AttackComplete;
            }
            break;
        case Envelope::AttackComplete:
            envelopeState = Envelope::Hold;
            break;
        case Envelope::Release:
            if (percussionVolume > 0.0f && sustain == 0.0f) percussionState = Percussion::Release;
            if (clickLevel > 0.0f && sustain == 0.0f) {
                clickFilter.process(noise.release() * clickLevel * 0.3f);
                output += clickFilter.band() * clickKeyScale * 0.2f;
            }
            if (sustain > 0.0f)
                envelope -= releaseRate;
            else
                envelope *= releaseRate;
            if (envelope <= 0.001f) {
                envelope = 0.0f;
                envelopeState = Envelope::Idle;
                currentKey = -1;
                // A silent voice waits for nothing, so no later note-off can find it.
                pendingKey = -1;
                phase = 0.0f;
                output = 0.0f;
                active = Activity::Free;
            }
            break;
        case Envelope::FadeOut:
            envelope -= fadeRate;
            if (envelope <= 0.0f) {
                envelope = 0.0f;
                currentKey = -1;
                if (pendingKey < 0) {
                    active = Activity::Free;
                } else {
                    currentKey = pendingKey;
                    pendingKey = -1;
                    envelopeState = Envelope::Attack;
                    phase = 0.0f;
                    percussionState = Percussion::Off;
                    updateRates();
                    startPercussionIfEnabled();
                }
            }
            break;
        case Envelope::Idle:
        case Envelope::Hold:
            break;
        }
    }

    if (envelopeState == Envelope::Attack && clickLevel > 0.0f) {
        const float e = envelope;
        clickFilter.process(noise.attack() * clickLevel * 0.3f);
        const float c = clickFilter.band() * clickKeyScale;
        envelope = e + clickRate;
        const float onset = 8.0f * e < 1.0f ? 8.0f * e : 1.0f;
        // (2 - e) lifts the start of the note, up to 1.875 at e = 0.125.
        output = onset * (2.0f - e) * (output + c);
    }

    if (percussionEnabled && percussionState != Percussion::Off) {
        output += percussionTone(percussionCos, percussionSin, percussionCoefficient, percussionVolume,
                                 percussionEnvelope * percussionEnvelope);
        if (++percussionTick > 5) {
            percussionTick = 0;
            percussionEnvelopeTick(percussionState, percussionEnvelope);
        }
    }

    output = flushedOutput(output);
    return output;
}

template <bool kPercussion>
int32_t OrganVoice::renderSteady(int32_t frames, float gain, float* mix) {
    // No envelope tick that changes anything and no click falls inside these samples, so the
    // envelope is a constant; the voice's state lives in locals and is written back at the end.
    const float* const table = waveTable;
    const float length = static_cast<float>(tableLength);
    const float increment = phaseIncrement;
    const float level = envelope;
    float position = phase;
    float out = output;
    float cosine = percussionCos, sine = percussionSin;
    const float coefficient = percussionCoefficient, volume = percussionVolume;
    float percussionLevel = percussionEnvelope;
    float percussionSquare = percussionLevel * percussionLevel;
    uint8_t tick = percussionTick;
    Percussion percussionNow = percussionState;

    int32_t n = 0;
    while (n < frames) {
        out = readTable(table, position, increment, length, level);
        if constexpr (kPercussion) {
            out += percussionTone(cosine, sine, coefficient, volume, percussionSquare);
            if (++tick > 5) {
                tick = 0;
                percussionEnvelopeTick(percussionNow, percussionLevel);
                percussionSquare = percussionLevel * percussionLevel;
            }
        }
        out = flushedOutput(out);
        mix[n] += out * gain;
        ++n;
        if constexpr (kPercussion) {
            if (percussionNow == Percussion::Off) break;
        }
    }

    phase = position;
    output = out;
    if constexpr (kPercussion) {
        percussionCos = cosine;
        percussionSin = sine;
        percussionEnvelope = percussionLevel;
        percussionTick = tick;
        percussionState = percussionNow;
    }
    envelopeTick = static_cast<uint8_t>((envelopeTick + n) % 6);
    return n;
}

void OrganVoice::renderAdd(int32_t frames, float gain, float* mix, ClickNoise& noise) {
    int32_t n = 0;
    while (n < frames) {
        if (active == Activity::Free || currentKey < 0) {
            // render() gives exactly 0 from here on. 0 times a finite gain is a signed zero, and
            // adding a zero leaves a sum that starts at +0 as it is; a wild gain makes it NaN.
            const float silent = 0.0f * gain;
            if (!(silent == 0.0f))
                for (; n < frames; ++n) mix[n] += silent;
            return;
        }
        const Envelope state = envelopeState;
        if ((state == Envelope::Attack && clickLevel > 0.0f) || envelopeTick > 5) {
            // The click changes the envelope and the noise every sample: one at a time.
            mix[n] += render(noise) * gain;
            ++n;
            continue;
        }
        // Ticks in hold (and when idle) change nothing, so those runs go to the end; otherwise
        // up to the sample before the next tick, which render() then takes.
        int32_t steady = frames - n;
        if (state != Envelope::Hold && state != Envelope::Idle) {
            const int32_t untilTick = 5 - envelopeTick;
            if (steady > untilTick) steady = untilTick;
            if (steady == 0) {
                mix[n] += render(noise) * gain;
                ++n;
                continue;
            }
        }
        if (percussionEnabled && percussionState != Percussion::Off)
            n += renderSteady<true>(steady, gain, mix + n);
        else
            n += renderSteady<false>(steady, gain, mix + n);
    }
}

void OrganVoice::renderHeld(OrganVoice* const* held, int count, const float* gains,
                            float* const* outs, int32_t frames) {
    if (lanes::wideLanes()) {
        renderHeldAvx2(held, count, gains, outs, frames);
        return;
    }
    renderHeldOn<true>(held, count, gains, outs, frames);
}

TWX9_BUILT_FOR_AVX2 void OrganVoice::renderHeldAvx2(OrganVoice* const* held, int count, const float* gains,
                                                    float* const* outs, int32_t frames) {
    renderHeldOn<false>(held, count, gains, outs, frames);
}

template <bool kByFrames>
void OrganVoice::renderHeldOn(OrganVoice* const* held, int count, const float* gains,
                              float* const* outs, int32_t frames) {
    // A lane that plays nothing, for groups smaller than their lanes: it reads two zeros at 0.
    static const float kSilentTable[2] = {0.0f, 0.0f};
    float unused[kMaxHeldRun];
    const auto handOver = [&](auto& group) {
        for (int k = 0; k < group.kLanes; ++k) {
            if (k < count) {
                const OrganVoice& v = *held[k];
                group.tables[k] = v.waveTable;
                group.out[k] = outs[k];
                group.position[k] = v.phase;
                group.increment[k] = v.phaseIncrement;
                group.envelope[k] = v.envelope;
                group.length[k] = static_cast<float>(v.tableLength);
                group.gain[k] = gains[k];
            } else {
                group.tables[k] = kSilentTable;
                group.out[k] = unused;
                group.position[k] = group.increment[k] = group.envelope[k] = group.gain[k] = 0.0f;
                group.length[k] = 256.0f;
            }
        }
    };
    const auto takeBack = [&](const auto& group) {
        for (int k = 0; k < count; ++k) {
            OrganVoice& v = *held[k];
            v.phase = group.position[k];
            if (frames > 0) v.output = group.last[k];
            v.envelopeTick = static_cast<uint8_t>((v.envelopeTick + frames) % 6);
        }
    };
    if (count > 4) {
        table_read::HeldLanes<8> eight;
        handOver(eight);
        avx2::renderHeld(eight, frames);
        takeBack(eight);
        return;
    }
    using lanes::Float4;
    table_read::HeldLanes<4> four;
    handOver(four);
    // The read positions are never negative.
    alignas(16) uint32_t index[4];
    // The samples frame by frame, the four voices side by side.
    alignas(16) float byFrame[kMaxHeldRun][4];
    table_read::runHeld<Float4>(
        four, frames,
        [&](Float4 position, Float4& a, Float4& b) {
            // Each lane's two neighbouring samples in one load, two lanes to a register, then
            // sorted into a and b.
            lanes::truncated(position, index);
            const Float4 first = Float4::loadPairs(four.tables[0] + index[0], four.tables[1] + index[1]);
            const Float4 second = Float4::loadPairs(four.tables[2] + index[2], four.tables[3] + index[3]);
            a = lanes::evenLanes(first.v, second.v);
            b = lanes::oddLanes(first.v, second.v);
        },
        [&](int32_t n, Float4 samples) {
            if constexpr (kByFrames) {
                samples.store(byFrame[n]);
            } else {
                four.out[0][n] = samples.lane<0>();
                four.out[1][n] = samples.lane<1>();
                four.out[2][n] = samples.lane<2>();
                four.out[3][n] = samples.lane<3>();
            }
        });
    if constexpr (kByFrames) {
        // Into each voice's output, four frames of the four at a time.
        int32_t n = 0;
        for (; n + 4 <= frames; n += 4) {
            Float4 voice0, voice1, voice2, voice3;
            lanes::transpose(Float4::load(byFrame[n]), Float4::load(byFrame[n + 1]), Float4::load(byFrame[n + 2]),
                             Float4::load(byFrame[n + 3]), voice0, voice1, voice2, voice3);
            voice0.store(four.out[0] + n);
            voice1.store(four.out[1] + n);
            voice2.store(four.out[2] + n);
            voice3.store(four.out[3] + n);
        }
        for (; n < frames; ++n)
            for (int k = 0; k < 4; ++k) four.out[k][n] = byFrame[n][k];
    }
    takeBack(four);
}

void OrganVoice::clearSignalState() {
    clickFilter.clear();
    phase = 0.0f;
    output = 0.0f;
    percussionCos = 0.5f;
    percussionSin = 0.0f;
    // A note keeps the click level it started with; a wild Click or drawbar value can have made
    // it infinite or NaN (NaN would hold the attack at 0 for good). Such a note loses its click.
    if (!std::isfinite(clickLevel)) clickLevel = 0.0f;
    // A huge fade time makes the percussion's decay step negative: its envelope then grows
    // without end (its square overflows long before it does) and it never stops by itself.
    const bool endless = (percussionState == Percussion::Attack || percussionState == Percussion::Decay) &&
                         !(percussionDecay > 0.0f);
    if (endless || !std::isfinite(percussionEnvelope)) {
        percussionEnvelope = 0.0f;
        percussionState = Percussion::Off;
    }
    // Likewise a huge sustain time turns the release step negative: the envelope of a released
    // note then grows until it is infinite. That note was let go; it ends as a release ends.
    if (!std::isfinite(envelope)) {
        envelope = 0.0f;
        envelopeState = Envelope::Idle;
        currentKey = -1;
        pendingKey = -1;
        active = Activity::Free;
    }
}

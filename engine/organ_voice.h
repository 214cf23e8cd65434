// One sounding key: an interpolated table read with its envelope, key click and percussion.
#pragma once

#include <cstdint>

#include "dsp/state_variable_filter.h"
#include "engine/click_noise.h"

// Every operation runs on the audio thread; the pool hands settings from other threads over
// at its own next audio-thread call, so nothing in a voice is shared.
class OrganVoice {
public:
    static constexpr int kNotes = 128;

    // The main envelope's stages. A voice freed by a fade without a waiting key stays in
    // FadeOut, not sounding; it behaves as Idle.
    enum class Envelope : uint8_t { Idle, Attack, AttackComplete, Hold, Release, FadeOut };
    enum class Percussion : uint8_t { Off, Attack, Decay, Release };
    // Sustained: still sounding, its key let go while the sustain pedal was down.
    enum class Activity : uint8_t { Free, Sounding, Sustained };

    OrganVoice();

    // Keys are voice keys, MIDI key - 12. The velocity is accepted and not used.
    void start(int key, int velocity, const float* table, int tableLength, float bend,
               bool percussionOn, float clickLevel, float sustain);
    void release(int key);
    // All notes off: drops the waiting key and fades to silence.
    void fadeOut();
    // The click draws on `noise`, the generators of the voice's pool.
    float render(ClickNoise& noise);
    // Renders `frames` samples exactly as that many render() calls would, adding each one times
    // `gain` to mix[0..frames). The caller must not let two voices that mayUseNoise() render
    // their runs one after the other: the pool's voices share the click noise, and stepping it
    // voice by voice instead of frame by frame would hand it out in another order.
    void renderAdd(int32_t frames, float gain, float* mix, ClickNoise& noise);
    // True while the voice may step its pool's click-noise generators in the next samples: an
    // attack or release with a click, or a fade that may go on into such an attack.
    bool mayUseNoise() const {
        return active != Activity::Free && currentKey >= 0 && clickLevel > 0.0f &&
               (envelopeState == Envelope::Attack || envelopeState == Envelope::Release ||
                envelopeState == Envelope::FadeOut);
    }
    // True while the voice holds its note with nothing but the table read to do: hold state,
    // no click, no percussion sounding. Such a voice stays so for a whole run.
    bool isHeldSteady() const {
        return active != Activity::Free && currentKey >= 0 && envelopeState == Envelope::Hold &&
               envelopeTick <= 5 && !(percussionEnabled && percussionState != Percussion::Off);
    }
    // Renders `frames` samples (at most kMaxHeldRun) of up to four voices, or up to eight where
    // lanes::wideLanes() says so, that are all isHeldSteady(), as render() would, and stores
    // each sample times gains[k] in outs[k]. The voices run side by side, each doing exactly
    // its own arithmetic.
    static constexpr int32_t kMaxHeldRun = 256;
    static void renderHeld(OrganVoice* const* held, int count, const float* gains,
                           float* const* outs, int32_t frames);
    // After a value that is not finite got into the signal: empties the click filter, puts the
    // table read and the percussion oscillator back to their start and repairs what a wild
    // value left behind, while a held note goes on sounding.
    void clearSignalState();
    void setSustainPedal(bool down);
    void setBend(float factor);
    // A sounding note takes the new rate's steps at once; the rest follow at its next start.
    void setSampleRate(float rate);
    // Each value is taken only if it is 0 or more.
    void setPercussion(float volume, float registerHarmonic, float fade);
    void reset();
    // Immediate stop at suspend; the pedal state and the percussion settings stay.
    void silence();

    bool isActive() const { return active != Activity::Free; }
    bool holdsKey(int key) const { return key == currentKey || key == pendingKey; }

    // What a test needs to see of the voice.
    int key() const { return currentKey; }
    int waitingKey() const { return pendingKey; }
    Envelope state() const { return envelopeState; }
    Percussion percussion() const { return percussionState; }
    float envelopeLevel() const { return envelope; }
    float increment() const { return phaseIncrement; }
    float releaseStep() const { return releaseRate; }
    float percussionStep() const { return percussionCoefficient; }
    float percussionLevel() const { return percussionVolume; }
    float frequencyOf(int key) const { return noteFrequency[key]; }

private:
    // renderHeld after its dispatch, and the same built for AVX2. kByFrames: the four lanes'
    // samples go to the voices' outputs through a transpose of four frames at a time, for the
    // four-float instructions that take a shuffle for each lane stored alone.
    template <bool kByFrames>
    static void renderHeldOn(OrganVoice* const* held, int count, const float* gains,
                             float* const* outs, int32_t frames);
    static void renderHeldAvx2(OrganVoice* const* held, int count, const float* gains,
                               float* const* outs, int32_t frames);
    template <bool kPercussion>
    int32_t renderSteady(int32_t frames, float gain, float* mix);
    void updateRates();
    void startPercussionIfEnabled();
    // One tick of the percussion envelope, on the state and level given (members or locals).
    void percussionEnvelopeTick(Percussion& state, float& level) const;

    Activity active = Activity::Free;
    int currentKey = -1;
    int pendingKey = -1;  // starts when the fade-out ends
    const float* waveTable = nullptr;
    int tableLength = 256;
    float noteFrequency[kNotes];
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float output = 0.0f;
    float envelope = 0.0f;
    Envelope envelopeState = Envelope::Idle;
    uint8_t envelopeTick = 0;
    float sustain = 0.0f;
    bool sustainPedalDown = false;
    float bendFactor = 1.0f;
    float clickLevel = 0.0f;
    float clickKeyScale = 0.0f;
    StateVariableFilter clickFilter;
    // Envelope steps per tick of 6 samples; the click rate is per sample.
    float attackRate = 0.0f, clickRate = 0.0f, releaseRate = 0.0f, fadeRate = 0.0f;
    bool percussionEnabled = false;
    Percussion percussionState = Percussion::Off;
    uint8_t percussionTick = 0;
    float percussionEnvelope = 0.0f;
    float percussionVolume = 0.0f;
    float percussionRegister = 0.0f;  // harmonic number, 0 = none
    float percussionFade = 1.5f;      // 1.5 - fade time; as for a fade time of 0 until one is set
    float percussionDecay = 0.0f;
    float percussionCoefficient = 0.0f, percussionCos = 0.0f, percussionSin = 0.0f;
    float sampleRate = 44100.0f;
};

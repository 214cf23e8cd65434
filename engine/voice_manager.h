// The voice pool: shared voices for the two manuals, one voice for the pedal.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/organ_voice.h"

// All 33 voices exist from construction and nothing is allocated afterwards. The voices belong
// to the audio thread: the note operations and render run there, and what other threads ask
// for (a new voice count, percussion settings, the sample rate, silence) is recorded in atomics
// and carried out by the audio thread at the start of its next call, before anything else it
// does with the voices. So a Mono change never lets the audio thread see a half-built pool,
// and one made by a MIDI program change inside the render loop takes effect before the next
// event or sample.
class VoiceManager {
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kSlots = kMaxVoices + 1;
    static constexpr uint8_t kNeverPlayed = 15;
    // renderBlock works in pieces of at most this many frames.
    static constexpr int32_t kMaxRun = OrganVoice::kMaxHeldRun;

    explicit VoiceManager(int voiceCount);

    struct Frame {
        float upper, lower, pedal;
    };

    // Audio thread. Keys are MIDI keys; manuals 0 upper, 1 lower, 2 pedal.
    void noteOn(int key, int velocity, const float* table, int tableLength, int manual,
                bool percussionOn, float clickLevel, float sustain);
    void noteOff(int key, int manual);
    void allNotesOff();
    void sustainPedal(int value, int manual);
    void pitchBend(float factor, int manual);
    Frame render();
    // The same for a run of frames in which no event falls due; equals render() frame by frame.
    void renderBlock(int32_t frames, float* upper, float* lower, float* pedal);
    // After a value that is not finite got into the signal: every voice's click filter empty,
    // its table read and percussion oscillator at their start; held notes go on sounding.
    void clearSignalState();

    // Any thread.
    void setPercussion(float volume, float registerHarmonic, float fade);
    void setManualGain(float gain, int manual);
    // Every sounding note stops; the pool then has the clamped count of shared voices.
    void rebuild(int voiceCount);
    void setSampleRate(float rate);
    // Every voice silent at once and the sustain pedal up.
    void silenceAll();

    // The audio thread's view, for tests; requests not yet carried out are not counted.
    int voiceCount() const { return numVoices; }
    const OrganVoice& voice(int slot) const { return voices[slot]; }
    uint8_t manualOfSlot(int slot) const { return slotManual[slot]; }
    float bend() const { return bendFactor; }

private:
    // Audio thread: carries out what other threads asked for since the last call.
    void takeRequests() {
        const uint32_t serial = requestSerial.load(std::memory_order_acquire);
        if (serial != requestsTaken) takeRequestsSlow(serial);
    }
    void takeRequestsSlow(uint32_t serial);
    // renderBlock after its dispatch, and the same built for AVX2.
    void renderAll(int32_t frames, float* upper, float* lower, float* pedal);
    void renderAllAvx2(int32_t frames, float* upper, float* lower, float* pedal);
    void carryOutRebuild(int count);
    void passPercussion(int slot);

    OrganVoice voices[kSlots];
    int numVoices;  // shared voices; slot numVoices is the pedal's
    uint32_t voiceAge[kSlots];
    uint8_t slotManual[kSlots];
    float manualOut[3] = {0.0f, 0.0f, 0.0f};
    // renderBlock's room: the voices that render together, and their samples times the gain.
    int noisySlot[kSlots];
    int heldSlot[kSlots];
    bool rendered[kSlots];
    float voiceOut[kSlots][kMaxRun];
    float bendFactor = 1.0f;
    // The click noise of this organ's voices alone, so that another organ in the process can
    // neither change it nor restart it.
    ClickNoise clickNoise;

    std::atomic<float> manualGain[3] = {{1.0f}, {1.0f}, {1.0f}};
    std::atomic<float> percussionVolume{-1.0f};
    std::atomic<float> percussionRegister{0.0f};
    std::atomic<float> percussionFade{0.0f};
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<int> requestedVoices{11};

    // One serial per kind of request, and one for any request so that the audio thread's
    // check costs a single load. Each writer stores its values before it bumps the serials.
    std::atomic<uint32_t> requestSerial{0};
    std::atomic<uint32_t> rebuildSerial{0};
    std::atomic<uint32_t> percussionSerial{0};
    std::atomic<uint32_t> rateSerial{0};
    std::atomic<uint32_t> silenceSerial{0};
    uint32_t requestsTaken = 0;
    uint32_t rebuildsTaken = 0;
    uint32_t percussionTaken = 0;
    uint32_t ratesTaken = 0;
    uint32_t silencesTaken = 0;
};

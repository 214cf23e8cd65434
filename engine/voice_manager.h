// The voice pool: shared voices for the two manuals, one voice for the pedal.
#pragma once

class VoiceManager {
public:
    explicit VoiceManager(int voiceCount);

    struct Frame {
        float upper, lower, pedal;
    };

    void noteOn(int key, int velocity, const float* table, int tableLength, int manual,
                bool percussionOn, float clickLevel, float sustain);
    void noteOff(int key, int manual);
    void allNotesOff();
    void sustainPedal(int value, int manual);
    void pitchBend(float factor, int manual);
    Frame render();
    void setPercussion(float volume, float registerHarmonic, float fade);
    void setManualGain(float gain, int manual);
    void rebuild(int voiceCount);
    void setSampleRate(float rate);
    void silenceAll();
};

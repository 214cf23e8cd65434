// The one object a host creates: it answers every host request and owns the whole organ.
#pragma once

#include <atomic>
#include <cstdint>

#include "params/parameter_values.h"
#include "effects/signal_chain.h"
#include "engine/voice_manager.h"
#include "engine/wave_tables.h"
#include "plugin/event_queue.h"
#include "params/parameters.h"
#include "params/program_bank.h"
#include "plugin/program_lock.h"
#include "vst/audio_effect.h"

class OrganEditor;

class OrganPlugin : public AudioEffectX {
public:
    explicit OrganPlugin(audioMasterCallback host);
    ~OrganPlugin() override;

    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;

    int32_t getProgram() override { return currentProgram.load(std::memory_order_relaxed); }
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;

    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;

    int32_t processEvents(VstEvents* events) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }

    // The bend factor of a pitch-bend message under the current bend range.
    static float pitchFactor(int data1, int data2, float benderValue);

    // For tests that link the shell directly.
    bool isMuted() const { return muted.load(std::memory_order_relaxed); }
    bool isWarmedUp() const { return warmedUp.load(std::memory_order_relaxed); }
    int32_t getSplitKey() const { return splitKey.load(std::memory_order_relaxed); }
    bool isSplitLearning() const { return splitLearning.load(std::memory_order_relaxed); }
    EventQueue& eventQueue() { return events; }
    const WaveTables& waveTables() const { return tables; }

private:
    // processReplacing after its dispatch, and the same built for AVX2.
    void renderAll(float** inputs, float** outputs, int32_t sampleFrames);
    void renderAllAvx2(float** inputs, float** outputs, int32_t sampleFrames);
    void resetRuntimeState();
    // Audio thread, at the start of each block: carries out the last rate the host set.
    void takeSampleRate() {
        const uint32_t serial = rateSerial.load(std::memory_order_acquire);
        if (serial != ratesTaken) carryOutSampleRate(serial);
    }
    void carryOutSampleRate(uint32_t serial);
    // Both with the program lock held.
    void selectProgram(int32_t program);
    void storeParameter(int32_t index, float value);
    // With deferredMixes, a manual whose tables need mixing is only marked there (bit = manual),
    // and so are the click levels.
    void applyParameter(int32_t index, float value, uint8_t* deferredMixes = nullptr);
    void mixTables(int manual, uint8_t* deferredMixes);
    void updateClickLevels(uint8_t* deferredMixes);
    // In deferredMixes beside the manuals' bits 1 to 3: the click levels need computing.
    static constexpr uint8_t kDeferredClickLevels = 1u << 4;
    void notifyEditor(int32_t index, float value);
    void queueMidi(const VstMidiEvent& midi);
    void releaseUpperKey(int key, int32_t offset, float splitManual);
    void learnSplit(int key);
    // False when the event needs the program bank and the bank is taken: nothing was done.
    bool dispatchEvent(const QueuedEvent& event);
    // This frame's events, after those held back at earlier frames.
    void dispatchDueEvents();

    // Created first, as by-value members, in the order the construction needs.
    ParameterValues params;
    SignalChain chain;
    OrganProgram programs[kNumPrograms];
    // The current program number, kept here rather than in the base class so that either
    // thread may read it while the other switches; written only with the lock held.
    std::atomic<int32_t> currentProgram{0};
    ProgramLock programLock;
    // Audio thread: events that fell due while the bank was taken, and every later one, in
    // their order, tried again at the next frame. The bank is held for one switch at a time,
    // a few frames at most, so few ever wait; past this many the newest is lost, as in a full
    // queue.
    static constexpr int kHeldCapacity = 64;
    QueuedEvent heldEvents[kHeldCapacity];
    int heldCount = 0;
    float lastMono = 0.0f;
    EventQueue events;
    std::atomic<int32_t> splitKey{0};
    std::atomic<bool> splitLearning{false};
    // Per key of the upper manual's channels, which manuals its note-ons went to; the intake's
    // own memory, on the audio thread.
    static constexpr uint8_t kRoutedToUpper = 1, kRoutedToPedal = 2;
    uint8_t upperKeyRoutes[128] = {};
    std::atomic<bool> muted{true};
    std::atomic<bool> warmedUp{false};
    std::atomic<int32_t> sampleCounter{0};
    // A rate change rebuilds what the render loop is reading (filter tunings, delay positions,
    // oscillator steps), so the host's request is recorded and carried out by the audio thread
    // before the next block, as the voice pool's requests are. The base class keeps the rate
    // for the host at once.
    std::atomic<float> requestedRate{44100.0f};
    std::atomic<uint32_t> rateSerial{0};
    uint32_t ratesTaken = 0;
    float renderRate = 44100.0f;  // audio thread: the rate the organ is tuned to
    WaveTables tables;
    VoiceManager* voiceManager = nullptr;
    OrganEditor* organEditor = nullptr;

    // Kept after each frame for the editor's level meter (read on the user-interface thread).
    std::atomic<float> outputLeft{0.0f};
    std::atomic<float> outputRight{0.0f};
    std::atomic<float> meterMono{0.0f};

public:
    // The longest run of frames the render loop hands to the voices and the chain at once.
    static constexpr int32_t kMaxRun = VoiceManager::kMaxRun;

private:
    // The render loop's room for one run of frames in which no event falls due.
    float runUpper[kMaxRun];
    float runLower[kMaxRun];
    float runPedal[kMaxRun];
    int32_t runCounters[kMaxRun];
};

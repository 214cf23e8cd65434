// The whole organ, known to no plug-in format: every binding is a thin adapter over this.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/event_queue.h"
#include "core/held_parameters.h"
#include "core/organ_listener.h"
#include "core/program_lock.h"
#include "effects/signal_chain.h"
#include "engine/voice_manager.h"
#include "engine/wave_tables.h"
#include "params/parameter_values.h"
#include "params/parameters.h"
#include "params/program_bank.h"

// Threads: render, queueMidi and queueParameter belong to the host's audio thread; everything
// else to its interface thread, unless said otherwise. A binding passes its host's calls on
// as they come; what the organ must carry out on the audio thread it records itself.
class OrganCore {
public:
    // The rates the organ takes: every real interface's, from telephone quality to the highest
    // rate converters offer. A rate outside them (or not a number) leaves the one before.
    static constexpr float kLowestRate = 8000.0f;
    static constexpr float kHighestRate = 384000.0f;
    static bool takesRate(float rate) { return rate >= kLowestRate && rate <= kHighestRate; }

    // Tuned to `sampleRate` before its first program is applied (a rate the organ does not take
    // leaves 44100).
    explicit OrganCore(float sampleRate = 44100.0f);
    ~OrganCore();
    OrganCore(const OrganCore&) = delete;
    OrganCore& operator=(const OrganCore&) = delete;

    // Who hears of changes: the binding (host notifications) and the editor (what it draws).
    // Set while nothing renders; null for none.
    void setListener(OrganListener* newListener) { listener = newListener; }
    void setView(OrganView* newView) { view.store(newView, std::memory_order_release); }

    // Life cycle. A new rate and a suspend are carried out by the audio thread before its next
    // block; a new rate starts the chain from rest.
    void setSampleRate(float rate);
    float getSampleRate() const { return hostRate.load(std::memory_order_relaxed); }
    // The longest block the host will render; the organ renders any length anyway.
    void setMaxBlock(int32_t frames) { maxBlock = frames; }
    int32_t getMaxBlock() const { return maxBlock; }
    void suspend();
    void resume();

    // Audio thread: MIDI and parameter changes at a frame of the next block (a frame past its
    // end falls due in its last frame, a negative one in its first). MIDI is taken only while
    // the organ listens (acceptsMidi); a parameter change always.
    bool acceptsMidi() const { return !muted.load(std::memory_order_relaxed); }
    void queueMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame);
    void queueParameter(int32_t index, float value, int32_t frame);
    // Two inputs (either or both may be null: silence) and two outputs.
    void render(const float* const* inputs, float* const* outputs, int32_t frames);

    // Parameters 0..65 and the pseudo-parameters above them, as the editor and the host set them;
    // takes effect at once (between blocks). On the thread that renders (hosts apply automation
    // there) it never waits: a value that finds the program bank taken by the other thread, or
    // values held before it, is held and stored at the first frame that finds the bank free,
    // in order, and getParameter answers it from the call on.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) const;
    // The editor's edit of a parameter: set, then the host is told (parameterChanged).
    void editParameter(int32_t index, float value);
    void beginGesture(int32_t index);
    void endGesture(int32_t index);

    // Texts, each into a buffer of kMaxHostText bytes; "---" for an index without a parameter.
    void parameterName(int32_t index, char* text) const;
    void parameterLabel(int32_t index, char* text) const;
    void parameterDisplay(int32_t index, char* text) const;
    // The display text of any value of a parameter.
    static void parameterDisplayOf(int32_t index, float value, char* text);

    // Programs: 0..31; a bad number is ignored. On the thread that renders, a switch that finds
    // the bank taken is held as a setParameter there is.
    int32_t getProgram() const { return currentProgram.load(std::memory_order_relaxed); }
    void setProgram(int32_t program);
    // The current program's new name: at most `capacity` bytes are read (an unterminated
    // buffer ends there), cut to 23 bytes, never inside a UTF-8 character.
    void setProgramName(const char* name, std::size_t capacity = kMaxHostText);
    // Program `program`'s name into `text` of `capacity` bytes; false for a bad number.
    bool programName(int32_t program, char* text, std::size_t capacity) const;
    // A stored value of a program, for a binding that lists what a program sets.
    float programValue(int32_t program, int32_t index) const;

    // The whole state (every program's values and names, the current program) in the
    // organ's own format, and back. A state that cannot be taken changes nothing and says why.
    static constexpr std::size_t kStateSize = 12 + kNumPrograms * (4 * kNumParameters + kProgramNameLength + 1);
    std::vector<uint8_t> saveState() const;
    // The same blob into `out` of `capacity` bytes, for the audio thread: allocates nothing and
    // never waits; false (nothing written) when the bank is taken or the room too small.
    bool saveStateInto(uint8_t* out, std::size_t capacity) const;
    bool loadState(const uint8_t* data, std::size_t size, std::string* why = nullptr);

    // The bend factor of a pitch-bend message under the current bend range.
    static float pitchFactor(int data1, int data2, float benderValue);

    // For a model of the organ that never renders (an LV2 UI, apart from the plug-in that plays):
    // the output level the playing organ reports, which getParameter(kOutputLevel) then answers
    // instead of this organ's own. Interface thread; a level that is not finite is ignored.
    void showOutputLevel(float level);

    // For tests that look inside.
    bool isMuted() const { return muted.load(std::memory_order_relaxed); }
    bool isWarmedUp() const { return warmedUp.load(std::memory_order_relaxed); }
    int32_t getSplitKey() const { return splitKey.load(std::memory_order_relaxed); }
    bool isSplitLearning() const { return splitLearning.load(std::memory_order_relaxed); }
    EventQueue& eventQueue() { return events; }
    const WaveTables& waveTables() const { return tables; }

    // The longest run of frames the render loop hands to the voices and the chain at once.
    static constexpr int32_t kMaxRun = VoiceManager::kMaxRun;

private:
    // render after its dispatch, and the same built for AVX2.
    void renderAll(const float* const* inputs, float* const* outputs, int32_t sampleFrames);
    void renderAllAvx2(const float* const* inputs, float* const* outputs, int32_t sampleFrames);
    void resetRuntimeState();
    // Audio thread, at the start of each block: carries out what the other threads asked for
    // since the last one (a suspend, the last rate the host set, a start from rest), in that
    // order.
    void takeRequests() {
        const uint32_t serial = requestSerial.load(std::memory_order_acquire);
        if (serial != requestsTaken) takeRequestsSlow(serial);
    }
    void takeRequestsSlow(uint32_t serial);
    void carryOutSampleRate();
    // Every signal state of the chain and the voices empty, held notes sounding on.
    void startFromRest();
    // With the program lock held: keeps count of the parameters whose working value lies
    // outside 0..1, and asks for a start from rest when the last of them comes back into it.
    void trackWildValue(int32_t index, float value);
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
    void notifyHost(int32_t index, float value) {
        if (listener) listener->parameterChanged(index, value);
    }
    void releaseUpperKey(int key, int32_t offset, float splitManual);
    void learnSplit(int key);
    // False when the event needs the program bank and the bank is taken: nothing was done.
    bool dispatchEvent(const QueuedEvent& event);
    // The thread inside render, or the one that rendered last.
    bool onAudioThread() const {
        return std::this_thread::get_id() == audioThread.load(std::memory_order_relaxed);
    }
    // A parameter value that must wait for the bank, behind those waiting; any thread.
    void holdParameter(int32_t index, float value);
    // Audio thread: what heldCount is, for the other threads to read.
    void publishHeldCount() { heldEventsNow.store(heldCount, std::memory_order_release); }
    // This frame's events, after those held back at earlier frames.
    void dispatchDueEvents();

    // Created first, as by-value members, in the order the construction needs.
    ParameterValues params;
    SignalChain chain;
    OrganProgram programs[kNumPrograms];
    // The current program number: either thread may read it while the other switches; written
    // only with the lock held.
    std::atomic<int32_t> currentProgram{0};
    mutable ProgramLock programLock;
    // Audio thread: events that fell due while the bank was taken, and every later one, in
    // their order, tried again at the next frame; with them the host's setParameter calls on
    // the audio thread that found the bank taken. The bank is held for one switch at a time,
    // a few frames at most, so few ever wait; there is room for every parameter set a few
    // times over by automation between two blocks. Past this many the newest is lost, as in a
    // full queue.
    static constexpr int kHeldCapacity = 256;
    QueuedEvent heldEvents[kHeldCapacity];
    int heldCount = 0;
    std::atomic<int> heldEventsNow{0};
    // The setParameter values held, on their way to heldEvents: the render loop moves them there
    // at each frame where events may fall due.
    HeldParameters heldParameters;
    // What getParameter answers for a parameter whose setParameter values are held: the last
    // one, while any of them waits (count above 0); and how many wait in all.
    std::atomic<float> heldValue[kNumParameters] = {};
    std::atomic<int32_t> heldValues[kNumParameters] = {};
    std::atomic<int32_t> heldValuesInAll{0};
    std::atomic<std::thread::id> audioThread{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread's id is read without a lock");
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
    // The rate the host set last (a rate the organ does not take keeps the one before).
    std::atomic<float> hostRate{44100.0f};
    int32_t maxBlock = 1024;
    // A rate change rebuilds what the render loop is reading (filter tunings, delay positions,
    // oscillator steps), and a suspend empties the lines it reads and writes, so both requests
    // are recorded and carried out by the audio thread before the next block, as the voice
    // pool's requests are; so is a start from rest. One serial per kind of request, and one for
    // any, so that the audio thread's check costs a single load; each writer stores its values
    // before it bumps the serials.
    std::atomic<float> requestedRate{44100.0f};
    std::atomic<uint32_t> requestSerial{0};
    std::atomic<uint32_t> rateSerial{0};
    std::atomic<uint32_t> suspendSerial{0};
    std::atomic<uint32_t> restSerial{0};
    uint32_t requestsTaken = 0, ratesTaken = 0, suspendsTaken = 0, restsTaken = 0;
    float renderRate = 0.0f;  // audio thread: the rate the organ is tuned to, 0 before the first
    bool rendered = false;    // audio thread: a block has been rendered, the chain has moved
    // Which parameters hold a value outside 0..1 (bit = index), with the program lock held. A
    // wild value leaves loud but finite states behind (a ramp far past its end, filters and
    // lines full of a loud signal) that would sound on for a while after sane values return.
    uint64_t wildValues[2] = {0, 0};
    WaveTables tables;
    VoiceManager* voiceManager = nullptr;
    OrganListener* listener = nullptr;
    std::atomic<OrganView*> view{nullptr};

    // Kept after each frame for the editor's level meter (read on the user-interface thread).
    std::atomic<float> outputLeft{0.0f};
    std::atomic<float> outputRight{0.0f};
    std::atomic<float> meterMono{0.0f};
    // What showOutputLevel was last given, 0..1; negative while nothing was.
    std::atomic<float> shownLevel{-1.0f};

    // The render loop's room for one run of frames in which no event falls due.
    float runUpper[kMaxRun];
    float runLower[kMaxRun];
    float runPedal[kMaxRun];
    int32_t runCounters[kMaxRun];
};

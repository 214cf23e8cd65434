// The render loop: one frame at a time, events due, voices, effects chain, mute, write.
#include <cmath>

#include "dsp/lane_choice.h"
#include "core/organ_core.h"

namespace {

// The events that switch the program or store a parameter into the current program.
bool needsProgramBank(uint8_t type) {
    return type == ProgramChange || type == SpeedSwitch || type == ManualVolume || type == Drawbar ||
           type == LearnedSplitpoint || type == ParameterChange || type == HeldParameter;
}

}  // namespace

bool OrganCore::dispatchEvent(const QueuedEvent& event) {
    // Taken before anything is done, so that an event held back and tried again acts once.
    const bool bank = needsProgramBank(event.type);
    if (bank && !programLock.tryLock()) return false;
    // The parameter and its host notification, the notification after the bank is free again:
    // a host may answer it with calls of its own.
    int32_t automated = -1;
    float automatedValue = 0.0f;
    const auto automate = [&](int32_t index, float value) {
        storeParameter(index, value);
        automated = index;
        automatedValue = value;
    };

    int m = truncToInt(event.manual);
    // A learned split key is no MIDI event of its own: the note that taught it lit nothing; nor
    // is a host's parameter change.
    if (event.type != LearnedSplitpoint && event.type != ParameterChange && event.type != HeldParameter) {
        if (m <= 0) setParameter(kActivityUpper, 1.0f);
        if (m == 1 || m < 0) setParameter(kActivityLower, 1.0f);
        if (m == 2 || m < 0) setParameter(kActivityPedal, 1.0f);
    }
    if (m < 0 || m > 2) m = 0;

    switch (event.type) {
    case NoteOn: {
        if (!voiceManager) break;
        const int key = truncToInt(event.value1);
        const int velocity = truncToInt(event.value2);
        const int zone = WaveTables::zoneOfKey(key);
        const bool percussionOn = params[kPercussionOn[m]] > 0.0f;
        const float sustain = params[kSustainOn[m]] >= 0.5f ? params[kSustainTime] + 0.0001f : 0.0f;
        voiceManager->noteOn(key, velocity, tables.table(m, zone), WaveTables::kTableLength, m,
                             percussionOn, tables.clickLevel(m), sustain);
        break;
    }
    case NoteOff:
        if (voiceManager) voiceManager->noteOff(truncToInt(event.value1), m);
        break;
    case AllNotesOff:
        if (voiceManager) voiceManager->allNotesOff();
        break;
    case SustainPedal:
        if (voiceManager) voiceManager->sustainPedal(truncToInt(event.value1), m);
        break;
    case ProgramChange:
        if (event.value1 < 32.0f && event.value1 != static_cast<float>(getProgram()))
            selectProgram(truncToInt(event.value1));
        break;
    case PitchBend:
        if (voiceManager) voiceManager->pitchBend(event.value1, m);
        break;
    case SpeedSwitch:
        automate(kSpeed, event.value1);
        break;
    case MasterVolume:
        // Straight into the working value: no automation, no editor update, the stored program
        // keeps its own master volume.
        params.set(kVolumeMaster, event.value1);
        break;
    case ManualVolume:
        automate(kManualVolume[m], event.value1 / 127.0f);
        break;
    case LearnedSplitpoint:
        automate(kSplitpoint, event.value1);
        break;
    case ParameterChange:
        // The host's own value: stored and applied, and not told back to it.
        storeParameter(truncToInt(event.value1), event.value2);
        break;
    case HeldParameter: {
        const int32_t index = truncToInt(event.value1);
        if (index == kProgramSelect) {
            // A host's program switch on the audio thread that found the bank taken.
            selectProgram(truncToInt(event.value2));
        } else {
            storeParameter(index, event.value2);
            heldValues[index].fetch_sub(1, std::memory_order_release);
        }
        heldValuesInAll.fetch_sub(1, std::memory_order_release);
        break;
    }
    case Drawbar: {
        float k = event.value1;
        if (k < 0.0f || k >= static_cast<float>(kDrawbarCount[m])) break;
        // Controllers follow the sounding footages: 76 reaches the 5 1/3' drawbar, 77 the 8'.
        if (k == 1.0f)
            k = 2.0f;
        else if (k == 2.0f)
            k = 1.0f;
        automate(kFirstDrawbar[m] + truncToInt(k), event.value2 / 127.0f);
        break;
    }
    default:
        break;
    }
    if (bank) programLock.unlock();
    if (automated >= 0) notifyHost(automated, automatedValue);
    return true;
}

void OrganCore::dispatchDueEvents() {
    // The host's values held since the last frame go behind the events held before them.
    int32_t index;
    float value;
    while (heldCount < kHeldCapacity && heldParameters.pop(index, value)) {
        QueuedEvent event{};
        event.type = HeldParameter;
        event.value1 = static_cast<float>(index);
        event.value2 = value;
        event.manual = -1.0f;
        heldEvents[heldCount++] = event;
    }
    int done = 0;
    while (done < heldCount && dispatchEvent(heldEvents[done])) ++done;
    for (int i = done; i < heldCount; ++i) heldEvents[i - done] = heldEvents[i];
    heldCount -= done;
    QueuedEvent event;
    while (events.pop(event)) {
        // Behind a held event every later one waits too, so that they keep their order.
        if (heldCount == 0 && dispatchEvent(event)) continue;
        if (heldCount < kHeldCapacity) heldEvents[heldCount++] = event;
    }
    publishHeldCount();
}

namespace {

// What an absent input channel reads.
constexpr float kNoInput[OrganCore::kMaxRun] = {};

// A bad sample from the host is taken as silence so it cannot poison the filters. The same test
// as std::isfinite, written so that the loop over a run can take four samples at once.
inline float finiteOrZero(float x) { return std::fabs(x) <= 3.40282347e38f ? x : 0.0f; }

// What no organ with sane settings ever gives, 80 dB above full scale: a signal beyond it comes
// from wild values (a huge Volume Master, drawbar or input) and leaves huge but finite values
// in the recursive states, which would take seconds to die away after the values are sane.
constexpr float kCeiling = 1e4f;
constexpr float kCeilingScale = 3.40282347e38f / kCeiling;

struct RowCheck {
    bool finite = true;  // every sample finite
    bool sane = true;    // and none beyond the ceiling
};

// x - x is 0 for every finite x and NaN otherwise, so a sum of such terms is NaN exactly when
// some sample of the rows is not finite; scaled so that a value beyond the ceiling overflows,
// the same sum tells a sample beyond the ceiling. Four running sums of each, so that the loop
// can take four frames at once.
template <int kRows>
RowCheck checkRows(const float* const (&rows)[kRows], int32_t frames) {
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scaled[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        for (int k = 0; k < 4; ++k) {
            float zero = 0.0f, scaledZero = 0.0f;
            for (int r = 0; r < kRows; ++r) {
                const float x = rows[r][i + k];
                const float y = x * kCeilingScale;
                zero += x - x;
                scaledZero += y - y;
            }
            sums[k] += zero;
            scaled[k] += scaledZero;
        }
    }
    for (; i < frames; ++i) {
        for (int r = 0; r < kRows; ++r) {
            const float x = rows[r][i];
            const float y = x * kCeilingScale;
            sums[0] += x - x;
            scaled[0] += y - y;
        }
    }
    const float total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const float scaledTotal = (scaled[0] + scaled[1]) + (scaled[2] + scaled[3]);
    return {total == total, scaledTotal == scaledTotal};
}

}  // namespace

void OrganCore::render(const float* const* inputs, float* const* outputs, int32_t sampleFrames) {
    if (lanes::wideLanes()) {
        renderAllAvx2(inputs, outputs, sampleFrames);
        return;
    }
    renderAll(inputs, outputs, sampleFrames);
}

TWX9_BUILT_FOR_AVX2 void OrganCore::renderAllAvx2(const float* const* inputs, float* const* outputs,
                                                  int32_t sampleFrames) {
    renderAll(inputs, outputs, sampleFrames);
}

void OrganCore::renderAll(const float* const* inputs, float* const* outputs, int32_t sampleFrames) {
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    takeRequests();
    if (sampleFrames <= 0 || !outputs || !outputs[0] || !outputs[1]) return;
    rendered = true;
    const float* inLeft = inputs ? inputs[0] : nullptr;
    const float* inRight = inputs ? inputs[1] : nullptr;
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    const int32_t warmUpFrames = truncToInt(renderRate * 1.5f);
    int32_t counter = sampleCounter.load(std::memory_order_relaxed);
    bool finite = true, sane = true;
    // Whatever the host sent before this block falls due within it, whatever block size it
    // announced: only now is the block's length known.
    events.dueWithin(sampleFrames - 1);

    // The block goes in runs: each starts at a frame where events may fall due (or the warm-up
    // ends) and goes on while nothing is due, so voices and chain can render it in one go.
    for (int32_t frame = 0; frame < sampleFrames;) {
        ++counter;
        if (warmedUp) {
            if (counter > 10000) counter = 0;
        } else if (counter > warmUpFrames) {
            counter = 0;
            sampleCounter.store(counter, std::memory_order_relaxed);
            warmedUp = true;
            resume();
        }
        sampleCounter.store(counter, std::memory_order_relaxed);

        dispatchDueEvents();

        // The frames after this one in which no event falls due and the warm-up goes on; one
        // frame while events are held back, so that they are tried again at the next.
        int32_t limit = sampleFrames - frame < kMaxRun ? sampleFrames - frame : kMaxRun;
        if (heldCount > 0) limit = 1;
        const int32_t quiet = events.framesUntilDue();
        if (quiet < limit - 1) limit = quiet + 1;
        const bool warm = warmedUp;
        runCounters[0] = counter;
        int32_t run = 1;
        if (warm) {
            // Warm, the counter climbs by one and starts again at 0 after 10000, at most once
            // in a run, which is far shorter.
            for (int32_t k = 1; k < limit; ++k) {
                const int32_t next = counter + k;
                runCounters[k] = next > 10000 ? next - 10001 : next;
            }
            run = limit;
            counter = runCounters[run - 1];
        } else {
            for (; run < limit; ++run) {
                const int32_t next = counter + 1;
                if (next > warmUpFrames) break;
                counter = next;
                runCounters[run] = counter;
            }
        }
        events.skip(run - 1);
        sampleCounter.store(counter, std::memory_order_relaxed);

        if (voiceManager) {
            voiceManager->renderBlock(run, runUpper, runLower, runPedal);
        } else {
            for (int32_t i = 0; i < run; ++i) runUpper[i] = runLower[i] = runPedal[i] = 0.0f;
        }
        const float* const inputLeft = inLeft ? inLeft + frame : kNoInput;
        const float* const inputRight = inRight ? inRight + frame : kNoInput;
        for (int32_t i = 0; i < run; ++i) {
            const float left = finiteOrZero(inputLeft[i]);
            const float right = finiteOrZero(inputRight[i]);
            runUpper[i] = (right + left) * 0.5f + runUpper[i];
        }

        // The voices are tested as well: the chain can turn what they give into a finite
        // silence, and a voice that stays poisoned would then never be repaired.
        const float* const voices[3] = {runUpper, runLower, runPedal};
        sane = checkRows(voices, run).sane && sane;
        float* const left = outLeft + frame;
        float* const right = outRight + frame;
        chain.processBlock(runUpper, runLower, runPedal, runCounters, run, left, right);
        // Tested before the mute, so that a state poisoned while muted is caught as well.
        const float* const written[2] = {left, right};
        const RowCheck out = checkRows(written, run);
        finite = out.finite && finite;
        sane = out.sane && sane;
        if (muted) {
            for (int32_t i = 0; i < run; ++i) left[i] = right[i] = 0.0f;
        }
        frame += run;
    }

    if (!sane) {
        // A recursive state has become infinite, NaN or absurdly large (after a wild Volume
        // Master, Drive or percussion value): it would keep it for good, or for seconds. Every
        // state is emptied, and held notes sound again with the next block once the values are
        // sane.
        chain.clearSignalState();
        if (voiceManager) voiceManager->clearSignalState();
    }
    if (!finite) {
        // The host gets silence instead; output that is finite is left as it is.
        for (int32_t i = 0; i < sampleFrames; ++i) outLeft[i] = outRight[i] = 0.0f;
    }
    // The level meter reads the last frame; nothing on this thread reads these in between.
    outputLeft.store(outLeft[sampleFrames - 1], std::memory_order_relaxed);
    outputRight.store(outRight[sampleFrames - 1], std::memory_order_relaxed);
    meterMono.store(finite ? chain.monoSignal() : 0.0f, std::memory_order_relaxed);
}

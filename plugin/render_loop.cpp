// The render loop: one frame at a time, events due, voices, effects chain, mute, write.
#include <cmath>

#include "plugin/organ_plugin.h"

// Renders audio one frame at a time: processReplacing advances a counter, pops queued events into
// dispatchEvent, renders the voices, mixes the host's input into the upper manual and runs the
// effects chain. dispatchEvent turns events into voice manager calls or parameter changes before
// the voices render, so they already count in that frame. The counter first times the warm-up,
// then cycles, and is handed to the chain throughout.
void OrganPlugin::dispatchEvent(const QueuedEvent& event) {
    int m = truncToInt(event.manual);
    // A negative manual lights all three lamps and then plays as manual 0; one above 2 lights none
    // and also becomes 0.
    if (m <= 0) setParameter(kActivityUpper, 1.0f);
    if (m == 1 || m < 0) setParameter(kActivityLower, 1.0f);
    if (m == 2 || m < 0) setParameter(kActivityPedal, 1.0f);
    if (m < 0 || m > 2) m = 0;

    switch (event.type) {
    case NoteOn: {
        if (!voiceManager) break;
        const int key = truncToInt(event.value1);
        const int velocity = truncToInt(event.value2);
        const int zone = WaveTables::zoneOfKey(key);
        static constexpr int kPercussionSwitch[3] = {11, 24, 37};
        const bool percussionOn = params[kPercussionSwitch[m]] > 0.0f;
        // The added 0.0001 keeps sustain above zero even at sustain time 0, so it stays distinct
        // from switched off, which is exactly 0.
        const float sustain = params[60 + m] >= 0.5f ? params[59] + 0.0001f : 0.0f;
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
        // Selecting the current program again would reapply its stored values and undo a level set
        // by MasterVolume, so it is skipped.
        if (event.value1 < 32.0f && event.value1 != static_cast<float>(getProgram()))
            setProgram(truncToInt(event.value1));
        break;
    case PitchBend:
        if (voiceManager) voiceManager->pitchBend(event.value1, m);
        break;
    case SpeedSwitch:
        setParameterAutomated(49, event.value1);
        break;
    case MasterVolume:
        // Straight into the working value: no automation, no editor update, the stored program
        // keeps its own master volume.
        params.set(10, event.value1);
        break;
    case ManualVolume:
        setParameterAutomated(7 + m, event.value1 / 127.0f);
        break;
    case Drawbar: {
        float k = event.value1;
        // The pedal has only drawbars 0 to 4; a 5 would give 38 + 5 = 43, the valve switch.
        if ((m == 2 && k > 4.0f) || k < 0.0f || k > 8.0f) break;
        // Controllers follow the sounding footages: 76 reaches the 5 1/3' drawbar, 77 the 8'.
        if (k == 1.0f)
            k = 2.0f;
        else if (k == 2.0f)
            k = 1.0f;
        static constexpr int kFirstDrawbar[3] = {12, 25, 38};
        // For the lower manual with k 1 and value 127, the swap makes k 2, so parameter 25 + 2 =
        // 27 is set to 1.0.
        setParameterAutomated(kFirstDrawbar[m] + truncToInt(k), event.value2 / 127.0f);
        break;
    }
    default:
        break;
    }
}

void OrganPlugin::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0 || !outputs || !outputs[0] || !outputs[1]) return;
    const float* inLeft = inputs ? inputs[0] : nullptr;
    const float* inRight = inputs ? inputs[1] : nullptr;
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    // One and a half seconds: 66150 frames at 44100 Hz.
    const int32_t warmUpFrames = truncToInt(getSampleRate() * 1.5f);
    SignalChain::Output out{0.0f, 0.0f};

    for (int32_t frame = 0; frame < sampleFrames; ++frame) {
        int32_t counter = sampleCounter.load(std::memory_order_relaxed) + 1;
        if (warmedUp) {
            // After the warm-up the counter runs from 0 to 10000 and starts over.
            if (counter > 10000) counter = 0;
            sampleCounter.store(counter, std::memory_order_relaxed);
        } else if (counter > warmUpFrames) {
            counter = 0;
            sampleCounter.store(counter, std::memory_order_relaxed);
            // Must come before resume, which unmutes only when warmedUp is already true.
            warmedUp = true;
            resume();
        } else {
            sampleCounter.store(counter, std::memory_order_relaxed);
        }

        QueuedEvent event;
        while (events.pop(event)) dispatchEvent(event);

        const VoiceManager::Frame voices =
            voiceManager ? voiceManager->render() : VoiceManager::Frame{0.0f, 0.0f, 0.0f};
        // A bad sample from the host is taken as silence so it cannot poison the filters.
        float left = inLeft ? inLeft[frame] : 0.0f;
        float right = inRight ? inRight[frame] : 0.0f;
        if (!std::isfinite(left)) left = 0.0f;
        if (!std::isfinite(right)) right = 0.0f;
        // The stereo input is averaged to mono, so 0.5 and 0.3 add 0.4 to the upper manual's
        // signal.
        const float upper = (right + left) * 0.5f + voices.upper;

        out = chain.processFrame(upper, voices.lower, voices.pedal, counter);
        // Muting comes after the chain, so voices and effects keep advancing while silent. It also
        // zeroes the left level that the meter reads.
        if (muted) out = {0.0f, 0.0f};
        outLeft[frame] = out.left;
        outRight[frame] = out.right;
    }
    // The level meter reads the last frame; nothing on this thread reads these in between.
    outputLeft.store(out.left, std::memory_order_relaxed);
    outputRight.store(out.right, std::memory_order_relaxed);
    meterMono.store(chain.monoSignal(), std::memory_order_relaxed);
}

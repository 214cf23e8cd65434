// MIDI intake: timed MIDI messages decoded into queued organ events, with the pedal split.
#include <cmath>

#include "core/organ_core.h"

namespace {

// Channel 1 plays the upper manual, 2 the lower, 3 the pedal, and all others the upper;
// `channelBits` is the low nibble of the status byte, 0 for channel 1.
int manualOfChannel(int channelBits) { return channelBits == 1 || channelBits == 2 ? channelBits : 0; }

}  // namespace

float OrganCore::pitchFactor(int data1, int data2, float benderValue) {
    const int bend = data2 * 128 + data1;
    int range = truncToInt(12.0f * benderValue);
    // The bend range is 0..12 semitones for the parameter's range; a wild value must not make
    // pow overflow into an infinite pitch.
    if (range < -127) range = -127;
    if (range > 127) range = 127;
    // 1.059463094359 to the power of the range, by squaring in double: the same bits on every
    // platform, which a C library's pow does not promise.
    double power = 1.0, square = 1.059463094359;
    for (int n = range < 0 ? -range : range; n > 0; n >>= 1, square *= square)
        if (n & 1) power *= square;
    const float ratio = static_cast<float>(range < 0 ? 1.0 / power : power);
    if (bend > 8792) {
        const float h = bend * 0.0001220703125f - 1.0f;
        return ratio * h + 1.0f - h;
    }
    if (bend < 7592) {
        const float h = (8192 - bend) * 0.0001220703125f;
        return 1.0f / (ratio * h + 1.0f - h);
    }
    return 1.0f;
}

void OrganCore::learnSplit(int key) {
    splitKey = key;
    // This is the audio thread, which must not wait for the program bank: when a switch on the
    // interface thread holds it, the Splitpoint is stored at the first frame that finds it free,
    // like the other events that store a parameter.
    const float value = key * 0.0078125f;
    if (programLock.tryLock()) {
        storeParameter(kSplitpoint, value);
        programLock.unlock();
        notifyHost(kSplitpoint, value);
    } else if (heldCount < kHeldCapacity) {
        QueuedEvent event{};
        event.type = LearnedSplitpoint;
        event.value1 = value;
        event.manual = -1.0f;
        heldEvents[heldCount++] = event;
        publishHeldCount();
    }
    notifyEditor(kSplitLearn, value);
    splitLearning = false;
}

void OrganCore::queueMidi(uint8_t statusByte, uint8_t firstData, uint8_t secondData, int32_t frame) {
    const int status = statusByte;
    const int data1 = firstData & 0x7f;
    const int data2 = secondData & 0x7f;
    const int offset = frame;
    const int manual = manualOfChannel(status & 0x0f);
    const int split = splitKey;
    const bool belowSplit = split > 0 && manual == 0 && data1 <= split;
    const float splitManual = belowSplit ? 2.0f : float(manual);
    const bool noteOn = (status & 0xf0) == 0x90 && data2 > 0;

    switch (status & 0xf0) {
    case 0x90:
    case 0x80:
        if (noteOn && splitLearning && data1 > 0) {
            learnSplit(data1);
            return;
        }
        if (manual != 0) {
            events.push(noteOn ? NoteOn : NoteOff, offset, float(data1), float(noteOn ? data2 : 0), float(manual));
        } else if (noteOn) {
            upperKeyRoutes[data1] = static_cast<uint8_t>(upperKeyRoutes[data1] | (belowSplit ? kRoutedToPedal : kRoutedToUpper));
            events.push(NoteOn, offset, float(data1), float(data2), splitManual);
        } else {
            releaseUpperKey(data1, offset, splitManual);
        }
        return;
    case 0xb0:
        if (data1 == 1) {
            events.push(SpeedSwitch, offset, data2 >= 63 ? 1.0f : 0.0f, 0.0f, -1.0f);
        } else if (data1 == 3) {
            events.push(ManualVolume, offset, float(data2), 0.0f, float(manual));
        } else if (data1 == 7) {
            events.push(MasterVolume, offset, data2 * 0.0078125f, 0.0f, -1.0f);
        } else if (data1 == 64) {
            const bool down = data2 > 64;
            if (params[kPedalSpeedOn] < 0.5f) {
                events.push(SustainPedal, offset, down ? 127.0f : 0.0f, 0.0f, float(manual));
            } else {
                // Pressed as a sustain pedal before "Pedal speed on" came in, the pedal must
                // still let its notes go when it comes up, or they would ring for good. Up it
                // always goes: for a pedal that is not down that changes nothing.
                if (!down) events.push(SustainPedal, offset, 0.0f, 0.0f, float(manual));
                events.push(SpeedSwitch, offset, down ? 1.0f : 0.0f, 0.0f, -1.0f);
            }
        } else if (data1 >= 75 && data1 <= 83) {
            events.push(Drawbar, offset, float(data1 - 75), float(data2), float(manual));
        } else if (data1 >= 120) {
            events.push(AllNotesOff, offset, 0.0f, 0.0f, -1.0f);
            for (uint8_t& route : upperKeyRoutes) route = 0;
            if (data1 == 121) {
                // Reset All Controllers: the pedal up and the bend centred as well, or the next
                // note after a host's panic would hang or play out of tune.
                events.push(SustainPedal, offset, 0.0f, 0.0f, float(manual));
                events.push(PitchBend, offset, 1.0f, 0.0f, float(manual));
            }
        }
        return;
    case 0xc0:
        events.push(ProgramChange, offset, float(data1), 0.0f, -1.0f);
        return;
    case 0xe0:
        events.push(PitchBend, offset, pitchFactor(data1, data2, params[kBender]), 0.0f, float(manual));
        return;
    default:
        return;
    }
}

void OrganCore::releaseUpperKey(int key, int32_t offset, float splitManual) {
    // The note ends where its note-on went, though the split may have moved since: a program
    // change, the host's Splitpoint or learning while the key was down.
    const uint8_t routes = upperKeyRoutes[key];
    upperKeyRoutes[key] = 0;
    if (routes == 0) {
        events.push(NoteOff, offset, float(key), 0.0f, splitManual);
        return;
    }
    if (routes & kRoutedToUpper) events.push(NoteOff, offset, float(key), 0.0f, 0.0f);
    if (routes & kRoutedToPedal) events.push(NoteOff, offset, float(key), 0.0f, 2.0f);
}

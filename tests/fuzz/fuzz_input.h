// What the fuzz targets share: reading the fuzzer's bytes as host calls, building event lists
// from them, and the check that every rendered sample is a finite number.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vst/aeffect.h"

namespace fuzz {

// The fuzzer's bytes, read front to back; past the end every read gives 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t word() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        return bits;
    }
    // Any float bit pattern: NaN, infinities, subnormals and wild magnitudes included.
    float number() {
        const uint32_t bits = word();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Mostly small numbers around zero, sometimes any 32-bit value: the edges where a plug-in
    // compares or converts are found faster than with uniform words.
    int32_t integer() {
        const uint8_t kind = byte();
        if (kind < 192) return static_cast<int8_t>(byte());
        return static_cast<int32_t>(word());
    }
};

// A VstEvents list as a host hands it over: a count and an array of pointers that runs past the
// two slots the record declares. The entries are mostly MIDI, sometimes of another type.
class EventList {
public:
    VstEvents* read(Reader& in, int maxCount, bool wildOffsets) {
        const int count = in.byte() % (maxCount + 1);
        midi.assign(count, VstMidiEvent{});
        memory.assign(sizeof(VstEvents) + count * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(memory.data());
        list->numEvents = count;
        for (int i = 0; i < count; ++i) {
            const uint8_t kind = in.byte();
            midi[i].type = kind % 8 ? kVstMidiType : (kind & 8 ? kVstSysExType : static_cast<int32_t>(kind));
            midi[i].byteSize = sizeof(VstMidiEvent);
            // Wild offsets reach far past any block, both ways; the product wraps as a host's would.
            midi[i].deltaFrames = wildOffsets ? static_cast<int32_t>(static_cast<uint32_t>(in.integer()) * 16u)
                                              : static_cast<int8_t>(in.byte()) * 4;
            if (wildOffsets && (kind & 0x10)) midi[i].deltaFrames = static_cast<int32_t>(in.word());
            for (int b = 0; b < 3; ++b) midi[i].midiData[b] = static_cast<char>(in.byte());
            VstEvent** slots = list->events;
            slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        }
        return list;
    }

private:
    std::vector<VstMidiEvent> midi;
    std::vector<char> memory;
};

// Stops the run when a rendered sample is not a finite number, so that the fuzzer keeps the
// input that made it.
inline void requireFinite(const float* samples, int32_t frames, const char* what) {
    for (int32_t i = 0; i < frames; ++i) {
        if (!std::isfinite(samples[i])) {
            std::fprintf(stderr, "non-finite output: %s frame %d is %g\n", what, static_cast<int>(i),
                         static_cast<double>(samples[i]));
            std::abort();
        }
    }
}

}  // namespace fuzz

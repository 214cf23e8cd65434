// libFuzzer entry for the plug-in as a host drives it: any sequence of MIDI lists, parameter
// values (NaN, infinities and wild numbers included), renders of any length, sample-rate
// changes, suspends and program switches must neither crash nor trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/organ_plugin.h"

namespace {

// Answers only the version and the sample rate; every other request from the plug-in gets 0.
intptr_t VST_CALL fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

// Turns the fuzzer's bytes into choices and values. Past the end it yields zeros, so an action cut
// short still runs with complete arguments.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // Takes four bytes, highest first, as the bits of a float: 3f 80 00 00 gives 1.0, and NaN or
    // infinity can come up as well.
    float number() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

}  // namespace

// Each input gets a new plug-in, so a failure replays from its bytes alone. Every round of the
// loop uses up at least one byte, which bounds the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<float> input(4096, 0.0f), left(4096), right(4096);
    OrganPlugin plugin(&fuzzHost);
    plugin.setParameter(kMute, 0.0f);  // past the warm-up, so that MIDI is taken
    plugin.resume();
    Reader in{data, size};
    std::vector<VstMidiEvent> midi;
    std::vector<char> listMemory;
    while (in.more()) {
        switch (in.byte() % 7) {
        case 0: {
            const int count = in.byte() % 48;
            // Sized in full before any address is taken, since growing the vector later would
            // leave the list's pointers dangling.
            midi.assign(count, VstMidiEvent{});
            listMemory.assign(sizeof(VstEvents) + count * sizeof(VstEvent*), 0);
            auto* list = reinterpret_cast<VstEvents*>(listMemory.data());
            list->numEvents = count;
            for (int i = 0; i < count; ++i) {
                // Every eighth byte value marks the event as SysEx, though its memory is still
                // that of a MIDI event.
                midi[i].type = in.byte() % 8 ? kVstMidiType : kVstSysExType;
                midi[i].byteSize = sizeof(VstMidiEvent);
                // Offsets run from -512 to 508 in steps of 4, so they can fall before the block or
                // past a short one.
                midi[i].deltaFrames = static_cast<int8_t>(in.byte()) * 4;
                for (int b = 0; b < 3; ++b) midi[i].midiData[b] = static_cast<char>(in.byte());
                VstEvent** slots = list->events;  // the host's array runs past the two declared
                slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
            }
            plugin.processEvents(list);
            break;
        }
        case 1: {
            // Indices reach 89, beyond the 65 at which the next case stops, and the value is any
            // bit pattern.
            const int index = in.byte() % 90;
            plugin.setParameter(index, in.number());
            break;
        }
        case 2: {
            const int index = in.byte() % 66;
            // Ordinary values from 0 to 1 in hundredths, which raw float bits would seldom
            // produce.
            plugin.setParameter(index, (in.byte() % 101) * 0.01f);
            break;
        }
        case 3: {
            // Lengths go from 0 to 4080 in steps of 16, within the 4096 frames of the buffers; an
            // empty block is possible.
            const int32_t frames = (in.byte() << 4) % 4096;
            float* inputs[2] = {input.data(), input.data()};
            float* outputs[2] = {left.data(), right.data()};
            plugin.processReplacing(inputs, outputs, frames);
            break;
        }
        case 4:
            plugin.setSampleRate(in.number());
            break;
        case 5:
            // Nothing pairs these calls, so either may repeat, and renders may follow a suspend.
            if (in.byte() % 2)
                plugin.suspend();
            else
                plugin.resume();
            break;
        case 6:
            // Program numbers span -128 to 127, negative ones included.
            plugin.dispatcher(effSetProgram, 0, static_cast<int8_t>(in.byte()), nullptr, 0.0f);
            break;
        }
    }
    return 0;
}

// libFuzzer entry for the CLAP edition as a host drives it: any sequence of process calls with
// event lists of every kind (cut short, of other spaces, at any time, any channel, key, id and
// value), flushes, activations at any rate, resets, states of any bytes and texts to read back
// must neither crash nor trip a sanitizer, and every sample it renders is a finite number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clap/clap_organ.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Each input drives one plug-in instance through its life: created against a stub host whose
// callbacks do nothing, initialised, activated and started, then stopped, deactivated and
// destroyed once the bytes run out. In between, a byte taken modulo 8 picks the next call, with
// processing on two of the eight values. Events turns input bytes into an event list that
// processing and flushing read through callbacks, and Bytes is the memory stream between saving
// and loading a state. The sample buffers are static, so they outlive a single input.
const clap_host_params kParams = {[](const clap_host*, uint32_t) {}, [](const clap_host*, clap_id, uint32_t) {},
                                  [](const clap_host*) {}};
const clap_host kHost = {
    {1, 2, 10}, nullptr, "fuzz", "", "", "1",
    [](const clap_host*, const char* id) -> const void* {
        return std::strcmp(id, kClapExtParams) == 0 ? &kParams : nullptr;
    },
    [](const clap_host*) {}, [](const clap_host*) {}, [](const clap_host*) {},
};

// Events of any core type or none, each in a slot of its own, sized as the host says.
struct Events {
    // Aligned to 8 so that a header can be read in place through a cast pointer.
    struct alignas(8) Slot {
        unsigned char bytes[64];
    };
    std::vector<Slot> slots;
    void read(fuzz::Reader& in) {
        slots.assign(in.byte() % 24, Slot{});
        for (Slot& slot : slots) {
            // Takes two input bytes for each stored one; the top bit survives only when the
            // deciding byte is 200 or more.
            for (unsigned char& b : slot.bytes) b = in.byte() & (in.byte() < 200 ? 0x7f : 0xff);
            clap_event_header header{};
            // One byte decides the whole header: modulo 14 the type, bit 7 a foreign space, bit 6
            // an arbitrary size, bit 5 an arbitrary time. For example 0x45 (69) gives type 13 in
            // space 0, with a size from 0 to 63 and an even time up to 510.
            const uint8_t kind = in.byte();
            header.type = kind % 14;
            header.space_id = kind & 0x80 ? kind : 0;
            static const uint32_t kSizes[] = {40, 40, 40, 40, 40, 56, 56, 20, 20, 104, 24, 40, 36, 16};
            // The size never exceeds the 64 bytes of a slot: type 9, listed with 104, is cut to
            // 64. An arbitrary size may be smaller than the header itself.
            header.size = kind & 0x40 ? in.byte() % 64 : (header.type < 14 ? std::min(kSizes[header.type], 64u) : 16);
            // Times are not sorted and may lie past the end of the block.
            header.time = kind & 0x20 ? in.word() : in.byte() * 2u;
            std::memcpy(slot.bytes, &header, sizeof(header));
            // Sysex carries a pointer: never one the fuzzer made up.
            if (header.type == kClapEventMidiSysex) std::memset(slot.bytes + 24, 0, 8);
        }
    }
    // The list holds a pointer to this object, so it must not outlive it, and another read()
    // replaces the slots behind headers already handed out.
    clap_input_events list() {
        return {this, [](const clap_input_events* l) { return uint32_t(static_cast<Events*>(l->ctx)->slots.size()); },
                [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
                    auto& slots = static_cast<Events*>(l->ctx)->slots;
                    return i < slots.size() ? reinterpret_cast<const clap_event_header*>(slots[i].bytes) : nullptr;
                }};
    }
};

struct Bytes {
    std::vector<uint8_t> data;
    // Only loading moves this; saving appends to data, so a load starts at the first byte.
    std::size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<float> input(4096, 0.0f), left(4096), right(4096);
    ClapOrgan* organ = new ClapOrgan(&kHost);
    const clap_plugin* plugin = organ->plugin();
    plugin->init(plugin);
    plugin->activate(plugin, 44100.0, 1, 4096);
    plugin->start_processing(plugin);
    fuzz::Reader in{data, size};
    Events events;
    // Accepts any event that is at least a header long and drops it; null or a shorter size is
    // refused.
    const clap_output_events out = {nullptr, [](const clap_output_events*, const clap_event_header* e) {
                                        return e && e->size >= sizeof(clap_event_header);
                                    }};
    int64_t steady = 0;
    while (in.more()) {
        switch (in.byte() % 8) {
        case 0:
        case 1: {
            events.read(in);
            const clap_input_events list = events.list();
            // Gives 0 to 4080 frames in steps of 16, within both the buffers and the activated
            // maximum of 4096; an empty block is possible.
            const uint32_t frames = (uint32_t(in.byte()) << 4) % 4096;
            float* inputs[2] = {input.data(), input.data()};
            float* outputs[2] = {left.data(), right.data()};
            clap_audio_buffer inBuffer{inputs, nullptr, 2, 0, 0}, outBuffer{outputs, nullptr, 2, 0, 0};
            const clap_process call{steady, frames, nullptr, &inBuffer, &outBuffer, 1, 1, &list, &out};
            plugin->process(plugin, &call);
            steady += frames;
            // Warm, the organ plays whatever came; before, it renders silence.
            fuzz::requireFinite(left.data(), int32_t(frames), "left");
            fuzz::requireFinite(right.data(), int32_t(frames), "right");
            break;
        }
        case 2: {
            events.read(in);
            const clap_input_events list = events.list();
            organ->flush(&list, &out);
            break;
        }
        case 3: {
            double value = in.number();
            if (in.byte() & 1) value = in.byte() % 40;
            const clap_id id = in.byte() % 70;
            char text[80];
            // Ranges from 0 to 79, so it stays below the size of text and also tries no room at
            // all.
            const uint32_t capacity = in.byte() % 80;
            organ->valueToText(id, value, text, capacity);
            double back = 0.0;
            // These bytes are not consumed: the reader goes on to use them for later choices. A
            // zero among them ends the text early.
            const std::string typed(reinterpret_cast<const char*>(data + in.at), std::min<size_t>(in.byte() % 12, size - in.at));
            organ->textToValue(id, typed.c_str(), &back);
            organ->parameterValue(id, &back);
            break;
        }
        case 4: {
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
            // Either any float bit pattern or a rate from 8000 to 212000 in steps of 800.
            const double rate = in.byte() & 1 ? double(in.number()) : 8000.0 + in.byte() * 800.0;
            plugin->activate(plugin, rate, 1, 4096);
            plugin->start_processing(plugin);
            break;
        }
        case 5:
            plugin->reset(plugin);
            break;
        case 6: {
            // A state: the organ's own, changed in a byte or cut, or any bytes at all.
            Bytes state;
            const clap_ostream save = {&state, [](const clap_ostream* s, const void* b, uint64_t n) -> int64_t {
                                           auto* bytes = static_cast<Bytes*>(s->ctx);
                                           bytes->data.insert(bytes->data.end(), static_cast<const uint8_t*>(b),
                                                              static_cast<const uint8_t*>(b) + n);
                                           return int64_t(n);
                                       }};
            organ->saveState(&save);
            const uint8_t how = in.byte();
            // The top three bits of how name the bit to flip: 0x61 gives 3, so the mask is 0x08.
            // The empty check keeps the modulo from dividing by zero.
            if (how & 1 && !state.data.empty()) state.data[in.word() % state.data.size()] ^= uint8_t(1u << (how >> 5));
            // The added 1 allows the full length and avoids a modulo by zero on an empty state.
            if (how & 2) state.data.resize(in.word() % (state.data.size() + 1));
            // Replaces the saved state and any edits above with at most 255 raw bytes; with the
            // low three bits of how clear, the state is loaded back unchanged.
            if (how & 4) state.data.assign(data + in.at, data + in.at + std::min<size_t>(in.byte(), size - in.at));
            const clap_istream load = {&state, [](const clap_istream* s, void* b, uint64_t n) -> int64_t {
                                           auto* bytes = static_cast<Bytes*>(s->ctx);
                                           // Hands out what is left when more is asked for, then 0
                                           // at the end.
                                           const uint64_t given = std::min<uint64_t>(n, bytes->data.size() - bytes->at);
                                           if (given) std::memcpy(b, bytes->data.data() + bytes->at, given);
                                           bytes->at += given;
                                           return int64_t(given);
                                       }};
            organ->loadState(&load);
            break;
        }
        default:
            plugin->on_main_thread(plugin);
            break;
        }
    }
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    return 0;
}

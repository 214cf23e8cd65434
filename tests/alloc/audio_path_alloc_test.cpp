// The audio path allocates nothing: every allocation of the process is counted while the built
// plug-in runs processEvents and processReplacing with notes, controllers, bends, program and
// Mono changes arriving by MIDI, while the CLAP edition processes the same as its events, and
// while the LV2 edition runs its blocks with the same MIDI as atoms, its control ports moving,
// presets arriving and its UI's messages going out.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "clap/clap_abi.h"
#include "params/parameter_ids.h"
#include "tests/host/test_host.h"
#include "vst/aeffect.h"
#ifdef TWX9_LV2_BINARY_PATH
#include <map>
#include <string>

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include "lv2/port_layout.h"
#endif

// glibc's own allocator entry points, under the names it exports for interposers.
extern "C" void* __libc_malloc(size_t size);
// Calling these directly keeps the replacements below from calling themselves. It also avoids
// looking up the next malloc through dlsym, which may itself allocate.
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* pointer);

namespace {

// Raised only around the block loops, so loading, set-up, teardown and the test framework's own
// allocations pass uncounted. Whatever runs while it is up counts, the test's own code included.
std::atomic<bool> counting{false};
// Process-wide totals that the tests compare with zero. Nothing sets them back between tests, so a
// count made in one is still there in the next.
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// Shared by malloc and the operator new forms. The flag needs no ordering, so a relaxed load is
// enough; the count is atomic because any thread of the process may arrive here.
void* countedMalloc(size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    return __libc_malloc(size);
}

// Freeing null is a no-op and is not counted. A block obtained before counting began does count if
// it is released while the flag is up.
void countedFree(void* pointer) {
    if (pointer && counting.load(std::memory_order_relaxed)) releases.fetch_add(1);
    __libc_free(pointer);
}

}  // namespace

// Every allocation of the process comes through here, from this program, the C++ runtime and
// the plug-in alike.
extern "C" void* malloc(size_t size) { return countedMalloc(size); }
extern "C" void free(void* pointer) { countedFree(pointer); }
extern "C" void* calloc(size_t count, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    return __libc_calloc(count, size);
}
// Each call counts as one allocation, even one that shrinks a block or leaves it in place, and
// nothing is added to the releases.
extern "C" void* realloc(void* pointer, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    return __libc_realloc(pointer, size);
}
// Reports failure through its return value, unlike the other entry points, which answer null.
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    return __libc_memalign(alignment, size);
}

// Size zero becomes one byte because malloc(0) may return null, which would be taken here for
// exhausted memory. Going straight to countedMalloc, not through malloc, counts the request once.
void* operator new(size_t size) {
    if (void* p = countedMalloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms hand a null back to the caller where the plain ones throw.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return countedMalloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return countedMalloc(size ? size : 1); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
// The sized forms ignore the size, since the allocator finds it from the pointer. They are
// replaced too, so that whichever form a caller picks ends in countedFree.
void operator delete(void* p, size_t) noexcept { countedFree(p); }
void operator delete[](void* p, size_t) noexcept { countedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }

namespace {

// A host that answers without allocating: the test host records its calls in a vector, which
// would count against the plug-in here.
std::atomic<int> automations{0};

// Answers come from constants and one atomic counter, so a callback made in the middle of a block
// adds nothing to the counts. Opcodes it does not know get 0.
intptr_t VST_CALL quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterAutomate:
        automations.fetch_add(1);
        return 0;
    default:
        return 0;
    }
}

// A fixed-capacity event list, built before counting starts.
struct EventList {
    // An upper limit that add() leaves to its caller. The VST loop adds at most ten events to a
    // block: four fixed ones and six periodic ones.
    static constexpr int kCapacity = 64;
    // The list header with room for kCapacity pointers after it, as hosts lay it out.
    alignas(VstEvents) unsigned char storage[sizeof(VstEvents) + kCapacity * sizeof(VstEvent*)];
    VstMidiEvent midi[kCapacity];
    int count = 0;

    // Only the count is reset; add() then overwrites the old entries in place.
    void clear() { count = 0; }
    void add(uint8_t status, uint8_t d1, uint8_t d2, int32_t offset) {
        VstMidiEvent& e = midi[count];
        // Zeroing first clears the fields not set below, which may hold values from an earlier
        // block.
        std::memset(&e, 0, sizeof(e));
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = offset;
        e.midiData[0] = char(status);
        e.midiData[1] = char(d1);
        e.midiData[2] = char(d2);
        ++count;
    }
    // Builds the header and pointer table in place from the first `count` events. The pointers
    // lead into this object's own array, so the result is good only while the object stays where
    // it is and until the next add() reuses an entry.
    VstEvents* list() {
        VstEvents* header = reinterpret_cast<VstEvents*>(storage);
        header->numEvents = count;
        header->reserved = 0;
        // Indexing goes through a plain pointer because the entries may run past the array length
        // the header type declares, into the extra room in storage.
        VstEvent** slots = header->events;
        for (int i = 0; i < count; ++i) slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        return header;
    }
};

// Owns the loaded library and its one effect. If the library or its entry point can't be had,
// effect stays null, and the test must check that before calling dispatch().
struct Plugin {
    void* library = nullptr;
    AEffect* effect = nullptr;
    Plugin() {
        // RTLD_NOW resolves the plug-in's function symbols at load, leaving no lazy binding for
        // the counted loop.
        library = dlopen(builtPluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        if (entry) effect = entry(quietHost);
    }
    ~Plugin() {
        // Closing comes before unloading, since the dispatcher's code lives in the library.
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        if (library) dlclose(library);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
};

}  // namespace

// Everything the loop needs is built beforehand, then 400 blocks run with the counters on. The
// last two expectations guard against an empty pass: without them, a plug-in that ignored its MIDI
// would also allocate nothing.
TEST(AudioPath, AllocatesNothingWhateverArrivesByMidi) {
    Plugin plugin;
    ASSERT_NE(plugin.effect, nullptr) << dlerror();
    AEffect* effect = plugin.effect;
    // No later block is longer than the 512 frames announced here; the loop's lengths lie between
    // 301 and 512.
    plugin.dispatch(effSetBlockSize, 0, 512);
    plugin.dispatch(effMainsChanged, 0, 1);
    // Mono differs between these programs, so each switch by MIDI rebuilds the voice pool.
    const uint8_t programs[] = {2, 0, 1, 4, 19, 7, 11, 31, 3, 16};

    std::vector<float> in(512, 0.01f), outLeft(512), outRight(512);
    // Both inputs read the same buffer, while the outputs need one each.
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    EventList events;

    intptr_t lastProgram = plugin.dispatch(effGetProgram);
    int programSwitches = 0;
    counting = true;
    for (int block = 0; block < 400; ++block) {
        // Events are added in ascending offset, from at most 15 for the note-on up to 100 for the
        // program change. The shortest block has 301 frames, so they all fall inside it.
        events.clear();
        const uint8_t channel = uint8_t(block % 3);
        // Steps of 7 modulo 60 reach all sixty keys from 36 to 95 before repeating: 36, 43, 50 and
        // so on.
        const uint8_t key = uint8_t(36 + (block * 7) % 60);
        events.add(0x90 | channel, key, 100, block % 16);
        // Releases the key struck 30 blocks earlier. Block 0 strikes key 36, and block 30 gives
        // (210 + 30) % 60 = 0, key 36 again. As 30 is a multiple of 3 the channel matches too, so
        // many notes overlap.
        events.add(0x80 | channel, uint8_t(36 + (block * 7 + 30) % 60), 0, 20);
        // Runs through controllers 75 to 83, one a block, with values climbing from 0 to 127 and
        // starting over.
        events.add(0xb0 | channel, uint8_t(75 + block % 9), uint8_t(block % 128), 30);
        events.add(0xe0 | channel, uint8_t(block % 128), uint8_t((block * 3) % 128), 40);
        // Alternates at each fifth block: 0 at block 0, 127 at block 5, 0 at block 10. Controller
        // 1 below does the same at multiples of 13.
        if (block % 5 == 0) events.add(0xb0, 64, block % 10 ? 127 : 0, 50);
        if (block % 7 == 0) events.add(0xb0 | channel, 3, uint8_t(block % 128), 60);
        if (block % 11 == 0) events.add(0xb0, 7, 100, 70);
        if (block % 13 == 0) events.add(0xb0, 1, block % 26 ? 127 : 0, 80);
        // Controller 123 is MIDI's All Notes Off, so voices also end in bulk, not only one by one.
        if (block % 17 == 0) events.add(0xb0, 123, 0, 90);
        // Falls on blocks 0, 19, 38 up to 399: 22 changes, which go through the ten-entry table
        // twice and start a third round.
        if (block % 19 == 0) events.add(0xc0, programs[(block / 19) % 10], 0, 100);
        if (block % 23 == 0) effect->setParameter(effect, 80, 1.0f);  // the next note learns the split
        // No factory program runs both vibratos, the driven valve and the Complex speaker at
        // once, so the host switches them all on again after whatever program MIDI chose.
        for (int index : {21, 34, 43, 48, 56}) effect->setParameter(effect, index, 1.0f);
        // These settings go in before the block's events, so a program change among those can
        // replace them until the next block sets them again.
        effect->setParameter(effect, 44, 0.6f);
        plugin.dispatch(effProcessEvents, 0, 0, events.list());
        // Blocks before the warm-up ends render silence and drop MIDI; later ones play.
        const int32_t frames = block % 4 == 0 ? 512 : 300 + block % 200;
        // Runs inside the counted stretch, as do the setParameter, processEvents and effGetProgram
        // calls around it, so an allocation in any of them fails the test.
        effect->processReplacing(effect, inputs, outputs, frames);
        const intptr_t program = plugin.dispatch(effGetProgram);
        // Compares the program between blocks, so it counts changes that took effect, not messages
        // sent.
        if (program != lastProgram) ++programSwitches;
        lastProgram = program;
    }
    // Lowered before the expectations, because a failing one allocates its message, and before the
    // vectors are freed on leaving the test.
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    EXPECT_GT(automations.load(), 0);  // the controllers really reached the parameters
    EXPECT_GT(programSwitches, 5);  // and the program changes, Mono changes with them
}

namespace {

// The CLAP edition's host, answering without allocating: it offers no extension, counts the
// callbacks asked for and the events sent out.
std::atomic<int> callbacks{0}, eventsOut{0};

// Its functions are lambdas without captures, as plain function pointers require, so what they
// count goes into the globals above. Requests for a restart or for processing are ignored, and a
// requested callback is counted but not carried out.
const clap_host kQuietClapHost = {
    kClapVersion, nullptr, "quiet host", "", "", "1.0.0",
    [](const clap_host*, const char*) -> const void* { return nullptr; },
    [](const clap_host*) {},
    [](const clap_host*) {},
    [](const clap_host*) { callbacks.fetch_add(1); },
};

// A fixed list of CLAP events of any kind, built before counting starts.
struct ClapEvents {
    static constexpr int kCapacity = 64;
    // Room for whichever kind is largest. The header comes first in each kind, so list() can hand
    // out slots[i].header without knowing which one was stored.
    union Slot {
        clap_event_header header;
        clap_event_midi midi;
        clap_event_note note;
        clap_event_param_value value;
    } slots[kCapacity];
    int count = 0;
    // The size must be that of the actual event, not of the slot. The zeros are the core event
    // space and no flags.
    clap_event_header headerOf(uint16_t type, uint32_t size, uint32_t time) { return {size, time, 0, type, 0}; }
    void midi(uint8_t status, uint8_t d1, uint8_t d2, uint32_t time) {
        clap_event_midi& m = slots[count++].midi;
        m = {headerOf(kClapEventMidi, sizeof(m), time), 0, {status, d1, d2}};
    }
    // A note id of -1 means none is given. Channel and key may also be -1, CLAP's wildcard, so
    // note(false, -1, -1, t) releases whatever sounds on port 0.
    void note(bool on, int16_t channel, int16_t key, uint32_t time) {
        clap_event_note& n = slots[count++].note;
        n = {headerOf(on ? kClapEventNoteOn : kClapEventNoteOff, sizeof(n), time), -1, 0, channel, key, 0.8};
    }
    // The four -1 values address the parameter as a whole and not a single note, port, channel or
    // key. The cookie is optional, hence null.
    void value(clap_id id, double v, uint32_t time) {
        clap_event_param_value& p = slots[count++].value;
        p = {headerOf(kClapEventParamValue, sizeof(p), time), id, nullptr, -1, -1, -1, -1, v};
    }
    // The list holds only a pointer to this object and reads count and slots when asked. One list
    // made before the loop therefore serves all its blocks, provided the object is not moved.
    clap_input_events list() {
        return {this, [](const clap_input_events* l) { return uint32_t(static_cast<ClapEvents*>(l->ctx)->count); },
                [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
                    return &static_cast<ClapEvents*>(l->ctx)->slots[i].header;
                }};
    }
};

}  // namespace

TEST(AudioPath, ClapEditionAllocatesNothingWhateverArrivesInItsEvents) {
    void* library = dlopen(TWX9_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The exported symbol is a structure, not a function, so the pointer dlsym returns is used as
    // data.
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(TWX9_CLAP_PATH));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(kClapPluginFactoryId));
    const clap_plugin* plugin =
        factory->create_plugin(factory, &kQuietClapHost, factory->get_plugin_descriptor(factory, 0)->id);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    // Promises blocks of 1 to 512 frames, a range the loop's lengths must keep to.
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));

    std::vector<float> in(512, 0.01f), outLeft(512), outRight(512);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    clap_audio_buffer input{inputs, nullptr, 2, 0, 0}, output{outputs, nullptr, 2, 0, 0};
    // Answers that the event was taken, but keeps only the count; storing events might allocate.
    const clap_output_events out = {nullptr, [](const clap_output_events*, const clap_event_header*) {
                                        eventsOut.fetch_add(1);
                                        return true;
                                    }};
    ClapEvents events;
    const clap_input_events list = events.list();
    clap_process call{0, 512, nullptr, &input, &output, 1, 1, &list, &out};
    counting = true;
    for (int block = 0; block < 400; ++block) {
        events.count = 0;
        const int16_t channel = int16_t(block % 3);
        // The division is by whole numbers, so the value holds for 19 blocks: 0 up to block 18,
        // then 1 from block 19. It is sent in each block, and so competes with the MIDI program
        // changes: block 19 asks for program 19 at frame 100, and block 20 for 1 again at frame 0.
        events.value(kNumParameters, double(block / 19 % 32), 0);  // the Program parameter
        events.note(true, channel, int16_t(36 + (block * 7) % 60), uint32_t(block % 16));
        events.note(false, channel, int16_t(36 + (block * 7 + 30) % 60), 20);
        events.midi(uint8_t(0xb0 | channel), uint8_t(75 + block % 9), uint8_t(block % 128), 30);
        events.midi(uint8_t(0xe0 | channel), uint8_t(block % 128), uint8_t((block * 3) % 128), 40);
        if (block % 13 == 0) events.midi(0xb0, 1, block % 26 ? 127 : 0, 80);
        if (block % 17 == 0) events.note(false, -1, -1, 90);
        if (block % 19 == 0) events.midi(0xc0, uint8_t(block % 32), 0, 100);
        // Placed at frame 110, after a possible program change at 100, because CLAP wants events
        // in time order and these values should land on top of the new program.
        for (clap_id index : {21u, 34u, 43u, 48u, 56u}) events.value(index, 1.0, 110);
        events.value(44, 0.6, 110);
        call.frames_count = block % 4 == 0 ? 512 : uint32_t(300 + block % 200);
        // A passing check allocates nothing, so it can stand inside the counted stretch; a failing
        // one would add its message to the count.
        EXPECT_EQ(plugin->process(plugin, &call), kClapProcessContinue);
        call.steady_time += call.frames_count;
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    EXPECT_GT(eventsOut.load(), 0);  // the controllers and program changes reached the host
    EXPECT_GT(callbacks.load(), 0);
    // Undoes the set-up in reverse order; the library goes last because the calls before it run
    // its code.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(library);
}
#ifdef TWX9_LV2_BINARY_PATH
namespace {

// The host's URIDs, all mapped while the plug-in is made, before counting starts.
struct Urids {
    // Grows with each new URI and so allocates. Even looking up a known one builds a std::string
    // from the text, so a plug-in that mapped URIs while running would be caught.
    std::map<std::string, LV2_URID> ids;
    // The handle points back at this object, so it must stay in place for as long as the plug-in
    // may use the map.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char* uri) {
                         auto& ids = static_cast<Urids*>(handle)->ids;
                         auto found = ids.find(uri);
                         if (found != ids.end()) return found->second;
                         // Numbers start at 1, since LV2 reserves 0 for a failed mapping. Nothing
                         // is ever removed, so size plus one is always unused.
                         const LV2_URID id = LV2_URID(ids.size() + 1);
                         ids.emplace(uri, id);
                         return id;
                     }};
};

// A MIDI event appended to a sequence in memory the host already holds.
void appendMidi(LV2_Atom_Sequence* sequence, uint32_t capacity, LV2_URID midi, int64_t frame, uint8_t status,
                uint8_t d1, uint8_t d2) {
    // An atom's body must follow its header directly, so the bytes sit right behind the event.
    // Three are used, and the append pads the 16 + 3 bytes to 24 in the sequence.
    struct {
        LV2_Atom_Event event;
        uint8_t bytes[8];
    } message{};
    message.event.time.frames = frame;
    message.event.body.type = midi;
    message.event.body.size = 3;
    message.bytes[0] = status;
    message.bytes[1] = d1;
    message.bytes[2] = d2;
    lv2_atom_sequence_append_event(sequence, capacity, &message.event);
}

}  // namespace

TEST(AudioPath, TheLv2EditionAllocatesNothingInItsRun) {
    void* library = dlopen(TWX9_LV2_BINARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(entry, nullptr);
    const LV2_Descriptor* descriptor = entry(0);
    Urids urids;
    const LV2_Feature mapFeature = {LV2_URID__map, &urids.map};
    // The list ends with a null pointer, as LV2 requires.
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LV2_Handle organ = descriptor->instantiate(descriptor, 44100.0, TWX9_LV2_BUNDLE_PATH "/", features);
    ASSERT_NE(organ, nullptr);
    // Mapped through the same table as the plug-in's, so both sides know the types by the same
    // numbers.
    const LV2_URID sequenceType = urids.map.map(&urids, LV2_ATOM__Sequence);
    const LV2_URID midi = urids.map.map(&urids, LV2_MIDI__MidiEvent);

    float controls[lv2port::kCount] = {};
    std::vector<float> in(512, 0.01f), outLeft(512), outRight(512);
    // Elements of 64 bits give the sequences the 8-byte alignment atoms need.
    std::vector<uint64_t> events(2048), notify(4096);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(events.data());
    auto* reports = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    // First gives every port a float of its own; the connections below then replace those of the
    // ports that carry audio or atoms. Reversing the order would leave these pointing at single
    // floats.
    for (uint32_t p = 0; p < lv2port::kCount; ++p) descriptor->connect_port(organ, p, &controls[p]);
    descriptor->connect_port(organ, lv2port::kEvents, sequence);
    descriptor->connect_port(organ, lv2port::kInputLeft, in.data());
    descriptor->connect_port(organ, lv2port::kInputRight, in.data());
    descriptor->connect_port(organ, lv2port::kOutputLeft, outLeft.data());
    descriptor->connect_port(organ, lv2port::kOutputRight, outRight.data());
    descriptor->connect_port(organ, lv2port::kNotify, reports);
    descriptor->activate(organ);

    int programSwitches = 0;
    float lastProgram = 0.0f;
    counting = true;
    for (int block = 0; block < 400; ++block) {
        sequence->atom.type = sequenceType;
        // A size of just the body header marks the sequence as empty. Without this reset, each
        // block's events would be appended behind the previous block's.
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body = {0, 0};
        // Capacity is counted as the atom's size is, without its own 8-byte header: 2048 * 8 - 8 =
        // 16376 bytes, against 120 for five events.
        const uint32_t room = uint32_t(events.size() * 8 - sizeof(LV2_Atom));
        const uint8_t channel = uint8_t(block % 3);
        appendMidi(sequence, room, midi, block % 16, 0x90 | channel, uint8_t(36 + (block * 7) % 60), 100);
        appendMidi(sequence, room, midi, 20, 0x80 | channel, uint8_t(36 + (block * 7 + 30) % 60), 0);
        appendMidi(sequence, room, midi, 30, 0xb0 | channel, uint8_t(75 + block % 9), uint8_t(block % 128));
        appendMidi(sequence, room, midi, 40, 0xe0 | channel, uint8_t(block % 128), uint8_t((block * 3) % 128));
        if (block % 19 == 0) appendMidi(sequence, room, midi, 100, 0xc0, uint8_t((block / 19 * 7) % 32), 0);
        // The host's own moves: a knob every block, the program port now and then, and now and
        // then a preset (a program and all its values at once).
        controls[lv2port::ofParameter(kDrive)] = float(block % 50) / 50.0f;
        if (block % 29 == 0) controls[lv2port::kProgram] = float((block / 29 * 5) % 32);
        // At block 37 this picks program 3 and gives parameter 1 the value (37 % 7) / 7, about
        // 0.29. It comes after the single moves above, so the preset's values win in such a block.
        if (block % 37 == 0) {
            controls[lv2port::kProgram] = float((block / 37 * 3) % 32);
            for (int32_t i = 0; i < kNumParameters; ++i) controls[lv2port::ofParameter(i)] = float((i * block) % 7) / 7.0f;
        }
        // On an output port the host states the room available in the size field, and the plug-in
        // replaces it with what it wrote. It must therefore be set again before each run.
        reports->atom.size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
        const uint32_t frames = block % 4 == 0 ? 512 : 300 + block % 200;
        descriptor->run(organ, frames);
        // This port still points into the controls array, so after the run it holds the program
        // the plug-in reports, whether that came from MIDI or from the host's port.
        if (controls[lv2port::kCurrentProgram] != lastProgram) ++programSwitches;
        lastProgram = controls[lv2port::kCurrentProgram];
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    EXPECT_GT(programSwitches, 5);
    // The instance is stopped and destroyed while its library is still loaded.
    descriptor->deactivate(organ);
    descriptor->cleanup(organ);
    dlclose(library);
}
#endif

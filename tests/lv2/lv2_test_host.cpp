// The test host's world, instances, event buffers and state calls.
#include "tests/lv2/lv2_test_host.h"

#include <cmath>
#include <cstring>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

// Plays the host's part for the tests: a world loads the bundle and gives out URIDs, and a host
// runs one instance of the plug-in on buffers of its own. Events sent gather as sequence bytes in
// `pending`; the next block copies them into the event port's memory, runs the instance and
// appends what its notify port holds to `notified`, which the message readers decode on demand.
// The state calls go past the ports, straight to the instance's extension data. The world has to
// outlive its hosts, since they keep a reference to it and the instance is given its features.
std::string builtBundlePath() { return TWX9_LV2_BUNDLE_PATH "/"; }

Lv2World::Lv2World() {
    mapData.handle = this;
    // A lambda without captures converts to the plain C function pointer LV2 wants, so the object
    // travels in `handle`.
    mapData.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<Lv2World*>(handle)->map(uri);
    };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<Lv2World*>(handle)->unmap(urid);
    };
    mapFeatureData = {LV2_URID__map, &mapData};
    unmapFeatureData = {LV2_URID__unmap, &unmapData};
    featureList[0] = &mapFeatureData;
    featureList[1] = &unmapFeatureData;
    featureList[2] = nullptr;

    lilvWorld = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri(lilvWorld, nullptr, builtBundlePath().c_str());
    lilv_world_load_bundle(lilvWorld, bundle);
    lilv_node_free(bundle);
    // Null if the bundle does not hold the plug-in; the host's constructor checks for that.
    lilvPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), uri(kLv2PluginUri));
}

Lv2World::~Lv2World() {
    // The nodes belong to the world, so they go before it.
    for (LilvNode* node : nodes) lilv_node_free(node);
    lilv_world_free(lilvWorld);
}

// The world keeps the node and frees it in its destructor; callers must not.
LilvNode* Lv2World::uri(const char* text) {
    nodes.push_back(lilv_new_uri(lilvWorld, text));
    return nodes.back();
}

// A known URI gets its old id again. Ids count from 1, as LV2 reserves 0: the first URI makes
// `names` one long and gets id 1, which unmap() finds at names[0].
LV2_URID Lv2World::map(const char* uri) {
    const auto found = ids.find(uri);
    if (found != ids.end()) return found->second;
    names.push_back(uri);
    const LV2_URID id = static_cast<LV2_URID>(names.size());
    ids[uri] = id;
    return id;
}

const char* Lv2World::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
}

// Either early return leaves `instance` null, which loaded() reports and the destructor allows
// for.
Lv2Host::Lv2Host(Lv2World& world, double sampleRate, uint32_t blockSize, uint32_t notifyCapacity)
    : lv2(world), rate(sampleRate), block(blockSize) {
    uris.map(world.mapFeature());
    if (!world.plugin()) return;
    instance = lilv_plugin_instantiate(world.plugin(), sampleRate, world.features());
    if (!instance) return;
    inLeft.assign(block, 0.0f);
    inRight.assign(block, 0.0f);
    outLeft.assign(block, 0.0f);
    outRight.assign(block, 0.0f);
    eventMemory.assign(8192, 0);
    // Rounded up to whole 64-bit words, which also give the 8-byte alignment atoms need: 32768 + 8
    // + 7 over 8 is 4097 words, or 32776 bytes.
    notifyMemory.assign((notifyCapacity + sizeof(LV2_Atom) + 7) / 8, 0);
    // The controls start at their defaults, as a host sets them before the first block.
    const uint32_t ports = lilv_plugin_get_num_ports(world.plugin());
    // NAN marks a port without a default, which keeps its 0.
    std::vector<float> defaults(ports, NAN);
    lilv_plugin_get_port_ranges_float(world.plugin(), nullptr, nullptr, defaults.data());
    for (uint32_t p = 0; p < ports && p < lv2port::kCount; ++p)
        if (!std::isnan(defaults[p])) controls[p] = defaults[p];
    // The connections after this loop replace its own wherever they name the same port, so they
    // must stay after it.
    for (uint32_t p = 0; p < lv2port::kCount; ++p) lilv_instance_connect_port(instance, p, &controls[p]);
    lilv_instance_connect_port(instance, lv2port::kEvents, eventMemory.data());
    lilv_instance_connect_port(instance, lv2port::kInputLeft, inLeft.data());
    lilv_instance_connect_port(instance, lv2port::kInputRight, inRight.data());
    lilv_instance_connect_port(instance, lv2port::kOutputLeft, outLeft.data());
    lilv_instance_connect_port(instance, lv2port::kOutputRight, outRight.data());
    lilv_instance_connect_port(instance, lv2port::kNotify, notifyMemory.data());
    lilv_instance_activate(instance);
}

Lv2Host::~Lv2Host() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// Appends a 16-byte event header and the bytes, padded to a multiple of 8 so that the next event
// starts aligned: three MIDI bytes take 24. The size in the header stays 3.
void Lv2Host::sendRaw(const std::vector<uint8_t>& bytes, int64_t frame) {
    LV2_Atom_Event event{};
    event.time.frames = frame;
    event.body.size = static_cast<uint32_t>(bytes.size());
    event.body.type = uris.midiEvent;
    const std::size_t at = pending.size();
    pending.resize(at + lv2_atom_pad_size(sizeof event + bytes.size()), 0);
    std::memcpy(pending.data() + at, &event, sizeof event);
    if (!bytes.empty()) std::memcpy(pending.data() + at + sizeof event, bytes.data(), bytes.size());
}

void Lv2Host::sendMidi(const std::vector<Midi>& messages) {
    for (const Midi& m : messages) sendRaw({m.status, m.data1, m.data2}, m.frame);
}

// The frame followed by the whole atom is the layout of an LV2_Atom_Event. `atom->size` leaves out
// the atom's own header, hence the addition.
void Lv2Host::sendObject(const LV2_Atom* atom, int64_t frame) {
    const std::size_t at = pending.size();
    const std::size_t size = sizeof(LV2_Atom) + atom->size;
    pending.resize(at + lv2_atom_pad_size(sizeof(int64_t) + size), 0);
    std::memcpy(pending.data() + at, &frame, sizeof frame);
    std::memcpy(pending.data() + at + sizeof frame, atom, size);
}

void Lv2Host::runBlock(uint32_t frames, float* left, float* right) {
    auto* events = reinterpret_cast<LV2_Atom_Sequence*>(eventMemory.data());
    events->atom.type = uris.atomSequence;
    // Counts the 8-byte sequence body header and the events, not the atom header: 8 with nothing
    // pending, 32 with one three-byte MIDI event.
    events->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + pending.size());
    events->body.unit = 0;
    events->body.pad = 0;
    if (!pending.empty()) std::memcpy(events + 1, pending.data(), pending.size());
    pending.clear();
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyMemory.data());
    // Set anew for each block, because the plug-in overwrites both fields. On entry the size tells
    // it the room after the atom header; type 0 keeps a block that writes nothing from being read
    // as the last one's sequence.
    notify->atom.type = 0;
    notify->atom.size = static_cast<uint32_t>(notifyMemory.size() * 8 - sizeof(LV2_Atom));
    lilv_instance_run(instance, frames);
    if (notify->atom.type == uris.atomSequence) {
        LV2_ATOM_SEQUENCE_FOREACH(notify, event) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&event->body);
            // Copied because the next block reuses the memory. The event's time is dropped.
            notified.emplace_back(bytes, bytes + sizeof(LV2_Atom) + event->body.size);
        }
    }
    std::memcpy(left, outLeft.data(), frames * sizeof(float));
    std::memcpy(right, outRight.data(), frames * sizeof(float));
}

// With blocks of 512, 1200 frames run as 512, 512 and 176. Zero frames run no block, so pending
// events keep waiting.
Lv2Block Lv2Host::render(uint32_t frames) {
    Lv2Block out;
    out.left.resize(frames);
    out.right.resize(frames);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = frames - done < block ? frames - done : block;
        runBlock(n, out.left.data() + done, out.right.data() + done);
        done += n;
    }
    return out;
}

// At 44100 Hz this is 66151 frames, one past 1.5 s. Anything pending is used up by its first
// block.
void Lv2Host::endWarmUp() { render(static_cast<uint32_t>(static_cast<float>(rate) * 1.5f) + 1); }

std::vector<OrganMessage> Lv2Host::messages() const {
    std::vector<OrganMessage> result;
    for (const auto& atom : notified)
        result.push_back(readMessage(uris, reinterpret_cast<const LV2_Atom*>(atom.data())));
    return result;
}

std::vector<std::vector<uint8_t>> Lv2Host::banks() const {
    std::vector<std::vector<uint8_t>> result;
    for (const OrganMessage& m : messages())
        if (m.kind == uris.bank) result.emplace_back(m.data, m.data + m.size);
    return result;
}

namespace {

// The host's side of a state save or restore, passed as the callbacks' handle. It holds one
// property; a second store replaces the first.
struct StoredBlob {
    std::vector<uint8_t> data;
    LV2_URID key = 0, type = 0;
};

const LV2_State_Interface* stateInterface(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

}  // namespace

std::vector<uint8_t> Lv2Host::saveBlob() {
    StoredBlob stored;
    const LV2_State_Interface* state = stateInterface(instance);
    if (!state) return {};
    const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                          uint32_t) -> LV2_State_Status {
        auto* blob = static_cast<StoredBlob*>(handle);
        blob->key = key;
        blob->type = type;
        // The value is the plug-in's and need not outlast this call, so its bytes are copied.
        blob->data.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
        return LV2_STATE_SUCCESS;
    };
    state->save(lilv_instance_get_handle(instance), store, &stored, LV2_STATE_IS_POD, nullptr);
    return stored.data;
}

// Returns -1 without a state interface, which is no LV2_State_Status, as those start at 0.
int Lv2Host::restoreBlob(const std::vector<uint8_t>& blob, LV2_URID type) {
    StoredBlob stored;
    stored.data = blob;
    // Mapping through the world the instance was given yields the same id the plug-in gets for
    // this URI.
    stored.key = lv2.map((std::string(kLv2MessagePrefix) + "state").c_str());
    stored.type = type ? type : uris.atomChunk;
    const LV2_State_Interface* state = stateInterface(instance);
    if (!state) return -1;
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
        auto* blob = static_cast<StoredBlob*>(handle);
        if (key != blob->key) return nullptr;
        *size = blob->data.size();
        *type = blob->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // Points into `stored`, which lives until restore() has returned.
        return blob->data.data();
    };
    return state->restore(lilv_instance_get_handle(instance), retrieve, &stored, 0, nullptr);
}

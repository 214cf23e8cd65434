// The LV2 binding's ports, run and state: the host's block, events and controls passed to the organ core.
#include "lv2/lv2_organ_plugin.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// The editor's notifications the plug-in's organ must act on: arming the split and the end of
// the start-up silence. Everything else the editor sets concerns only its own panel.
bool isEditorRequest(int32_t index) { return index == kSplitLearn || index == kMute; }

}  // namespace

Lv2OrganPlugin* Lv2OrganPlugin::create(double sampleRate, const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    if (!map) return nullptr;
    try {
        return new (std::nothrow) Lv2OrganPlugin(static_cast<float>(sampleRate), map, features);
    } catch (...) {
        return nullptr;
    }
}

Lv2OrganPlugin::Lv2OrganPlugin(float sampleRate, const LV2_URID_Map* map, const LV2_Feature* const* features)
    : organ(sampleRate) {
    uris.map(map);
    stateKey = map->map(map->handle, (std::string(kLv2MessagePrefix) + "state").c_str());
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map));
    const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    for (const LV2_Options_Option* o = options; o && o->key; ++o)
        if (o->key == maxBlock && o->type == uris.atomInt && o->value)
            organ.setMaxBlock(*static_cast<const int32_t*>(o->value));
    for (int32_t i = 0; i < kNumParameters; ++i) seenParameters[i] = bitsOf(organ.getParameter(i));
    seenProgram = bitsOf(0.0f);
    organ.setListener(this);
    organ.setView(this);
}

Lv2OrganPlugin::~Lv2OrganPlugin() {
    organ.setView(nullptr);
    organ.setListener(nullptr);
}

void Lv2OrganPlugin::connectPort(uint32_t port, void* data) {
    if (lv2port::isParameter(port)) {
        parameterPorts[lv2port::parameterOf(port)] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
    case lv2port::kEvents: events = static_cast<const LV2_Atom_Sequence*>(data); break;
    case lv2port::kInputLeft: inputs[0] = static_cast<const float*>(data); break;
    case lv2port::kInputRight: inputs[1] = static_cast<const float*>(data); break;
    case lv2port::kOutputLeft: outputs[0] = static_cast<float*>(data); break;
    case lv2port::kOutputRight: outputs[1] = static_cast<float*>(data); break;
    case lv2port::kProgram: programPort = static_cast<const float*>(data); break;
    case lv2port::kCurrentProgram: currentProgramPort = static_cast<float*>(data); break;
    case lv2port::kNotify: notify = static_cast<LV2_Atom_Sequence*>(data); break;
    default: break;
    }
}

void Lv2OrganPlugin::run(uint32_t frames) {
    takeControlPorts();
    takeEvents(frames);
    const int32_t length = frames > uint32_t(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(frames);
    organ.render(inputs, outputs, length);
    if (currentProgramPort) *currentProgramPort = static_cast<float>(organ.getProgram());
    tellUi();
}

void Lv2OrganPlugin::takeControlPorts() {
    if (adoptPorts) {
        adoptPorts = false;
        for (int32_t i = 0; i < kNumParameters; ++i)
            if (parameterPorts[i]) seenParameters[i] = bitsOf(*parameterPorts[i]);
        if (programPort) seenProgram = bitsOf(*programPort);
        return;
    }
    // The program first, so that a preset (a program and its values) ends with its values. Both
    // go through the organ's queue: the audio thread never waits for the program bank.
    int32_t selected = -1;
    if (programPort && bitsOf(*programPort) != seenProgram) {
        seenProgram = bitsOf(*programPort);
        const float value = *programPort;
        if (std::isfinite(value)) {
            const float clamped = value < 0.0f ? 0.0f : (value > kNumPrograms - 1 ? kNumPrograms - 1 : value);
            selected = static_cast<int32_t>(clamped);
            organ.queueMidi(0xc0, static_cast<uint8_t>(selected), 0, 0);
        }
    }
    bool valuesChanged = false;
    bool changedNow[kNumParameters] = {};
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (!parameterPorts[i] || bitsOf(*parameterPorts[i]) == seenParameters[i]) continue;
        seenParameters[i] = bitsOf(*parameterPorts[i]);
        changedNow[i] = valuesChanged = true;
    }
    // A program alone is the program's own values, whatever the ports still hold. A program with
    // values in the same block is a preset or a restored session: the ports are what the host
    // means, so each one the program does not already hold is applied, changed or not.
    const bool preset = selected >= 0 && valuesChanged;
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (!parameterPorts[i]) continue;
        const float value = *parameterPorts[i];
        if (changedNow[i] || (preset && bitsOf(value) != bitsOf(organ.programValue(selected, i))))
            organ.queueParameter(i, value, 0);
    }
}

void Lv2OrganPlugin::takeEvents(uint32_t frames) {
    if (!events) return;
    LV2_ATOM_SEQUENCE_FOREACH(events, event) {
        if (event->body.type == uris.midiEvent) {
            if (!organ.acceptsMidi() || event->body.size < 1) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(event + 1);
            // Channel messages only: system messages carry nothing the organ plays.
            if (bytes[0] < 0x80 || bytes[0] >= 0xf0) continue;
            const uint8_t data1 = event->body.size > 1 ? bytes[1] : 0;
            const uint8_t data2 = event->body.size > 2 ? bytes[2] : 0;
            const int64_t at = event->time.frames;
            const int32_t frame = at < 0 ? 0 : (at > int64_t(frames) ? int32_t(frames) : int32_t(at));
            organ.queueMidi(bytes[0], data1, data2, frame);
            continue;
        }
        const OrganMessage message = readMessage(uris, &event->body);
        if (message.kind == uris.request) {
            bankChanged = true;
        } else if (message.kind == uris.editor && isEditorRequest(message.index)) {
            organ.setParameter(message.index, message.value);
        }
    }
}

void Lv2OrganPlugin::setParameter(int32_t index, float value) {
    if (index >= 0 && index < kNumParameters) {
        changedValues[index] = value;
        changed[index] = true;
        anyChanged = true;
    } else if (index >= kActivityUpper && index <= kActivityPedal) {
        lamps[index - kActivityUpper] = true;
    } else if (index == kSplitLearn) {
        learnedSplit = value;
    }
}

void Lv2OrganPlugin::tellUi() {
    if (!notify) return;
    const uint32_t capacity = notify->atom.size;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notify), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (!lv2_atom_forge_sequence_head(&forge, &sequence, 0)) return;
    if (bankChanged) {
        if (forge.offset + OrganCore::kStateSize + 64 > forge.size) {
            // A host that gave less room than the description asks for: the program and its
            // values one by one instead of the whole bank (the UI then misses other programs'
            // names and values until it asks again).
            bankChanged = false;
            writeIndexed(forge, uris.value, uris, 0, kProgramSelect, static_cast<float>(organ.getProgram()));
            for (int32_t i = 0; i < kNumParameters; ++i) setParameter(i, organ.getParameter(i));
        } else if (organ.saveStateInto(bankBlob, sizeof bankBlob) &&
                   writeBank(forge, uris, 0, bankBlob, sizeof bankBlob)) {
            bankChanged = false;
            // The bank holds the program's values: what changed before it is in it.
            for (bool& c : changed) c = false;
            anyChanged = false;
        }
    }
    if (anyChanged) {
        bool all = true;
        for (int32_t i = 0; i < kNumParameters; ++i) {
            if (!changed[i]) continue;
            if (!writeIndexed(forge, uris.value, uris, 0, i, changedValues[i])) {
                all = false;
                break;
            }
            changed[i] = false;
        }
        anyChanged = !all;
    }
    for (int32_t m = 0; m < kNumManuals; ++m)
        if (lamps[m] && writeIndexed(forge, uris.value, uris, 0, kActivityUpper + m, 1.0f)) lamps[m] = false;
    if (learnedSplit >= 0.0f && writeIndexed(forge, uris.value, uris, 0, kSplitLearn, learnedSplit))
        learnedSplit = -1.0f;
    // The editor's meter shows the block's last frame, as it does beside the VST edition.
    const float level = organ.getParameter(kOutputLevel);
    if (bitsOf(level) != sentLevel && writeIndexed(forge, uris.value, uris, 0, kOutputLevel, level))
        sentLevel = bitsOf(level);
    lv2_atom_forge_pop(&forge, &sequence);
}

LV2_State_Status Lv2OrganPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!store) return LV2_STATE_ERR_UNKNOWN;
    try {
        const std::vector<uint8_t> blob = organ.saveState();
        return store(handle, stateKey, blob.data(), blob.size(), uris.atomChunk,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status Lv2OrganPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!retrieve) return LV2_STATE_ERR_UNKNOWN;
    std::size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(handle, stateKey, &size, &type, &flags);
    if (!data) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != uris.atomChunk) return LV2_STATE_ERR_BAD_TYPE;
    try {
        // A refused blob leaves the organ, and what the ports were taken as, as they were.
        if (!organ.loadState(static_cast<const uint8_t*>(data), size)) return LV2_STATE_ERR_UNKNOWN;
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
    adoptPorts = true;
    return LV2_STATE_SUCCESS;
}

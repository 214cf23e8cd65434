// Reading and writing the organ's atom messages; nothing here allocates, so the plug-in's run may use it.
#include "lv2/organ_messages.h"

#include <string>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include "lv2/port_layout.h"

namespace {

// The room an object with `properties` properties of `payload` bytes each needs, as an event.
constexpr uint32_t padded(uint32_t size) { return (size + 7u) & ~7u; }
// A Value or Editor message has two 4-byte properties, each padded to 8: 24 + 2 * (8 + 8 + 8) = 72
// bytes. A Bank with 100 bytes of state needs 24 + 16 + 104 = 144.
constexpr uint32_t eventRoom(uint32_t properties, uint32_t payload) {
    return 8u /* time */ + 8u /* atom */ + 8u /* id, type */ +
           properties * (8u /* key, context */ + 8u /* atom */ + padded(payload));
}

bool fits(const LV2_Atom_Forge& forge, uint32_t room) {
    // A forge that writes through a sink instead of a buffer is never full here.
    return !forge.buf || forge.offset + room <= forge.size;
}

}  // namespace

void OrganUris::map(const LV2_URID_Map* urids) {
    const auto uri = [&](const char* text) { return urids->map(urids->handle, text); };
    // Joins prefix and name in a std::string, which may allocate, so mapping belongs to set-up and
    // not to the audio run.
    const auto ours = [&](const char* name) { return uri((std::string(kLv2MessagePrefix) + name).c_str()); };
    atomSequence = uri(LV2_ATOM__Sequence);
    atomObject = uri(LV2_ATOM__Object);
    atomInt = uri(LV2_ATOM__Int);
    atomFloat = uri(LV2_ATOM__Float);
    atomChunk = uri(LV2_ATOM__Chunk);
    midiEvent = uri(LV2_MIDI__MidiEvent);
    value = ours("Value");
    bank = ours("Bank");
    request = ours("Request");
    editor = ours("Editor");
    index = ours("index");
    // The property is "value" in lower case, the message kind "Value" with a capital; they are two
    // different URIs and get two different numbers.
    number = ours("value");
    state = ours("state");
}

OrganMessage readMessage(const OrganUris& uris, const LV2_Atom* atom) {
    OrganMessage message;
    if (!atom || atom->type != uris.atomObject || atom->size < sizeof(LV2_Atom_Object_Body)) return message;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    const LV2_URID kind = object->body.otype;
    // A Request carries no properties, so its kind is enough and the lookup below is skipped.
    if (kind == uris.request) {
        message.kind = kind;
        return message;
    }
    const LV2_Atom* index = nullptr;
    const LV2_Atom* value = nullptr;
    const LV2_Atom* state = nullptr;
    // The list of keys ends with 0, and a key the object lacks leaves its pointer null, which the
    // tests below rely on.
    lv2_atom_object_get(object, uris.index, &index, uris.number, &value, uris.state, &state, 0);
    if (kind == uris.bank) {
        if (!state || state->type != uris.atomChunk) return message;
        message.kind = kind;
        // Points into the atom and copies nothing, so the data lasts only as long as the buffer
        // the atom was read from.
        message.data = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(state));
        message.size = state->size;
        return message;
    }
    if (kind != uris.value && kind != uris.editor) return message;
    if (!index || index->type != uris.atomInt || index->size < sizeof(int32_t)) return message;
    if (!value || value->type != uris.atomFloat || value->size < sizeof(float)) return message;
    // Set only after both properties have passed, so a malformed message keeps kind 0 and matches
    // no branch in the caller.
    message.kind = kind;
    message.index = reinterpret_cast<const LV2_Atom_Int*>(index)->body;
    message.value = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
    return message;
}

bool writeIndexed(LV2_Atom_Forge& forge, LV2_URID kind, const OrganUris& uris, int64_t frame,
                  int32_t index, float value) {
    // Tested for the whole event before the first byte, so a full buffer never ends up holding
    // half a message.
    if (!fits(forge, eventRoom(2, 4))) return false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_object(&forge, &object, 0, kind);
    lv2_atom_forge_key(&forge, uris.index);
    lv2_atom_forge_int(&forge, index);
    lv2_atom_forge_key(&forge, uris.number);
    lv2_atom_forge_float(&forge, value);
    // Closes the object. The forge keeps a pointer to the frame until then, and adds each write to
    // the size of the object and of any sequence still open around it.
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

bool writeBank(LV2_Atom_Forge& forge, const OrganUris& uris, int64_t frame, const uint8_t* data,
               uint32_t size) {
    if (!fits(forge, eventRoom(1, size))) return false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_object(&forge, &object, 0, uris.bank);
    lv2_atom_forge_key(&forge, uris.state);
    // Writes only the chunk's header, with the unpadded size; the write that follows adds the
    // bytes and pads them to 8.
    lv2_atom_forge_atom(&forge, size, uris.atomChunk);
    lv2_atom_forge_write(&forge, data, size);
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

bool writeEmpty(LV2_Atom_Forge& forge, LV2_URID kind) {
    // Just the atom header and the object's id and type, 8 bytes each, with no time stamp.
    if (!fits(forge, 16u)) return false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, kind);
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

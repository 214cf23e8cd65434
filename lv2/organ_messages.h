// The atom messages the LV2 plug-in and its UI exchange, and the URIs both map to read them.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

// The UI holds its own model of the organ and never touches the plug-in's memory: everything it
// learns arrives as one of these on the notify port, everything it asks for beyond the control
// ports goes as one of these to the events port.
//   Value   {index: Int, value: Float}  plug-in to UI: a value inside the organ changed (0..65),
//                                       or a notification for the editor (a lamp, a learned
//                                       split, the output level, above 65)
//   Bank    {state: Chunk}              plug-in to UI: the whole state, as the organ saves it
//   Request {}                          UI to plug-in: send the Bank
//   Editor  {index: Int, value: Float}  UI to plug-in: what the editor set beyond parameters
//                                       (split learning, the end of the start-up silence)
struct OrganUris {
    LV2_URID atomSequence, atomObject, atomInt, atomFloat, atomChunk, midiEvent;
    LV2_URID value, bank, request, editor;
    LV2_URID index, number, state;

    void map(const LV2_URID_Map* map);
};

// What a message read from an atom carries; kind 0 for anything else.
struct OrganMessage {
    LV2_URID kind = 0;
    int32_t index = -1;
    float value = 0.0f;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
OrganMessage readMessage(const OrganUris& uris, const LV2_Atom* atom);

// Each returns false, having written nothing lasting, when the forge's buffer is full.
bool writeIndexed(LV2_Atom_Forge& forge, LV2_URID kind, const OrganUris& uris, int64_t frame,
                  int32_t index, float value);
bool writeBank(LV2_Atom_Forge& forge, const OrganUris& uris, int64_t frame, const uint8_t* data,
               uint32_t size);
// An object message with no body (Request), for the UI's write to the events port.
bool writeEmpty(LV2_Atom_Forge& forge, LV2_URID kind);

// The organ's ports as CLAP hosts see them: a stereo input and output, one note input.
#include <cstdio>

#include "clap/clap_extensions.h"
#include "params/parameters.h"

namespace {

// The organ's two inputs (as in VST) and its two outputs, each the main port of its side.
bool audioPort(uint32_t index, bool isInput, clap_audio_port_info* info) {
    if (index != 0 || !info) return false;
    info->id = 0;
    std::snprintf(info->name, sizeof(info->name), "%s", isInput ? "Input" : "Output");
    info->flags = kClapAudioPortIsMain;
    info->channel_count = 2;
    info->port_type = kClapPortStereo;
    info->in_place_pair = kClapInvalidId;
    return true;
}

// The MIDI dialect carries everything the organ reads; CLAP's notes are taken as its notes.
bool notePort(uint32_t index, bool isInput, clap_note_port_info* info) {
    if (index != 0 || !isInput || !info) return false;
    info->id = 0;
    info->supported_dialects = kClapNoteDialectClap | kClapNoteDialectMidi;
    info->preferred_dialect = kClapNoteDialectMidi;
    std::snprintf(info->name, sizeof(info->name), "%s", "Keyboards");
    return true;
}

}  // namespace

const clap_plugin_audio_ports kClapAudioPorts = {
    [](const clap_plugin*, bool) -> uint32_t { return 1; },
    [](const clap_plugin*, uint32_t index, bool isInput, clap_audio_port_info* info) {
        return audioPort(index, isInput, info);
    },
};

const clap_plugin_note_ports kClapNotePorts = {
    [](const clap_plugin*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [](const clap_plugin*, uint32_t index, bool isInput, clap_note_port_info* info) {
        return notePort(index, isInput, info);
    },
};

// The organ adds no delay.
const clap_plugin_latency kClapLatency = {[](const clap_plugin*) -> uint32_t { return 0; }};

// One fixed session played through both editions of the organ, the VST 2.4 one and the CLAP
// one, so that their outputs can be compared sample by sample.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SessionMidi {
    uint8_t status, data1, data2;
    int32_t offset;  // frame within the step's first block
};

// Parameter values set at the step's first block start, MIDI at its frames, then `seconds` of
// audio with the test input in blocks of 512 frames.
struct SessionStep {
    std::vector<std::pair<int32_t, float>> parameters;
    std::vector<SessionMidi> midi;
    double seconds;
};

// Every stage in use: three manuals, both vibratos, valve and speaker, the audio input,
// controllers, pitch bend, sustain, a program change and parameter changes.
std::vector<SessionStep> organSession();

// How a CLAP host sends the session's notes: as MIDI, or note ons and offs as CLAP's own notes
// (everything else stays MIDI).
enum class NoteDialect { Midi, ClapNotes };

// Interleaved stereo at 44100 Hz, after the organ's warm-up; empty when the plug-in did not load.
std::vector<float> playThroughVst(const std::string& path, const std::vector<SessionStep>& session);
std::vector<float> playThroughClap(const std::string& path, const std::vector<SessionStep>& session,
                                   NoteDialect dialect);

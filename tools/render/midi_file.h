// Reads Standard MIDI Files (formats 0 and 1) into channel messages with a tempo map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/render/song.h"

// Why a file could not be read; the text names the problem, never the file (the caller does).
class MidiFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MidiFileEvent {
    uint64_t tick;
    uint8_t status, data1, data2;  // a channel message; data2 is 0 for one-byte messages
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

struct MidiFile {
    int format = 0;
    int trackCount = 0;
    // Ticks per quarter note; or, for time-code files, 0 and ticksPerSecond set instead.
    int ticksPerQuarter = 0;
    double ticksPerSecond = 0.0;
    std::vector<MidiFileEvent> events;  // all tracks merged, sorted by tick, ties by track
    std::vector<TempoChange> tempoMap;  // sorted by tick, ties by track then file order
    uint64_t endTick = 0;               // the latest event or end-of-track mark of any track
};

// Throws MidiFileError for anything that is not a well-formed file of format 0 or 1.
MidiFile parseMidiFile(const uint8_t* data, std::size_t size);
MidiFile readMidiFile(const std::string& path);  // also throws for unreadable files

// Places every message at its sample frame through the tempo map (120 bpm until the first change).
Song songFromMidiFile(const MidiFile& file, double sampleRate);

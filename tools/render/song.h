// A song as the renderer plays it: channel messages at exact sample frames, and its length.
#pragma once

#include <cstdint>
#include <vector>

struct SongEvent {
    int64_t frame;  // counted from the first frame after the warm-up
    uint8_t status, data1, data2;
};

// A change to a stored program that the song relies on, made before it plays, the way a host
// restores a project: select the program, set the parameter.
struct ProgramEdit {
    int32_t program;
    int32_t parameter;
    float value;
};

struct Song {
    std::vector<SongEvent> events;  // in playing order: by frame, ties in the order written
    int64_t lengthFrames = 0;       // the last event's frame + 1, or the end of the last track
    std::vector<ProgramEdit> programEdits;
    int32_t startProgram = -1;      // selected after the edits; -1 leaves the plug-in's choice
};

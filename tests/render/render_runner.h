// Runs the built twx9-render and reads what it wrote, for the renderer's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/test_host.h"

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs the renderer with these arguments (no shell involved).
RunResult runRenderer(const std::vector<std::string>& args);

// A stereo audio file read back through libsndfile; empty when it cannot be read.
struct StereoFile {
    Block audio;
    int sampleRate = 0;
    int channels = 0;
    bool ok = false;
};
StereoFile readStereo(const std::string& path);
void writeMono(const std::string& path, const std::vector<float>& samples, int sampleRate);

// A MIDI message at a frame counted from the end of the warm-up.
struct TimedMidi {
    int64_t frame;
    uint8_t status, data1, data2;
};

// What the test host renders for these messages: `setup` on the fresh instance, the warm-up,
// then blocks of 512 frames, each preceded by the list of its own messages, with `input` (if
// any) on both inputs.
Block renderWithTestHost(const std::vector<TimedMidi>& events, int64_t frames, float sampleRate,
                         const std::vector<float>* input = nullptr,
                         const std::function<void(TestHost&)>& setup = nullptr);

// Writes a format 0 Standard MIDI File at 120 bpm; the events' `frame` fields hold their ticks.
void writeMidiFile(const std::string& path, int ticksPerQuarter, const std::vector<TimedMidi>& eventsAtTicks);

std::string fixture(const std::string& name);

// A fresh empty folder for one test's files, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::vector<std::string> files() const;

private:
    std::string folder;
};

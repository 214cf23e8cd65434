// The fixed session that both the Linux and the Windows build of the plug-in play, so that their
// outputs can be compared sample by sample and text by text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ScenarioAudio {
    std::vector<float> interleaved;  // left, right, left, right, ... at 44100 Hz
};

// Plays the session through the plug-in binary at `pluginPath`, loaded through its entry point.
// Every stage of the chain is in use: three manuals, both vibratos, the valve and the rotary
// speaker, the audio input, controllers, pitch bend, sustain and a program change.
ScenarioAudio renderScenario(const std::string& pluginPath);

// A chord through the Complex speaker while its rotors ramp slow, fast and slow again: the
// allpass stages' gate passes nothing below 1e-8, so one bit of difference there would show as
// a transient.
ScenarioAudio renderSpeakerRamp(const std::string& pluginPath);

// Every text a host can read: names, labels, displays (over all programs and a sweep of values),
// program names, abilities and pins, one per line.
std::string describePlugin(const std::string& pluginPath);

// The organ's own sine, cosine, arctangent and power over a fixed sweep of arguments: the same
// bits on both builds, or the two would not play alike.
std::vector<float> mathSweep();
constexpr int kMathFunctions = 4;
extern const char* const kMathFunctionNames[kMathFunctions];

// How two renders differ: the number of samples that are not bit-identical and the largest
// absolute difference with the sample where it occurs.
struct RenderDifference {
    std::size_t samples = 0;      // compared samples (the shorter length)
    std::size_t lengthA = 0, lengthB = 0;
    std::size_t differing = 0;
    float largest = 0.0f;
    std::size_t largestAt = 0;    // index into the interleaved data
    float peak = 0.0f;            // largest magnitude in A, for scale
    bool identical() const { return lengthA == lengthB && differing == 0; }
};
RenderDifference compareRenders(const std::vector<float>& a, const std::vector<float>& b);
std::string describeDifference(const RenderDifference& difference);

// Raw little-endian float32 files and plain text files; false when the file cannot be written
// or read.
bool writeFloats(const std::string& path, const std::vector<float>& samples);
bool readFloats(const std::string& path, std::vector<float>& samples);
bool writeText(const std::string& path, const std::string& text);
bool readText(const std::string& path, std::string& text);

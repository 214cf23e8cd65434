// The renderer's command line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A command-line mistake; the text names the option and the offending value.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParameterSetting {
    std::string target;  // a parameter number, or a name in any case, with or without its padding
    float value;
    std::string valueText;  // as typed, for messages
};

struct RenderOptions {
    std::string midiFile;     // empty: the built-in demo song, or with --input nothing but the input
    std::string outputFile;   // empty: nothing is rendered (listing or snapshot only)
    std::string pluginPath;   // empty: the plug-in beside the executable
    std::string inputFile;    // audio played into the plug-in's inputs
    std::string snapshotFile;
    std::string program;      // a number or a name; empty: the plug-in's own first program
    std::vector<ParameterSetting> parameters;
    double sampleRate = 44100.0;
    bool sampleRateGiven = false;
    int blockSize = 512;
    double tailSeconds = 2.0;
    int bits = 0;  // 0: the format's default
    double gainDb = 0.0;  // applied to the output before it is written
    // Leaves out what files made for General MIDI players mean for other instruments: the drums
    // on channel 10, program changes and controller 7 (their volume).
    bool generalMidi = false;
    uint16_t skippedChannels = 0;  // bit n: MIDI channel n + 1 is left out
    bool listPrograms = false;
    bool listParams = false;
    bool help = false;
};

RenderOptions parseRenderOptions(int argc, char** argv);
const char* renderUsage();

// Strict number parsing: the whole text must be a finite number.
double parseNumber(const std::string& text, const std::string& what);
long parseInteger(const std::string& text, const std::string& what);
// "10" or "2,10" or "4-16,1": the set of MIDI channels (1 to 16), bit n for channel n + 1.
uint16_t parseChannelList(const std::string& text, const std::string& what);

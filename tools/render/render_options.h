// The renderer's command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A command-line mistake; the text names the option and the offending value.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParameterSetting {
    std::string target;  // a parameter number or a name as the plug-in reports it
    float value;
};

struct RenderOptions {
    std::string midiFile;     // empty: the built-in demo song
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
    bool listPrograms = false;
    bool listParams = false;
    bool help = false;
};

RenderOptions parseRenderOptions(int argc, char** argv);
const char* renderUsage();

// Strict number parsing: the whole text must be a finite number.
double parseNumber(const std::string& text, const std::string& what);
long parseInteger(const std::string& text, const std::string& what);

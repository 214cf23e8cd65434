// Hosts one VST 2.4 plug-in binary the way a DAW does: entry point, dispatcher, block rendering.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/render/song.h"
#include "vst/aeffect.h"

class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginHost {
public:
    // Loads the binary, makes the instance and opens it at the given rate and block size.
    PluginHost(const std::string& path, float sampleRate, int32_t blockSize);
    ~PluginHost();  // suspends and closes the instance, then unloads the binary
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    int32_t numPrograms() const { return effect->numPrograms; }
    int32_t numParams() const { return effect->numParams; }
    std::string programName(int32_t index);
    std::string parameterName(int32_t index);
    std::string parameterDisplay(int32_t index);
    float parameter(int32_t index) { return effect->getParameter(effect, index); }
    void setParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }
    void setProgram(int32_t index) { dispatch(effSetProgram, 0, index); }
    int32_t program() { return static_cast<int32_t>(dispatch(effGetProgram)); }
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }
    AEffect* aeffect() const { return effect; }

    // The plug-in mutes itself for its first trunc(1.5 × rate) + 1 frames; a host plays them as
    // silence and resumes it afterwards, as it would after any start.
    void warmUp();

    // Hands the messages over as one event list (offsets within the coming block), then renders
    // `frames` frames into the output buffers; null inputs play silence.
    void processBlock(const SongEvent* events, int32_t eventCount, int64_t blockStart, const float* inputLeft,
                      const float* inputRight, float* outputLeft, float* outputRight, int32_t frames);

    float sampleRate() const { return rate; }
    int32_t blockSize() const { return maxBlock; }

private:
    static intptr_t VST_CALL callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                      void* ptr, float opt);
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0);
    std::string text(int32_t opcode, int32_t index);

    void* library = nullptr;
    AEffect* effect = nullptr;
    float rate;
    int32_t maxBlock;
    std::vector<float> silence;
    std::vector<VstMidiEvent> midiEvents;
    std::vector<char> eventList;  // a VstEvents header with room for one pointer per message
};

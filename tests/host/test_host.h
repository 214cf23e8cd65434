// A minimal VST 2.4 host for tests: loads a plug-in binary through its entry point and drives it
// only through the AEffect record, the dispatcher and the host callback, as a DAW does.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vst/aeffect.h"

struct Block {
    std::vector<float> left, right;
};

// A request the plug-in made of the host, as recorded by the callback.
struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

class TestHost {
public:
    struct Options {
        float sampleRate = 44100.0f;
        intptr_t hostVersion = 2400;
        int32_t blockSize = 512;
        // The entry point to look up; empty tries "VSTPluginMain" first, then "main".
        std::string entryPoint;
    };

    explicit TestHost(const std::string& pluginPath);
    TestHost(const std::string& pluginPath, Options options);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Null when the entry point declined to make an instance.
    AEffect* effect() const { return aeffect; }
    bool loaded() const { return aeffect != nullptr; }
    const std::string& error() const { return loadError; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    std::string text(int32_t opcode, int32_t index = 0, intptr_t value = 0);
    std::string parameterName(int32_t index) { return text(effGetParamName, index); }
    std::string parameterLabel(int32_t index) { return text(effGetParamLabel, index); }
    std::string parameterDisplay(int32_t index) { return text(effGetParamDisplay, index); }
    std::string programName() { return text(effGetProgramName); }
    void setProgram(int32_t program) { dispatch(effSetProgram, 0, program); }

    void resume() {
        dispatch(effMainsChanged, 0, 1);
        active = true;
    }
    void suspend() {
        dispatch(effMainsChanged, 0, 0);
        active = false;
    }
    // Renders silence until the plug-in's start-up warm-up is over, then resumes it.
    void endWarmUp();

    // MIDI sent as one event list; each message is delivered at its own offset.
    struct Midi {
        uint8_t status, data1, data2;
        int32_t offset;
    };
    int32_t sendMidi(const std::vector<Midi>& messages);
    // Any list, as built by the caller (also a null one).
    int32_t sendEvents(VstEvents* list) { return static_cast<int32_t>(dispatch(effProcessEvents, 0, 0, list)); }
    int32_t noteOn(int channel, int key, int32_t offset = 0, int velocity = 100);
    int32_t noteOff(int channel, int key, int32_t offset = 0);
    int32_t controller(int channel, int number, int value, int32_t offset = 0);

    // Renders `frames` frames in blocks of at most the host block size; optional input.
    Block render(int32_t frames, const float* inputLeft = nullptr, const float* inputRight = nullptr);

    // Requests the plug-in made since the last clear, in order.
    std::vector<HostCall> calls() const;
    std::vector<HostCall> calls(int32_t opcode) const;
    void clearCalls();

    float sampleRate() const { return options.sampleRate; }

private:
    static intptr_t VST_CALL callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                      void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    Options options;
    void* library = nullptr;
    AEffect* aeffect = nullptr;
    std::string loadError;
    bool active = false;  // resumed by this host and not suspended since
    mutable std::mutex callsLock;
    std::vector<HostCall> recorded;
};

// The plug-in binary this build produced.
std::string builtPluginPath();

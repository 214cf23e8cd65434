// The VST 2.4 binding: the one object a host creates, answering its requests from the organ core.
#pragma once

#include <cstdint>

#include "core/organ_core.h"
#include "vst/audio_effect.h"

class OrganEditor;

class OrganPlugin : public AudioEffectX, private OrganListener {
public:
    explicit OrganPlugin(audioMasterCallback host);
    ~OrganPlugin() override;

    void suspend() override { organ.suspend(); }
    void resume() override { organ.resume(); }
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override {
        organ.render(inputs, outputs, sampleFrames);
    }

    void setParameter(int32_t index, float value) override { organ.setParameter(index, value); }
    float getParameter(int32_t index) override { return organ.getParameter(index); }

    int32_t getProgram() override { return organ.getProgram(); }
    void setProgram(int32_t program) override { organ.setProgram(program); }
    void setProgramName(char* name) override { organ.setProgramName(name, kVstMaxProgNameLen); }
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;

    void getParameterLabel(int32_t index, char* text) override { organ.parameterLabel(index, text); }
    void getParameterDisplay(int32_t index, char* text) override { organ.parameterDisplay(index, text); }
    void getParameterName(int32_t index, char* text) override { organ.parameterName(index, text); }
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;

    int32_t processEvents(VstEvents* events) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }

    // The bend factor of a pitch-bend message under the current bend range.
    static float pitchFactor(int data1, int data2, float benderValue) {
        return OrganCore::pitchFactor(data1, data2, benderValue);
    }

    // For tests that link the binding directly.
    OrganCore& core() { return organ; }
    OrganEditor* getOrganEditor() const { return organEditor; }
    bool isMuted() const { return organ.isMuted(); }
    bool isWarmedUp() const { return organ.isWarmedUp(); }
    int32_t getSplitKey() const { return organ.getSplitKey(); }
    bool isSplitLearning() const { return organ.isSplitLearning(); }
    EventQueue& eventQueue() { return organ.eventQueue(); }
    const WaveTables& waveTables() const { return organ.waveTables(); }

    static constexpr int32_t kMaxRun = OrganCore::kMaxRun;

private:
    // What the organ tells the host: values the editor or MIDI changed, and the editor's drags.
    void parameterChanged(int32_t index, float value) override {
        callHost(audioMasterAutomate, index, 0, nullptr, value);
    }
    void gestureBegan(int32_t index) override { beginEdit(index); }
    void gestureEnded(int32_t index) override { endEdit(index); }
    // VST 2.4 hosts ask for the program and the values themselves.
    void programChanged(int32_t) override {}
    void allValuesChanged() override {}

    OrganCore organ;
    OrganEditor* organEditor = nullptr;
};

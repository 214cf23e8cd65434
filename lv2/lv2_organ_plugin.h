// The LV2 binding: one plug-in instance, its ports and state, translated into the organ core's terms.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "core/organ_core.h"
#include "lv2/organ_messages.h"
#include "lv2/port_layout.h"

// Threads as LV2 names them: run on the audio thread; instantiate, activate, deactivate and
// restore never while it runs; save may run beside it (the core's bank lock keeps the copy whole).
class Lv2OrganPlugin : private OrganListener, private OrganView {
public:
    // Null when the host lacks urid:map.
    static Lv2OrganPlugin* create(double sampleRate, const LV2_Feature* const* features);
    ~Lv2OrganPlugin() override;

    void connectPort(uint32_t port, void* data);
    void activate() { organ.resume(); }
    void deactivate() { organ.suspend(); }
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    OrganCore& core() { return organ; }

private:
    Lv2OrganPlugin(float sampleRate, const LV2_URID_Map* map, const LV2_Feature* const* features);

    void takeControlPorts();
    void takeEvents(uint32_t frames);
    void tellUi();

    // What the core tells: every applied value and the editor's notifications reach the view,
    // the program switches and reloads the listener; all recorded for the UI's next message.
    void setParameter(int32_t index, float value) override;
    void parameterChanged(int32_t, float) override {}
    void gestureBegan(int32_t) override {}
    void gestureEnded(int32_t) override {}
    void programChanged(int32_t) override { bankChanged = true; }
    void allValuesChanged() override { bankChanged = true; }

    OrganCore organ;
    OrganUris uris{};
    LV2_URID stateKey = 0;
    LV2_Atom_Forge forge{};

    const LV2_Atom_Sequence* events = nullptr;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const float* parameterPorts[kNumParameters] = {};
    const float* programPort = nullptr;
    float* currentProgramPort = nullptr;
    LV2_Atom_Sequence* notify = nullptr;

    // The port values last taken, as bits, so that a value the host sends again unchanged is not
    // applied again; they start as the organ starts, at program 0.
    uint32_t seenParameters[kNumParameters] = {};
    uint32_t seenProgram = 0;
    // After a restore the host's ports are taken as they stand: the state holds the truth.
    bool adoptPorts = false;

    // Audio thread (and restore, which never runs beside it): what the UI has yet to hear.
    float changedValues[kNumParameters] = {};
    bool changed[kNumParameters] = {};
    bool anyChanged = false;
    bool lamps[kNumManuals] = {};
    float learnedSplit = -1.0f;
    // The output level the UI's meter was last sent, as bits (none yet: a NaN's).
    uint32_t sentLevel = 0x7fc00000u;
    bool bankChanged = true;
    uint8_t bankBlob[OrganCore::kStateSize] = {};
};

// The LV2 plug-in's entry point: the descriptor a host finds by lv2_descriptor, and its C callbacks.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

#include "lv2/lv2_organ_plugin.h"
#include "lv2/port_layout.h"

namespace {

// Turns the host's C calls into calls on one Lv2OrganPlugin. The host gets the table of callbacks
// from lv2_descriptor; instantiate returns the new object as an opaque handle, the callbacks that
// receive this handle cast it back, and cleanup deletes it. State takes a second way: the host
// asks extensionData for the state interface and calls save and restore with the same handle.
Lv2OrganPlugin* organOf(LV2_Handle handle) { return static_cast<Lv2OrganPlugin*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    return Lv2OrganPlugin::create(rate, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { organOf(handle)->connectPort(port, data); }
void activate(LV2_Handle handle) { organOf(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { organOf(handle)->run(frames); }
void deactivate(LV2_Handle handle) { organOf(handle)->deactivate(); }
void cleanup(LV2_Handle handle) { delete organOf(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    return organOf(handle)->save(store, state);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const*) {
    return organOf(handle)->restore(retrieve, state);
}

const void* extensionData(const char* uri) {
    // Static, because the host goes on using the pointer after this call returns.
    static const LV2_State_Interface kState = {save, restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kLv2PluginUri, instantiate, connectPort, activate,
                                    run,           deactivate,  cleanup,     extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Hosts count up from 0 until they get null, so null at 1 ends the list.
    return index == 0 ? &kDescriptor : nullptr;
}

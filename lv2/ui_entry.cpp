// The LV2 UI's entry point: the descriptor a host finds by lv2ui_descriptor, and its idle interface.
#include <cstring>

#include <lv2/ui/ui.h>

#include "lv2/lv2_organ_ui.h"
#include "lv2/port_layout.h"

namespace {

// Gives the host one descriptor whose callbacks cast the opaque handle back to the Lv2OrganUi made
// in instantiate and forward to it, until cleanup deletes that object and ends the handle's life.
Lv2OrganUi* uiOf(LV2UI_Handle handle) { return static_cast<Lv2OrganUi*>(handle); }

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    // A null or foreign plugin URI yields a null handle before any object is built.
    if (!pluginUri || std::strcmp(pluginUri, kLv2PluginUri) != 0) return nullptr;
    return Lv2OrganUi::create(write, controller, widget, features);
}

void cleanup(LV2UI_Handle handle) { delete uiOf(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    uiOf(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return uiOf(handle)->idle(); }

const void* extensionData(const char* uri) {
    // Static, because the returned pointer must stay valid after this call ends.
    static const LV2UI_Idle_Interface kIdle = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    // Null from index 1 on tells the host there are no more UIs.
    return index == 0 ? &kDescriptor : nullptr;
}

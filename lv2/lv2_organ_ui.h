// The LV2 UI: the organ's editor over a model of the organ that the plug-in's messages keep up to date.
#pragma once

#include <cstdint>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "core/organ_core.h"
#include "lv2/organ_messages.h"

class OrganEditor;

// The UI never sees the plug-in's memory, so it may run in another process. Its model is an
// OrganCore that never renders: it holds the values, programs and names the editor shows, as the
// plug-in reports them. The editor's edits go back as port writes (parameters, program) and as
// atom messages (split learning, the end of the start-up silence). All on the host's UI thread.
class Lv2OrganUi : private OrganListener {
public:
    // Null without urid:map, or when the window cannot be opened.
    static Lv2OrganUi* create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                              const LV2_Feature* const* features);
    ~Lv2OrganUi() override;

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // 0 while the window is open.
    int idle();

    OrganCore& model() { return organ; }
    OrganEditor* editor() const { return organEditor; }

private:
    Lv2OrganUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features);
    bool open(void* parent, LV2UI_Widget* widget);

    void applyMessage(const OrganMessage& message);
    void sendEditorRequest(int32_t index, float value);
    void sendMessage(const LV2_Atom* atom);

    // The editor's edits, to the host.
    void parameterChanged(int32_t index, float value) override;
    void gestureBegan(int32_t index) override;
    void gestureEnded(int32_t index) override;
    void programChanged(int32_t program) override;
    void allValuesChanged() override {}

    OrganCore organ;
    OrganEditor* organEditor = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;
    OrganUris uris{};
    LV2_URID eventTransfer = 0;
    LV2_Atom_Forge forge{};
    // While the plug-in's news are applied to the model, the model's notifications are not edits.
    bool applying = false;
    // What the plug-in was last told of the editor's split learning and start-up silence.
    bool learning = false;
    bool muted = true;
};

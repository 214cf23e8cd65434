// The organ's editor window: the bitmap panel, its controls, the display and the lamps.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/organ_listener.h"
#include "editor/notification_mailbox.h"
#include "kit/control_listener.h"
#include "kit/gui_editor.h"

class CBitmap;
class CControl;
class CLcdDisplay;
class OrganCore;

class OrganEditor : public OrganView, public AEffGUIEditor, public CControlListener {
public:
    // Registers itself with the organ as the view it notifies, until it goes; the binding that
    // made it owns it.
    explicit OrganEditor(OrganCore& organ);
    ~OrganEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;

    // Notifications from the organ (any thread) and from the editor's own controls.
    void setParameter(int32_t index, float value) override;
    // A drag of a control: the organ tells its host.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    int32_t controlModifierClicked(CDrawContext*, CControl*, int32_t) override { return 0; }

    // For tests and the snapshot tool.
    static constexpr int32_t kNumTags = 82;
    CControl* controlOfTag(int32_t tag) const;
    CLcdDisplay* getDisplay() const { return display; }
    int32_t getCurrentPanel() const { return currentPanel; }
    bool isBooting() const { return booting; }
    int32_t getReadoutIndex() const { return readoutIndex; }
    int32_t getLampStamp(int32_t manual) const { return lampStamp[manual].load(); }

private:
    static constexpr int32_t kBitmapSlots = 14;  // ids 135..148

    bool openPanel(void* parentWindow);
    void applyNotification(int32_t index, float value);
    void applyRecordedNotifications();
    void showProgram();
    void showParameter(float value);
    void writeParameterLine(int32_t index, float bar);
    void showLearnedSplit(float value);
    void showPanel(int32_t panel);
    void runStartUpStep();
    void runLamps(uint32_t now);
    void attach(int32_t tag);
    void detach(int32_t tag);
    CBitmap* bitmap(int32_t id) const;

    OrganCore& organ;
    int32_t currentPanel = 78;
    // Written by the audio thread (-1: light the lamp), otherwise by the user-interface thread.
    std::atomic<int32_t> lampStamp[3] = {};
    uint32_t openTime = 0;
    int32_t elapsed = 0;
    bool booting = true;
    bool ready = false;
    int32_t readoutIndex = -1;
    CBitmap* bitmaps[kBitmapSlots] = {};
    CControl* controls[kNumTags] = {};
    CLcdDisplay* display = nullptr;
    CControl* splitButton = nullptr;
    CControl* splash = nullptr;

    // Notifications are taken while a window is open; those from another thread than the one
    // that opened it wait in the mailbox for the next idle.
    std::atomic<bool> accepting{false};
    std::atomic<std::thread::id> uiThread{};
    NotificationMailbox mailbox;
    static_assert(std::atomic<std::thread::id>::is_always_lock_free,
                  "the audio thread asks which thread it is on without a lock");
};

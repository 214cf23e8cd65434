// The editor base the host reaches through effEditGetRect/Open/Close/Idle; holds the frame.
#pragma once

#include <cstdint>

#include "vst/audio_effect.h"

class CFrame;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffectX* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    // The kit's part of idle: redraws the views marked for redraw.
    void idle() override;

    // Notifications from the plug-in object and from the editor's own controls.
    virtual void setParameter(int32_t index, float value) { (void)index; (void)value; }

    // An edit gesture on a host parameter, passed on to the host; other tags are not the host's.
    virtual void beginEdit(int32_t index);
    virtual void endEdit(int32_t index);

    // The idle processing the controls run while they track the mouse: the editor's idle.
    virtual void doIdleStuff();

    // Milliseconds from an arbitrary start.
    static uint32_t getTicks();

    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{0, 0, 0, 0};
    CFrame* frame = nullptr;

private:
    bool inIdleStuff = false;
};

// The VST 2.4 editor requests (effEditGetRect, Open, Close, Idle) passed on to the organ's editor.
#pragma once

#include "vst/audio_effect.h"

class AEffGUIEditor;

class EditorWindow : public AEffEditor {
public:
    // Takes `editor` over: it goes with this.
    EditorWindow(AudioEffectX* effect, AEffGUIEditor* editor);
    ~EditorWindow() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;

private:
    AEffGUIEditor* editor;
    ERect rect{0, 0, 0, 0};
};

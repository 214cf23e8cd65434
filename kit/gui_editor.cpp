// The editor base: window rectangle, frame life and the edit gestures towards the host.
#include "kit/gui_editor.h"

#include "kit/frame.h"
#include "kit/platform.h"

AEffGUIEditor::AEffGUIEditor(AudioEffectX* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** result) {
    if (!result) return false;
    *result = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() {
    delete frame;
    frame = nullptr;
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (frame) frame->idle();
}

void AEffGUIEditor::beginEdit(int32_t index) {
    if (effect && effect->canParameterBeAutomated(index)) effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect && effect->canParameterBeAutomated(index)) effect->endEdit(index);
}

void AEffGUIEditor::doIdleStuff() {
    // A drag started from inside idle must not run idle inside itself again and again.
    if (inIdleStuff) return;
    inIdleStuff = true;
    idle();
    inIdleStuff = false;
}

uint32_t AEffGUIEditor::getTicks() { return kitPlatform::tickCount(); }

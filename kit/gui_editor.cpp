// The editor base: window rectangle, frame life and idle.
#include "kit/gui_editor.h"

#include "kit/frame.h"
#include "kit/platform.h"

AEffGUIEditor::~AEffGUIEditor() {
    delete frame;
    frame = nullptr;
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

void AEffGUIEditor::doIdleStuff() {
    // A drag started from inside idle must not run idle inside itself again and again.
    if (inIdleStuff) return;
    inIdleStuff = true;
    idle();
    inIdleStuff = false;
}

uint32_t AEffGUIEditor::getTicks() { return kitPlatform::tickCount(); }

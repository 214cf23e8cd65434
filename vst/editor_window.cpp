// The editor's window under a VST 2.4 host: the host's window handle in, the panel's rectangle out.
#include "vst/editor_window.h"

#include "kit/gui_editor.h"

EditorWindow::EditorWindow(AudioEffectX* effect, AEffGUIEditor* editor)
    : AEffEditor(effect), editor(editor) {
    const CRect& size = editor->getRect();
    rect.top = static_cast<int16_t>(size.top);
    rect.left = static_cast<int16_t>(size.left);
    rect.bottom = static_cast<int16_t>(size.bottom);
    rect.right = static_cast<int16_t>(size.right);
}

EditorWindow::~EditorWindow() { delete editor; }

bool EditorWindow::getRect(ERect** result) {
    if (!result) return false;
    *result = &rect;
    return true;
}

bool EditorWindow::open(void* parentWindow) {
    systemWindow = parentWindow;
    return editor->open(parentWindow);
}

void EditorWindow::close() {
    editor->close();
    systemWindow = nullptr;
}

void EditorWindow::idle() { editor->idle(); }

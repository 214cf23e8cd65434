// The editor base a binding drives: its size, its window's life and idle, and the edit gestures.
#pragma once

#include <cstdint>

#include "kit/geometry.h"

class CFrame;

// A binding gives the editor a parent window (an X11 Window id or an HWND), asks its size and
// calls idle regularly while the window is open; the editor knows no plug-in format.
class AEffGUIEditor {
public:
    AEffGUIEditor() = default;
    virtual ~AEffGUIEditor();
    AEffGUIEditor(const AEffGUIEditor&) = delete;
    AEffGUIEditor& operator=(const AEffGUIEditor&) = delete;

    // The window's rectangle: fixed, known before the window is open.
    const CRect& getRect() const { return rect; }
    virtual bool open(void* parentWindow);
    virtual void close();
    // The kit's part of idle: redraws the views marked for redraw.
    virtual void idle();
    bool isOpen() const { return frame != nullptr; }

    // Notifications from the organ and from the editor's own controls.
    virtual void setParameter(int32_t index, float value) { (void)index; (void)value; }

    // An edit gesture of a control on its tag, for the editor to pass on.
    virtual void beginEdit(int32_t index) { (void)index; }
    virtual void endEdit(int32_t index) { (void)index; }

    // The idle processing the controls run while they track the mouse: the editor's idle.
    virtual void doIdleStuff();

    // Milliseconds from an arbitrary start.
    static uint32_t getTicks();

    CFrame* getFrame() const { return frame; }

protected:
    CRect rect{0, 0, 0, 0};
    CFrame* frame = nullptr;
    void* systemWindow = nullptr;

private:
    bool inIdleStuff = false;
};

// A view with a value in 0..1, a tag and a listener: the base of every knob, switch and lamp.
#pragma once

#include <cstdint>

#include "kit/control_listener.h"
#include "kit/view.h"

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr);

    virtual void setValue(float newValue) { value = newValue; }
    float getValue() const { return value; }
    float getMin() const { return 0.0f; }
    float getMax() const { return 1.0f; }
    // Limits the value to the range.
    void bounceValue();

    int32_t getTag() const { return tag; }
    CControlListener* getListener() const { return listener; }

    // Marked, or the value differs from the one last painted.
    bool isDirty() const override { return dirty || value != drawnValue; }
    void setDirty(bool state = true) override;
    // Changed or marked since the control was last painted.
    bool valueChangedSinceDraw() const { return value != drawnValue; }

    // The start and end of a user's edit gesture on the tag, passed on to the host.
    void beginEdit();
    void endEdit();

    // The mouse now, read from the window (buttons and modifiers; position in frame coordinates).
    int32_t getMouseButtons() const;
    CPoint getMouseLocation() const;
    // The kit's idle processing: redraws marked views and runs the editor's idle.
    void doIdleStuff();

protected:
    CControlListener* listener;
    int32_t tag;
    float value = 0.0f;
    float drawnValue = 0.0f;
};

// A two-state switch drawn from an image whose upper half shows off and lower half on.
#pragma once

#include "kit/control.h"

enum COnOffButtonStyle {
    kPreListenerUpdate,   // the button redraws itself before the listener hears of the click
    kPostListenerUpdate,  // the listener hears first
};

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* image,
                 COnOffButtonStyle style = kPreListenerUpdate);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;

    bool isOn() const { return value >= 0.5f; }

private:
    COnOffButtonStyle style;
};

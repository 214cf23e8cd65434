// An invisible hot zone over a printed tab: a left click shows that lower panel.
#pragma once

#include "kit/control.h"

class CPanelTab : public CControl {
public:
    CPanelTab(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr)
        : CControl(size, listener, tag, background) {}

    void draw(CDrawContext*) override {}
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;
};

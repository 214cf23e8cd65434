// Base of the knob and the drawbar: an offscreen picture and the vertical mouse drag with read-out.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/control.h"
#include "kit/offscreen_context.h"

class CBufferedControl : public CControl {
public:
    // `image` is the control's artwork, kept alive by the editor; `background` is the panel.
    CBufferedControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* image,
                     CBitmap* background);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;

    // Paints the control into its offscreen surface and copies it to the screen.
    virtual void drawContent(CDrawContext* context) { (void)context; }

    bool upIncreases = true;  // false: moving the mouse down increases the value

protected:
    CBitmap* image;
    int32_t imageWidth, imageHeight;
    CRect bounds;
    int32_t offscreenWidth, offscreenHeight;
    std::unique_ptr<COffscreenContext> offscreen;
};

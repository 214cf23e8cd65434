// A hot zone that opens a full-window picture as a modal view; a click on the picture closes it.
#pragma once

#include "kit/control.h"

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* image,
                  const CRect& toDisplay, const CPoint& offset = CPoint());
    ~CSplashScreen() override;

    void draw(CDrawContext*) override {}
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;
    // Closes the picture and reports 0 to the listener.
    void unSplash(CDrawContext* context);

private:
    class PictureView;
    PictureView* picture;
};

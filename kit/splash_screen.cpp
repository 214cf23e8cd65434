// The splash hot zone and the modal picture it opens over the frame.
#include "kit/splash_screen.h"

#include "kit/bitmap.h"
#include "kit/frame.h"

// Opens a picture over the frame and closes it again. A left click on the zone sets the value to 1
// and makes the PictureView modal; a left click on that view calls its owner's unSplash(), which
// sets 0 and removes it. One PictureView serves every opening and lives as long as its owner,
// whose background it draws.
class CSplashScreen::PictureView : public CView {
public:
    PictureView(const CRect& size, CSplashScreen* owner, const CPoint& offset)
        : CView(size), owner(owner), offset(offset) {}

    void draw(CDrawContext* context) override {
        if (CBitmap* image = owner->getBackground()) image->draw(context, size, offset);
    }
    void mouse(CDrawContext* context, CPoint&, int32_t buttons) override {
        if (buttons & kLButton) owner->unSplash(context);
    }

private:
    CSplashScreen* owner;
    CPoint offset;
};

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag,
                             CBitmap* image, const CRect& toDisplay, const CPoint& offset)
    : CControl(size, listener, tag, image), picture(new PictureView(toDisplay, this, offset)) {}

CSplashScreen::~CSplashScreen() {
    // Taken off the frame before the delete, or the frame would keep a dangling pointer. Another
    // view that is modal now stays.
    if (frame && frame->getModalView() == picture) frame->setModalView(nullptr);
    delete picture;
}

void CSplashScreen::mouse(CDrawContext* context, CPoint&, int32_t buttons) {
    // Without a frame there is nowhere to show the picture, so the value stays unchanged.
    if (!mouseEnabled || !(buttons & kLButton) || !frame) return;
    if (listener && (buttons & kModifierKeys) &&
        listener->controlModifierClicked(context, this, buttons) != 0)
        return;
    value = 1.0f;
    frame->setModalView(picture);
    frame->draw();
    if (listener) listener->valueChanged(context, this);
}

void CSplashScreen::unSplash(CDrawContext* context) {
    // Set before the listener is called, so it reads the closed state.
    value = 0.0f;
    if (frame) {
        frame->setModalView(nullptr);
        frame->draw();
    }
    if (listener) listener->valueChanged(context, this);
}

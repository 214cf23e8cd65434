// The on/off button: a left click flips the value and tells the listener inside an edit gesture.
#include "kit/on_off_button.h"

#include "kit/bitmap.h"
#include "kit/frame.h"

// Flips a two-state value on a left click and draws the matching half of the image. mouse() offers
// modifier clicks to the listener first, and the style decides whether the repaint comes before
// valueChanged or waits for the frame's idle.
COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* image,
                           COnOffButtonStyle style)
    : CControl(size, listener, tag, image), style(style) {}

void COnOffButton::draw(CDrawContext* context) {
    if (!background) return;
    const CPoint offset(0, isOn() ? background->getHeight() / 2 : 0);
    if (transparent)
        background->drawTransparent(context, size, offset);
    else
        background->draw(context, size, offset);
}

void COnOffButton::mouse(CDrawContext* context, CPoint&, int32_t buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return;
    // A nonzero answer means the listener took the click: the value stays and no edit begins.
    if (listener && (buttons & kModifierKeys) &&
        listener->controlModifierClicked(context, this, buttons) != 0)
        return;
    // Lands on exactly 0 or 1 even from a value between: 0.7 counts as on and becomes 0.
    value = isOn() ? 0.0f : 1.0f;
    if (style == kPreListenerUpdate && frame) frame->drawView(this);
    beginEdit();
    if (listener) listener->valueChanged(context, this);
    endEdit();
    if (style == kPostListenerUpdate) setDirty(true);
}

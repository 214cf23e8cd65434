// The drag: 100 pixels of mouse travel for the whole range, 1000 with Shift, read-out while held.
#include "editor/buffered_control.h"

#include "kit/bitmap.h"
#include "kit/gui_editor.h"
#include "params/parameters.h"

CBufferedControl::CBufferedControl(const CRect& size, CControlListener* listener, int32_t tag,
                                   CBitmap* image, CBitmap* background)
    : CControl(size, listener, tag, background),
      image(image),
      imageWidth(image ? image->getWidth() : 0),
      imageHeight(image ? image->getHeight() : 0),
      bounds(size.normalized()),
      offscreenWidth(imageWidth),
      offscreenHeight(imageHeight) {}

void CBufferedControl::draw(CDrawContext* context) {
    // Created at the first draw because derived constructors set the offscreen size after the base
    // constructor has run.
    if (!offscreen) offscreen = std::make_unique<COffscreenContext>(offscreenWidth, offscreenHeight);
    drawContent(context);
}

void CBufferedControl::mouse(CDrawContext* context, CPoint& where, int32_t buttons) {
    if (!mouseEnabled) return;
    if ((buttons & kModifierKeys) && listener &&
        listener->controlModifierClicked(context, this, buttons) != 0)
        return;
    if (!(buttons & kLButton)) return;

    int32_t y0 = where.v;
    // Whether this drag has put its read-out on the display. A drag runs to its end inside this
    // call, and no other control's drag can start within it, so the flag the controls share is
    // this drag's own; kept here, it belongs to no other editor and no other thread.
    bool readoutFlag = false;
    beginEdit();
    int32_t held;
    do {
        held = getMouseButtons();
        AEffGUIEditor* editor = getEditor();
        if ((held & kLButton) && !readoutFlag) {
            readoutFlag = true;
            if (editor) editor->setParameter(kShowParameter, float(tag));
        } else if (!(held & kLButton) && readoutFlag) {
            readoutFlag = false;
            if (editor) editor->setParameter(kShowParameter, -1.0f);
        }
        const float step = (held & kShift) ? 0.001f : 0.01f;
        const int32_t y = getMouseLocation().v;
        if (y != y0) {
            const float d = float(y0 - y) * step;
            value = upIncreases ? value + d : value - d;
            // Below one step the value snaps to exactly 0, so a drawbar can be pushed fully in.
            if (value < 0.01f)
                value = 0.0f;
            else if (value > 1.0f)
                value = 1.0f;
            y0 = y;
        }
        bounceValue();
        if (valueChangedSinceDraw() && listener) listener->valueChanged(context, this);
        doIdleStuff();
    } while (held & kLButton);
    endEdit();
}

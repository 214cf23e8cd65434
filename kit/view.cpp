// Views and controls: the shared state and the paths to the frame, the editor and the host.
#include "kit/view.h"

#include <atomic>
#include <limits>

#include "kit/bitmap.h"
#include "kit/control.h"
#include "kit/frame.h"
#include "kit/gui_editor.h"

namespace {
std::atomic<int32_t> liveViews{0};
}

CView::CView(const CRect& size) : size(size) { ++liveViews; }

CView::~CView() {
    if (background) background->forget();
    --liveViews;
}

void CView::setBackground(CBitmap* bitmap) {
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
}

AEffGUIEditor* CView::getEditor() const { return frame ? frame->getEditor() : nullptr; }

int32_t CView::liveCount() { return liveViews.load(); }

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag) {
    setBackground(background);
}

void CControl::bounceValue() {
    if (value < getMin()) value = getMin();
    if (value > getMax()) value = getMax();
}

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    // A control marked for redraw counts as changed until it is painted, whatever its value.
    drawnValue = state ? std::numeric_limits<float>::quiet_NaN() : value;
}

void CControl::beginEdit() {
    if (AEffGUIEditor* editor = getEditor()) editor->beginEdit(tag);
}

void CControl::endEdit() {
    if (AEffGUIEditor* editor = getEditor()) editor->endEdit(tag);
}

int32_t CControl::getMouseButtons() const { return frame ? frame->getCurrentMouseButtons() : 0; }

CPoint CControl::getMouseLocation() const {
    CPoint where;
    if (frame) frame->getCurrentMouseLocation(where);
    return where;
}

void CControl::doIdleStuff() {
    if (frame) frame->doIdleStuff();
}

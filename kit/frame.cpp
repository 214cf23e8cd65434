// Frame composition, redraw of marked views and the delivery of clicks to the view under them.
#include "kit/frame.h"

#include <algorithm>

#include "kit/bitmap.h"
#include "kit/gui_editor.h"
#include "kit/platform.h"

// Views paint into one back buffer, and rectangles of it are then copied to the platform window,
// so an expose needs no repainting. Idle sends dirty views through paint and present; a modal
// view, while set, takes over both that path and the clicks. A press goes to a single view, whose
// mouse handler may loop and call back into the frame for buttons, position and idle before it
// returns.
CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CView(size), editor(editor), buffer(size.width(), size.height(), 0), context(&buffer) {
    frame = this;
    window = kitPlatform::createWindow(systemWindow, size.width(), size.height(), this);
}

CFrame::~CFrame() {
    // Only the pointer is dropped: a modal view that was never added as a child is not deleted
    // here.
    modalView = nullptr;
    // Views may ask the frame for things while they go; empty the list first.
    std::vector<CView*> owned;
    owned.swap(children);
    for (CView* view : owned) delete view;
    if (window) kitPlatform::destroyWindow(window);
    window = nullptr;
}

bool CFrame::addView(CView* view) {
    if (!view || isChild(view)) return false;
    children.push_back(view);
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end()) return false;
    // Unlisting comes before the delete, so a destructor that asks the frame no longer finds the
    // view.
    children.erase(it);
    if (modalView == view) modalView = nullptr;
    if (withForget) delete view;
    return true;
}

bool CFrame::isChild(const CView* view) const {
    return std::find(children.begin(), children.end(), view) != children.end();
}

void CFrame::paint(CView* view) {
    context.setClipRect(view->getViewSize().intersected(buffer.bounds()));
    view->draw(&context);
    context.resetClipRect();
    // For a control this also records the painted value, so a later change of value alone makes it
    // dirty again.
    view->setDirty(false);
}

void CFrame::draw(CDrawContext*) {
    context.resetClipRect();
    if (background) background->draw(&context, buffer.bounds());
    for (CView* view : children) paint(view);
    if (modalView) paint(modalView);
    setDirty(false);
    present(buffer.bounds());
}

void CFrame::drawView(CView* view) {
    if (!view) return;
    // Under a modal view nothing else may show through.
    if (modalView && view != modalView) return;
    paint(view);
    present(view->getViewSize());
}

void CFrame::idle() {
    // A new frame starts out marked, so the first idle paints everything.
    if (isDirty()) {
        draw();
        return;
    }
    if (modalView) {
        if (modalView->isDirty()) drawView(modalView);
        return;
    }
    for (CView* view : children)
        if (view->isDirty()) drawView(view);
}

void CFrame::setModalView(CView* view) {
    modalView = view;
    if (view) view->setFrame(this);
    // Opening and closing both need a full repaint, since the views covered or uncovered may not
    // be dirty themselves.
    setDirty(true);
}

void CFrame::doIdleStuff() {
    // Going through the editor applies its guard against idle running inside itself.
    if (editor) editor->doIdleStuff();
}

void CFrame::pumpEvents() {
    if (window) kitPlatform::pumpEvents(window);
}

int CFrame::eventSource() const { return window ? kitPlatform::eventSource(window) : -1; }

int32_t CFrame::getCurrentMouseButtons() const {
    return window ? kitPlatform::mouseButtons(window) : 0;
}

void CFrame::getCurrentMouseLocation(CPoint& where) const {
    where = window ? kitPlatform::mousePosition(window) : CPoint();
}

void CFrame::onMouseDown(CPoint where, int32_t buttons) {
    // A handler's drag loop can pump events and arrive here again; that nested press is dropped.
    if (inMouse) return;
    CView* target = nullptr;
    if (modalView) {
        // A click outside the modal view is swallowed, not passed to the views beneath.
        target = modalView->getViewSize().pointInside(where) ? modalView : nullptr;
    } else {
        // The last attached view is the topmost.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->getViewSize().pointInside(where) && (*it)->getMouseEnabled()) {
                target = *it;
                break;
            }
    }
    if (!target) return;
    inMouse = true;
    kitPlatform::setTracking(window, true);
    target->mouse(&context, where, buttons);
    kitPlatform::setTracking(window, false);
    inMouse = false;
}

void CFrame::onExpose(const CRect& region) { present(region); }

void CFrame::present(const CRect& region) {
    const CRect r = region.intersected(buffer.bounds());
    if (window && !r.isEmpty()) kitPlatform::present(window, buffer, r);
}

// The editor's window: owns the attached views, composes them in a back buffer and presents it.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/draw_context.h"
#include "kit/pixel_surface.h"
#include "kit/view.h"

namespace kitPlatform {
struct Window;
}

class CFrame : public CView {
public:
    // Opens a child window of `systemWindow`; isOpen() tells whether the back end made one.
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    // Releases every attached view and the background, and closes the window.
    ~CFrame() override;

    bool isOpen() const { return window != nullptr; }
    AEffGUIEditor* getEditor() const { return editor; }

    // The bitmap drawn opaquely under all views; may be replaced while the frame is open.
    void setBackgroundBitmap(CBitmap* bitmap) { setBackground(bitmap); }

    // Attaching hands ownership to the frame; detaching without forget hands it back.
    bool addView(CView* view);
    bool removeView(CView* view, bool withForget = false);
    bool isChild(const CView* view) const;
    int32_t viewCount() const { return int32_t(children.size()); }

    // Paints everything now and presents it.
    void draw(CDrawContext* context = nullptr) override;
    // Paints one view now and presents its rectangle.
    void drawView(CView* view);
    // Paints the views marked for redraw (everything when the frame itself is marked).
    void idle();

    // A modal view takes every click and is drawn over everything until it is removed.
    void setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // The kit's idle processing, also run by the controls' drag loops.
    void doIdleStuff();
    // Reads the window's pending input (presses start a control's mouse handling).
    void pumpEvents();
    // The descriptor that signals waiting input, or -1 (kit/platform.h).
    int eventSource() const;

    int32_t getCurrentMouseButtons() const;
    void getCurrentMouseLocation(CPoint& where) const;

    CDrawContext* getContext() { return &context; }
    const PixelSurface& backBuffer() const { return buffer; }

    // Called by the back end.
    void onMouseDown(CPoint where, int32_t buttons);
    void onExpose(const CRect& region);

private:
    void paint(CView* view);
    void present(const CRect& region);

    AEffGUIEditor* editor;
    PixelSurface buffer;
    CDrawContext context;
    std::vector<CView*> children;
    CView* modalView = nullptr;
    kitPlatform::Window* window = nullptr;
    bool inMouse = false;
};

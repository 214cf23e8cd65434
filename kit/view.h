// The base of everything drawn in the frame: a rectangle that can paint itself and take a click.
#pragma once

#include <cstdint>

#include "kit/geometry.h"

class CBitmap;
class CDrawContext;
class CFrame;
class AEffGUIEditor;

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Paints the view into the context (frame coordinates). The frame clips to the view's size.
    virtual void draw(CDrawContext*) {}
    // A button went down inside the view; `buttons` holds the buttons and modifier keys.
    virtual void mouse(CDrawContext*, CPoint& where, int32_t buttons) { (void)where; (void)buttons; }

    // A marked view is redrawn at the frame's next idle.
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }

    const CRect& getViewSize() const { return size; }
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    // Off: the stock controls copy their images opaquely instead of treating white as clear.
    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

    // The view keeps its own reference to the bitmap.
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }

    // Set by the frame when the view is attached; kept after a detach for the next attach.
    void setFrame(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }
    AEffGUIEditor* getEditor() const;

    // Views alive in this process; a leak test expects 0 after the editor closed.
    static int32_t liveCount();

protected:
    CRect size;
    CFrame* frame = nullptr;
    CBitmap* background = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
    bool transparent = true;
};

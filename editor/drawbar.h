// A drawbar: a strip that slides out of its slot as the value grows, the panel showing below it.
#pragma once

#include "editor/buffered_control.h"

class CDrawbar : public CBufferedControl {
public:
    CDrawbar(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* strip,
             CBitmap* background, int32_t handle);

    void drawContent(CDrawContext* context) override;
    // Strip rows hidden above the slot: 0 fully out, stripHeight - handle pushed in.
    int32_t shift() const;

private:
    int32_t handle;  // rows that stay visible when the bar is pushed in
};

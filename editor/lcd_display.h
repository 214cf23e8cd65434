// The four-line display with its value bar; dragging it up or down steps through the programs.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/control.h"
#include "kit/offscreen_context.h"

class CLcdDisplay : public CControl {
public:
    static constexpr int32_t kLineLength = 256;  // bytes per line, terminator included

    CLcdDisplay(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

    // Lines 1..4; any other number copies nothing. Both mark the display for redraw.
    void setLine(int32_t n, const char* text);
    void setBar(float x);

    const char* line(int32_t n) const;
    float getBar() const { return bar; }

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons) override;

private:
    char lines[4][kLineLength] = {};
    float bar = -1.0f;  // negative: no bar
    std::unique_ptr<COffscreenContext> offscreen;
};

// The pitch name of a MIDI key with its octave into a buffer of 16 bytes: 0 -> "C0", 36 -> "C3",
// 127 -> "G10".
void noteName(int32_t key, char* text);

// A knob drawn from a filmstrip, with its value printed in small digits in its centre.
#pragma once

#include "editor/buffered_control.h"

// Writes the read-out text of a value into a buffer of 16 bytes.
using TextConverter = void (*)(float value, char* text);

class CDigitKnob : public CBufferedControl {
public:
    CDigitKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* knobImage,
               CBitmap* digitImage, CBitmap* background);

    void setTextConverter(TextConverter converter) { this->converter = converter; }
    void drawContent(CDrawContext* context) override;

    // The text the last draw printed.
    const char* readoutText() const { return text; }
    // The filmstrip frame for the current value, limited to the strip.
    int32_t frameIndex() const;

private:
    void drawGlyph(int32_t glyph, int32_t left, int32_t top);

    TextConverter converter = nullptr;
    char text[16];
    int32_t frames;
    int32_t glyphWidth;
    int32_t glyphHeight;
    CBitmap* digits;
};

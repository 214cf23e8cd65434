// Lays out and rasterises text with FreeType, for the labels printed on the panel.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

enum class Typeface { Sans, SansBold, SerifItalic, SerifBoldItalic };
enum class Align { Left, Centre, Right };

// Coverage of a rendered line of text; baseline is the row of the baseline inside the box.
struct TextMask {
    int width = 0, height = 0, baseline = 0;
    std::vector<float> alpha;
    float at(int x, int y) const { return alpha[size_t(y) * width + x]; }
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Loads the Liberation faces from a folder; false (with a message) when one is missing.
    bool load(const std::string& fontDir);

    // tracking: extra pixels between letters, for the spaced-out capitals of section titles.
    TextMask render(Typeface face, float sizePx, const std::string& text, float tracking = 0) const;
    int measure(Typeface face, float sizePx, const std::string& text, float tracking = 0) const;

    void draw(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float x, float baseline,
              Rgb colour, Align align = Align::Left, float opacity = 1.0f, float tracking = 0) const;
    // Printed-on label: a soft dark impression below the text, then the ink.
    void engrave(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float x, float baseline,
                 Rgb ink, Align align = Align::Centre, float tracking = 0) const;
    // Text turned a quarter to the left, reading bottom to top, centred on (cx, cy).
    void drawRotated(Canvas& canvas, Typeface face, float sizePx, const std::string& text, float cx, float cy,
                     Rgb colour, float opacity = 1.0f, float tracking = 0) const;

private:
    struct Impl;
    Impl* impl;
};

// Composites a mask with its left edge at x and its baseline at the given row.
void blitMask(Canvas& canvas, const TextMask& mask, int x, int baseline, Rgb colour, float opacity);

// Where the editor places its controls, so the printed panel lines up with them.
#pragma once

struct Rect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    float centreX() const { return (left + right) * 0.5f; }
    float centreY() const { return (top + bottom) * 0.5f; }
};

namespace layout {

constexpr int kWidth = 710, kHeight = 449;
constexpr int kKnobSize = 44;

constexpr Rect kDisplay{387, 17, 529, 68};
constexpr Rect kSplitButton{537, 49, 548, 61};
constexpr Rect kInsideZone{677, 7, 707, 78};
constexpr Rect kMonoButton{61, 105, 72, 117};
constexpr Rect kVoiceTab{15, 322, 28, 362};
constexpr Rect kFxTab{15, 368, 28, 410};
constexpr Rect kLevelCaption{470, 428, 583, 448};

struct Knob {
    int left, top;
    const char* name;      // first line of the printed name
    const char* subName;   // second line, or nullptr
};
constexpr Knob kKnobRow[] = {
    {88, 88, "click", nullptr},     {132, 88, "bender", nullptr},  {176, 88, "sustain", nullptr},
    {220, 88, "shape", nullptr},    {308, 88, "register", nullptr}, {352, 88, "volume", nullptr},
    {396, 88, "fade", nullptr},     {484, 88, "upper", nullptr},   {528, 88, "lower", nullptr},
    {572, 88, "pedal", nullptr},    {616, 88, "master", nullptr},
};

// Each manual's column of small buttons and its lamp, then its drawbars.
struct Manual {
    int buttonLeft;   // percussion button at top 173, sustain button at top 213
    int lampLeft;     // lamp at rows 286..293
    int drawbarLeft;  // first drawbar; further ones at a pitch of 24
    int drawbars;
    const char* title;
};
constexpr Manual kManuals[3] = {
    {16, 15, 42, 9, "UPPER MANUAL"},
    {279, 278, 305, 9, "LOWER MANUAL"},
    {543, 542, 569, 5, "PEDAL"},
};
constexpr int kPercButtonTop = 173, kSustainButtonTop = 213, kButtonWidth = 11, kButtonHeight = 12;
constexpr int kLampTop = 286, kLampWidth = 14, kLampHeight = 7;
constexpr int kDrawbarTop = 159, kDrawbarBottom = 309, kDrawbarWidth = 22, kDrawbarPitch = 24;

// Strip colour of each position: 0 brown, 1 white, 2 black.
constexpr int kDrawbarColour[9] = {0, 0, 1, 1, 2, 1, 2, 2, 1};
// Printed footage of each position: whole feet, and the fraction's numerator and denominator.
struct Footage {
    int feet, numerator, denominator;
};
constexpr Footage kFootages[9] = {{16, 0, 0}, {5, 1, 3}, {8, 0, 0}, {4, 0, 0}, {2, 2, 3},
                                  {2, 0, 0},  {1, 3, 5}, {1, 1, 3}, {1, 0, 0}};

// The lower area that the two panels share.
constexpr int kLowerTop = 320, kLowerBottom = 416;
constexpr Rect kSectionSwitchLeft{39, 332, 64, 343};
constexpr Rect kSectionSwitchRight{302, 332, 327, 343};
constexpr int kLowerKnobTop = 352;

constexpr Knob kVoiceKnobs[] = {
    {88, 352, "strength", nullptr}, {176, 352, "mix", nullptr},
    {352, 352, "strength", nullptr}, {440, 352, "mix", nullptr},
};
constexpr Knob kFxKnobs[] = {
    {44, 352, "drive", nullptr},   {88, 352, "set", nullptr},     {132, 352, "tone", nullptr},
    {176, 352, "mix", nullptr},    {352, 352, "drum", "slow"},    {396, 352, "drum", "fast"},
    {440, 352, "horn", "slow"},    {484, 352, "horn", "fast"},    {528, 352, "belt", "friction"},
    {572, 352, "mic", "spread"},
};
constexpr Rect kSpeedSwitch{322, 356, 337, 384};
constexpr Rect kComplexButton{444, 331, 455, 343};
constexpr Rect kPedalSpeedButton{512, 331, 523, 343};

}  // namespace layout

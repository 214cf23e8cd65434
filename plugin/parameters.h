// The parameter table: host-visible names, display rules and the side-channel pseudo-parameters.
#pragma once

#include <cstddef>

#include "effects/parameter_values.h"

// Indices above 65 that the plug-in and its editor exchange; never announced to the host.
enum PseudoParameter : int {
    kActivityUpper = 67,
    kActivityLower = 68,
    kActivityPedal = 69,
    kOutputLevelCaption = 70,
    kProgramSelect = 73,
    kEditorEdit = 76,
    kInsideView = 77,
    kPanelVoice = 78,
    kPanelEffects = 79,
    kSplitLearn = 80,
    kOutputLevel = 81,
    kMute = 83,
    kShowParameter = 84,
};

enum class DisplayRule { Percent, BendRange, Shape, Register, Tone, RotorSpeed };

struct ParameterInfo {
    const char* name;  // trailing blanks belong to the name
    DisplayRule display;
};

extern const ParameterInfo kParameters[kNumParameters];

// Float to int by truncation toward zero, defined for every float: out-of-range values saturate
// at the int range and NaN gives 0, so a wild host value can never trip undefined behaviour.
int truncToInt(float value);

// The harmonic number above the 16' fundamental that the percussion register selects.
float footageHarmonic(float value);

// Largest text ever written for the host: 63 characters and the terminator.
constexpr std::size_t kMaxHostText = 64;

// Copies text into a host buffer of `capacity` bytes, always zero-terminated.
void copyHostText(char* destination, const char* text, std::size_t capacity = kMaxHostText);

// The display text of `value` under `rule`, into a buffer of kMaxHostText bytes.
void formatDisplay(DisplayRule rule, float value, char* text);

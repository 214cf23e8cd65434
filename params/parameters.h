// The parameter table: host-visible names, display rules and what applying each one recomputes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/parameter_values.h"

enum class DisplayRule { Percent, BendRange, Shape, Register, Tone, RotorSpeed };

// What applying a parameter recomputes besides its working value; Nothing for the values that
// are read where they are used.
enum class Recompute : uint8_t {
    Nothing,
    Polyphony,     // the voice pool, when Mono changes
    ClickLevels,
    WaveShape,     // the tonewheel shape, then every manual's tables
    Percussion,    // the voices' percussion settings
    ManualGain,    // the manual's output gain
    ManualTables,  // a drawbar: the manual's tables re-mixed, then the click levels
    SplitKey,
    VibratoSwitch,
    VibratoMix,
    ValveSwitch,
    ValveDrive,
    ValveTone,
    ValveMix,
    RotorSpeed,
    DrumSlow,
    DrumFast,
    HornSlow,
    HornFast,
    BeltFriction,
    MicrophoneSpread,
};

struct ParameterInfo {
    const char* name;  // trailing blanks belong to the name
    DisplayRule display;
    Recompute recompute;
    int8_t manual;  // 0 upper, 1 lower, 2 pedal; -1 for the organ as a whole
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

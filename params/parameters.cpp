// The parameter table and the display rules that turn a value into the text a host shows.
#include "params/parameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
using R = Recompute;
}  // namespace

// Name, display rule, what applying it recomputes, and the manual it belongs to (-1: none).
const ParameterInfo kParameters[kNumParameters] = {
    {"Mono    ", DisplayRule::Percent, R::Polyphony, -1},
    {"Click   ", DisplayRule::Percent, R::ClickLevels, -1},
    {"Bender  ", DisplayRule::BendRange, R::Nothing, -1},
    {"Shape   ", DisplayRule::Shape, R::WaveShape, -1},
    {"Percussion register", DisplayRule::Register, R::Percussion, -1},
    {"Percussion volume", DisplayRule::Percent, R::Percussion, -1},
    {"Percussion fadetime", DisplayRule::Percent, R::Percussion, -1},
    {"Volume 1", DisplayRule::Percent, R::ManualGain, 0},
    {"Volume 2", DisplayRule::Percent, R::ManualGain, 1},
    {"Volume 3", DisplayRule::Percent, R::ManualGain, 2},
    {"Volume Master", DisplayRule::Percent, R::Nothing, -1},
    {"1/ Percussion on", DisplayRule::Percent, R::Percussion, 0},
    {"1/ 16   ", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 8    ", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 5 1/3", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 4    ", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 2 2/3", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 2    ", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 1 3/5", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 1 1/3", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ 1    ", DisplayRule::Percent, R::ManualTables, 0},
    {"1/ Vibrato", DisplayRule::Percent, R::VibratoSwitch, 0},
    {"1/ Vibrato Strength", DisplayRule::Percent, R::Nothing, -1},
    {"1/ Vibrato Mix", DisplayRule::Percent, R::VibratoMix, 0},
    {"2/ Percussion on", DisplayRule::Percent, R::Percussion, 1},
    {"2/ 16   ", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 8    ", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 5 1/3", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 4    ", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 2 2/3", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 2    ", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 1 3/5", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 1 1/3", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ 1    ", DisplayRule::Percent, R::ManualTables, 1},
    {"2/ Vibrato", DisplayRule::Percent, R::VibratoSwitch, 1},
    {"2/ Vibrato Strength", DisplayRule::Percent, R::Nothing, -1},
    {"2/ Vibrato Mix", DisplayRule::Percent, R::VibratoMix, 1},
    {"3/ Percussion on", DisplayRule::Percent, R::Percussion, 2},
    {"3/ 16   ", DisplayRule::Percent, R::ManualTables, 2},
    {"3/ 8    ", DisplayRule::Percent, R::ManualTables, 2},
    {"3/ 5 1/3", DisplayRule::Percent, R::ManualTables, 2},
    {"3/ 4    ", DisplayRule::Percent, R::ManualTables, 2},
    {"3/ 2 2/3", DisplayRule::Percent, R::ManualTables, 2},
    {"Mr. Valve on", DisplayRule::Percent, R::ValveSwitch, -1},
    {"Drive   ", DisplayRule::Percent, R::ValveDrive, -1},
    {"Set     ", DisplayRule::Percent, R::Nothing, -1},
    {"Tone    ", DisplayRule::Tone, R::ValveTone, -1},
    {"Mix     ", DisplayRule::Percent, R::ValveMix, -1},
    {"Speakers on", DisplayRule::Percent, R::Nothing, -1},
    {"Speed   ", DisplayRule::Percent, R::RotorSpeed, -1},
    {"Speed lower/slow", DisplayRule::RotorSpeed, R::DrumSlow, -1},
    {"Speed lower/fast", DisplayRule::RotorSpeed, R::DrumFast, -1},
    {"Speed upper/slow", DisplayRule::RotorSpeed, R::HornSlow, -1},
    {"Speed upper/fast", DisplayRule::RotorSpeed, R::HornFast, -1},
    {"Belt friction", DisplayRule::Percent, R::BeltFriction, -1},
    {"Microhpone spread", DisplayRule::Percent, R::MicrophoneSpread, -1},
    {"Complex on", DisplayRule::Percent, R::Nothing, -1},
    {"Pedal speed on", DisplayRule::Percent, R::Nothing, -1},
    {"Splitpoint", DisplayRule::Percent, R::SplitKey, -1},
    {"Sustain time", DisplayRule::Percent, R::Nothing, -1},
    {"Sustain 1 on", DisplayRule::Percent, R::Nothing, -1},
    {"Sustain 2 on", DisplayRule::Percent, R::Nothing, -1},
    {"Sustain 3 on", DisplayRule::Percent, R::Nothing, -1},
    {"spare  1", DisplayRule::Percent, R::Nothing, -1},
    {"spare  2", DisplayRule::Percent, R::Nothing, -1},
    {"spare  3", DisplayRule::Percent, R::Nothing, -1},
};
// Rows are found by position, so their order must follow the Parameter enum: applyParameter and
// getParameterName index the table directly.
static_assert(sizeof(kParameters) / sizeof(kParameters[0]) == kNumParameters, "one entry per parameter");

// The range checks come before the cast because converting a float that does not fit an int is
// undefined in C++.
int truncToInt(float value) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return 2147483647;  // 2^31: the first float above the range
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    // applyParameter allows for this result before it takes 1 away.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// Tenths of the value pick the entry: 0.35 gives 3.5, cut to 3, so harmonic 3.
// DisplayRule::Register uses the same step and shows 16 divided by that harmonic, here 5.33, so
// the two tables must stay aligned.
float footageHarmonic(float value) {
    static constexpr float kHarmonics[] = {0, 1, 2, 3, 4, 6, 8, 10, 12, 16};
    const int k = truncToInt(10.0f * value);
    // Negative values and NaN end here too, as no harmonic.
    if (k < 1) return 0.0f;
    // A value of 1.0 gives 10, one past the last index; the top entry covers it and anything
    // larger.
    if (k >= 9) return 16.0f;
    return kHarmonics[k];
}

// The text must be zero-terminated and must not overlap the destination.
void copyHostText(char* destination, const char* text, std::size_t capacity) {
    if (!destination || capacity == 0) return;
    const std::size_t length = std::strlen(text);
    // Capacity is at least 1 here, so the unsigned subtraction cannot wrap. With 64 bytes, a text
    // of 70 characters keeps 63.
    const std::size_t kept = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(destination, text, kept);
    destination[kept] = 0;
}

void formatDisplay(DisplayRule rule, float value, char* text) {
    // Values outside 0..1 are shown as they are; the buffer bound keeps any of them safe.
    switch (rule) {
    case DisplayRule::Percent:
        std::snprintf(text, kMaxHostText, "%3.1f %%", value * 100.0f);
        break;
    // The same product and truncation as in pitchFactor, so the text shows the semitones a full
    // bend uses: 0.5 gives 6.
    case DisplayRule::BendRange:
        std::snprintf(text, kMaxHostText, " %2d ", truncToInt(value * 12.0f));
        break;
    // Truncation toward zero makes this 1 plus the whole part of five times the value: 0.5 gives
    // -2.5, cut to -2, shown as 3, the type applyParameter computes. The sum is long long because
    // 1 minus the lowest int would overflow an int.
    case DisplayRule::Shape:
        std::snprintf(text, kMaxHostText, "  %lld ", 1LL - truncToInt(value * -5.0f));
        break;
    case DisplayRule::Register: {
        static const char* const kFootages[] = {"  0",  " 16",  "  8", " 5.33", "  4",
                                                " 2.66", "  2", " 1.6", " 1.36", "  1"};
        int k = truncToInt(value * 10.0f);
        // Both clamps keep the index inside the ten texts, at the same ends as footageHarmonic:
        // 1.0 gives 10 and shows the last entry.
        if (k < 1) k = 0;
        if (k > 9) k = 9;
        copyHostText(text, kFootages[k]);
        break;
    }
    // A straight line from 300 at 0 to 3800 at 1; 0.5 shows 2050.
    case DisplayRule::Tone:
        std::snprintf(text, kMaxHostText, "%4.0f", value * 3500.0f + 300.0f);
        break;
    case DisplayRule::RotorSpeed:
        std::snprintf(text, kMaxHostText, "  %2.1f", value * 10.0f);
        // Values below ten take five characters, such as 7.5 after two blanks. Ten would take six,
        // so one blank is dropped. Comparing the finished text also catches values that only round
        // up to ten, such as 0.999.
        if (std::strcmp(text, "  10.0") == 0) copyHostText(text, " 10.0");
        break;
    }
}

// The parameter table and the display rules that turn a value into the text a host shows.
#include "plugin/parameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Each row pairs a host-visible name with the rule that turns its value into text, and the row's
// position is the parameter index, so moving a row changes which parameter that index names.
// formatDisplay picks the wording by rule; its whole-number rules go through truncToInt, and its
// fixed strings through copyHostText. footageHarmonic reads the same ten register positions as the
// Register rule but returns a harmonic number for the sound instead of a caption. No function here
// keeps state between calls.
const ParameterInfo kParameters[kNumParameters] = {
    {"Mono    ", DisplayRule::Percent},
    {"Click   ", DisplayRule::Percent},
    {"Bender  ", DisplayRule::BendRange},
    {"Shape   ", DisplayRule::Shape},
    {"Percussion register", DisplayRule::Register},
    {"Percussion volume", DisplayRule::Percent},
    {"Percussion fadetime", DisplayRule::Percent},
    {"Volume 1", DisplayRule::Percent},
    {"Volume 2", DisplayRule::Percent},
    {"Volume 3", DisplayRule::Percent},
    {"Volume Master", DisplayRule::Percent},
    {"1/ Percussion on", DisplayRule::Percent},
    {"1/ 16   ", DisplayRule::Percent},
    {"1/ 5 1/3", DisplayRule::Percent},
    {"1/ 8    ", DisplayRule::Percent},
    {"1/ 4    ", DisplayRule::Percent},
    {"1/ 2 2/3", DisplayRule::Percent},
    {"1/ 2    ", DisplayRule::Percent},
    {"1/ 1 3/5", DisplayRule::Percent},
    {"1/ 1 1/3", DisplayRule::Percent},
    {"1/ 1    ", DisplayRule::Percent},
    {"1/ Vibrato", DisplayRule::Percent},
    {"1/ Vibrato Strength", DisplayRule::Percent},
    {"1/ Vibrato Mix", DisplayRule::Percent},
    {"2/ Percussion on", DisplayRule::Percent},
    {"2/ 16   ", DisplayRule::Percent},
    {"2/ 5 1/3", DisplayRule::Percent},
    {"2/ 8    ", DisplayRule::Percent},
    {"2/ 4    ", DisplayRule::Percent},
    {"2/ 2 2/3", DisplayRule::Percent},
    {"2/ 2    ", DisplayRule::Percent},
    {"2/ 1 3/5", DisplayRule::Percent},
    {"2/ 1 1/3", DisplayRule::Percent},
    {"2/ 1    ", DisplayRule::Percent},
    {"2/ Vibrato", DisplayRule::Percent},
    {"2/ Vibrato Strength", DisplayRule::Percent},
    {"2/ Vibrato Mix", DisplayRule::Percent},
    {"3/ Percussion on", DisplayRule::Percent},
    {"3/ 16   ", DisplayRule::Percent},
    {"3/ 5 1/3", DisplayRule::Percent},
    {"3/ 8    ", DisplayRule::Percent},
    {"3/ 4    ", DisplayRule::Percent},
    {"3/ 2 2/3", DisplayRule::Percent},
    {"Mr. Valve on", DisplayRule::Percent},
    {"Drive   ", DisplayRule::Percent},
    {"Set     ", DisplayRule::Percent},
    {"Tone    ", DisplayRule::Tone},
    {"Mix     ", DisplayRule::Percent},
    {"Speakers on", DisplayRule::Percent},
    {"Speed   ", DisplayRule::Percent},
    {"Speed lower/slow", DisplayRule::RotorSpeed},
    {"Speed lower/fast", DisplayRule::RotorSpeed},
    {"Speed upper/slow", DisplayRule::RotorSpeed},
    {"Speed upper/fast", DisplayRule::RotorSpeed},
    {"Belt friction", DisplayRule::Percent},
    {"Microhpone spread", DisplayRule::Percent},
    {"Complex on", DisplayRule::Percent},
    {"Pedal speed on", DisplayRule::Percent},
    {"Splitpoint", DisplayRule::Percent},
    {"Sustain time", DisplayRule::Percent},
    {"Sustain 1 on", DisplayRule::Percent},
    {"Sustain 2 on", DisplayRule::Percent},
    {"Sustain 3 on", DisplayRule::Percent},
    {"spare  1", DisplayRule::Percent},
    {"spare  2", DisplayRule::Percent},
    {"spare  3", DisplayRule::Percent},
};
static_assert(sizeof(kParameters) / sizeof(kParameters[0]) == kNumParameters, "one entry per parameter");

int truncToInt(float value) {
    // NaN fails both range comparisons below, so without this test it would reach the cast.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return 2147483647;  // 2^31: the first float above the range
    // The lowest int is built by subtraction because 2147483648 does not fit an int literal.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The value picks one of ten steps: 0.55 gives k = 5 and harmonic 6, which the display shows as
// 2.66.
float footageHarmonic(float value) {
    static constexpr float kHarmonics[] = {0, 1, 2, 3, 4, 6, 8, 10, 12, 16};
    const int k = truncToInt(10.0f * value);
    // Values under 0.1, negative ones and NaN all select no harmonic.
    if (k < 1) return 0.0f;
    // Together with the test above, this keeps k inside the table for every float.
    if (k >= 9) return 16.0f;
    return kHarmonics[k];
}

// The capacity counts the terminator: with 8 bytes, "Percussion volume" becomes "Percuss". The
// text must not be null or overlap the destination.
void copyHostText(char* destination, const char* text, std::size_t capacity) {
    if (!destination || capacity == 0) return;
    const std::size_t length = std::strlen(text);
    // Zero capacity has already returned, so the unsigned subtraction cannot wrap.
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
    case DisplayRule::BendRange:
        // Truncation shows completed steps only: 0.99 gives 11, and 12 appears at 1.0.
        std::snprintf(text, kMaxHostText, " %2d ", truncToInt(value * 12.0f));
        break;
    case DisplayRule::Shape:
        // Shapes count from 1: 0.5 gives -2.5, truncated to -2, shown as 3. The long long matters
        // when truncToInt saturates at the lowest int, since 1 minus that overflows an int.
        std::snprintf(text, kMaxHostText, "  %lld ", 1LL - truncToInt(value * -5.0f));
        break;
    case DisplayRule::Register: {
        static const char* const kFootages[] = {"  0",  " 16",  "  8", " 5.33", "  4",
                                                " 2.66", "  2", " 1.6", " 1.36", "  1"};
        int k = truncToInt(value * 10.0f);
        // The clamps keep wild values inside the caption table, whose order must match
        // footageHarmonic's.
        if (k < 1) k = 0;
        if (k > 9) k = 9;
        copyHostText(text, kFootages[k]);
        break;
    }
    case DisplayRule::Tone:
        // The range 0 to 1 maps linearly to 300 to 3800, so 0.5 shows 2050.
        std::snprintf(text, kMaxHostText, "%4.0f", value * 3500.0f + 300.0f);
        break;
    case DisplayRule::RotorSpeed:
        std::snprintf(text, kMaxHostText, "  %2.1f", value * 10.0f);
        // One leading blank is dropped so that 10.0 stays as wide as 9.9. Comparing the text also
        // catches values that only round up to it, such as 0.996.
        if (std::strcmp(text, "  10.0") == 0) copyHostText(text, " 10.0");
        break;
    }
}

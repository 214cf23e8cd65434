// The params extension: the 66 parameters under their VST indices and the program choice, with
// the organ's own display texts and their way back to values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clap/clap_extensions.h"
#include "clap/clap_organ.h"

namespace {

// The host-visible text without the blanks that pad it for VST hosts' fixed columns.
std::string trimmed(const char* text) {
    const char* begin = text;
    while (*begin == ' ') ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && end[-1] == ' ') --end;
    return std::string(begin, end);
}

bool copyOut(const std::string& text, char* out, uint32_t capacity) {
    if (!out || capacity == 0) return false;
    std::snprintf(out, capacity, "%s", text.c_str());
    return true;
}

std::string displayOf(clap_id id, float value) {
    char text[kMaxHostText];
    OrganCore::parameterDisplayOf(static_cast<int32_t>(id), value, text);
    return trimmed(text);
}

// A number at the start of a text, with whatever unit follows it; false when there is none.
bool leadingNumber(const std::string& text, double* number) {
    const char* begin = text.c_str();
    char* end = nullptr;
    *number = std::strtod(begin, &end);
    return end != begin && std::isfinite(*number);
}

// The value whose display is the text, found by walking the range finer than any display
// shows (the finest steps by 1/3500): the middle of the values that show exactly that text,
// else of those whose shown number is nearest to the number given. Main thread only.
bool valueOfDisplay(clap_id id, const std::string& wanted, double* value) {
    constexpr int kSteps = 8000;
    int first = -1, last = -1;
    for (int i = 0; i <= kSteps; ++i) {
        if (displayOf(id, static_cast<float>(i) / kSteps) != wanted) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first >= 0) {
        *value = (first + last) * 0.5 / kSteps;
        return true;
    }
    double number = 0.0;
    if (!leadingNumber(wanted, &number)) return false;
    double distance = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
        double shown = 0.0;
        if (!leadingNumber(displayOf(id, static_cast<float>(i) / kSteps), &shown)) continue;
        const double off = std::fabs(shown - number);
        if (first < 0 || off < distance) {
            first = i;
            distance = off;
        }
        if (off == distance) last = i;
    }
    if (first < 0) return false;
    *value = (first + last) * 0.5 / kSteps;
    return true;
}

// The group a host may file a parameter under, by the manual it belongs to.
const char* const kModules[] = {"Upper manual", "Lower manual", "Pedal"};

}  // namespace

bool ClapOrgan::parameterInfo(uint32_t index, clap_param_info* info) const {
    if (!info || index >= kClapParameterCount) return false;
    std::memset(info, 0, sizeof(*info));
    info->id = index;
    info->cookie = nullptr;
    if (index == kProgramParameterId) {
        // A list of the 32 programs by name: every step has a text.
        info->flags = kClapParamIsStepped | kClapParamIsEnum | kClapParamIsAutomatable;
        std::snprintf(info->name, sizeof(info->name), "%s", "Program");
        info->min_value = 0.0;
        info->max_value = kNumPrograms - 1;
        info->default_value = 0.0;
        return true;
    }
    char name[kMaxHostText];
    organ.parameterName(static_cast<int32_t>(index), name);
    info->flags = kClapParamIsAutomatable;
    std::snprintf(info->name, sizeof(info->name), "%s", trimmed(name).c_str());
    const int manual = kParameters[index].manual;
    std::snprintf(info->module, sizeof(info->module), "%s", manual >= 0 ? kModules[manual] : "");
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = defaults[index];
    return true;
}

bool ClapOrgan::parameterValue(clap_id id, double* value) const {
    if (!value || id >= kClapParameterCount) return false;
    *value = id == kProgramParameterId ? organ.getProgram() : organ.getParameter(static_cast<int32_t>(id));
    return true;
}

bool ClapOrgan::valueToText(clap_id id, double value, char* text, uint32_t capacity) const {
    if (id >= kClapParameterCount || !std::isfinite(organValue(value))) return false;
    if (id == kProgramParameterId) {
        const int32_t program = static_cast<int32_t>(value < 0.0 ? 0.0 : (value > kNumPrograms - 1 ? kNumPrograms - 1 : value));
        char name[kProgramNameLength + 1];
        if (!organ.programName(program, name, sizeof(name))) return false;
        // A program renamed to nothing still shows as something in a host's list.
        const std::string shown = trimmed(name);
        return copyOut(shown.empty() ? std::to_string(program + 1) : shown, text, capacity);
    }
    return copyOut(displayOf(id, organValue(value)), text, capacity);
}

bool ClapOrgan::textToValue(clap_id id, const char* text, double* value) const {
    if (!text || !value || id >= kClapParameterCount) return false;
    const std::string wanted = trimmed(text);
    if (id != kProgramParameterId) return valueOfDisplay(id, wanted, value);
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        char shown[64];
        if (valueToText(id, program, shown, sizeof(shown)) && wanted == shown) {
            *value = program;
            return true;
        }
    }
    return false;
}

const clap_plugin_params kClapParams = {
    [](const clap_plugin*) { return kClapParameterCount; },
    [](const clap_plugin* p, uint32_t index, clap_param_info* info) { return ClapOrgan::of(p)->parameterInfo(index, info); },
    [](const clap_plugin* p, clap_id id, double* value) { return ClapOrgan::of(p)->parameterValue(id, value); },
    [](const clap_plugin* p, clap_id id, double value, char* text, uint32_t capacity) {
        return ClapOrgan::of(p)->valueToText(id, value, text, capacity);
    },
    [](const clap_plugin* p, clap_id id, const char* text, double* value) {
        return ClapOrgan::of(p)->textToValue(id, text, value);
    },
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
        ClapOrgan::of(p)->flush(in, out);
    },
};

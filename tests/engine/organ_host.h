// A test host session with a plain registration: no effects, no click, no percussion, no split.
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/host/test_host.h"

namespace organ {

constexpr int kUpper16 = 12, kUpper8 = 13, kLower16 = 25, kPedal16 = 38;

inline bool isDrawbar(int n) { return (n >= 12 && n <= 20) || (n >= 25 && n <= 33) || (n >= 38 && n <= 42); }

// Selects the program ("--init--" unless told otherwise) and sets every value the tests rely on, so that no program's effects
// leak in: both vibratos, the valve and the speaker off, all drawbars in, sine shape, full
// volumes. Waits until the effects' level ramps have run down.
inline void cleanRegistration(TestHost& host, std::initializer_list<std::pair<int, float>> extra = {},
                              int program = 31) {
    host.dispatch(effSetProgram, 0, program);
    const std::pair<int, float> plain[] = {
        {0, 0.0f},  {1, 0.0f},  {2, 1.0f},  {3, 0.0f},  {5, 0.0f},  {7, 1.0f},  {8, 1.0f},
        {9, 1.0f},  {10, 1.0f}, {11, 0.0f}, {21, 0.0f}, {24, 0.0f}, {34, 0.0f}, {37, 0.0f},
        {43, 0.0f}, {48, 0.0f}, {57, 0.0f}, {58, 0.0f}, {60, 0.0f}, {61, 0.0f}, {62, 0.0f}};
    for (const auto& p : plain) host.setParameter(p.first, p.second);
    for (int n = 0; n < 66; ++n)
        if (isDrawbar(n)) host.setParameter(n, 0.0f);
    for (const auto& p : extra) host.setParameter(p.first, p.second);
    host.render(4096);
}

// A warmed-up plug-in with the plain registration.
struct Session {
    TestHost host{builtPluginPath()};
    explicit Session(std::initializer_list<std::pair<int, float>> extra = {}) {
        host.endWarmUp();
        cleanRegistration(host, extra);
    }
    // What both outputs carry with no note: the mono offset times "Volume Master".
    float baseline() { return 0.0001f * host.getParameter(10); }
    std::vector<float> signal(int frames) {
        const Block out = host.render(frames);
        std::vector<float> x(out.left.size());
        const float b = baseline();
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = out.left[i] - b;
        return x;
    }
};

// The first frame that differs from the idle output, or -1.
inline int onset(const std::vector<float>& x, float idle) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != idle) return int(i);
    return -1;
}

// The frame from which the output stays at the idle level to the end, as after a held note is
// silenced by its manual's volume.
inline int silentFrom(const std::vector<float>& x, float idle) {
    std::size_t i = x.size();
    while (i > 0 && x[i - 1] == idle) --i;
    return int(i);
}

// Holds a note on the upper manual of the plain registration and sends `list`, in which
// controller 3 on channel 1 at 0 silences that note; renders one block of 512 and gives the
// frame from which it is silent: the frame in which that controller fell due.
inline int silencedAt(TestHost& host, const std::vector<TestHost::Midi>& list) {
    cleanRegistration(host, {{kUpper16, 1.0f}});
    host.noteOn(1, 69);
    host.render(4410);
    host.clearCalls();
    host.sendMidi(list);
    return silentFrom(host.render(512).left, 0.0001f * host.getParameter(10));
}

inline float peak(const std::vector<float>& x) {
    float largest = 0.0f;
    for (float v : x) largest = std::fmax(largest, std::fabs(v));
    return largest;
}

// Frequency from the rising zero crossings, each placed by linear interpolation.
inline double frequency(const std::vector<float>& x, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f) {
            const double t = double(n - 1) + x[n - 1] / double(x[n - 1] - x[n]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

}  // namespace organ

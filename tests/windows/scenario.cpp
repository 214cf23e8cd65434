// The fixed session played by both builds: the same source compiles for Linux and Windows.
#include "tests/windows/scenario.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dsp/organ_math.h"
#include "params/parameter_ids.h"
#include "tests/host/test_host.h"
#include "tests/host/test_input.h"

namespace {

// Drives a plug-in binary through scripted sessions and turns what comes out into data that two
// builds can be compared by. The render functions and describePlugin each load a plug-in of their
// own, so no state passes between them. A session alternates MIDI or parameter changes with a
// timed stretch of rendering, which appends stereo samples to one growing buffer. mathSweep needs
// no plug-in, as it calls the organ's math linked into this program. The remaining functions
// compare two sample buffers bit by bit and carry samples and texts to and from disk.
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;

class Session {
public:
    // options() is static because it runs here before any instance state may be relied on.
    explicit Session(const std::string& path) : host(path, options()) {}
    bool loaded() const { return host.loaded(); }
    TestHost& plugin() { return host; }

    void play(double seconds) {
        // The fraction of a frame is cut off: 0.5 s gives 22050 frames.
        const int32_t frames = static_cast<int32_t>(seconds * kRate);
        std::vector<float> inLeft, inRight;
        inLeft.resize(frames);
        inRight.resize(frames);
        // played still holds the frames of the earlier calls here, and grows only after the
        // render, so each stretch is given its own position in the session.
        fillTriangleInput(inLeft.data(), inRight.data(), frames, played);
        const Block block = host.render(frames, inLeft.data(), inRight.data());
        for (int32_t i = 0; i < frames; ++i) {
            audio.interleaved.push_back(block.left[i]);
            audio.interleaved.push_back(block.right[i]);
        }
        played += frames;
    }

    // Sets parameters directly, not by MIDI. renderScenario calls it again after its program
    // change.
    void effectsOn() {
        host.setParameter(kUpperVibratoOn, 1.0f);
        host.setParameter(kLowerVibratoOn, 1.0f);
        host.setParameter(kValveOn, 1.0f);
        host.setParameter(kDrive, 0.6f);
        host.setParameter(kValveMix, 0.8f);
        host.setParameter(kSpeakersOn, 1.0f);
        host.setParameter(kComplexOn, 1.0f);
    }

    ScenarioAudio audio;

private:
    static TestHost::Options options() {
        TestHost::Options o;
        o.sampleRate = kRate;
        o.blockSize = kBlock;
        return o;
    }
    TestHost host;
    int32_t played = 0;
};

// Channels count from 1, while the status byte holds them from 0: status(0x90, 2) gives 0x91. The
// channel must lie in 1 to 16, or the kind bits are spoilt.
uint8_t status(uint8_t kind, int channel) { return static_cast<uint8_t>(kind | (channel - 1)); }

}  // namespace

// Each sendMidi comes before the play that renders it. A plug-in that does not load gives empty
// audio, which the callers take as the failure sign.
ScenarioAudio renderScenario(const std::string& pluginPath) {
    Session session(pluginPath);
    if (!session.loaded()) return {};
    TestHost& host = session.plugin();
    host.endWarmUp();
    session.effectsOn();

    // A chord on the upper manual, a note on the lower, one on the pedal.
    host.sendMidi({{status(0x90, 1), 60, 100, 10},
                   {status(0x90, 1), 64, 100, 10},
                   {status(0x90, 1), 67, 90, 11},
                   {status(0x90, 2), 48, 80, 100},
                   {status(0x90, 3), 36, 127, 200}});
    session.play(0.5);

    // Speaker to fast, a drawbar pulled, the bender up, the lower manual quieter.
    host.sendMidi({{status(0xb0, 1), 1, 127, 0},
                   {status(0xb0, 1), 75, 127, 64},
                   {status(0xb0, 1), 80, 40, 65},
                   {status(0xe0, 1), 0, 100, 128},
                   {status(0xb0, 2), 3, 60, 300}});
    // The bend sent above is 100 * 128 + 0 = 12800, against a centre of 8192; the next group
    // returns it with 64 * 128.
    session.play(0.5);

    // Sustain held through the release of the chord, a new note, master volume down.
    host.sendMidi({{status(0xb0, 1), 64, 127, 0},
                   {status(0x80, 1), 60, 0, 5},
                   {status(0x80, 1), 64, 0, 6},
                   {status(0x90, 1), 72, 100, 40},
                   {status(0xe0, 1), 0, 64, 41},
                   {status(0xb0, 1), 7, 100, 400}});
    session.play(0.5);

    // A program change mid-session; the effects are switched on again by the host afterwards,
    // and the speaker is slowed by its switch.
    host.sendMidi({{status(0xc0, 1), 5, 0, 0}, {status(0xb0, 1), 64, 0, 1}});
    // Exactly one block: 512 / 44100 times the rate comes back to 512. The program change is thus
    // rendered before the parameters below are set.
    session.play(static_cast<double>(kBlock) / kRate);
    session.effectsOn();
    host.setParameter(kSpeed, 0.0f);
    host.sendMidi({{status(0x90, 1), 55, 100, 0},
                   {status(0x90, 1), 62, 100, 0},
                   {status(0x90, 2), 43, 100, 3},
                   {status(0x90, 3), 31, 100, 7}});
    session.play(1.0);

    // All notes off; the speaker and the delay lines ring out.
    host.sendMidi({{status(0xb0, 1), 123, 0, 0}, {status(0xb0, 2), 123, 0, 0},
                   {status(0xb0, 3), 123, 0, 0}});
    session.play(0.5);
    return session.audio;
}

// The rotors are switched to fast at frame 44100 and back to slow at frame 176400, out of 308700
// frames in all, which helps to place a reported difference.
ScenarioAudio renderSpeakerRamp(const std::string& pluginPath) {
    Session session(pluginPath);
    if (!session.loaded()) return {};
    TestHost& host = session.plugin();
    host.endWarmUp();
    session.effectsOn();
    host.setParameter(kSpeed, 0.0f);
    host.sendMidi({{status(0x90, 1), 60, 100, 0}, {status(0x90, 1), 67, 100, 0},
                   {status(0x90, 2), 48, 100, 0}, {status(0x90, 3), 36, 100, 0}});
    session.play(1.0);
    host.sendMidi({{status(0xb0, 1), 1, 127, 0}});
    session.play(3.0);
    host.sendMidi({{status(0xb0, 1), 1, 0, 0}});
    session.play(3.0);
    return session.audio;
}

// A failed load is returned as text, not as an empty string. The order of the queries is part of
// the result, since the texts are compared line by line.
std::string describePlugin(const std::string& pluginPath) {
    TestHost host(pluginPath);
    if (!host.loaded()) return "not loaded: " + host.error() + "\n";
    std::string out;
    char line[1024];
    const AEffect* effect = host.effect();
    std::snprintf(line, sizeof(line), "id %08x flags %d in %d out %d params %d programs %d\n",
                  static_cast<unsigned>(effect->uniqueID), effect->flags, effect->numInputs,
                  effect->numOutputs, effect->numParams, effect->numPrograms);
    out += line;
    out += "effect " + host.text(effGetEffectName) + "\nvendor " + host.text(effGetVendorString) +
           "\nproduct " + host.text(effGetProductString) + "\n";
    for (const char* ability : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstMidiEvent",
                                "receiveVstTimeInfo", "offline"}) {
        // dispatch takes a writable pointer, so the constant string is copied first.
        char text[64];
        std::snprintf(text, sizeof(text), "%s", ability);
        std::snprintf(line, sizeof(line), "canDo %s %d\n", ability,
                      static_cast<int>(host.dispatch(effCanDo, 0, 0, text)));
        out += line;
    }
    for (int pin = 0; pin < 3; ++pin) {
        VstPinProperties properties;
        // Cleared so that fields the plug-in leaves alone print as zero or empty, not as stack
        // contents that vary between runs.
        std::memset(&properties, 0, sizeof(properties));
        const intptr_t answer = host.dispatch(effGetOutputProperties, pin, 0, &properties);
        std::snprintf(line, sizeof(line), "pin %d %d %.63s %.7s %d\n", pin, static_cast<int>(answer),
                      properties.label, properties.shortLabel, properties.flags);
        out += line;
    }
    // Reads the names by index, before the loop below selects any program.
    for (int program = 0; program < effect->numPrograms; ++program) {
        out += "indexed " + std::to_string(program) + " " +
               host.text(effGetProgramNameIndexed, program) + "\n";
    }
    for (int program = 0; program < effect->numPrograms; ++program) {
        host.dispatch(effSetProgram, 0, program);
        out += "program " + std::to_string(program) + " " + host.programName() + "\n";
        for (int i = 0; i < effect->numParams; ++i) {
            // The value's bits, not a formatted float: the two C libraries may print differently.
            const float value = host.getParameter(i);
            uint32_t bits;
            // Copying the bytes avoids an aliasing violation; 0.5 prints as 3f000000.
            std::memcpy(&bits, &value, sizeof(bits));
            std::snprintf(line, sizeof(line), "  %d [%s] [%s] [%s] %08x\n", i,
                          host.parameterName(i).c_str(), host.parameterLabel(i).c_str(),
                          host.parameterDisplay(i).c_str(), static_cast<unsigned>(bits));
            out += line;
        }
    }
    // The display rules over a sweep of values, the edges and beyond included.
    host.dispatch(effSetProgram, 0, 31);
    for (int i = 0; i < effect->numParams; ++i) {
        out += "sweep " + std::to_string(i);
        // 45 values from -0.05 to 1.05 in steps of 0.025; steps 0 and 40 give exactly 0 and 1.
        for (int step = -2; step <= 42; ++step) {
            host.setParameter(i, static_cast<float>(step) / 40.0f);
            out += " [" + host.parameterDisplay(i) + "]";
        }
        out += "\n";
    }
    return out;
}

// The order must match the push order in mathSweep, because a value's index modulo kMathFunctions
// picks its name.
const char* const kMathFunctionNames[kMathFunctions] = {"sin", "cos", "atan", "pow"};

std::vector<float> mathSweep() {
    // Interleaved by function; arguments over the ranges the organ feeds them.
    std::vector<float> values;
    for (int i = 0; i < 20000; ++i) {
        // Computed from the integer each time, so no rounding error builds up. x runs from -7.31
        // to about 7.31 and is exactly 0 at i = 10000.
        const float x = static_cast<float>(i - 10000) * 0.000731f;
        values.push_back(sinOf(x));
        values.push_back(cosOf(x));
        values.push_back(atanOf(x * 3.0f));
        // The exponent is 1 at x = 0 and falls to about 0.12 at the ends.
        values.push_back(powOf(0.95f, 1.0f / (1.0f + std::fabs(x))));
    }
    return values;
}

// Compares the common prefix only; unequal lengths are caught by identical(). For {0.5, 0.25}
// against {0.5, 0.2, 0.1} it finds 2 samples, 1 differing, largest about 0.05 at index 1, peak
// 0.5.
RenderDifference compareRenders(const std::vector<float>& a, const std::vector<float>& b) {
    RenderDifference d;
    d.lengthA = a.size();
    d.lengthB = b.size();
    d.samples = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < d.samples; ++i) {
        if (std::fabs(a[i]) > d.peak) d.peak = std::fabs(a[i]);
        // Bits, not values: 0.0 and -0.0 count as differing though their difference is 0, and NaNs
        // with equal bits count as the same.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0) continue;
        ++d.differing;
        const float difference = std::fabs(a[i] - b[i]);
        // A NaN compares false with everything, so it needs its own test. Once stored, it is
        // replaced only by a later NaN.
        if (difference > d.largest || std::isnan(difference)) {
            d.largest = difference;
            d.largestAt = i;
        }
    }
    return d;
}

std::string describeDifference(const RenderDifference& d) {
    char text[512];
    if (d.identical()) {
        std::snprintf(text, sizeof(text), "bit-exact: %zu samples identical (peak %g)", d.samples,
                      static_cast<double>(d.peak));
    } else {
        std::snprintf(text, sizeof(text),
                      "%zu of %zu samples differ (lengths %zu and %zu); largest difference %g at "
                      "frame %zu (%s), peak %g",
                      d.differing, d.samples, d.lengthA, d.lengthB, static_cast<double>(d.largest),
                      d.largestAt / 2, d.largestAt % 2 ? "right" : "left",
                      static_cast<double>(d.peak));
    }
    return text;
}

bool writeFloats(const std::string& path, const std::vector<float>& samples) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(samples.data(), sizeof(float), samples.size(), file) == samples.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // data that failed to leave the buffer.
    return std::fclose(file) == 0 && written;
}

bool readFloats(const std::string& path, std::vector<float>& samples) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's samples as they
    // were.
    samples.clear();
    float buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, sizeof(float), 4096, file)) > 0)
        samples.insert(samples.end(), buffer, buffer + count);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps Windows from turning each newline into two characters, so both builds
    // write the same bytes.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Also binary, so the text comes back byte for byte. After a read error the text holds what
// arrived before it.
bool readText(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    text.clear();
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, count);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Hostile input of every kind a host or a user can hand the organ, in seeded rounds, each in a
// forked child so that a crash is counted and the run goes on. A round holds a note on one
// manual of two organs, hands one of them its hostile input while the other plays on untouched,
// returns both to sane values (program 0 with its factory values at 44100 Hz) and checks that
// the note sounds again in the first block after that, at the untouched organ's level once the
// speaker's echoes of the hostile state have passed, that every sample is finite, and that a
// message sent with the sane values arrives. The kinds that are MIDI as hosts really send it
// (unsorted lists, several lists per block, blocks longer than announced, a pedal or a split
// whose meaning changes under held keys) end instead with a host's reset and three fresh notes,
// which must sound at the untouched organ's level and die away once released.
// After the sane values no output may come near +-10 (the input is silent then). Prints per
// kind of input the rounds tried, crashes, non-finite output, output over that bound, lost
// sound and stuck notes; only "tried" may be above zero. TWX9_SOAK_SECONDS bounds the run (default 60).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/host/test_host.h"
#include "tests/robust/soak_dice.h"
#ifdef TWX9_SOAK_RENDERER
#include "tests/render/render_runner.h"
#endif

namespace {

enum Category {
    kOutOfRange,
    kNotANumber,
    kBadIndex,
    kBadRate,
    kBadInput,
    kBadEvents,
    kNullBuffers,
    kTexts,
    kToolFiles,
    kFarOffsets,
    kRunaway,
    kLowRate,
    kUnsortedLists,
    kSeveralLists,
    kLongBlocks,
    kPedalAndSplit,
    kAbsurdRate,
    kRangeEnds,
    kNumCategories
};

const char* const kCategoryNames[kNumCategories] = {
    "parameter value outside 0..1",  "parameter value NaN or infinite", "parameter or program index out of range",
    "sample rate <= 0 or not finite", "audio input NaN or infinite",    "broken event lists",
    "null buffers, frames <= 0",      "texts for the host",             "broken file for the renderer",
    "event offset far past the block", "recursive state made non-finite", "sample rate 8000 to 16000 Hz",
    "unsorted event lists",           "several event lists per block",  "blocks longer than announced",
    "pedal or split changed under keys",     "sample rate outside 8 to 384 kHz",
    "sample rate at the ends of the range",
};

constexpr int32_t kBlock = 1024;
// When a loud hostile state has died away in the speaker's reflections: about 0.19 s at 44100 Hz.
constexpr int32_t kSettleFrames = 8 * kBlock;
constexpr uint8_t kNonFinite = 1, kLostSound = 2, kStuckNote = 4, kOverBound = 8;
// What no output may reach after the sane values (and 44100 Hz) are back, unless its input
// does: a held note and its chain's echoes stay far below it, a state the hostile part left
// loud, or retuned under a new rate, does not.
constexpr float kBound = 10.0f;
// The key held on each manual: the upper one above program 0's split.
constexpr int kHeldKey[3] = {72, 60, 36};

struct Dice : SoakDice {
    // A value no parameter should have: beyond 0..1 by a little or by every float there is.
    float wild() {
        switch (next(6)) {
        case 0: return -unit() * 10.0f - 1e-3f;
        case 1: return 1.001f + unit() * 9.0f;
        case 2: return sign() * 3e9f;
        case 3: return sign() * 1e30f;
        case 4: return sign() * FLT_MAX;
        default: return sign() * std::ldexp(1.0f, static_cast<int>(next(250)) - 120);
        }
    }
    float notANumber() {
        const float values[] = {NAN, -NAN, INFINITY, -INFINITY};
        return values[next(4)];
    }
};

float rms(const Block& block) {
    double sum = 0.0;
    for (float x : block.left) sum += double(x) * x;
    for (float x : block.right) sum += double(x) * x;
    return static_cast<float>(std::sqrt(sum / double(block.left.size() + block.right.size())));
}

float peak(const Block& block) {
    float most = 0.0f;
    for (float x : block.left) most = std::fmax(most, std::fabs(x));
    for (float x : block.right) most = std::fmax(most, std::fabs(x));
    return most;
}

bool finite(const Block& block) {
    for (float x : block.left)
        if (!std::isfinite(x)) return false;
    for (float x : block.right)
        if (!std::isfinite(x)) return false;
    return true;
}

// A text the plug-in wrote into a buffer of exactly the size the host interface gives it; the
// sanitizer catches a write past it, and a missing terminator ends the round as a failure.
void requireTerminated(const std::vector<char>& text) {
    if (!std::memchr(text.data(), 0, text.size())) {
        std::fprintf(stderr, "a text for the host has no terminator within %zu bytes\n", text.size());
        std::abort();
    }
}

// One organ of a round: the built plug-in at 44100 Hz and a block size of 1024 (or the largest
// it is to render), past its warm-up.
struct Organ {
    static TestHost::Options options(int32_t largestBlock) {
        TestHost::Options o;
        o.blockSize = largestBlock;
        return o;
    }
    explicit Organ(int32_t largestBlock = kBlock) : host(builtPluginPath(), options(largestBlock)) {
        host.setParameter(83, 0.0f);
        host.resume();
    }
    TestHost host;
};

// A list of MIDI events made by hand, entries and count as the caller sets them.
struct HandList {
    std::vector<VstMidiEvent> midi;
    std::vector<VstEvent*> entries;
    std::vector<char> memory;
    // A message that leaves the held note and the probe alone: the master volume (applied after
    // the speaker's reflections, so it leaves no echo), ignored controllers and statuses, data
    // bytes with the top bit set.
    void addHarmless(Dice& dice, int32_t offset) {
        static const uint8_t controllers[] = {7, 7, 7, 2, 91, 74, 84, 119};
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.deltaFrames = offset;
        const uint32_t what = dice.next(10);
        const uint8_t channel = static_cast<uint8_t>(dice.next(16));
        event.midiData[0] = static_cast<char>(what < 7 ? 0xb0 | channel : what == 7 ? 0xa0 | channel
                                                                                  : what == 8 ? 0xd0 | channel : 0xf8);
        event.midiData[1] = static_cast<char>(controllers[dice.next(sizeof controllers)]);
        event.midiData[2] = static_cast<char>(dice.next(256));
        midi.push_back(event);
    }
    VstEvents* build(int32_t count) {
        memory.assign(sizeof(VstEvents) + std::max<size_t>(midi.size(), 2) * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(memory.data());
        list->numEvents = count;
        VstEvent** slots = list->events;  // the host's array runs past the two declared slots
        for (size_t i = 0; i < midi.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        return list;
    }
};

class Round {
public:
    Round(Category category, uint64_t seed) : category(category), dice{{seed * 0x9e3779b97f4a7c15ull + 1}} {}

    // Returns the failure bits of the round; a crash ends the child before it answers.
    uint8_t play() {
        if (category == kToolFiles) return damageAFileForTheRenderer();
        if (category >= kUnsortedLists && category <= kPedalAndSplit) return playMidiAsHostsSendIt();
        uint8_t failures = 0;
        for (int manual = 0; manual < 3; ++manual) failures |= playOneManual(manual);
        return failures;
    }

private:
    uint8_t playOneManual(int manual) {
        Organ hit, untouched;
        for (int32_t i = 0; i < 66; ++i) factory[i] = untouched.host.getParameter(i);
        for (Organ* organ : {&hit, &untouched}) {
            organ->host.noteOn(manual + 1, kHeldKey[manual]);
            organ->host.render(4 * kBlock);
        }
        uint8_t failures = attack(hit.host, untouched.host);

        // Sane values again: program 0 with its factory values, which the untouched organ still
        // holds (edits are kept in the current program, so the hostile values may sit in it),
        // applied once more in program order at 44100 Hz. Then a speed switch to slow (program 0
        // is slow already) as a probe that the queue still delivers. A wild rotor speed or rate
        // spins the rotors anywhere, and where they stand is part of the sound: the spread moved
        // and set back starts both organs' rotors from the same phase, so that their levels
        // compare.
        for (Organ* organ : {&hit, &untouched}) {
            organ->host.dispatch(effSetProgram, 0, 0);
            for (int32_t i = 0; i < 66; ++i) organ->host.setParameter(i, factory[i]);
            organ->host.setParameter(kMicrophoneSpread, factory[kMicrophoneSpread] + 0.25f);
            organ->host.setParameter(kMicrophoneSpread, factory[kMicrophoneSpread]);
            organ->host.dispatch(effSetProgram, 0, 0);
            organ->host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            organ->host.clearCalls();
            organ->host.controller(1, 1, 0);
        }
        const Block recovered = hit.host.render(kBlock);
        untouched.host.render(kBlock);
        float loudest = peak(recovered);
        bool probeArrived = false;
        for (const HostCall& call : hit.host.calls(audioMasterAutomate)) probeArrived |= call.index == 49;
        // The note must be back within one block: the block in which the sane values arrive may
        // still carry the hostile state to its end (a wild spread, for one, is taken at the next
        // speaker tick), the one after it must have at least a quarter of the usual level (a
        // lost note is silence or near it). It may be louder than usual: the speaker's
        // reflection lines remember 35 ms and feed back, and a loud hostile state below the
        // point where the states are emptied dies away in them like any loud chord, at about
        // 20 dB per 35 ms. A fifth of a second later, past those echoes, the level must be
        // within a factor of two of the usual one.
        const Block second = hit.host.render(kBlock);
        const Block secondReference = untouched.host.render(kBlock);
        bool allFinite = finite(recovered) && finite(second);
        loudest = std::fmax(loudest, peak(second));
        if (std::getenv("TWX9_SOAK_VERBOSE"))
            std::fprintf(stderr, "  after the sane values: peaks %g, %g\n", double(peak(recovered)), double(peak(second)));
        for (int32_t played = 2 * kBlock; played < kSettleFrames; played += kBlock) {
            const Block settling = hit.host.render(kBlock);
            allFinite = finite(settling) && allFinite;
            loudest = std::fmax(loudest, peak(settling));
            if (std::getenv("TWX9_SOAK_VERBOSE")) std::fprintf(stderr, "  block %d: peak %g\n", played / kBlock, double(peak(settling)));
            untouched.host.render(kBlock);
        }
        const Block settledBlock = hit.host.render(kBlock);
        const Block settledReference = untouched.host.render(kBlock);
        loudest = std::fmax(loudest, peak(settledBlock));
        if (!allFinite || !finite(settledBlock)) failures |= kNonFinite;
        if (!(loudest < kBound)) failures |= kOverBound;
        const float level = rms(second), usual = rms(secondReference);
        const float settled = rms(settledBlock), settledUsual = rms(settledReference);
        if (!probeArrived || !(level >= 0.25f * usual) ||
            !(settled >= 0.5f * settledUsual && settled <= 2.0f * settledUsual))
            failures |= kLostSound;
        if (std::getenv("TWX9_SOAK_VERBOSE")) {
            std::fprintf(stderr, "%s, manual %d: level %g (usual %g), settled %g (usual %g), loudest %g, probe %s\n",
                         kCategoryNames[category], manual + 1, double(level), double(usual), double(settled),
                         double(settledUsual), double(loudest), probeArrived ? "arrived" : "lost");
            for (int32_t i = 0; i < 66; ++i)
                if (hit.host.getParameter(i) != untouched.host.getParameter(i))
                    std::fprintf(stderr, "  parameter %d: %g, usual %g\n", i, double(hit.host.getParameter(i)),
                                 double(untouched.host.getParameter(i)));
        }
        return failures;
    }

    // A hostile parameter value, told in the verbose mode so that a failing round can be read.
    static void setHostile(TestHost& hit, int32_t index, float value) {
        if (std::getenv("TWX9_SOAK_VERBOSE")) std::fprintf(stderr, "  parameter %d = %g\n", index, double(value));
        hit.setParameter(index, value);
    }

    // The hostile part: a few blocks of it, the untouched organ rendering alongside.
    uint8_t attack(TestHost& hit, TestHost& untouched) {
        uint8_t failures = 0;
        const int steps = 1 + static_cast<int>(dice.next(6));
        for (int step = 0; step < steps; ++step) {
            switch (category) {
            case kOutOfRange:
                // Mono is left out: a new Mono value rebuilds the voice pool, which by design
                // silences the held note, and program 0 brings Mono back.
                for (int n = 1 + static_cast<int>(dice.next(4)); n > 0; --n)
                    setHostile(hit, 1 + static_cast<int32_t>(dice.next(65)), dice.wild());
                break;
            case kNotANumber:
                for (int n = 1 + static_cast<int>(dice.next(6)); n > 0; --n)
                    hit.setParameter(static_cast<int32_t>(dice.next(90)), dice.notANumber());
                break;
            case kBadIndex: badIndices(hit); break;
            case kBadRate: {
                const float rates[] = {0.0f, -0.0f, -dice.unit() * 192000.0f, -FLT_MAX, NAN, INFINITY, -INFINITY};
                hit.dispatch(effSetSampleRate, 0, 0, nullptr, rates[dice.next(7)]);
                break;
            }
            case kBadInput: {
                std::vector<float> tone(kBlock), spoiled, zeroed;
                for (int32_t n = 0; n < kBlock; ++n) tone[n] = 0.2f * std::sin(0.031f * float(n + step * kBlock));
                spoiled = zeroed = tone;
                for (int n = 1 + static_cast<int>(dice.next(50)); n > 0; --n) {
                    const uint32_t at = dice.next(kBlock);
                    spoiled[at] = dice.notANumber();
                    zeroed[at] = 0.0f;
                }
                const bool left = dice.next(2);
                hit.render(kBlock, left ? spoiled.data() : tone.data(), left ? tone.data() : spoiled.data());
                untouched.render(kBlock, left ? zeroed.data() : tone.data(), left ? tone.data() : zeroed.data());
                continue;
            }
            case kBadEvents: brokenList(hit); break;
            case kNullBuffers:
                nullBuffers(hit);
                untouched.render(kBlock);
                continue;
            case kTexts: texts(hit); break;
            case kFarOffsets: {
                HandList list;
                for (int n = 1 + static_cast<int>(dice.next(8)); n > 0; --n) {
                    const int32_t far[] = {kBlock, kBlock + 1 + static_cast<int32_t>(dice.next(100000)), 1000000000,
                                           INT_MAX, static_cast<int32_t>(kBlock + dice.next(INT_MAX - kBlock))};
                    list.addHarmless(dice, far[dice.next(5)]);
                }
                if (std::getenv("TWX9_SOAK_VERBOSE"))
                    for (const VstMidiEvent& e : list.midi)
                        std::fprintf(stderr, "  step %d: %02x %d %d at %d\n", step, e.midiData[0] & 0xff, e.midiData[1],
                                     e.midiData[2] & 0xff, e.deltaFrames);
                hit.sendEvents(list.build(static_cast<int32_t>(list.midi.size())));
                break;
            }
            case kRunaway: {
                const int32_t targets[] = {10, 10, 44, 44, 45, 46, 47, 22, 35, 55};
                const uint32_t what = dice.next(12);
                if (what < 10) {
                    setHostile(hit, targets[what], dice.sign() * std::ldexp(1.0f, 60 + static_cast<int>(dice.next(68))));
                } else {
                    // Samples a host may well send: finite, but far too loud for any filter.
                    if (std::getenv("TWX9_SOAK_VERBOSE"))
                        std::fprintf(stderr, "  input samples of %s\n", what == 10 ? "FLT_MAX" : "1e30");
                    std::vector<float> loud(kBlock, 0.0f);
                    for (int n = 1 + static_cast<int>(dice.next(20)); n > 0; --n)
                        loud[dice.next(kBlock)] = what == 10 ? dice.sign() * FLT_MAX : dice.sign() * 1e30f;
                    hit.render(kBlock, loud.data(), loud.data());
                    untouched.render(kBlock);
                    continue;
                }
                break;
            }
            case kLowRate: {
                if (step == 0) hit.dispatch(effSetSampleRate, 0, 0, nullptr, 8000.0f + float(dice.next(8001)));
                // The filters tuned again at the low rate: the tone filter through Tone, the rotor
                // speeds through Speed; what they do to the level stays within the factor below.
                if (dice.next(2)) hit.setParameter(46, dice.unit());
                if (dice.next(4) == 0) hit.setParameter(49, dice.next(2) ? 1.0f : 0.0f);
                const Block low = hit.render(kBlock);
                const Block usual = untouched.render(kBlock);
                if (!finite(low)) failures |= kNonFinite;
                if (step == steps - 1 && !(rms(low) >= 0.25f * rms(usual) && rms(low) <= 4.0f * rms(usual)))
                    failures |= kLostSound;
                if (std::getenv("TWX9_SOAK_VERBOSE"))
                    std::fprintf(stderr, "  at the low rate: level %g (usual %g)\n", double(rms(low)), double(rms(usual)));
                continue;
            }
            case kAbsurdRate: {
                // Rates no interface has, each followed by a block: far below the range, just
                // outside either end, far above it.
                const float rates[] = {1.0f,
                                       100.0f,
                                       1.0f + dice.unit() * 7998.0f,
                                       7999.9f,
                                       384000.1f + dice.unit() * 100.0f,
                                       std::ldexp(1.0f, 19 + static_cast<int>(dice.next(18))),
                                       FLT_MIN,
                                       FLT_MAX};
                hit.dispatch(effSetSampleRate, 0, 0, nullptr, rates[dice.next(8)]);
                break;
            }
            case kRangeEnds: {
                // The ends of the range and the rates between, in any order: every change a real one.
                const float rates[] = {8000.0f, 384000.0f, 8000.0f, 384000.0f, 11025.0f, 192000.0f, 96000.0f};
                hit.dispatch(effSetSampleRate, 0, 0, nullptr, rates[dice.next(7)]);
                break;
            }
            default: break;
            }
            hit.render(kBlock);
            untouched.render(kBlock);
        }
        return failures;
    }

    // A valid message of any kind the organ reads, on any channel.
    TestHost::Midi anyMessage(int32_t offset) {
        const uint8_t channel = static_cast<uint8_t>(dice.next(16));
        const uint8_t key = static_cast<uint8_t>(24 + dice.next(73));
        switch (dice.next(12)) {
        case 0: case 1: case 2: return {static_cast<uint8_t>(0x90 | channel), key, static_cast<uint8_t>(1 + dice.next(127)), offset};
        case 3: case 4: return {static_cast<uint8_t>(0x80 | channel), key, 0, offset};
        case 5: return {static_cast<uint8_t>(0x90 | channel), key, 0, offset};
        case 6: return {static_cast<uint8_t>(0xb0 | channel), 64, static_cast<uint8_t>(dice.next(2) * 127), offset};
        case 7: return {static_cast<uint8_t>(0xe0 | channel), static_cast<uint8_t>(dice.next(128)), static_cast<uint8_t>(dice.next(128)), offset};
        case 8: {
            const uint8_t controllers[] = {1, 3, 7, 75, 76, 77, 80, 83, 120, 121, 123, 127};
            return {static_cast<uint8_t>(0xb0 | channel), controllers[dice.next(12)], static_cast<uint8_t>(dice.next(128)), offset};
        }
        case 9: return {static_cast<uint8_t>(0xc0 | channel), static_cast<uint8_t>(dice.next(32)), 0, offset};
        default: return {static_cast<uint8_t>(0xb0 | channel), 64, static_cast<uint8_t>(dice.next(2) * 127), offset};
        }
    }

    // An offset as a careless host gives it: often inside the block, else below it or past it.
    int32_t carelessOffset(int32_t block) {
        if (dice.next(5) >= 2) return static_cast<int32_t>(dice.next(static_cast<uint32_t>(block)));
        const int32_t wild[] = {-1, -static_cast<int32_t>(dice.next(100000)) - 1, INT_MIN,
                                block + static_cast<int32_t>(dice.next(100000)), 1000000000, INT_MAX};
        return wild[dice.next(6)];
    }

    std::vector<TestHost::Midi> sortedList(int32_t block, int count) {
        std::vector<TestHost::Midi> list;
        for (int n = 0; n < count; ++n) list.push_back(anyMessage(static_cast<int32_t>(dice.next(static_cast<uint32_t>(block)))));
        std::stable_sort(list.begin(), list.end(), [](const TestHost::Midi& a, const TestHost::Midi& b) { return a.offset < b.offset; });
        return list;
    }

    static void tell(const std::vector<TestHost::Midi>& list) {
        if (!std::getenv("TWX9_SOAK_VERBOSE")) return;
        for (const TestHost::Midi& m : list)
            std::fprintf(stderr, "  %02x %d %d at %d\n", m.status, m.data1, m.data2, m.offset);
    }

    // What the MIDI kinds hand the organ, a block at a time, the untouched organ rendering the
    // same lengths without it.
    void sendAsHostsDo(TestHost& hit, TestHost& untouched) {
        const int steps = 1 + static_cast<int>(dice.next(8));
        for (int step = 0; step < steps; ++step) {
            int32_t block = kBlock;
            switch (category) {
            case kUnsortedLists: {
                std::vector<TestHost::Midi> list;
                for (int n = 1 + static_cast<int>(dice.next(12)); n > 0; --n) list.push_back(anyMessage(carelessOffset(kBlock)));
                tell(list);
                hit.sendMidi(list);
                break;
            }
            case kSeveralLists:
                for (int n = 2 + static_cast<int>(dice.next(9)); n > 0; --n) {
                    const std::vector<TestHost::Midi> list = sortedList(kBlock, 1 + static_cast<int>(dice.next(8)));
                    tell(list);
                    hit.sendMidi(list);
                }
                break;
            case kLongBlocks: {
                const intptr_t announced[] = {32, 64, 128, 256, 512};
                hit.dispatch(effSetBlockSize, 0, announced[dice.next(5)]);
                block = 1024 + static_cast<int32_t>(dice.next(kLongest - 1024 + 1));
                const std::vector<TestHost::Midi> list = sortedList(block, 1 + static_cast<int>(dice.next(12)));
                tell(list);
                hit.sendMidi(list);
                break;
            }
            default:
                changeUnderHeldKeys(hit);
                break;
            }
            hit.render(block);
            untouched.render(block);
        }
    }

    // Keys and the pedal held while what they mean moves: programs with and without "Pedal speed
    // on" or a split, the host's Splitpoint, learning, a pedal-up sent while suspended.
    void changeUnderHeldKeys(TestHost& hit) {
        std::vector<TestHost::Midi> list;
        for (int n = 1 + static_cast<int>(dice.next(4)); n > 0; --n) {
            const uint8_t channel = static_cast<uint8_t>(dice.next(3));
            const uint8_t key = static_cast<uint8_t>(30 + dice.next(50));
            list.push_back({static_cast<uint8_t>((dice.next(3) ? 0x90 : 0x80) | channel), key, 100, 0});
            list.push_back({static_cast<uint8_t>(0xb0 | dice.next(16)), 64, static_cast<uint8_t>(dice.next(2) * 127), 0});
        }
        tell(list);
        hit.sendMidi(list);
        switch (dice.next(7)) {
        case 0: hit.dispatch(effSetProgram, 0, dice.next(32)); break;
        case 1: hit.sendMidi({{static_cast<uint8_t>(0xc0 | dice.next(16)), static_cast<uint8_t>(dice.next(32)), 0, 0}}); break;
        case 2: hit.setParameter(57, dice.next(2) ? 1.0f : 0.0f); break;
        case 3: hit.setParameter(58, dice.next(2) ? 0.0f : dice.unit() * 0.6f); break;
        case 4:
            hit.setParameter(80, 1.0f);
            hit.noteOn(1, 30 + static_cast<int>(dice.next(50)));
            break;
        case 5:
            hit.suspend();
            hit.controller(1 + static_cast<int>(dice.next(16)), 64, 0);
            hit.resume();
            break;
        default: hit.controller(1 + static_cast<int>(dice.next(16)), 121, 0); break;
        }
        if (std::getenv("TWX9_SOAK_VERBOSE"))
            std::fprintf(stderr, "  program %d, split %g, pedal speed %g\n", int(hit.dispatch(effGetProgram)),
                         double(hit.getParameter(58)), double(hit.getParameter(57)));
    }

    uint8_t playMidiAsHostsSendIt() {
        Organ hit(kLongest), untouched(kLongest);
        float resetPeak = 0.0f;
        for (int32_t i = 0; i < 66; ++i) factory[i] = untouched.host.getParameter(i);
        sendAsHostsDo(hit.host, untouched.host);

        // A host starting afresh, in one of the ways hosts do: the full reset (suspend, the rate,
        // resume, program 0 and its values, then pedal up, bend centred and all notes off on every
        // channel), a transport stop's controllers alone, or only pedal up and all notes off.
        const uint32_t how = dice.next(3);
        for (Organ* organ : {&hit, &untouched}) {
            TestHost& host = organ->host;
            if (how == 0) {
                host.suspend();
                host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
                host.resume();
            }
            host.dispatch(effSetProgram, 0, 0);
            for (int32_t i = 0; i < 66; ++i) host.setParameter(i, factory[i]);
            host.dispatch(effSetBlockSize, 0, kBlock);
            std::vector<TestHost::Midi> reset;
            for (uint8_t channel = 0; channel < 16; ++channel) {
                reset.push_back({static_cast<uint8_t>(0xb0 | channel), 64, 0, 0});
                if (how == 0) reset.push_back({static_cast<uint8_t>(0xe0 | channel), 0, 64, 0});
                reset.push_back({static_cast<uint8_t>(0xb0 | channel), 123, 0, 0});
                if (how == 1) reset.push_back({static_cast<uint8_t>(0xb0 | channel), 121, 0, 0});
            }
            host.sendMidi(reset);
            const Block settling = host.render(kSettleFrames);
            if (organ == &hit) resetPeak = peak(settling);
        }
        // Three fresh notes, one on each manual: they sound as on the untouched organ, and once
        // let go they die away on both.
        for (Organ* organ : {&hit, &untouched}) {
            for (int manual = 0; manual < 3; ++manual) organ->host.noteOn(manual + 1, kHeldKey[manual]);
            organ->host.render(4 * kBlock);
        }
        const Block held = hit.host.render(kBlock), heldUsual = untouched.host.render(kBlock);
        for (Organ* organ : {&hit, &untouched}) {
            for (int manual = 0; manual < 3; ++manual) organ->host.noteOff(manual + 1, kHeldKey[manual]);
            organ->host.render(3 * 44100);
        }
        const Block after = hit.host.render(kBlock), afterUsual = untouched.host.render(kBlock);
        uint8_t failures = 0;
        if (!finite(held) || !finite(after)) failures |= kNonFinite;
        const float level = rms(held), usual = rms(heldUsual);
        if (!(level >= 0.5f * usual && level <= 2.0f * usual)) failures |= kLostSound;
        if (!(rms(after) <= rms(afterUsual) + 0.01f * usual)) failures |= kStuckNote;
        if (!(std::fmax(resetPeak, std::fmax(peak(held), peak(after))) < kBound)) failures |= kOverBound;
        if (std::getenv("TWX9_SOAK_VERBOSE"))
            std::fprintf(stderr, "%s, reset %u: held %g (usual %g), released %g (usual %g)\n", kCategoryNames[category],
                         how, double(level), double(usual), double(rms(after)), double(rms(afterUsual)));
        return failures;
    }

    int32_t badIndex() {
        const int32_t near[] = {66, 70, 71, 72, 74, 75, 78, 79, 82, 84, 100, 1000, 65536};
        switch (dice.next(5)) {
        case 0: return near[dice.next(13)];
        case 1: return -1 - static_cast<int32_t>(dice.next(1000));
        case 2: return INT_MIN;
        case 3: return INT_MAX;
        default: return static_cast<int32_t>(dice.next(UINT32_MAX));
        }
    }

    void badIndices(TestHost& hit) {
        std::vector<TestHost::Midi> programChanges;
        for (int n = 1 + static_cast<int>(dice.next(6)); n > 0; --n) {
            const int32_t index = badIndex();
            hit.setParameter(index, dice.next(2) ? dice.unit() : dice.wild());
            (void)hit.getParameter(index);
            std::vector<char> text(64, 'X');
            const int32_t textOpcodes[] = {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramNameIndexed};
            hit.dispatch(textOpcodes[dice.next(4)], index, static_cast<intptr_t>(dice.next(3)) - 1, text.data());
            hit.dispatch(effCanBeAutomated, index);
            const intptr_t programs[] = {32, -1, INT_MIN, INT_MAX, intptr_t(1) << 40, -(intptr_t(1) << 33),
                                         (intptr_t(1) << 32) + 3};
            hit.dispatch(effSetProgram, 0, programs[dice.next(7)]);
            programChanges.push_back({static_cast<uint8_t>(0xc0 | dice.next(16)),
                                      static_cast<uint8_t>(32 + dice.next(96)), 0, static_cast<int32_t>(n * 100)});
        }
        // One list per block, in order, as hosts send them.
        std::reverse(programChanges.begin(), programChanges.end());
        hit.sendMidi(programChanges);
    }

    void brokenList(TestHost& hit) {
        HandList list;
        const int32_t normal = 1 + static_cast<int32_t>(dice.next(8));
        // What is broken is the list itself; its offsets stay in order within the block, so
        // that every event is due before the block ends.
        auto ordered = [&](int32_t n) { return n * (kBlock / 8) + static_cast<int32_t>(dice.next(kBlock / 8)); };
        switch (dice.next(8)) {
        case 0: hit.sendEvents(nullptr); return;
        case 1: hit.sendEvents(list.build(0)); return;
        case 2:  // a count below zero over a real array
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, ordered(n));
            hit.sendEvents(list.build(dice.next(2) ? -1 : INT_MIN));
            return;
        case 3: {  // holes in the array
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, ordered(n));
            VstEvents* built = list.build(normal);
            VstEvent** slots = built->events;
            for (int32_t n = 0; n < normal; ++n)
                if (dice.next(2)) slots[n] = nullptr;
            hit.sendEvents(built);
            return;
        }
        case 4: {  // entries of other types whose bytes read as MIDI, and odd sizes
            for (int32_t n = 0; n < normal; ++n) {
                list.addHarmless(dice, ordered(n));
                const int32_t types[] = {kVstSysExType, 0, 2, 3, 4, 5, 7, -1, INT_MAX};
                list.midi.back().type = types[dice.next(9)];
                if (dice.next(2)) list.midi.back().byteSize = static_cast<int32_t>(dice.next(UINT32_MAX));
            }
            hit.sendEvents(list.build(normal));
            return;
        }
        case 5: {  // far more than the queue holds, in order
            const int32_t count = 1024 + static_cast<int32_t>(dice.next(3000));
            for (int32_t n = 0; n < count; ++n) list.addHarmless(dice, n * kBlock / count);
            hit.sendEvents(list.build(count));
            return;
        }
        case 6: {  // offsets before the block, then ordinary ones
            const int32_t before[] = {INT_MIN, -1000000000, -kBlock, -1};
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, before[dice.next(4)]);
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, n * 100);
            hit.sendEvents(list.build(2 * normal));
            return;
        }
        default: {  // ordinary offsets, then some a little past the block
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, n * 100);
            for (int32_t n = 0; n < normal; ++n) list.addHarmless(dice, kBlock + static_cast<int32_t>(dice.next(3 * kBlock)));
            hit.sendEvents(list.build(2 * normal));
            return;
        }
        }
    }

    void nullBuffers(TestHost& hit) {
        AEffect* effect = hit.effect();
        std::vector<float> in(kBlock, 0.0f), left(kBlock), right(kBlock);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        // One output missing, or both.
        float* halfOutputs[2] = {dice.next(2) ? left.data() : nullptr, nullptr};
        std::swap(halfOutputs[0], halfOutputs[dice.next(2)]);
        const int32_t frames[] = {0, -1, -kBlock, INT_MIN};
        for (int n = 1 + static_cast<int>(dice.next(4)); n > 0; --n) {
            switch (dice.next(6)) {
            case 0: effect->processReplacing(effect, inputs, nullptr, kBlock); break;
            case 1: effect->processReplacing(effect, inputs, halfOutputs, kBlock); break;
            case 2: effect->processReplacing(effect, inputs, outputs, frames[dice.next(4)]); break;
            case 3: effect->process(effect, inputs, dice.next(2) ? nullptr : halfOutputs, kBlock); break;
            case 4: effect->process(effect, inputs, outputs, frames[dice.next(4)]); break;
            default: {
                const int32_t opcodes[] = {effSetProgramName, effGetProgramName, effGetParamLabel,  effGetParamDisplay,
                                           effGetParamName,   effEditGetRect,    effGetChunk,       effSetChunk,
                                           effGetOutputProperties, effGetEffectName, effCanDo,      effProcessEvents};
                hit.dispatch(opcodes[dice.next(12)], static_cast<int32_t>(dice.next(70)), 16, nullptr);
                break;
            }
            }
        }
        // The block itself, through inputs of which one or both are missing, or the old call.
        float* oneInput[2] = {in.data(), nullptr};
        std::swap(oneInput[0], oneInput[dice.next(2)]);
        switch (dice.next(3)) {
        case 0: effect->processReplacing(effect, nullptr, outputs, kBlock); break;
        case 1: effect->processReplacing(effect, oneInput, outputs, kBlock); break;
        default:
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            effect->process(effect, oneInput, outputs, kBlock);
            break;
        }
    }

    void texts(TestHost& hit) {
        // Mono is left out: a new Mono value silences the held note by design.
        for (int n = static_cast<int>(dice.next(4)); n > 0; --n)
            hit.setParameter(1 + static_cast<int32_t>(dice.next(65)), dice.next(3) ? dice.wild() : dice.notANumber());
        std::vector<char> text;
        for (int32_t index = -2; index < 70; ++index) {
            for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
                text.assign(64, 'X');
                hit.dispatch(opcode, index, 0, text.data());
                requireTerminated(text);
            }
        }
        for (int32_t program = -1; program < 33; ++program) {
            text.assign(24, 'X');
            hit.dispatch(effGetProgramNameIndexed, program, -1, text.data());
            if (program >= 0 && program < 32) requireTerminated(text);
        }
        std::string name(1 + dice.next(300), 'n');
        for (char& c : name) c = static_cast<char>(1 + dice.next(255));
        hit.dispatch(effSetProgramName, 0, 0, name.data());
        const struct {
            int32_t opcode;
            size_t size;
        } named[] = {{effGetProgramName, 24}, {effGetEffectName, 32}, {effGetVendorString, 64}, {effGetProductString, 64}};
        for (const auto& n : named) {
            text.assign(n.size, 'X');
            hit.dispatch(n.opcode, 0, 0, text.data());
            requireTerminated(text);
        }
        // Wild values were only here for their texts; what they do to the sound is another
        // kind of input.
        for (int32_t i = 1; i < 66; ++i) hit.setParameter(i, factory[i]);
        for (int32_t pin = -1; pin < 3; ++pin) {
            VstPinProperties properties;
            std::memset(&properties, 'X', sizeof(properties));
            if (hit.dispatch(effGetOutputProperties, pin, 0, &properties)) {
                requireTerminated(std::vector<char>(properties.label, properties.label + sizeof(properties.label)));
                requireTerminated(
                    std::vector<char>(properties.shortLabel, properties.shortLabel + sizeof(properties.shortLabel)));
            }
        }
    }

    // The renderer given a damaged Standard MIDI File, or none: it refuses it with one line
    // naming the file and leaves no output, or renders finite audio.
    uint8_t damageAFileForTheRenderer() {
#ifdef TWX9_SOAK_RENDERER
        ScratchFolder scratch;
        const std::string input = scratch.path("damaged.mid"), output = scratch.path("out.wav");
        std::vector<char> bytes;
        {
            std::ifstream file(fixture(dice.next(2) ? "format1_tempo.mid" : "running_status.mid"), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        const uint32_t how = dice.next(5);
        if (how == 0) {
            bytes.resize(dice.next(static_cast<uint32_t>(bytes.size())));
        } else if (how == 1) {
            // Chunk names, lengths, format, track count and division.
            for (int n = 1 + static_cast<int>(dice.next(4)); n > 0; --n) bytes[dice.next(22)] = static_cast<char>(dice.next(256));
        } else if (how == 2) {
            for (char& b : bytes) b = static_cast<char>(dice.next(256));
        }
        // 3: no file at all; 4: a folder where the file should be.
        if (how != 3) std::ofstream(input, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        const std::string folder = scratch.path("a.mid");
        if (how == 4) mkdir(folder.c_str(), 0700);
        const std::string given = how == 4 ? folder : input;
        const RunResult run = runRenderer({given, "-o", output});
        if (std::getenv("TWX9_SOAK_VERBOSE"))
            std::fprintf(stderr, "renderer given %s: exit %d, %s", given.c_str(), run.exitCode,
                         run.exitCode ? run.err.c_str() : "rendered\n");
        if (run.exitCode != 0) {
            const bool oneLine = std::count(run.err.begin(), run.err.end(), '\n') == 1;
            const bool named = run.err.find(given) != std::string::npos;
            if (!oneLine || !named || std::ifstream(output).good()) {
                std::fprintf(stderr, "renderer refused %s badly: %s", given.c_str(), run.err.c_str());
                std::abort();
            }
            return 0;
        }
        const StereoFile file = readStereo(output);
        return file.ok && finite(file.audio) ? 0 : kNonFinite;
#else
        return 0;
#endif
    }

    // The longest block the MIDI kinds render.
    static constexpr int32_t kLongest = 8192;
    Category category;
    Dice dice;
    float factory[66] = {};  // program 0 as built
};

struct Tally {
    long tried = 0, crashes = 0, nonFinite = 0, overBound = 0, lostSound = 0, stuckNotes = 0;
    std::vector<uint64_t> failedSeeds;
};

}  // namespace

TEST(HostileSoak, EveryKindOfBadInputIsSurvivedAndTheOrganSoundsAgain) {
    const double seconds = static_cast<double>(soakSetting("TWX9_SOAK_SECONDS", 60));
    const uint64_t firstSeed = static_cast<uint64_t>(soakSetting("TWX9_SOAK_SEED", 1));
    const long jobs = std::max(1L, soakSetting("TWX9_SOAK_JOBS", 4));
    const long only = soakSetting("TWX9_SOAK_CATEGORY", -1);
    const long maxRounds = soakSetting("TWX9_SOAK_ROUNDS", -1);
    {
        TestHost probe(builtPluginPath());
        ASSERT_TRUE(probe.loaded()) << probe.error();
    }

    Tally tally[kNumCategories];
    struct Child {
        Category category;
        uint64_t seed;
        int pipe;
    };
    std::map<pid_t, Child> running;
    const auto start = std::chrono::steady_clock::now();
    uint64_t seed = firstSeed;
    long started = 0;
    auto timeLeft = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    };
    while (true) {
        const bool more = maxRounds >= 0 ? started < maxRounds : (timeLeft() || started < kNumCategories);
        if (more && static_cast<long>(running.size()) < jobs) {
            const Category category = only >= 0 && only < kNumCategories ? Category(only)
                                                                          : Category(started % kNumCategories);
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            std::fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(fds[0]);
                alarm(category == kToolFiles ? 120 : 30);  // a hung round counts as a crash
                const uint8_t failures = Round(category, seed).play();
                if (write(fds[1], &failures, 1) != 1) _exit(3);
                _exit(0);
            }
            close(fds[1]);
            running[pid] = {category, seed, fds[0]};
            ++seed;
            ++started;
            continue;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        ASSERT_GT(pid, 0);
        const auto found = running.find(pid);
        if (found == running.end()) continue;
        const Child child = found->second;
        running.erase(found);
        uint8_t failures = 0;
        const bool answered = read(child.pipe, &failures, 1) == 1;
        close(child.pipe);
        Tally& t = tally[child.category];
        ++t.tried;
        const bool crashed = !answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (crashed) ++t.crashes;
        if (!crashed && (failures & kNonFinite)) ++t.nonFinite;
        if (!crashed && (failures & kOverBound)) ++t.overBound;
        if (!crashed && (failures & kLostSound)) ++t.lostSound;
        if (!crashed && (failures & kStuckNote)) ++t.stuckNotes;
        if ((crashed || failures) && t.failedSeeds.size() < 3) t.failedSeeds.push_back(child.seed);
    }

    std::printf("\n%-40s %7s %8s %11s %11s %11s %12s\n", "input", "tried", "crashes", "non-finite", "over bound",
                "lost sound", "stuck notes");
    for (int c = 0; c < kNumCategories; ++c) {
        const Tally& t = tally[c];
        std::printf("%-40s %7ld %8ld %11ld %11ld %11ld %12ld", kCategoryNames[c], t.tried, t.crashes, t.nonFinite,
                    t.overBound, t.lostSound, t.stuckNotes);
        if (!t.failedSeeds.empty()) {
            std::printf("   replay: TWX9_SOAK_CATEGORY=%d TWX9_SOAK_ROUNDS=1 TWX9_SOAK_SEED=%llu", c,
                        static_cast<unsigned long long>(t.failedSeeds.front()));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    for (int c = 0; c < kNumCategories; ++c) {
        SCOPED_TRACE(kCategoryNames[c]);
        EXPECT_EQ(tally[c].crashes, 0);
        EXPECT_EQ(tally[c].nonFinite, 0);
        EXPECT_EQ(tally[c].overBound, 0);
        EXPECT_EQ(tally[c].lostSound, 0);
        EXPECT_EQ(tally[c].stuckNotes, 0);
    }
}

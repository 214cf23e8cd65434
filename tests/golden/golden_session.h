// The golden session: a long seeded session that plays every part of the instrument (all
// programs, every parameter in range, notes, pedal, bends, controllers, program changes by MIDI,
// the audio input) in blocks of changing length with events inside them, its output reduced to one
// hash per sample rate. Played through the VST 2.4 plug-in and through the core alone, with the
// same recorded hashes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/seeded_dice.h"
#include "tests/host/test_input.h"

namespace golden {

struct Golden {
    const char* name;
    float rate;
    uint64_t seed;
    double seconds;
    uint64_t hash;
};

// Recorded from the organ; a change here means the sound changed, and the commit that records
// it anew says why.
constexpr Golden kGolden[] = {
    {"rate_44100", 44100.0f, 1, 120.0, 0xf7373abd83b8c788ULL},
    {"rate_48000", 48000.0f, 2, 60.0, 0x93bad899d76e027bULL},
    {"rate_96000", 96000.0f, 3, 60.0, 0xb24f107e064d5c65ULL},
};

struct Session {
    uint64_t hash = 1469598103934665603ULL;
    double peak = 0.0;
    std::size_t frames = 0;
    bool finite = true;
    std::vector<float> interleaved;  // kept only when dumping
};

template <class Rendered>
void addToHash(Session& session, const Rendered& block, bool keep) {
    for (std::size_t i = 0; i < block.left.size(); ++i) {
        for (float sample : {block.left[i], block.right[i]}) {
            uint32_t bits;
            std::memcpy(&bits, &sample, sizeof(bits));
            for (int b = 0; b < 4; ++b) {
                session.hash ^= (bits >> (8 * b)) & 0xffu;
                session.hash *= 1099511628211ULL;
            }
            if (!std::isfinite(sample)) session.finite = false;
            session.peak = std::fmax(session.peak, std::fabs(static_cast<double>(sample)));
            if (keep) session.interleaved.push_back(sample);
        }
    }
    session.frames += block.left.size();
}

// A value for parameter `index`: switches get their exact on and off values often, so that
// every stage is really switched; the rest anywhere in 0..1.
inline float parameterValue(SeededDice& random, int index) {
    const bool isSwitch = index == 11 || index == 21 || index == 24 || index == 34 ||
                          index == 37 || index == 43 || index == 48 || index == 56 ||
                          (index >= 60 && index <= 62);
    if (isSwitch || random.next(4) == 0) {
        static constexpr float kEdges[] = {0.0f, 1.0f, 0.5f, 0.25f};
        return kEdges[random.next(isSwitch ? 2 : 4)];
    }
    return random.unit();
}

// Plays the session through `host`, made at the session's rate with blocks of 1024: a host of the
// VST 2.4 plug-in or one of the core alone, with the same calls.
template <class Host>
Session playSession(Host& host, const Golden& golden) {
    Session session;
    if (!host.loaded()) return session;
    const bool keep = std::getenv("TWX9_GOLDEN_DUMP") != nullptr;
    SeededDice random{golden.seed};
    host.endWarmUp();

    // The triangle on the inputs is built from integers, so every run feeds the same bits.
    std::vector<float> inLeft(1024), inRight(1024);
    int64_t played = 0;
    const int64_t total = static_cast<int64_t>(golden.seconds * golden.rate);
    static constexpr int32_t kBlockSizes[] = {512, 100, 1, 333, 1024, 64, 7, 256};
    int held[3][8] = {};
    int heldCount[3] = {};
    int block = 0;
    while (played < total) {
        const int32_t frames = kBlockSizes[block++ % 8];

        // Between blocks: a program, a few parameters, as a host or its automation would.
        if (random.next(40) == 0) host.setProgram(static_cast<int32_t>(random.next(32)));
        for (int n = random.next(3); n > 0; --n) {
            int index = random.next(66);
            // The split is learnt from the next key when its value says so; the mute and the
            // activity lamps are not the host's to set.
            host.setParameter(index, parameterValue(random, index));
        }
        if (random.next(25) == 0) {
            // The full chain now and then, whatever the programs say.
            for (int index : {21, 34, 43, 48, 56}) host.setParameter(index, 1.0f);
        }

        // Inside the block: MIDI at offsets within it.
        std::vector<typename Host::Midi> midi;
        for (int n = random.next(4); n > 0; --n) {
            const int32_t offset = random.next(frames);
            const int manual = random.next(3);
            const uint8_t channel = static_cast<uint8_t>(manual);
            const int kind = random.next(20);
            if (kind < 8) {
                if (heldCount[manual] < 8) {
                    const int key = 24 + random.next(73);
                    held[manual][heldCount[manual]++] = key;
                    midi.push_back({static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                                    static_cast<uint8_t>(1 + random.next(127)), offset});
                }
            } else if (kind < 14) {
                if (heldCount[manual] > 0) {
                    const int which = random.next(heldCount[manual]);
                    const int key = held[manual][which];
                    held[manual][which] = held[manual][--heldCount[manual]];
                    midi.push_back({static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0, offset});
                }
            } else if (kind == 14) {
                midi.push_back({static_cast<uint8_t>(0xe0 | channel), 0,
                                static_cast<uint8_t>(random.next(128)), offset});
            } else if (kind == 15) {
                midi.push_back({static_cast<uint8_t>(0xb0 | channel), 64,
                                static_cast<uint8_t>(random.next(2) * 127), offset});
            } else if (kind == 16) {
                static constexpr uint8_t kControllers[] = {1, 7, 11, 70, 71, 72, 73, 74, 75, 76, 77, 78};
                midi.push_back({static_cast<uint8_t>(0xb0 | channel), kControllers[random.next(12)],
                                static_cast<uint8_t>(random.next(128)), offset});
            } else if (kind == 17) {
                midi.push_back({static_cast<uint8_t>(0xc0 | channel), static_cast<uint8_t>(random.next(32)), 0,
                                offset});
            } else if (kind == 18 && random.next(8) == 0) {
                midi.push_back({static_cast<uint8_t>(0xb0 | channel), 123, 0, offset});
                heldCount[manual] = 0;
            } else {
                midi.push_back({static_cast<uint8_t>(0xb0 | channel), 64, 0, offset});
            }
        }
        // The queue takes events in the order of their offsets, as hosts send them.
        std::stable_sort(midi.begin(), midi.end(),
                         [](const typename Host::Midi& a, const typename Host::Midi& b) { return a.offset < b.offset; });
        if (!midi.empty()) host.sendMidi(midi);

        fillTriangleInput(inLeft.data(), inRight.data(), frames, played);
        addToHash(session, host.render(frames, inLeft.data(), inRight.data()), keep);
        played += frames;

        // Now and then the host stops the transport and starts it again.
        if (random.next(300) == 0) {
            host.suspend();
            host.resume();
        }
    }
    return session;
}

inline void dump(const Session& session, const char* name) {
    const char* folder = std::getenv("TWX9_GOLDEN_DUMP");
    if (!folder) return;
    const std::string path = std::string(folder) + "/" + name + ".f32";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(session.interleaved.data(), sizeof(float), session.interleaved.size(), file);
        std::fclose(file);
    }
}



}  // namespace golden

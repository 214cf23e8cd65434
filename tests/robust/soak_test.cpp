// Ten minutes of seeded random playing through the built plug-in: notes on every channel,
// controllers, bends, parameter changes within 0..1 and program changes, with every sample
// checked finite and bounded and the process's memory sampled after every minute of audio.
// scripts/soak.sh runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/robust/soak_dice.h"

// The sanitizer runtime's count of the bytes the program holds; absent without it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Everything the loop hands the plug-in lives here, made once, so that the loop itself
// allocates nothing and the memory samples show the plug-in alone.
struct EventBuffer {
    static constexpr int kCapacity = 64;
    VstMidiEvent midi[kCapacity];
    struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[kCapacity];
    } list;
    void clear() { list.numEvents = 0; }
    void add(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset) {
        if (list.numEvents == kCapacity) return;
        VstMidiEvent& event = midi[list.numEvents];
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.deltaFrames = offset;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(data1 & 0x7f);
        event.midiData[2] = static_cast<char>(data2 & 0x7f);
        list.events[list.numEvents] = reinterpret_cast<VstEvent*>(&event);
        ++list.numEvents;
    }
    VstEvents* events() { return reinterpret_cast<VstEvents*>(&list); }
};

// One block's worth of random playing: mostly notes, now and then a controller, a bend, a
// parameter or a program.
void playBlock(TestHost& host, SoakDice& dice, EventBuffer& buffer, int32_t blockSize) {
    buffer.clear();
    // Offsets in order, as hosts send them: an earlier offset after a later one would make every
    // later event wait that much longer.
    int32_t offsets[6];
    const int messages = static_cast<int>(dice.next(6));
    for (int i = 0; i < messages; ++i) offsets[i] = static_cast<int32_t>(dice.next(static_cast<uint32_t>(blockSize)));
    std::sort(offsets, offsets + messages);
    for (int i = 0; i < messages; ++i) {
        const uint8_t channel = static_cast<uint8_t>(dice.next(8) < 6 ? dice.next(3) : dice.next(16));
        const int32_t offset = offsets[i];
        const uint32_t what = dice.next(100);
        if (what < 40) {
            buffer.add(0x90 | channel, 24 + dice.next(84), 1 + dice.next(127), offset);
        } else if (what < 75) {
            buffer.add(0x80 | channel, 24 + dice.next(84), 0, offset);
        } else if (what < 80) {
            buffer.add(0xe0 | channel, dice.next(128), dice.next(128), offset);
        } else if (what < 97) {
            static const uint8_t controllers[] = {1, 3, 7, 64, 75, 76, 77, 78, 79, 80, 81, 82, 83, 2, 91};
            buffer.add(0xb0 | channel, controllers[dice.next(sizeof controllers)], dice.next(128), offset);
        } else if (what < 99) {
            buffer.add(0xc0 | channel, dice.next(40), 0, offset);
        } else {
            buffer.add(0xb0 | channel, 120 + dice.next(8), 0, offset);
        }
    }
    if (buffer.list.numEvents > 0) host.sendEvents(buffer.events());
    // Host-side changes between blocks, as automation or a user would make them.
    const uint32_t change = dice.next(100);
    if (change < 8) host.setParameter(static_cast<int32_t>(dice.next(66)), dice.unit());
    if (change == 8) host.dispatch(effSetProgram, 0, dice.next(32));
}

}  // namespace

TEST(Soak, TenMinutesOfRandomPlayingStayFiniteBoundedWithFlatMemory) {
    const long audioSeconds = std::max(1L, soakSetting("TWX9_SOAK_AUDIO_SECONDS", 600));
    const uint64_t seed = static_cast<uint64_t>(soakSetting("TWX9_SOAK_SEED", 20261222));
    constexpr int32_t kBlock = 512;
    constexpr int32_t kMinute = 44100 * 60;
    // The chain has no limiter: the valve passes up to twice its input and eleven voices with
    // every drawbar out add up, so loud moments of random playing are far above full scale.
    // Eight seeded ten-minute runs peaked between 7 and 22; 64 (+36 dB) is three times that and
    // still catches a filter that runs away (it grows without end within a block) long before
    // it reaches infinity.
    constexpr float kBound = 64.0f;

    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    std::vector<float> zeros(kBlock, 0.0f), left(kBlock), right(kBlock);
    float* inputs[2] = {zeros.data(), zeros.data()};
    float* outputs[2] = {left.data(), right.data()};
    AEffect* effect = host.effect();
    EventBuffer buffer;
    SoakDice dice{seed};
    host.clearCalls();
    const bool counted = __sanitizer_get_current_allocated_bytes != nullptr;

    long firstResident = 0, lastResident = 0;
    size_t firstAllocated = 0, lastAllocated = 0;
    long notFinite = 0, outOfBound = 0;
    float peak = 0.0f;
    int64_t rendered = 0;
    for (long minute = 1; rendered < audioSeconds * 44100LL; ++minute) {
        double energy = 0.0;
        int64_t minuteFrames = 0;
        for (int64_t end = std::min<int64_t>(minute * int64_t(kMinute), audioSeconds * 44100LL); rendered < end;) {
            const int32_t frames = static_cast<int32_t>(std::min<int64_t>(kBlock, end - rendered));
            playBlock(host, dice, buffer, frames);
            effect->processReplacing(effect, inputs, outputs, frames);
            for (int32_t i = 0; i < frames; ++i) {
                for (float x : {left[i], right[i]}) {
                    if (!std::isfinite(x)) {
                        ++notFinite;
                    } else {
                        peak = std::max(peak, std::fabs(x));
                        energy += double(x) * x;
                        if (std::fabs(x) > kBound) ++outOfBound;
                    }
                }
            }
            // The test host records every automation the plug-in sends; cleared keeps its room.
            host.clearCalls();
            rendered += frames;
            minuteFrames += frames;
        }
        const double minuteRms = std::sqrt(energy / double(2 * minuteFrames));
        lastResident = residentBytes();
        lastAllocated = counted ? __sanitizer_get_current_allocated_bytes() : 0;
        if (minute == 1) {
            firstResident = lastResident;
            firstAllocated = lastAllocated;
        }
        std::printf("minute %ld: level %.4f, peak so far %.3f, resident %ld KiB, allocated %zu bytes\n", minute,
                    minuteRms, double(peak), lastResident / 1024, lastAllocated);
        EXPECT_GT(minuteRms, 0.001) << "the organ played in minute " << minute;
        EXPECT_LE(lastResident, firstResident + 1024 * 1024) << "resident size grew after minute " << minute;
        if (counted) {
            EXPECT_LE(lastAllocated, firstAllocated) << "heap grew after minute " << minute;
        }
    }
    EXPECT_EQ(notFinite, 0);
    EXPECT_EQ(outOfBound, 0) << "peak " << peak;
}

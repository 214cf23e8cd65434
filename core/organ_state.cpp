// The state blob written and read byte by byte, so that it reads the same on every machine.
#include "core/organ_state.h"

#include <cmath>
#include <cstring>

namespace organState {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'W', 'X', '9'};

// Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of 128 or
// more would be shifted into the sign bit.
uint32_t wordAt(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Copies the bits rather than casting the pointer, which keeps clear of aliasing and alignment
// rules; NaN and infinity come through unchanged, so decode tests for them.
float floatAt(const uint8_t* at) {
    const uint32_t bits = wordAt(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

// Writes exactly kSize bytes by moving `out` along: 12 of header, then 32 times 288 (66 * 4 + 24),
// 9228 in all. `currentProgram` is not checked here; decode refuses a blob whose number is outside
// 0 to 31.
void encodeInto(const OrganProgram (&programs)[kNumPrograms], int32_t currentProgram, uint8_t* out) {
    const auto putWord = [&out](uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<uint8_t>(word >> shift);
    };
    std::memcpy(out, kMagic, 4);
    out += 4;
    putWord(kVersion);
    putWord(static_cast<uint32_t>(currentProgram));
    for (const OrganProgram& program : programs) {
        for (float value : program.values) {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            putWord(bits);
        }
        // The name's bytes up to its terminator, then zeros: nothing of an older, longer name
        // that may still sit behind the terminator leaves the organ.
        const std::size_t length = strnlen(program.name, kNameBytes - 1);
        std::memcpy(out, program.name, length);
        // `length` is at most 23, so at least one zero is written and decode finds its terminator;
        // a 5-letter name gets 19 zeros.
        std::memset(out + length, 0, kNameBytes - length);
        out += kNameBytes;
    }
}

std::vector<uint8_t> encode(const OrganProgram (&programs)[kNumPrograms], int32_t currentProgram) {
    std::vector<uint8_t> out(kSize);
    encodeInto(programs, currentProgram, out.data());
    return out;
}

// Checks run from the header inwards, and each failure sets `why` and returns before the caller's
// programs are touched. On success `why` keeps its old text.
bool decode(const uint8_t* data, std::size_t size, OrganProgram (&programs)[kNumPrograms],
            int32_t& currentProgram, std::string& why) {
    const std::string expected = std::to_string(kSize);
    if (!data || size < kHeaderBytes) {
        why = "truncated: " + std::to_string(data ? size : 0) + " bytes, not even the " +
              std::to_string(kHeaderBytes) + "-byte header";
        return false;
    }
    if (std::memcmp(data, kMagic, 4) != 0) {
        why = "wrong magic: the first four bytes are not \"TWX9\", so this is no TWX9 state";
        return false;
    }
    // Tested before the exact size, so that a blob of another version and length is reported by
    // its version, not as truncated.
    const uint32_t version = wordAt(data + 4);
    if (version != kVersion) {
        why = "state version " + std::to_string(version) + ", but this organ reads version " +
              std::to_string(kVersion) + " only";
        return false;
    }
    if (size != kSize) {
        why = std::string(size < kSize ? "truncated" : "oversized") + ": " + std::to_string(size) +
              " bytes where a version 1 state has " + expected;
        return false;
    }
    const uint32_t current = wordAt(data + 8);
    // Compared unsigned, so a stored -1 reads as 4294967295 and is refused too.
    if (current >= static_cast<uint32_t>(kNumPrograms)) {
        why = "the current program is " + std::to_string(current) + ", not one of 0 to 31";
        return false;
    }
    static_assert(sizeof(OrganProgram::name) == kNameBytes, "a program's name takes its field");
    // Programs collect here first, because a bad value may turn up as late as program 31.
    OrganProgram read[kNumPrograms];
    for (int p = 0; p < kNumPrograms; ++p) {
        // Program 1, for example, starts at byte 12 + 288 = 300 and its name at 300 + 264 = 564.
        const uint8_t* at = data + kHeaderBytes + p * kProgramBytes;
        for (int i = 0; i < kNumParameters; ++i) {
            const float value = floatAt(at + 4 * i);
            if (!std::isfinite(value)) {
                why = "program " + std::to_string(p) + ", parameter " + std::to_string(i) +
                      ": the value is not a finite number";
                return false;
            }
            read[p].values[i] = value;
        }
        const uint8_t* name = at + 4 * kNumParameters;
        if (!std::memchr(name, 0, kNameBytes)) {
            why = "program " + std::to_string(p) + ": the name has no terminator within " +
                  std::to_string(kNameBytes) + " bytes (longer than " +
                  std::to_string(kProgramNameLength) + ")";
            return false;
        }
        // `read` starts uninitialised; clearing the field supplies the terminator, and whatever
        // the blob holds behind its own is dropped.
        std::memset(read[p].name, 0, kNameBytes);
        std::memcpy(read[p].name, name, strnlen(reinterpret_cast<const char*>(name), kNameBytes));
    }
    for (int p = 0; p < kNumPrograms; ++p) programs[p] = read[p];
    currentProgram = static_cast<int32_t>(current);
    return true;
}

}  // namespace organState

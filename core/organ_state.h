// The organ's whole state as one blob: every program's values and name, and the current program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "params/program_bank.h"

// Little-endian throughout:
//   0   4 bytes  magic "TWX9"
//   4   uint32   version, 1
//   8   uint32   the current program, 0..31
//   12  32 programs in order, each 66 float32 values (IEEE 754 bits) in parameter order, then
//       its name in 24 bytes: at most 23 bytes of text, zero-terminated, zeros after.
namespace organState {

constexpr uint32_t kVersion = 1;
constexpr std::size_t kNameBytes = kProgramNameLength + 1;
constexpr std::size_t kProgramBytes = 4 * kNumParameters + kNameBytes;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kSize = kHeaderBytes + kNumPrograms * kProgramBytes;

std::vector<uint8_t> encode(const OrganProgram (&programs)[kNumPrograms], int32_t currentProgram);
// The same into `out`, which holds kSize bytes; allocates nothing.
void encodeInto(const OrganProgram (&programs)[kNumPrograms], int32_t currentProgram, uint8_t* out);

// Reads the whole blob into `programs` and `currentProgram` only when every part of it is good;
// otherwise leaves both as they were and says why.
bool decode(const uint8_t* data, std::size_t size, OrganProgram (&programs)[kNumPrograms],
            int32_t& currentProgram, std::string& why);

}  // namespace organState

// One stored registration, and the factory bank that fills all 32 of them.
#pragma once

#include <cstddef>

#include "params/parameter_values.h"

constexpr int kNumPrograms = 32;
constexpr std::size_t kProgramNameLength = 23;  // characters, without the terminator

struct OrganProgram {
    float values[kNumParameters];
    char name[kProgramNameLength + 1];
};

void fillFactoryBank(OrganProgram (&programs)[kNumPrograms]);

// Copies a name into the program, cut to 23 bytes at most, never inside a UTF-8 character.
void setProgramNameText(OrganProgram& program, const char* text);

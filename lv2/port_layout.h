// Where each of the LV2 edition's ports sits, shared by the Turtle generator, the plug-in and its UI.
#pragma once

#include <cstdint>

#include "params/parameter_ids.h"
#include "params/program_bank.h"

// The order a host sees: the atom input first (MIDI, and the editor's messages), the audio pairs,
// the 66 parameters in the organ's own order, the program selection, then what the organ reports.
namespace lv2port {
constexpr uint32_t kEvents = 0;
constexpr uint32_t kInputLeft = 1;
constexpr uint32_t kInputRight = 2;
constexpr uint32_t kOutputLeft = 3;
constexpr uint32_t kOutputRight = 4;
constexpr uint32_t kFirstParameter = 5;
constexpr uint32_t kProgram = kFirstParameter + kNumParameters;
// The program the organ plays, which a MIDI program change or the editor may have switched.
constexpr uint32_t kCurrentProgram = kProgram + 1;
// Values that changed inside the organ, the editor's lamps and meter: atom messages to the UI.
constexpr uint32_t kNotify = kCurrentProgram + 1;
constexpr uint32_t kCount = kNotify + 1;

constexpr uint32_t ofParameter(int32_t index) { return kFirstParameter + static_cast<uint32_t>(index); }
constexpr bool isParameter(uint32_t port) { return port >= kFirstParameter && port < kProgram; }
constexpr int32_t parameterOf(uint32_t port) { return static_cast<int32_t>(port - kFirstParameter); }
}  // namespace lv2port

// The names the bundle is known by; a host keeps them in its sessions, so they never change.
constexpr const char* kLv2PluginUri = "urn:klingelstein-sonax:twx9";
constexpr const char* kLv2UiUri = "urn:klingelstein-sonax:twx9#ui";
// The organ's own atom messages between the plug-in and its UI live under this prefix.
constexpr const char* kLv2MessagePrefix = "urn:klingelstein-sonax:twx9#";

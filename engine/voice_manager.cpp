// Placeholder pool until the voices land: silent.
#include "engine/voice_manager.h"

VoiceManager::VoiceManager(int) {}
void VoiceManager::noteOn(int, int, const float*, int, int, bool, float, float) {}
void VoiceManager::noteOff(int, int) {}
void VoiceManager::allNotesOff() {}
void VoiceManager::sustainPedal(int, int) {}
void VoiceManager::pitchBend(float, int) {}
VoiceManager::Frame VoiceManager::render() { return {0.0f, 0.0f, 0.0f}; }
void VoiceManager::setPercussion(float, float, float) {}
void VoiceManager::setManualGain(float, int) {}
void VoiceManager::rebuild(int) {}
void VoiceManager::setSampleRate(float) {}
void VoiceManager::silenceAll() {}

// The organ's editor window (placeholder until the panel lands: it opens nothing).
#pragma once

#include <cstdint>

#include "vst/audio_effect.h"

class OrganEditor : public AEffEditor {
public:
    explicit OrganEditor(AudioEffectX* effect) : AEffEditor(effect) { effect->setEditor(this); }
    // Notifications from the plug-in; may arrive on the audio thread.
    void setParameter(int32_t, float) {}
};

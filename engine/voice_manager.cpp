// Note assignment by age and stealing, the pedal's own slot, and the per-manual mix.
#include "engine/voice_manager.h"

#include "dsp/lane_choice.h"

namespace {

int clampVoiceCount(int count) { return count < 1 ? 1 : (count > VoiceManager::kMaxVoices ? VoiceManager::kMaxVoices : count); }

// The pedal voice plays its percussion at 0.3 of the manuals' level.
constexpr float kPedalPercussion = 0.3f;

// out[i] + rows[0][i] + rows[1][i] + ..., added in that order, kRows rows in one pass (which
// the compiler vectorises, as wide as the build allows).
template <int kRows>
void addRows(float* __restrict out, const float* const* rows, int32_t n) {
    const float* __restrict row[kRows];
    for (int r = 0; r < kRows; ++r) row[r] = rows[r];
    for (int32_t i = 0; i < n; ++i) {
        float sum = out[i];
        for (int r = 0; r < kRows; ++r) sum += row[r][i];
        out[i] = sum;
    }
}

// The same for any number of rows, four at a time: each frame's sum keeps the rows' order.
void addRowsInOrder(float* out, const float* const* rows, int count, int32_t n) {
    for (; count >= 4; count -= 4, rows += 4) addRows<4>(out, rows, n);
    switch (count) {
    case 3: addRows<3>(out, rows, n); break;
    case 2: addRows<2>(out, rows, n); break;
    case 1: addRows<1>(out, rows, n); break;
    default: break;
    }
}

}  // namespace

VoiceManager::VoiceManager(int voiceCount) : numVoices(clampVoiceCount(voiceCount)) {
    requestedVoices.store(numVoices, std::memory_order_relaxed);
    for (int slot = 0; slot < kSlots; ++slot) {
        voices[slot].reset();
        voices[slot].setSampleRate(44100.0f);
        voiceAge[slot] = 0;
        slotManual[slot] = kNeverPlayed;
    }
}

void VoiceManager::takeRequestsSlow(uint32_t serial) {
    requestsTaken = serial;
    const uint32_t rebuilds = rebuildSerial.load(std::memory_order_acquire);
    if (rebuilds != rebuildsTaken) {
        rebuildsTaken = rebuilds;
        carryOutRebuild(requestedVoices.load(std::memory_order_relaxed));
    }
    const uint32_t rates = rateSerial.load(std::memory_order_acquire);
    if (rates != ratesTaken) {
        ratesTaken = rates;
        const float rate = sampleRate.load(std::memory_order_relaxed);
        for (int slot = 0; slot <= numVoices; ++slot) voices[slot].setSampleRate(rate);
    }
    const uint32_t percussion = percussionSerial.load(std::memory_order_acquire);
    if (percussion != percussionTaken) {
        percussionTaken = percussion;
        for (int slot = 0; slot <= numVoices; ++slot) passPercussion(slot);
    }
    const uint32_t silences = silenceSerial.load(std::memory_order_acquire);
    if (silences != silencesTaken) {
        silencesTaken = silences;
        // The host stops the transport: a pedal-up it sends while suspended is dropped, so the
        // pedal goes up here, or every note after the restart would hang.
        for (int slot = 0; slot <= numVoices; ++slot) {
            voices[slot].silence();
            voices[slot].setSustainPedal(false);
        }
    }
}

void VoiceManager::passPercussion(int slot) {
    const float volume = percussionVolume.load(std::memory_order_relaxed);
    const float registerHarmonic = percussionRegister.load(std::memory_order_relaxed);
    const float fade = percussionFade.load(std::memory_order_relaxed);
    voices[slot].setPercussion(slot == numVoices ? volume * kPedalPercussion : volume,
                               registerHarmonic, fade);
}

void VoiceManager::carryOutRebuild(int count) {
    numVoices = clampVoiceCount(count);
    const float rate = sampleRate.load(std::memory_order_relaxed);
    for (int slot = 0; slot <= numVoices; ++slot) {
        // A fresh voice in place of the old one: no allocation, nothing of the old note left.
        voices[slot] = OrganVoice();
        voices[slot].reset();
        voices[slot].setSampleRate(rate);
        passPercussion(slot);
        voiceAge[slot] = 0;
        slotManual[slot] = kNeverPlayed;
    }
}

void VoiceManager::noteOn(int key, int velocity, const float* table, int tableLength, int manual,
                          bool percussionOn, float clickLevel, float sustain) {
    takeRequests();
    const int k = key - 12;
    // The note table ends at key 127.
    if (k < 0 || k >= OrganVoice::kNotes) return;
    int chosen;
    if (manual == 2) {
        chosen = numVoices;
    } else {
        chosen = -1;
        int oldest = 0;
        uint32_t oldestAge = 0;
        for (int slot = 0; slot < numVoices; ++slot) {
            OrganVoice& voice = voices[slot];
            if (voice.isActive()) {
                if (voice.holdsKey(k) && slotManual[slot] == manual) {
                    chosen = slot;
                    voiceAge[slot] = 0;
                }
                // Every shared note-on ages every sounding shared voice, whichever manual.
                if (++voiceAge[slot] > oldestAge) {
                    oldest = slot;
                    oldestAge = voiceAge[slot];
                }
            } else if (chosen < 0) {
                chosen = slot;
            }
        }
        if (chosen < 0) chosen = oldest;
    }
    // A voice that still sounds fades its note out first and then starts this key.
    voices[chosen].start(k, velocity, table, tableLength, bendFactor, percussionOn, clickLevel,
                         sustain);
    voiceAge[chosen] = 0;
    slotManual[chosen] = static_cast<uint8_t>(manual >= 0 && manual <= 2 ? manual : 0);
}

void VoiceManager::noteOff(int key, int manual) {
    takeRequests();
    const int k = key - 12;
    if (k < 0) return;
    if (manual == 2) {
        if (voices[numVoices].holdsKey(k)) voices[numVoices].release(k);
        return;
    }
    for (int slot = 0; slot < numVoices; ++slot) {
        if (slotManual[slot] == manual && voices[slot].holdsKey(k)) {
            voices[slot].release(k);
            voiceAge[slot] = 0;
        }
    }
}

void VoiceManager::allNotesOff() {
    takeRequests();
    bendFactor = 1.0f;
    for (int slot = 0; slot <= numVoices; ++slot) {
        voices[slot].fadeOut();
        voiceAge[slot] = 0;
    }
}

void VoiceManager::sustainPedal(int value, int) {
    takeRequests();
    // One pedal for the whole organ: it holds the released notes of all three manuals.
    const bool down = value >= 64;
    for (int slot = 0; slot <= numVoices; ++slot) voices[slot].setSustainPedal(down);
}

void VoiceManager::pitchBend(float factor, int manual) {
    takeRequests();
    bendFactor = factor;
    for (int slot = 0; slot <= numVoices; ++slot)
        if (slotManual[slot] == manual) voices[slot].setBend(factor);
}

VoiceManager::Frame VoiceManager::render() {
    takeRequests();
    const float gain[3] = {manualGain[0].load(std::memory_order_relaxed),
                           manualGain[1].load(std::memory_order_relaxed),
                           manualGain[2].load(std::memory_order_relaxed)};
    manualOut[0] = manualOut[1] = manualOut[2] = 0.0f;
    for (int slot = 0; slot <= numVoices; ++slot) {
        const uint8_t manual = slotManual[slot];
        if (manual < 3) manualOut[manual] += voices[slot].render(clickNoise) * gain[manual];
    }
    return {manualOut[0], manualOut[1], manualOut[2]};
}

void VoiceManager::setPercussion(float volume, float registerHarmonic, float fade) {
    percussionVolume.store(volume, std::memory_order_relaxed);
    percussionRegister.store(registerHarmonic, std::memory_order_relaxed);
    percussionFade.store(fade, std::memory_order_relaxed);
    percussionSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void VoiceManager::setManualGain(float gain, int manual) {
    if (manual >= 0 && manual <= 2) manualGain[manual].store(gain, std::memory_order_relaxed);
}

void VoiceManager::rebuild(int voiceCount) {
    requestedVoices.store(clampVoiceCount(voiceCount), std::memory_order_relaxed);
    rebuildSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void VoiceManager::setSampleRate(float rate) {
    sampleRate.store(rate, std::memory_order_relaxed);
    rateSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void VoiceManager::silenceAll() {
    silenceSerial.fetch_add(1, std::memory_order_release);
    requestSerial.fetch_add(1, std::memory_order_release);
}

void VoiceManager::renderBlock(int32_t frames, float* upper, float* lower, float* pedal) {
    if (lanes::wideLanes()) {
        renderAllAvx2(frames, upper, lower, pedal);
        return;
    }
    renderAll(frames, upper, lower, pedal);
}

TWX9_BUILT_FOR_AVX2 void VoiceManager::renderAllAvx2(int32_t frames, float* upper, float* lower, float* pedal) {
    renderAll(frames, upper, lower, pedal);
}

void VoiceManager::renderAll(int32_t frames, float* upper, float* lower, float* pedal) {
    takeRequests();
    const float gain[3] = {manualGain[0].load(std::memory_order_relaxed),
                           manualGain[1].load(std::memory_order_relaxed),
                           manualGain[2].load(std::memory_order_relaxed)};
    float* const mix[3] = {upper, lower, pedal};
    for (int32_t done = 0; done < frames; done += kMaxRun) {
        const int32_t run = frames - done < kMaxRun ? frames - done : kMaxRun;
        for (int m = 0; m < 3; ++m)
            for (int32_t i = 0; i < run; ++i) mix[m][done + i] = 0.0f;

        // Voices that may click share the pool's noise generators, which must go on handing out
        // their values frame by frame in slot order: two or more such voices render together,
        // sample by sample. Held voices render four at a time. Both go to their own rows
        // first and join the mix below.
        int noisy = 0, held = 0;
        for (int slot = 0; slot <= numVoices; ++slot) {
            rendered[slot] = false;
            if (slotManual[slot] >= 3) continue;
            if (voices[slot].mayUseNoise()) noisySlot[noisy++] = slot;
            else if (voices[slot].isHeldSteady()) heldSlot[held++] = slot;
        }
        if (noisy >= 2) {
            for (int32_t i = 0; i < run; ++i) {
                for (int k = 0; k < noisy; ++k) {
                    const int slot = noisySlot[k];
                    voiceOut[slot][i] = voices[slot].render(clickNoise) * gain[slotManual[slot]];
                }
            }
            for (int k = 0; k < noisy; ++k) rendered[noisySlot[k]] = true;
        }
        // Groups of eight lanes where the processor has them, while more than four are left;
        // one or two voices left over cost less alone than in a group of four lanes.
        const int widest = lanes::wideLanes() ? 8 : 4;
        for (int first = 0; held - first >= 3;) {
            const int width = held - first > 4 ? widest : 4;
            const int count = held - first < width ? held - first : width;
            OrganVoice* group[8];
            float groupGain[8];
            float* groupOut[8];
            for (int k = 0; k < count; ++k) {
                const int slot = heldSlot[first + k];
                group[k] = &voices[slot];
                groupGain[k] = gain[slotManual[slot]];
                groupOut[k] = voiceOut[slot];
                rendered[slot] = true;
            }
            OrganVoice::renderHeld(group, count, groupGain, groupOut, run);
            first += count;
        }

        // Into the mix in slot order, so each frame's sum is formed as render() forms it: the
        // rows that follow one another on a manual are added in passes of four, a voice that
        // renders into the mix itself in its place.
        const float* waiting[3][kSlots];
        int waitingRows[3] = {0, 0, 0};
        for (int slot = 0; slot <= numVoices; ++slot) {
            const uint8_t manual = slotManual[slot];
            if (manual >= 3) continue;
            if (rendered[slot]) {
                waiting[manual][waitingRows[manual]++] = voiceOut[slot];
                continue;
            }
            float* const out = mix[manual] + done;
            addRowsInOrder(out, waiting[manual], waitingRows[manual], run);
            waitingRows[manual] = 0;
            voices[slot].renderAdd(run, gain[manual], out, clickNoise);
        }
        for (int m = 0; m < 3; ++m) addRowsInOrder(mix[m] + done, waiting[m], waitingRows[m], run);
    }
    if (frames > 0) {
        manualOut[0] = upper[frames - 1];
        manualOut[1] = lower[frames - 1];
        manualOut[2] = pedal[frames - 1];
    }
}

void VoiceManager::clearSignalState() {
    takeRequests();
    for (int slot = 0; slot <= numVoices; ++slot) voices[slot].clearSignalState();
    manualOut[0] = manualOut[1] = manualOut[2] = 0.0f;
}

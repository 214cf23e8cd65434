// A host of the organ core alone, with no plug-in format between: the calls a binding makes,
// in the order the VST 2.4 test host makes them through the plug-in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/organ_core.h"

class CoreHost {
public:
    struct Options {
        float sampleRate = 44100.0f;
        int32_t blockSize = 512;
    };
    struct Midi {
        uint8_t status, data1, data2;
        int32_t offset;
    };
    struct Block {
        std::vector<float> left, right;
    };

    CoreHost() : CoreHost(Options{}) {}
    explicit CoreHost(Options hostOptions)
        : options(hostOptions), organ(std::make_unique<OrganCore>(hostOptions.sampleRate)) {
        organ->setSampleRate(options.sampleRate);
        organ->setMaxBlock(options.blockSize);
    }

    OrganCore& core() { return *organ; }
    bool loaded() const { return true; }

    void setParameter(int32_t index, float value) { organ->setParameter(index, value); }
    float getParameter(int32_t index) const { return organ->getParameter(index); }
    void setProgram(int32_t program) { organ->setProgram(program); }
    void suspend() { organ->suspend(); }
    void resume() { organ->resume(); }

    // As a binding passes a host's list on: nothing while the organ does not listen.
    void sendMidi(const std::vector<Midi>& messages) {
        if (!organ->acceptsMidi()) return;
        for (const Midi& m : messages) organ->queueMidi(m.status, m.data1, m.data2, m.offset);
    }
    void noteOn(int channel, int key, int32_t offset = 0, int velocity = 100) {
        sendMidi({{static_cast<uint8_t>(0x90 | (channel - 1)), static_cast<uint8_t>(key),
                   static_cast<uint8_t>(velocity), offset}});
    }

    // Renders `frames` frames in blocks of at most the block size; optional input.
    Block render(int32_t frames, const float* inputLeft = nullptr, const float* inputRight = nullptr) {
        Block out;
        out.left.assign(frames, 0.0f);
        out.right.assign(frames, 0.0f);
        std::vector<float> silence(options.blockSize, 0.0f);
        for (int32_t done = 0; done < frames;) {
            const int32_t count = std::min(options.blockSize, frames - done);
            const float* inputs[2] = {inputLeft ? inputLeft + done : silence.data(),
                                      inputRight ? inputRight + done : silence.data()};
            float* outputs[2] = {out.left.data() + done, out.right.data() + done};
            organ->render(inputs, outputs, count);
            done += count;
        }
        return out;
    }
    // Silence until the warm-up is over, then resume, as the VST test host does.
    void endWarmUp() {
        render(static_cast<int32_t>(options.sampleRate * 1.5f) + 1);
        resume();
    }

private:
    Options options;
    std::unique_ptr<OrganCore> organ;
};

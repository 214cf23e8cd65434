// libFuzzer entry for the plug-in as a host drives it: any sequence of MIDI lists, parameter
// values (NaN, infinities and wild numbers included), renders of any length, sample-rate
// changes, suspends and program switches must neither crash nor trip a sanitizer, and every
// sample it renders is a finite number.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vst/organ_plugin.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

intptr_t VST_CALL fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<float> input(4096, 0.0f), left(4096), right(4096);
    OrganPlugin plugin(&fuzzHost);
    plugin.setParameter(kMute, 0.0f);  // past the warm-up, so that MIDI is taken
    plugin.resume();
    fuzz::Reader in{data, size};
    fuzz::EventList events;
    while (in.more()) {
        switch (in.byte() % 7) {
        case 0:
            plugin.processEvents(events.read(in, 47, false));
            break;
        case 1: {
            const int index = in.byte() % 90;
            plugin.setParameter(index, in.number());
            break;
        }
        case 2: {
            const int index = in.byte() % 66;
            plugin.setParameter(index, (in.byte() % 101) * 0.01f);
            break;
        }
        case 3: {
            const int32_t frames = (in.byte() << 4) % 4096;
            float* inputs[2] = {input.data(), input.data()};
            float* outputs[2] = {left.data(), right.data()};
            plugin.processReplacing(inputs, outputs, frames);
            fuzz::requireFinite(left.data(), frames, "left");
            fuzz::requireFinite(right.data(), frames, "right");
            break;
        }
        case 4:
            plugin.setSampleRate(in.number());
            break;
        case 5:
            if (in.byte() % 2)
                plugin.suspend();
            else
                plugin.resume();
            break;
        case 6:
            plugin.dispatcher(effSetProgram, 0, static_cast<int8_t>(in.byte()), nullptr, 0.0f);
            break;
        }
    }
    return 0;
}

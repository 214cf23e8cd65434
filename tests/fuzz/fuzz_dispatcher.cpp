// libFuzzer entry for the dispatcher as any host might call it: arbitrary opcodes, indices,
// values and opt numbers, each with a valid buffer of the kind the request expects, parameter
// calls on any index, and renders in between with any input samples. Nothing may crash or trip
// a sanitizer, and every rendered sample is a finite number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "vst/audio_effect.h"

namespace {

intptr_t VST_CALL fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetSampleRate) return 44100;
    return 0;
}

AEffect* makeInstance() {
    AudioEffectX* plugin = createEffectInstance(&fuzzHost);
    if (!plugin) return nullptr;
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->setParameter(effect, 83, 0.0f);  // past the warm-up, so that MIDI is taken
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    return effect;
}

// The room every request that writes through its pointer gets: far more than any text, pin
// record or rectangle pointer needs, and zeroed before each call.
alignas(16) char scratch[4096];
// Any object serves as the parent window of the window-less back end.
int parentWindow;

// Opcodes as hosts send them: mostly the defined range and a little past it, sometimes any number.
int32_t readOpcode(fuzz::Reader& in) {
    const uint8_t kind = in.byte();
    if (kind < 224) return kind % 96;
    return static_cast<int32_t>(in.word());
}

intptr_t readValue(fuzz::Reader& in) {
    if (in.byte() < 192) return static_cast<int8_t>(in.byte());
    const uint64_t high = in.word(), low = in.word();
    return static_cast<intptr_t>(high << 32 | low);
}

// A zero-terminated text of fuzzer bytes, for the requests that read one.
void readText(fuzz::Reader& in) {
    const int length = in.byte();
    for (int i = 0; i < length; ++i) scratch[i] = static_cast<char>(in.byte());
    scratch[length] = 0;
}

void render(AEffect* effect, fuzz::Reader& in, bool accumulating) {
    static std::vector<float> inLeft(4096), inRight(4096), left(4096), right(4096);
    const int32_t frames = (in.byte() << 4 | in.byte() >> 4) % 4097;
    // Input: silence, or a few fuzzer numbers (NaN and infinities among them) spread over it.
    std::fill(inLeft.begin(), inLeft.end(), 0.0f);
    std::fill(inRight.begin(), inRight.end(), 0.0f);
    for (int n = in.byte() % 8; n > 0; --n) {
        const int32_t at = (in.byte() << 4) % 4096;
        (in.byte() & 1 ? inLeft : inRight)[at] = in.number();
    }
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {left.data(), right.data()};
    if (accumulating) {
        std::fill(left.begin(), left.begin() + frames, 0.0f);
        std::fill(right.begin(), right.begin() + frames, 0.0f);
        effect->process(effect, inputs, outputs, frames);
    } else {
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    fuzz::requireFinite(left.data(), frames, "left");
    fuzz::requireFinite(right.data(), frames, "right");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AEffect* effect = makeInstance();
    if (!effect) return 0;
    fuzz::Reader in{data, size};
    fuzz::EventList events;
    while (in.more() && effect) {
        const uint8_t action = in.byte() % 8;
        if (action >= 5) {
            render(effect, in, action == 7);
            continue;
        }
        if (action == 3) {
            effect->setParameter(effect, in.integer(), in.number());
            continue;
        }
        if (action == 4) {
            const float value = effect->getParameter(effect, in.integer());
            (void)value;
            continue;
        }
        const int32_t opcode = readOpcode(in);
        const int32_t index = in.integer();
        intptr_t value = readValue(in);
        const float opt = in.number();
        std::memset(scratch, 0, sizeof scratch);
        void* ptr = scratch;
        switch (opcode) {
        case effProcessEvents:
            ptr = events.read(in, 64, true);
            break;
        case effEditOpen:
            ptr = &parentWindow;
            break;
        case effSetProgramName:
        case effCanDo:
        case 27:  // string to parameter
            readText(in);
            break;
        case effSetChunk:
            value = static_cast<intptr_t>(static_cast<uint64_t>(value) % (sizeof scratch + 1));
            break;
        default:
            break;
        }
        // Some hosts send no pointer at all where one is expected.
        if (action == 2) ptr = nullptr;
        effect->dispatcher(effect, opcode, index, value, ptr, opt);
        if (opcode == effClose) effect = makeInstance();  // the request deleted the instance
    }
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return 0;
}

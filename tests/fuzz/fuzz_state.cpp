// libFuzzer entry for the state loader: any bytes are either refused with a reason, leaving the
// organ's state exactly as it was, or taken whole, so that saving again gives back what was
// loaded (each name up to its terminator) and the organ renders finite samples from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/organ_core.h"
#include "core/organ_state.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

OrganCore& organ() {
    static OrganCore* instance = [] {
        OrganCore* made = new OrganCore(44100.0f);
        made->setParameter(kMute, 0.0f);  // past the warm-up
        made->resume();
        return made;
    }();
    return *instance;
}

bool sameAsLoaded(const std::vector<uint8_t>& saved, const uint8_t* data, std::size_t size) {
    if (saved.size() != size || std::memcmp(saved.data(), data, organState::kHeaderBytes) != 0) return false;
    for (int p = 0; p < kNumPrograms; ++p) {
        const std::size_t at = organState::kHeaderBytes + p * organState::kProgramBytes;
        const std::size_t name = at + 4 * kNumParameters;
        if (std::memcmp(saved.data() + at, data + at, 4 * kNumParameters) != 0) return false;
        const std::size_t length = strnlen(reinterpret_cast<const char*>(data + name), organState::kNameBytes);
        if (std::memcmp(saved.data() + name, data + name, length) != 0 || saved[name + length] != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<float> left(512), right(512);
    OrganCore& o = organ();
    const std::vector<uint8_t> before = o.saveState();
    std::string why;
    if (!o.loadState(data, size, &why)) {
        if (why.empty() || o.saveState() != before) std::abort();
        return 0;
    }
    if (!sameAsLoaded(o.saveState(), data, size)) std::abort();
    o.queueMidi(0x90, 60, 100, 0);
    float* outputs[2] = {left.data(), right.data()};
    o.render(nullptr, outputs, 512);
    fuzz::requireFinite(left.data(), 512, "left");
    fuzz::requireFinite(right.data(), 512, "right");
    o.queueMidi(0xb0, 123, 0, 0);
    return 0;
}

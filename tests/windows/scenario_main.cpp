// Plays the fixed session through a plug-in binary and writes what a host hears and reads:
//   twx9_scenario PLUGIN OUT   ->  OUT.f32 (interleaved float32 at 44100 Hz), OUT.ramp.f32 (the
//                                  speaker ramp), OUT.txt (texts) and OUT.math (the organ's
//                                  math functions, see scenario.h)
#include <cstdio>
#include <string>

#include "tests/windows/scenario.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN OUT  (writes OUT.f32 and OUT.txt)\n", argv[0]);
        return 2;
    }
    const std::string plugin = argv[1], out = argv[2];
    const std::string texts = describePlugin(plugin);
    const ScenarioAudio audio = renderScenario(plugin);
    const ScenarioAudio ramp = renderSpeakerRamp(plugin);
    if (audio.interleaved.empty() || ramp.interleaved.empty()) {
        std::fprintf(stderr, "%s: the plug-in did not load\n", plugin.c_str());
        return 1;
    }
    if (!writeFloats(out + ".f32", audio.interleaved) || !writeFloats(out + ".ramp.f32", ramp.interleaved) ||
        !writeText(out + ".txt", texts) ||
        !writeFloats(out + ".math", mathSweep())) {
        std::fprintf(stderr, "%s: cannot write the output\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu frames, %zu bytes of texts\n", plugin.c_str(), audio.interleaved.size() / 2,
                texts.size());
    return 0;
}

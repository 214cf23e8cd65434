// Plays the fixed session through a .clap file in both note dialects and writes what a host
// hears, for the other platform's build to compare with:
//   twx9_clap_scenario PLUGIN OUT  ->  OUT.midi.f32 and OUT.notes.f32 (interleaved float32)
#include <cstdio>
#include <string>

#include "tests/clap/clap_session.h"
#include "tests/windows/scenario.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN OUT  (writes OUT.midi.f32 and OUT.notes.f32)\n", argv[0]);
        return 2;
    }
    const std::string plugin = argv[1], out = argv[2];
    const std::vector<SessionStep> session = organSession();
    const std::vector<float> midi = playThroughClap(plugin, session, NoteDialect::Midi);
    const std::vector<float> notes = playThroughClap(plugin, session, NoteDialect::ClapNotes);
    if (midi.empty() || notes.empty()) {
        std::fprintf(stderr, "%s: the plug-in did not load\n", plugin.c_str());
        return 1;
    }
    if (!writeFloats(out + ".midi.f32", midi) || !writeFloats(out + ".notes.f32", notes)) {
        std::fprintf(stderr, "%s: cannot write the output\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu frames in each dialect\n", plugin.c_str(), midi.size() / 2);
    return 0;
}

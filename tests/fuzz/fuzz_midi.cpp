// libFuzzer entry for the MIDI reader: any bytes are read or refused, never misread.
#include <cstddef>
#include <cstdint>

#include "tools/render/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Song song = songFromMidiFile(parseMidiFile(data, size), 44100.0);
        for (const SongEvent& e : song.events)
            if (e.frame < 0 || e.frame >= song.lengthFrames) __builtin_trap();
    } catch (const MidiFileError&) {
    }
    return 0;
}

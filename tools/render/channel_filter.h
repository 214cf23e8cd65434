// Leaves out the messages of a song that the organ should not hear: chosen channels, and the
// habits of files made for General MIDI players.
#pragma once

#include <cstdint>

#include "tools/render/song.h"

struct ChannelFilter {
    uint16_t skippedChannels = 0;  // bit n: MIDI channel n + 1
    // General MIDI sends its drums on channel 10, a program change on every channel and
    // controller 7 at 100 to 127; the organ would play the drums on the upper manual (or the
    // pedal below a split), switch its registration, and drive its master volume past full scale.
    bool generalMidi = false;
};

// Keeps the song's length, so that a file ends where it ends whatever is left out.
void applyChannelFilter(Song& song, const ChannelFilter& filter);

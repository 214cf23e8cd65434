// Filtering a song's channel messages before the organ plays them.
#include "tools/render/channel_filter.h"

#include <algorithm>

namespace {

constexpr uint16_t kDrumChannelBit = 1u << 9;  // MIDI channel 10
constexpr uint8_t kProgramChange = 0xC0, kControlChange = 0xB0;
constexpr uint8_t kChannelVolume = 7;

}  // namespace

void applyChannelFilter(Song& song, const ChannelFilter& filter) {
    const uint16_t skipped = filter.skippedChannels | (filter.generalMidi ? kDrumChannelBit : 0);
    auto leftOut = [&](const SongEvent& e) {
        // The low nibble of a status byte is the channel counted from 0: a note-on of 0x99 tests
        // bit 9, so the drum bit removes it.
        if (skipped & (1u << (e.status & 0x0f))) return true;
        if (!filter.generalMidi) return false;
        const uint8_t kind = e.status & 0xf0;
        return kind == kProgramChange || (kind == kControlChange && e.data1 == kChannelVolume);
    };
    // The events that stay keep their order, which the renderer needs because it walks them by
    // frame.
    song.events.erase(std::remove_if(song.events.begin(), song.events.end(), leftOut), song.events.end());
}

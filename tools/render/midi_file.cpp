// The Standard MIDI File reader: every read is bounds-checked, so no input can crash it.
#include "tools/render/midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A song longer than this is taken for a corrupt file rather than rendered for days.
constexpr double kLongestSongSeconds = 4.0 * 3600.0;

// A bounds-checked cursor over one chunk.
class Reader {
public:
    // The cursor borrows the bytes and neither copies nor frees them, so the buffer must outlive
    // every Reader made over it.
    Reader(const uint8_t* begin, std::size_t length) : data(begin), size(length) {}
    bool atEnd() const { return position >= size; }
    // The subtraction cannot wrap, because byte() and skip() check before they advance and so
    // position never passes size.
    std::size_t remaining() const { return size - position; }
    std::size_t offset() const { return position; }

    uint8_t byte(const char* what) {
        if (position >= size) throw MidiFileError(std::string("truncated ") + what);
        return data[position++];
    }
    // Takes the most significant byte first, so 00 00 01 E0 becomes 480. The result holds 32 bits,
    // so at most four bytes may be asked for. A short read throws from byte() with the caller's
    // description in the text.
    uint32_t bigEndian(int bytes, const char* what) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | byte(what);
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits each.
    uint32_t variableLength(const char* what) {
        // Each byte adds seven bits below those already read, and a clear top bit marks the last
        // one. For 83 60 the first byte gives 3, then 3 * 128 + 96 = 480. Four bytes reach at most
        // 268435455, so the value cannot overflow 32 bits.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte(what);
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80)) return value;
        }
        throw MidiFileError(std::string("corrupt ") + what + " (variable-length number over four bytes)");
    }
    void skip(uint32_t count, const char* what) {
        // Comparing with what is left, rather than adding count to position first, keeps a huge
        // length from wrapping around and passing the check.
        if (count > remaining()) throw MidiFileError(std::string("truncated ") + what);
        position += count;
    }
    const uint8_t* here() const { return data + position; }
    void unread() { --position; }  // only right after a successful byte()

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. The low four bits are the channel and are masked off. System messages from 0xF0 up
// must be handled before this is called.
int dataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xf0;
    return (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
}

// The track number is kept beside the event only to settle ties while merging; parseMidiFile drops
// it once the list is sorted.
struct TrackEvent {
    MidiFileEvent event;
    int track;
};

struct TrackTempo {
    TempoChange change;
    int track;
};

// Turns one track's delta times into absolute ticks and appends its messages and tempo changes to
// the lists shared by all tracks. The Reader is passed by value, so the caller's position does not
// move. endTick is a running maximum over the tracks read so far and must not be reset here.
void readTrack(Reader chunk, int track, std::vector<TrackEvent>& events, std::vector<TrackTempo>& tempos,
               uint64_t& endTick) {
    uint64_t tick = 0;
    // Zero means that no status can be reused, which is unambiguous because real status bytes
    // start at 0x80.
    uint8_t runningStatus = 0;
    const std::string where = "track " + std::to_string(track + 1);
    const std::string eventWhat = "event in " + where;
    while (!chunk.atEnd()) {
        tick += chunk.variableLength(("delta time in " + where).c_str());
        uint8_t status = chunk.byte(eventWhat.c_str());
        // Running status: a message may leave out its status byte when it repeats the previous
        // one. After 90 3C 40, the bytes 3E 40 following the next delta time are another note-on
        // for channel 1.
        if (status < 0x80) {
            if (!runningStatus)
                throw MidiFileError("corrupt " + where + ": data byte without a status at byte " +
                                    std::to_string(chunk.offset() - 1));
            status = runningStatus;
            chunk.unread();  // the byte just read is the message's first data byte
        }
        if (status == 0xff) {
            // Meta and sysex events cancel running status, so a data byte right after one is
            // reported as corrupt instead of being attached to an older message.
            runningStatus = 0;
            const uint8_t type = chunk.byte(eventWhat.c_str());
            const uint32_t length = chunk.variableLength(eventWhat.c_str());
            if (length > chunk.remaining()) throw MidiFileError("truncated meta event in " + where);
            // The pointer is taken before skip() moves the cursor past the payload. The length
            // check above guarantees that all of its bytes are there to be read.
            const uint8_t* payload = chunk.here();
            chunk.skip(length, eventWhat.c_str());
            // A tempo is three bytes of microseconds per quarter note: 07 A1 20 is 500000, or 120
            // bpm. A tempo event of another length is passed over like the meta types not handled
            // here.
            if (type == 0x51 && length == 3) {
                const uint32_t us = (uint32_t(payload[0]) << 16) | (uint32_t(payload[1]) << 8) | payload[2];
                tempos.push_back({{tick, us}, track});
            } else if (type == 0x2f) {
                break;  // end of track: whatever follows inside the chunk is not part of it
            }
        } else if (status == 0xf0 || status == 0xf7) {
            runningStatus = 0;
            const uint32_t length = chunk.variableLength(("sysex length in " + where).c_str());
            chunk.skip(length, ("sysex event in " + where).c_str());
        } else if (status >= 0xf8) {
            // A real-time byte has no data and leaves running status alone.
        } else if (status > 0xf0) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "0x%02X", status);
            throw MidiFileError("corrupt " + where + ": system message " + hex + " has no place in a file");
        } else {
            // Only channel messages reach this point, so they alone set the status that later
            // messages may reuse.
            runningStatus = status;
            MidiFileEvent event{tick, status, 0, 0};
            // For a one-byte message the loop fills data1 alone and data2 keeps the zero it was
            // given above.
            const int count = dataBytesOf(status);
            for (int i = 0; i < count; ++i) {
                const uint8_t b = chunk.byte(eventWhat.c_str());
                if (b & 0x80)
                    throw MidiFileError("corrupt " + where + ": status byte inside a message at byte " +
                                        std::to_string(chunk.offset() - 1));
                (i == 0 ? event.data1 : event.data2) = b;
            }
            events.push_back({event, track});
        }
        endTick = std::max(endTick, tick);
    }
    // The break at an end-of-track mark jumps over the update inside the loop, so the mark's own
    // tick is counted here. That keeps the silence between the last note and the mark.
    endTick = std::max(endTick, tick);
}

}  // namespace

MidiFile parseMidiFile(const uint8_t* data, std::size_t size) {
    // The size test comes first, so memcmp never looks at fewer than four bytes, and an empty
    // buffer is rejected without touching the pointer.
    if (size < 4 || std::memcmp(data, "MThd", 4) != 0)
        throw MidiFileError("not a Standard MIDI File (no MThd header)");
    Reader file(data, size);
    file.skip(4, "header");
    const uint32_t headerLength = file.bigEndian(4, "header");
    if (headerLength < 6) throw MidiFileError("bad header (length " + std::to_string(headerLength) + ")");
    if (headerLength > file.remaining()) throw MidiFileError("truncated header");
    // The header gets its own cursor while the file cursor jumps over the announced length. A
    // header longer than six bytes is therefore accepted and its extra bytes are ignored.
    Reader header(file.here(), headerLength);
    file.skip(headerLength, "header");

    MidiFile midi;
    midi.format = static_cast<int>(header.bigEndian(2, "header"));
    const int announcedTracks = static_cast<int>(header.bigEndian(2, "header"));
    const uint16_t division = static_cast<uint16_t>(header.bigEndian(2, "header"));
    if (midi.format == 2) throw MidiFileError("format 2 (independent sequences) is not supported");
    if (midi.format > 2) throw MidiFileError("bad header (format " + std::to_string(midi.format) + ")");
    if (midi.format == 0 && announcedTracks != 1)
        throw MidiFileError("bad header (format 0 with " + std::to_string(announcedTracks) + " tracks)");
    // A set top bit means time code: the high byte is the negated frame rate and the low byte the
    // ticks per frame. For 0xE728, 0xE7 is -25 as a signed byte and 0x28 is 40, giving 25 * 40 =
    // 1000 ticks per second.
    if (division & 0x8000) {
        const int framesPerSecond = -static_cast<int>(static_cast<int8_t>(division >> 8));
        const int ticksPerFrame = division & 0xff;
        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
            throw MidiFileError("bad header (time code of " + std::to_string(framesPerSecond) + " frames/s)");
        if (ticksPerFrame == 0) throw MidiFileError("bad header (0 ticks per frame)");
        // A stored 29 means the 29.97 frames/s rate. ticksPerQuarter stays 0 on this path, and
        // songFromMidiFile() picks its time base by that zero.
        midi.ticksPerSecond = (framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame;
    } else {
        if (division == 0) throw MidiFileError("bad header (0 ticks per quarter note)");
        midi.ticksPerQuarter = division;
    }

    std::vector<TrackEvent> events;
    std::vector<TrackTempo> tempos;
    int track = 0;
    // Reading stops once the announced number of tracks is complete, so bytes after the last one
    // are ignored. Running out of data earlier ends the loop too and is reported below it.
    while (track < announcedTracks && !file.atEnd()) {
        if (file.remaining() < 8) throw MidiFileError("truncated chunk header after track " + std::to_string(track));
        const bool isTrack = std::memcmp(file.here(), "MTrk", 4) == 0;
        file.skip(4, "chunk header");
        const uint32_t length = file.bigEndian(4, "chunk header");
        if (length > file.remaining())
            throw MidiFileError("truncated track " + std::to_string(track + 1) + " (" + std::to_string(length) +
                                " bytes announced, " + std::to_string(file.remaining()) + " present)");
        Reader chunk(file.here(), length);
        file.skip(length, "chunk");
        // The chunk has been skipped already, so continuing moves on to the next one, and only
        // real tracks count towards the announced number.
        if (!isTrack) continue;  // chunks of unknown type are skipped, as the format asks
        readTrack(chunk, track, events, tempos, midi.endTick);
        ++track;
    }
    if (track < announcedTracks)
        throw MidiFileError("truncated file (" + std::to_string(announcedTracks) + " tracks announced, " +
                            std::to_string(track) + " present)");
    midi.trackCount = track;

    // Ties between tracks play in track order, so a format 1 conductor track comes first.
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        // Messages of one track at the same tick compare equal here, and the stable sort then
        // keeps their file order. Without it a note-off and a note-on at one tick could change
        // places.
        return a.event.tick != b.event.tick ? a.event.tick < b.event.tick : a.track < b.track;
    });
    std::stable_sort(tempos.begin(), tempos.end(), [](const TrackTempo& a, const TrackTempo& b) {
        return a.change.tick != b.change.tick ? a.change.tick < b.change.tick : a.track < b.track;
    });
    midi.events.reserve(events.size());
    for (const TrackEvent& e : events) midi.events.push_back(e.event);
    for (const TrackTempo& t : tempos) midi.tempoMap.push_back(t.change);
    return midi;
}

MidiFile readMidiFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw MidiFileError(std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file);
    // fclose() may overwrite errno, so the cause of a failed read is saved first. A return of 0
    // from fread() means end of file or an error, and ferror() tells which.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) throw MidiFileError(std::strerror(readErrno));
    return parseMidiFile(bytes.data(), bytes.size());
}

Song songFromMidiFile(const MidiFile& file, double sampleRate) {
    // Seconds are summed per tempo segment in long double: exact for any tick count a file can hold.
    struct Segment {
        uint64_t tick;
        long double seconds;
        long double secondsPerTick;
    };
    // Segments lie in tick order, each with the time at which it starts and the length of its
    // ticks. The first one starts at tick 0, so every tick belongs to some segment.
    std::vector<Segment> segments;
    if (file.ticksPerQuarter == 0) {
        // Time code fixes the length of a tick, so one segment covers the whole song and the tempo
        // map is not consulted.
        segments.push_back({0, 0.0L, 1.0L / static_cast<long double>(file.ticksPerSecond)});
    } else {
        // Dividing microseconds per quarter by this gives seconds per tick: at 480 ticks per
        // quarter, 500000 / 480000000 is 1/960 s.
        const long double quarter = file.ticksPerQuarter * 1e6L;
        segments.push_back({0, 0.0L, 500000.0L / quarter});
        for (const TempoChange& change : file.tempoMap) {
            Segment& last = segments.back();
            // At 480 ticks per quarter, a change to 250000 at tick 960 starts at 960 / 960 = 1 s,
            // and tick 1440 then falls at 1 + 480 / 1920 = 1.25 s. The map must be sorted by tick,
            // or the unsigned difference would wrap.
            const long double at = last.seconds + (change.tick - last.tick) * last.secondsPerTick;
            const long double perTick = change.microsecondsPerQuarter / quarter;
            if (change.tick == last.tick) {
                last.secondsPerTick = perTick;  // the last of several changes at one tick wins
            } else {
                segments.push_back({change.tick, at, perTick});
            }
        }
    }
    auto frameOf = [&](uint64_t tick) -> int64_t {
        auto next = std::upper_bound(segments.begin(), segments.end(), tick,
                                     [](uint64_t t, const Segment& s) { return t < s.tick; });
        // upper_bound() finds the first segment starting after the tick, so the one before it
        // applies. It exists because no tick lies before the first segment's 0, and a tick equal
        // to a change already uses the new tempo.
        const Segment& s = *(next - 1);
        const long double seconds = s.seconds + (tick - s.tick) * s.secondsPerTick;
        // The limit is tested before rounding, which also keeps the frame number small: at 44100
        // Hz it is at most 635040000.
        if (seconds > kLongestSongSeconds)
            throw MidiFileError("song longer than four hours (probably a corrupt delta time)");
        return static_cast<int64_t>(std::llround(seconds * static_cast<long double>(sampleRate)));
    };

    Song song;
    song.events.reserve(file.events.size());
    for (const MidiFileEvent& e : file.events) song.events.push_back({frameOf(e.tick), e.status, e.data1, e.data2});
    song.lengthFrames = frameOf(file.endTick);
    // The events are sorted, so the last one is the latest. The extra frame puts it inside the
    // song even when it falls exactly on the end tick.
    if (!song.events.empty()) song.lengthFrames = std::max(song.lengthFrames, song.events.back().frame + 1);
    return song;
}

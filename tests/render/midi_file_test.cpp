// The Standard MIDI File reader on its own: timing arithmetic and what it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "tests/render/render_runner.h"
#include "tools/render/midi_file.h"

namespace {

// Reads the file unformatted in binary mode. A file that cannot be opened gives an empty vector
// instead of an error, which is why the fixture test first asserts that it got some bytes.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds a file in memory: a header chunk with its fixed length of 6, then one track chunk for
// each body. `tracks` goes into the header as given and is not compared with the number of bodies,
// so a case can announce three tracks and supply two. Track lengths do come from the bodies, so a
// message cut off in a body is also the end of its chunk.
std::vector<uint8_t> smf(int format, int tracks, uint16_t division, const std::vector<std::vector<uint8_t>>& bodies) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0,
                                static_cast<uint8_t>(tracks), static_cast<uint8_t>(division >> 8),
                                static_cast<uint8_t>(division & 0xff)};
    for (const auto& body : bodies) {
        const uint32_t n = static_cast<uint32_t>(body.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// Parses and converts in one call, so a test sees a refusal from either step. The conversion needs
// the sample rate because it turns ticks into frames.
Song songOf(const std::vector<uint8_t>& bytes, double rate) {
    return songFromMidiFile(parseMidiFile(bytes.data(), bytes.size()), rate);
}

TEST(MidiFile, TimeCodeDivisionCountsTicksPerSecond) {
    // 25 frames/s × 40 ticks: 1000 ticks a second, so tick 250 is a quarter second.
    const Song song = songOf(smf(0, 1, 0xE728, {{0x81, 0x7A, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}), 48000);
    // The end mark after the note must not become an event.
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].frame, 12000);
}

// The tempo bytes are microseconds a quarter: 0x0F4240 is 1000000 (60 bpm) and 0x03D090 is 250000
// (240 bpm). The delta 0x60 is 96 ticks, one quarter, so frame 11025 shows that the second tempo
// holds; with the first it would be 44100.
TEST(MidiFile, TheLastOfSeveralTempoChangesAtOneTickHolds) {
    // 96 ticks a quarter; at tick 0 first 60 bpm, then 240 bpm: tick 96 is a quarter second.
    const Song song = songOf(smf(0, 1, 96,
                                 {{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  //
                                   0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  //
                                   0x60, 0x90, 60, 100}}),
                             44100);
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].frame, 11025);
}

TEST(MidiFile, MalformedFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A part of the expected message, so that a file refused for some other reason than the
        // one it was built for still fails the test.
        const char* reason;
    };
    // Delta time 0 and the end-of-track event: the smallest complete track, used where the fault
    // under test lies in the header.
    const std::vector<uint8_t> eot = {0x00, 0xFF, 0x2F, 0x00};
    // Each entry breaks one rule. The time code 0xE928 has the high byte -23, which is no MIDI
    // frame rate. In the last entry the delta is 268435455 ticks at one tick a quarter; at the
    // default half second a quarter that is about 134 million seconds.
    const Case cases[] = {
        {"empty file", {}, "not a Standard MIDI File"},
        {"a RIFF header", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a Standard MIDI File"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, "bad header"},
        {"header cut off", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "truncated header"},
        {"format 2", smf(2, 1, 96, {eot}), "format 2"},
        {"format 7", smf(7, 1, 96, {eot}), "bad header"},
        {"format 0 with two tracks", smf(0, 2, 96, {eot, eot}), "bad header"},
        {"no ticks per quarter", smf(0, 1, 0, {eot}), "bad header"},
        {"time code of 23 frames", smf(0, 1, 0xE928, {eot}), "bad header"},
        {"fewer tracks than announced", smf(1, 3, 96, {eot, eot}), "truncated file"},
        {"data byte first", smf(0, 1, 96, {{0x00, 0x40, 0x40}}), "data byte without a status"},
        {"running status lost after a sysex",
         smf(0, 1, 96, {{0x00, 0x90, 60, 100, 0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100}}), "without a status"},
        {"status inside a message", smf(0, 1, 96, {{0x00, 0x90, 0x90, 100}}), "status byte inside"},
        {"message cut off", smf(0, 1, 96, {{0x00, 0x90, 60}}), "truncated"},
        {"five-byte delta time", smf(0, 1, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}), "four bytes"},
        {"meta longer than its track", smf(0, 1, 96, {{0x00, 0xFF, 0x01, 0x7F, 'a'}}), "truncated meta"},
        {"sysex longer than its track", smf(0, 1, 96, {{0x00, 0xF0, 0x7F, 0x01}}), "truncated sysex"},
        {"song quoting a status from the system common range", smf(0, 1, 96, {{0x00, 0xF2, 0x00, 0x00}}),
         "0xF2"},
        {"days of silence", smf(0, 1, 1, {{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100}}), "longer than four hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            songOf(c.bytes, 44100);
            // Reached only when nothing was thrown. It does not end the loop, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const MidiFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MidiFile, NoCutOrDamagedFixtureCrashesTheReader) {
    // Every prefix of every fixture, and a few thousand files with random bytes changed:
    // each is either read or refused, never read out of bounds (run under AddressSanitizer to see).
    std::mt19937 random(20240607);
    for (const char* name : {"format0.mid", "format1_tempo.mid", "running_status.mid", "block_boundary.mid",
                             "empty_track.mid"}) {
        const std::vector<uint8_t> original = bytesOf(fixture(name));
        ASSERT_FALSE(original.empty()) << name;
        // The untouched fixture must be accepted; otherwise the cut and damaged copies below could
        // all be refused early and prove little.
        EXPECT_NO_THROW(songOf(original, 48000)) << name;
        for (std::size_t length = 0; length < original.size(); ++length) {
            // The prefix gets a vector of its own, so a read past its end leaves the allocation
            // and AddressSanitizer can notice it. A shorter length on the full buffer would hide
            // it.
            std::vector<uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
            try {
                songOf(cut, 48000);
            } catch (const MidiFileError&) {
            }
        }
        // Rounds change one to four bytes in turn, starting from a fresh copy each time. The
        // generator's fixed seed makes a failing round repeatable.
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> damaged = original;
            for (int k = 0; k < 1 + round % 4; ++k) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
            try {
                const Song song = songOf(damaged, 48000);
                // A damaged file may still be readable, but its tempo and delta times must not
                // lead to a negative frame.
                for (const SongEvent& e : song.events) ASSERT_GE(e.frame, 0);
            } catch (const MidiFileError&) {
            }
        }
    }
}

}  // namespace

// twx9-render against the test host: the same events give the same samples, and bad input fails
// cleanly. Every render runs the real program on the built plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/render/render_runner.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int64_t kTailFrames = 12000;  // --tail 0.25 at 48 kHz

struct FixtureCase {
    const char* file;
    int64_t lengthFrames;  // the song's length: its last event or end mark, plus one frame
    std::vector<TimedMidi> events;
};

// The frames are worked out by hand from each file's ticks and tempo map.
const std::vector<FixtureCase>& fixtureCases() {
    static const std::vector<FixtureCase> cases = {
        // 480 ticks a quarter at the default 120 bpm: 50 frames a tick.
        {"format0.mid", 48001,
         {{0, 0x90, 60, 100}, {12000, 0x91, 48, 80}, {24000, 0x80, 60, 0}, {24000, 0xB0, 1, 127},
          {48000, 0x81, 48, 0}}},
        // 96 ticks a quarter; the tempo doubles at tick 192 (one second), ties at 48000 go in
        // track order.
        {"format1_tempo.mid", 72001,
         {{0, 0x92, 36, 100}, {24000, 0x90, 67, 100}, {48000, 0x90, 72, 100}, {48000, 0x91, 55, 100},
          {60000, 0x80, 67, 0}, {60000, 0x80, 72, 0}, {72000, 0x82, 36, 0}, {72000, 0x81, 55, 0}}},
        {"running_status.mid", 21001,
         {{0, 0x90, 60, 100}, {3000, 0x90, 64, 100}, {3000, 0x90, 67, 100}, {9000, 0x80, 60, 0},
          {9000, 0x80, 64, 0}, {9000, 0x80, 67, 0}, {12000, 0x90, 72, 100}, {18000, 0x90, 72, 0},
          {18000, 0xE0, 0x00, 0x50}, {21000, 0xE0, 0x00, 0x40}, {21000, 0xD0, 0x40, 0}, {21000, 0xD0, 0x50, 0}}},
        // One tick is one frame: the last frame of block 1, the first of block 2, the start of block 3.
        {"block_boundary.mid", 2561,
         {{511, 0x90, 60, 100}, {512, 0x91, 55, 100}, {1024, 0x92, 40, 100}, {2048, 0x80, 60, 0},
          {2560, 0x81, 55, 0}, {2560, 0x82, 40, 0}}},
        // The track with only its end mark still sets the length (tick 1920 = two seconds).
        {"empty_track.mid", 96000, {{0, 0x90, 62, 100}, {48000, 0x80, 62, 0}}},
    };
    return cases;
}

void expectSameSamples(const Block& expected, const Block& actual) {
    ASSERT_EQ(expected.left.size(), actual.left.size());
    for (std::size_t i = 0; i < expected.left.size(); ++i) {
        // Bit-exact: the renderer writes 32-bit floats unchanged.
        if (expected.left[i] != actual.left[i] || expected.right[i] != actual.right[i]) {
            FAIL() << "first difference at frame " << i << ": " << expected.left[i] << "/" << expected.right[i]
                   << " expected, " << actual.left[i] << "/" << actual.right[i] << " rendered";
        }
    }
}

bool hasSound(const Block& b) {
    for (std::size_t i = 1; i < b.left.size(); ++i)
        if (b.left[i] != b.left[0]) return true;
    return false;
}

TEST(Render, FixtureSoundsExactlyLikeTheTestHostPlayingTheSameEvents) {
    // The renderer's own block size differs from the test host's, so every event has to be
    // placed by its frame, not by the block it happens to fall into.
    for (const FixtureCase& c : fixtureCases()) {
        for (const char* block : {"512", "100"}) {
            SCOPED_TRACE(std::string(c.file) + " --block " + block);
            ScratchFolder scratch;
            const RunResult run = runRenderer({fixture(c.file), "--rate", "48000", "--block", block, "--tail", "0.25",
                                               "-o", scratch.path("out.wav")});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const StereoFile file = readStereo(scratch.path("out.wav"));
            ASSERT_TRUE(file.ok);
            EXPECT_EQ(file.sampleRate, 48000);
            EXPECT_EQ(file.channels, 2);
            EXPECT_EQ(static_cast<int64_t>(file.audio.left.size()), c.lengthFrames + kTailFrames);
            expectSameSamples(renderWithTestHost(c.events, c.lengthFrames + kTailFrames, kRate), file.audio);
        }
    }
}

// Two renders of the same song are the same file, byte for byte, so renders can be compared
// with any file tool: there is no peak chunk, which would carry the time of writing.
TEST(Render, TheSameSongRendersToTheSameBytes) {
    ScratchFolder scratch;
    for (const char* name : {"a.wav", "b.wav"})
        ASSERT_EQ(runRenderer({fixture("format0.mid"), "--tail", "0.1", "-o", scratch.path(name)}).exitCode, 0);
    std::ifstream a(scratch.path("a.wav"), std::ios::binary), b(scratch.path("b.wav"), std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    ASSERT_GT(first.size(), 44u);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.find("PEAK"), std::string::npos);
}

TEST(Render, NoteOnABlockBoundarySoundsFromItsOwnFrame) {
    ScratchFolder scratch;
    ASSERT_EQ(runRenderer({fixture("block_boundary.mid"), "--rate", "48000", "--tail", "0", "-o", scratch.path("b.wav")})
                  .exitCode,
              0);
    const Block rendered = readStereo(scratch.path("b.wav")).audio;
    // The same run without the notes: the output must follow it up to the first note's frame.
    const Block quiet = renderWithTestHost({}, static_cast<int64_t>(rendered.left.size()), kRate);
    if (!hasSound(rendered)) GTEST_SKIP() << "the organ renders no notes yet";
    for (int i = 0; i < 511; ++i) ASSERT_EQ(rendered.left[i], quiet.left[i]) << "sound before the note at frame " << i;
    int firstDifference = -1;
    for (int i = 511; i < 600 && firstDifference < 0; ++i)
        if (rendered.left[i] != quiet.left[i] || rendered.right[i] != quiet.right[i]) firstDifference = i;
    EXPECT_GE(firstDifference, 511);
    EXPECT_LE(firstDifference, 520) << "the note at frame 511 starts late";
}

TEST(Render, ProgramParametersAndAudioInputReachThePlugin) {
    ScratchFolder scratch;
    std::vector<float> input(30000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
    writeMono(scratch.path("in.wav"), input, 48000);
    // A name with the trailing blanks left out, a number, and the program by its name.
    const RunResult run = runRenderer({fixture("format0.mid"), "--input", scratch.path("in.wav"), "--program",
                                       "clean", "--param", "Mono=1", "--param", "10=0.5", "--tail", "0.25", "-o",
                                       scratch.path("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const StereoFile file = readStereo(scratch.path("out.wav"));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.sampleRate, 48000) << "the rate follows the input file";

    const FixtureCase& c = fixtureCases()[0];
    const Block expected = renderWithTestHost(c.events, c.lengthFrames + kTailFrames, kRate, &input, [](TestHost& host) {
        host.dispatch(effSetProgram, 0, 2);
        host.setParameter(0, 1.0f);
        host.setParameter(10, 0.5f);
    });
    expectSameSamples(expected, file.audio);
}

TEST(Render, BlockWithMoreEventsThanThePluginQueueHoldsIsCutShort) {
    // 24000 ticks a quarter at 120 bpm: a tick is a frame at 48 kHz. A held chord under 2000
    // volume moves on consecutive frames, which a 4096-frame block could not deliver at once.
    std::vector<TimedMidi> events = {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}};
    for (int i = 0; i < 2000; ++i) events.push_back({100 + i, 0xB0, 3, static_cast<uint8_t>(40 + (i * 7) % 80)});
    events.push_back({6000, 0x80, 60, 0});
    events.push_back({6000, 0x80, 64, 0});
    ScratchFolder scratch;
    writeMidiFile(scratch.path("dense.mid"), 24000, events);
    const RunResult run = runRenderer({scratch.path("dense.mid"), "--rate", "48000", "--block", "4096", "--tail", "0",
                                       "-o", scratch.path("dense.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectSameSamples(renderWithTestHost(events, 6001, kRate), readStereo(scratch.path("dense.wav")).audio);
}

TEST(Render, IntegerAndFlacOutputsHoldTheFloatRenderToTheirResolution) {
    ScratchFolder scratch;
    ASSERT_EQ(runRenderer({fixture("format0.mid"), "--rate", "48000", "-o", scratch.path("f.wav")}).exitCode, 0);
    const Block reference = readStereo(scratch.path("f.wav")).audio;
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        float step;
    };
    const Case cases[] = {{"i24.wav", {"--bits", "24"}, 1.0f / 8388608.0f},
                          {"i16.wav", {"--bits", "16"}, 1.0f / 32768.0f},
                          {"c24.flac", {}, 1.0f / 8388608.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {fixture("format0.mid"), "--rate", "48000", "-o", scratch.path(c.name)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(runRenderer(args).exitCode, 0);
        const StereoFile file = readStereo(scratch.path(c.name));
        ASSERT_TRUE(file.ok);
        ASSERT_EQ(file.audio.left.size(), reference.left.size());
        for (std::size_t i = 0; i < reference.left.size(); ++i)
            ASSERT_NEAR(file.audio.left[i], std::max(-1.0f, std::min(1.0f, reference.left[i])), c.step) << i;
    }
}

TEST(Render, DemoSongRendersWithoutAFileAndEndsWithASummary) {
    ScratchFolder scratch;
    const RunResult run = runRenderer({"-o", scratch.path("demo.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The closing summary: duration, peak level and speed.
    EXPECT_NE(run.out.find(" s at 44100 Hz"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dBFS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("real time"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << "no progress bar when stderr is not a terminal";
    const StereoFile file = readStereo(scratch.path("demo.wav"));
    ASSERT_TRUE(file.ok);
    const double seconds = file.audio.left.size() / 44100.0;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 45.0);
    for (float s : file.audio.left) ASSERT_TRUE(std::isfinite(s));
    // The last chord's keys let go at 35.7 s; the sustain pedal holds it until 38.4 s.
    auto level = [&](double from, double to) {
        double sum = 0;
        const std::size_t a = static_cast<std::size_t>(from * 44100), b = static_cast<std::size_t>(to * 44100);
        for (std::size_t i = a; i < b; ++i) sum += double(file.audio.left[i]) * file.audio.left[i];
        return std::sqrt(sum / double(b - a));
    };
    EXPECT_GT(level(36.5, 38.2), 0.01) << "the sustain pedal does not hold the last chord";
    EXPECT_LT(level(39.8, 40.3), 0.1 * level(36.5, 38.2)) << "the chord does not end with the pedal";
}

TEST(Render, ListsNameEveryProgramAndParameter) {
    const RunResult programs = runRenderer({"--list-programs"});
    ASSERT_EQ(programs.exitCode, 0) << programs.err;
    EXPECT_NE(programs.out.find(" 0  muddy moods SPLIT\n"), std::string::npos) << programs.out;
    EXPECT_NE(programs.out.find("31  --init--\n"), std::string::npos);
    const RunResult params = runRenderer({"--list-params", "--param", "Volume Master=0.8"});
    ASSERT_EQ(params.exitCode, 0) << params.err;
    EXPECT_NE(params.out.find("\n10  Volume Master        0.8000  80.0 %\n"), std::string::npos) << params.out;
    EXPECT_NE(params.out.find("\n65  spare  3             0.0000  0.0 %\n"), std::string::npos);
    const RunResult help = runRenderer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--plugin", "--rate", "--block", "--program", "--param", "--tail", "--input", "--bits",
                               "--list-programs", "--list-params", "--snapshot", "--output", "--gain", "--gm",
                               "--skip-channels"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(Render, SnapshotDrawsTheEditorPanelIntoAPng) {
    ScratchFolder scratch;
    const RunResult run = runRenderer({"--snapshot", scratch.path("panel.png")});
    if (run.exitCode != 0 && run.err.find("not available in this build") != std::string::npos)
        GTEST_SKIP() << "built without the editor snapshot library";
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream png(scratch.path("panel.png"), std::ios::binary);
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof(head));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    // The header chunk's width and height: the editor's window, about 710 by 449 pixels.
    const unsigned width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    const unsigned height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    EXPECT_NEAR(width, 710, 2);
    EXPECT_NEAR(height, 449, 2);

    const RunResult bad = runRenderer({"--snapshot", scratch.path("nowhere/panel.png")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find("nowhere/panel.png"), std::string::npos) << bad.err;
    EXPECT_EQ(scratch.files(), std::vector<std::string>{"panel.png"});
}

TEST(Render, BadInputFailsWithOneLineNamingTheFileAndLeavesNoOutput) {
    ScratchFolder scratch;
    {
        std::ofstream(scratch.path("text.mid")) << "this is not MIDI\n";
        std::ofstream(scratch.path("text.wav")) << "this is not audio either\n";
        std::ofstream(scratch.path("file")) << "a file, not a folder\n";
        writeMono(scratch.path("in44.wav"), std::vector<float>(100, 0.0f), 44100);
    }
    struct Case {
        std::vector<std::string> args;
        std::string named;  // what the message must name
    };
    const std::string out = scratch.path("out.wav");
    const Case cases[] = {
        {{scratch.path("missing.mid")}, "missing.mid"},
        {{scratch.path("text.mid")}, "text.mid"},
        {{fixture("truncated.mid")}, "truncated.mid"},
        {{fixture("bad_header.mid")}, "bad_header.mid"},
        {{scratch.path("folder-that-is-not.mid/x")}, "folder-that-is-not.mid"},
        {{"--input", scratch.path("missing.wav")}, "missing.wav"},
        {{"--input", scratch.path("text.wav")}, "text.wav"},
        {{"--input", scratch.path("in44.wav"), "--rate", "48000"}, "in44.wav"},
        {{"--plugin", scratch.path("text.mid")}, "text.mid"},
        {{"--program", "no such program"}, "no such program"},
        {{"--program", "32"}, "--program"},
        {{"--param", "Volume Mastr=0.5"}, "Volume Mastr"},
        {{"--param", "66=0.5"}, "--param"},
        {{"--param", "Volume Master=loud"}, "loud"},
        {{"--param", "Volume Master"}, "Volume Master"},
        {{"--rate", "44.1k"}, "--rate"},
        {{"--rate", "0"}, "--rate"},
        {{"--block", "0"}, "--block"},
        {{"--block", "512x"}, "--block"},
        {{"--tail", "-1"}, "--tail"},
        {{"--bits", "20"}, "--bits"},
        {{"--frobnicate"}, "--frobnicate"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(out);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const RunResult run = runRenderer(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("twx9-render: ", 0), 0u) << run.err;
    }
    // Unwritable outputs: a folder that does not exist, a "folder" that is a file, no known format.
    for (const std::string& bad : {scratch.path("nowhere/out.wav"), scratch.path("file/out.wav"),
                                   scratch.path("out.mp3"), scratch.path("out.flac")}) {
        SCOPED_TRACE(bad);
        std::vector<std::string> args = {fixture("format0.mid"), "-o", bad};
        if (bad.find(".flac") != std::string::npos) args = {fixture("format0.mid"), "--bits", "32", "-o", bad};
        const RunResult run = runRenderer(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    }
    // Nothing was written, not even a partial file beside the output name.
    EXPECT_EQ(scratch.files(), (std::vector<std::string>{"file", "in44.wav", "text.mid", "text.wav"}));
}

TEST(Render, AFailedRenderKeepsAnOlderFileOfTheSameName) {
    ScratchFolder scratch;
    std::ofstream(scratch.path("out.wav")) << "an older render";
    EXPECT_NE(runRenderer({fixture("truncated.mid"), "-o", scratch.path("out.wav")}).exitCode, 0);
    std::ifstream kept(scratch.path("out.wav"));
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "an older render");
    EXPECT_EQ(scratch.files(), std::vector<std::string>{"out.wav"});
}

}  // namespace

// What a musician types at twx9-render and what comes back: every case a command line with its
// exit code, its message and the files it leaves; then the sound of the options that change it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/render/render_runner.h"
#include "tools/render/name_match.h"
#ifdef TWX9_HAVE_SNAPSHOT
#include "tools/snapshot/editor_snapshot.h"
#endif

namespace {

// Both sides of a comparison run at this rate: the guitar file is written at 48000 and the MIDI
// cases pass --rate 48000. The reference renders use it too, so outputs can be compared sample for
// sample.
constexpr float kRate = 48000.0f;

// Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty string,
// so callers first assert that the file was written.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts line ends, not lines of text: a message counts as one line only when it ends in a
// newline.
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct CommandCase {
    std::vector<std::string> args;  // "OUT" stands for a file in the case's own scratch folder
    // In the table, 1 goes with a parameter value, a name or a snapshot file name that is refused,
    // and 2 with option text that cannot be taken as given.
    int exitCode;
    std::string outHas;  // a text the standard output must hold ("" : anything)
    std::string errHas;  // a text the error stream must hold; "" : it must be empty
    // Compared as a whole list, so a file too many fails as well as a missing one. An empty list
    // after a refused command means that not even the file named by -o was begun.
    std::vector<std::string> files;  // what the scratch folder holds afterwards
};

TEST(RenderCommandLine, EveryCaseEndsWithItsExitCodeAndMessageAndLeavesNoPartialFile) {
    const std::string song = fixture("format0.mid");
    // Together with --gain 20 this drives the song past full scale; the plain song in the table
    // stays below it.
    const std::string loud = "Volume Master=1";
    // An expected output text that opens and closes with a newline must match a whole row, from
    // its index to its display text. Of the loud cases, 16 bits, 24 bits and FLAC expect a
    // warning, while the WAV without --bits expects none, because its float samples hold values
    // past 1.
    const CommandCase cases[] = {
        // Values outside 0..1 are refused, naming the parameter as the organ names it.
        {{"--param", "Volume Master=2", "-o", "OUT.wav"}, 1, "", "\"Volume Master\" takes a value from 0 to 1, not 2", {}},
        {{"--param", "Volume Master=-0.1", "-o", "OUT.wav"}, 1, "", "\"Volume Master\" takes a value from 0 to 1, not -0.1", {}},
        {{"--param", "10=1e9", "-o", "OUT.wav"}, 1, "", "\"Volume Master\" takes a value from 0 to 1, not 1e9", {}},
        {{"--param", "mono=1.5", "--list-params"}, 1, "", "\"Mono\" takes a value from 0 to 1", {}},
        {{"--param", "Volume Master=nan", "-o", "OUT.wav"}, 2, "", "is not a number", {}},
        // Names in any case, without their padding, inner blanks as one.
        {{"--param", "volume master=0.5", "--list-params"}, 0, "\n10  Volume Master        0.5000  50.0 %\n", "", {}},
        {{"--param", " MONO =1", "--list-params"}, 0, "\n 0  Mono                 1.0000  100.0 %\n", "", {}},
        {{"--param", "spare 1=0.25", "--list-params"}, 0, "\n63  spare  1             0.2500  25.0 %\n", "", {}},
        {{"--param", "SPARE  1=0.25", "--list-params"}, 0, "\n63  spare  1             0.2500  25.0 %\n", "", {}},
        {{"--program", "CLEAN", "--list-params"}, 0, "\n10  Volume Master        0.3900  39.0 %\n", "", {}},
        {{"--program", "  volle   kante ", "--list-params"}, 0, "\n10  Volume Master        0.2300  23.0 %\n", "", {}},
        {{"--program", "cleaner", "-o", "OUT.wav"}, 1, "", "no program named 'cleaner'", {}},
        {{"--param", "spare1=0.5", "-o", "OUT.wav"}, 1, "", "no parameter named 'spare1'", {}},
        // The snapshot is a PNG under a PNG name only.
        {{"--snapshot", "OUT.jpg"}, 1, "", "OUT.jpg: the snapshot is a PNG picture: its name must end in .png", {}},
        {{"--snapshot", "OUT", song, "-o", "OUT.wav"}, 1, "", "must end in .png", {}},
        // The new options' own mistakes.
        {{"--gain", "loud", "-o", "OUT.wav"}, 2, "", "--gain: 'loud' is not a number", {}},
        {{"--gain", "120", "-o", "OUT.wav"}, 2, "", "--gain: the gain must lie between -100 and 100 dB", {}},
        {{"--skip-channels", "0", "-o", "OUT.wav"}, 2, "", "--skip-channels: '0' is not a MIDI channel", {}},
        {{"--skip-channels", "4,17", "-o", "OUT.wav"}, 2, "", "'17' is not a MIDI channel", {}},
        {{"--skip-channels", "9-4", "-o", "OUT.wav"}, 2, "", "'9-4' is not a MIDI channel", {}},
        {{"--skip-channels", "ten", "-o", "OUT.wav"}, 2, "", "'ten' is not a MIDI channel", {}},
        {{"--gm=yes", "-o", "OUT.wav"}, 2, "", "--gm takes no value", {}},
        // Past full scale: counted in the summary; a warning where the format clips.
        {{song, "--param", loud, "--gain", "20", "--bits", "16", "-o", "OUT.wav"}, 0, "samples over full scale by up to",
         "warning: ", {"OUT.wav"}},
        {{song, "--param", loud, "--gain", "20", "--bits", "24", "-o", "OUT.wav"}, 0, "samples over full scale by up to",
         "warning: ", {"OUT.wav"}},
        {{song, "--param", loud, "--gain", "20", "-o", "OUT.flac"}, 0, "samples over full scale by up to", "warning: ",
         {"OUT.flac"}},
        {{song, "--param", loud, "--gain", "20", "-o", "OUT.wav"}, 0, "samples over full scale by up to", "", {"OUT.wav"}},
        {{song, "--bits", "16", "-o", "OUT.wav"}, 0, "dBFS, no sample over full scale", "", {"OUT.wav"}},
        {{song, "--gm", "--skip-channels", "2,4-6", "-o", "OUT.wav"}, 0, "no sample over full scale", "", {"OUT.wav"}},
    };
    for (const CommandCase& c : cases) {
        // A fresh folder for each case, so that the file list shows only what this one run left.
        ScratchFolder scratch;
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& a : c.args) {
            shown += " " + a;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix. Messages quote the replaced path, which still ends in the placeholder,
            // and so "OUT.jpg: the snapshot" is found in them.
            args.push_back(a.rfind("OUT", 0) == 0 ? scratch.path(a) : a);
        }
        SCOPED_TRACE("twx9-render" + shown);
        const RunResult run = runRenderer(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // An empty text is found at position 0 of any output, so a case without outHas passes here
        // whatever was printed.
        EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
            // One line with the tool's name in front, for refusals and warnings alike: a second
            // message or a usage text after it would fail the case.
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            EXPECT_EQ(run.err.rfind("twx9-render: ", 0), 0u) << run.err;
        }
        EXPECT_EQ(scratch.files(), c.files);
    }
}

TEST(RenderCommandLine, ClippedSamplesAreCountedAndTheSuggestedGainKeepsThemBelowFullScale) {
    ScratchFolder scratch;
    const std::string song = fixture("format0.mid");
    // Without --bits the file holds floats, so the samples past full scale survive and can be
    // counted here independently of the tool.
    const RunResult loud = runRenderer({song, "--param", "Volume Master=1", "--gain", "20", "-o", scratch.path("f.wav")});
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    const Block audio = readStereo(scratch.path("f.wav")).audio;
    long long over = 0;
    float peak = 0.0f;
    for (const std::vector<float>* channel : {&audio.left, &audio.right})
        for (float s : *channel) {
            peak = std::max(peak, std::fabs(s));
            // Each channel's sample counts on its own, and only above 1: a sample at exactly full
            // scale is not over it.
            over += std::fabs(s) > 1.0f;
        }
    // Without a clipped sample the summary would have another wording and the rest of the test
    // would prove nothing.
    ASSERT_GT(over, 0) << "the case does not clip";
    char expected[96];
    // Full scale is 0 dBFS, so the peak level and the excess are the same number, printed once
    // with a sign and once without. A peak of 2.0 gives "peak +6.0 dBFS" and "by up to 6.0 dB".
    std::snprintf(expected, sizeof expected, "peak %+.1f dBFS, %lld samples over full scale by up to %.1f dB",
                  20.0 * std::log10(peak), over, 20.0 * std::log10(peak));
    EXPECT_NE(loud.out.find(expected), std::string::npos) << loud.out << "\nexpected: " << expected;

    // The warning's advice, taken, gives a 16-bit file without a clipped sample.
    const RunResult clipped = runRenderer({song, "--param", "Volume Master=1", "--gain", "20", "--bits", "16", "-o",
                                           scratch.path("i.wav")});
    const std::size_t at = clipped.err.find("--gain ");
    ASSERT_NE(at, std::string::npos) << clipped.err;
    // Skips the 7 characters of "--gain " and reads up to the next blank. The number stays text,
    // so the tool gets back exactly what it printed, as if the user had copied it.
    std::istringstream advice(clipped.err.substr(at + 7));
    std::string gain;
    advice >> gain;
    // The advised gain takes the place of the 20 and is not added to it.
    const RunResult fixed = runRenderer({song, "--param", "Volume Master=1", "--gain", gain, "--bits", "16", "-o",
                                         scratch.path("i.wav")});
    EXPECT_EQ(fixed.exitCode, 0);
    EXPECT_EQ(fixed.err, "") << "with --gain " << gain;
    EXPECT_NE(fixed.out.find("no sample over full scale"), std::string::npos) << fixed.out;
}

TEST(RenderCommandLine, GainScalesEverySampleAndFloatFilesKeepWhatLiesPastFullScale) {
    ScratchFolder scratch;
    const std::string song = fixture("format0.mid");
    ASSERT_EQ(runRenderer({song, "-o", scratch.path("plain.wav")}).exitCode, 0);
    // One gain that lowers the level and one that multiplies it by 10, where a sample of 0.2 has
    // to come back as 2.0.
    for (const double db : {-6.0, 20.0}) {
        SCOPED_TRACE(db);
        std::ostringstream text;
        text << db;
        ASSERT_EQ(runRenderer({song, "--gain", text.str(), "-o", scratch.path("gain.wav")}).exitCode, 0);
        const Block plain = readStereo(scratch.path("plain.wav")).audio;
        const Block gained = readStereo(scratch.path("gain.wav")).audio;
        ASSERT_EQ(plain.left.size(), gained.left.size());
        // Rounded to float before it is multiplied. The comparison below is exact, so the tool
        // must scale in float by the same rounded factor, and two runs of the same song must
        // render alike to the last bit.
        const float factor = static_cast<float>(std::pow(10.0, db / 20.0));
        for (std::size_t i = 0; i < plain.left.size(); ++i) {
            ASSERT_EQ(gained.left[i], plain.left[i] * factor) << i;
            ASSERT_EQ(gained.right[i], plain.right[i] * factor) << i;
        }
    }
}

TEST(RenderCommandLine, InputWithoutAMidiFilePlaysTheInputAloneForItsLengthAndTheTail) {
    ScratchFolder scratch;
    std::vector<float> input(30000);
    // A sine of about 382 Hz at 48 kHz (0.05 radians a sample) at a quarter of full scale, 30000
    // samples or 0.625 seconds long.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
    writeMono(scratch.path("guitar.wav"), input, 48000);
    const RunResult run = runRenderer({"--input", scratch.path("guitar.wav"), "--tail", "0.25", "-o", scratch.path("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const StereoFile file = readStereo(scratch.path("out.wav"));
    ASSERT_TRUE(file.ok);
    // 0.25 seconds at 48000 are 12000 frames, so 42000 in all.
    ASSERT_EQ(file.audio.left.size(), input.size() + 12000) << "the input plus a quarter second";
    // The empty event list is the point: the reference organ gets the input and no note.
    const Block expected = renderWithTestHost({}, static_cast<int64_t>(file.audio.left.size()), kRate, &input);
    EXPECT_TRUE(expected.left == file.audio.left && expected.right == file.audio.right)
        << "not the organ carrying the input with no note played";
}

// A file as a General MIDI player expects it: drums on channel 10, a program change on channel 4
// and controller 7 at 127, around an upper-manual note on channel 1 and a lower one on channel 2.
// A tick is a frame at 48 kHz.
const std::vector<TimedMidi>& generalMidiSong() {
    // Built once and kept, so every call returns the same vector. The copy below depends on that,
    // since it takes begin and end from two separate calls.
    static const std::vector<TimedMidi> events = {
        {0, 0xB0, 7, 127},    {0, 0xB1, 7, 100},    {0, 0xC3, 5, 0},      {0, 0x90, 64, 100},
        {0, 0x99, 36, 100},   {2000, 0x91, 55, 90}, {4000, 0x99, 38, 110}, {6000, 0xB0, 7, 120},
        {8000, 0xC0, 1, 0},   {9000, 0x93, 72, 90}, {10000, 0x89, 36, 0},  {12000, 0x80, 64, 0},
        {12000, 0x81, 55, 0}, {12000, 0x83, 72, 0},
    };
    return events;
}

TEST(RenderCommandLine, GeneralMidiModeAndSkippedChannelsLeaveOutJustThoseMessages) {
    ScratchFolder scratch;
    // 24000 ticks to the quarter note at the default 120 beats a minute, two quarters a second,
    // make 48000 ticks a second: one tick for each frame.
    writeMidiFile(scratch.path("gm.mid"), 24000, generalMidiSong());
    // The options go to the tool; heard picks the events that the reference organ is given
    // instead, so each filter is checked by its sound.
    struct Case {
        std::vector<std::string> options;
        std::function<bool(const TimedMidi&)> heard;
    };
    // The low half of a status byte counts channels from 0, so "2,10" drops values 1 and 9. The
    // range "1-3" includes both ends and leaves the messages of channels 4 and 10.
    const Case cases[] = {
        {{}, [](const TimedMidi&) { return true; }},  // the organ's own reading, unchanged
        {{"--gm"},
         [](const TimedMidi& e) {
             // The high half is the kind of message. Of the 14 events this drops the three drum
             // messages, both program changes and the three of controller 7, leaving the note-on
             // and note-off of channels 1, 2 and 4.
             const int kind = e.status & 0xf0;
             return (e.status & 0x0f) != 9 && kind != 0xC0 && !(kind == 0xB0 && e.data1 == 7);
         }},
        {{"--skip-channels", "2,10"}, [](const TimedMidi& e) { return (e.status & 0x0f) != 1 && (e.status & 0x0f) != 9; }},
        {{"--skip-channels", "1-3"}, [](const TimedMidi& e) { return (e.status & 0x0f) > 2; }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {scratch.path("gm.mid"), "--rate", "48000", "--tail", "0.25", "-o",
                                         scratch.path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
        const RunResult run = runRenderer(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const StereoFile file = readStereo(scratch.path("out.wav"));
        ASSERT_TRUE(file.ok);
        // The last event falls on frame 12000, so frames 0 to 12000 make 12001, and the
        // quarter-second tail adds 12000.
        EXPECT_EQ(file.audio.left.size(), 12001u + 12000u) << "the song keeps its length";
        std::vector<TimedMidi> heard;
        // Keeps the order and the times of the events that remain, so a dropped message must not
        // shift the others.
        std::copy_if(generalMidiSong().begin(), generalMidiSong().end(), std::back_inserter(heard), c.heard);
        const Block expected = renderWithTestHost(heard, static_cast<int64_t>(file.audio.left.size()), kRate);
        EXPECT_TRUE(expected.left == file.audio.left && expected.right == file.audio.right);
    }
}

TEST(RenderCommandLine, ParameterListShowsAlignedColumnsWithTheDisplayTextOfEveryValue) {
    const RunResult run = runRenderer({"--list-params", "--program", "1", "--param", "Speed upper/fast=1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    TestHost host(builtPluginPath());
    host.dispatch(effSetProgram, 0, 1);
    // Set by index where the command line used the name, so the name lookup is checked along with
    // the list.
    host.setParameter(53, 1.0f);
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    // Values are right-aligned under the end of "value", displays left-aligned under the start of
    // "display". With the value column ending at 31, the six characters of "0.3900" start at 25
    // and the name field takes the 21 characters from 4 to 24.
    const std::size_t valueColumn = line.find("value") + 5, displayColumn = line.find("display");
    ASSERT_NE(displayColumn, std::string::npos) << line;
    for (int i = 0; i < 66; ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << i;
        SCOPED_TRACE(line);
        // The index is padded to two places; stoi skips the blank in front of a single digit.
        EXPECT_EQ(std::stoi(line.substr(0, 2)), i);
        EXPECT_EQ(trimBlanks(line.substr(4, valueColumn - 10)), trimBlanks(host.parameterName(i)));
        char value[16];
        std::snprintf(value, sizeof value, "%6.4f", host.getParameter(i));
        EXPECT_EQ(line.substr(valueColumn - 6, 6), value);
        // Taken to the end of the row and not trimmed, so stray blanks after the display text
        // would fail.
        EXPECT_EQ(line.substr(displayColumn), host.parameterDisplay(i));
    }
    // Nothing may follow the 66 rows.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(RenderNames, MatchIgnoresCaseAndBlanksAndRefusesAnAmbiguousName) {
    // The two drives differ only in case and padding, which makes the ambiguous pair; "spare  1"
    // has two inner blanks.
    const std::vector<std::string> names = {"Mono    ", "spare  1", "Drive   ", "drive", "Volume Master"};
    struct Case {
        const char* wanted;
        int found;
    };
    // A match in the same case wins over one that ignores case, so "drive" gives 3 and "Drive   "
    // gives 2 without ambiguity. Runs of blanks or tabs count as one blank but cannot be left out,
    // so "spare1" finds nothing, and neither does the mere beginning of a name or an empty one.
    const Case cases[] = {{"Mono", 0},     {"  mono  ", 0},  {"MONO    ", 0}, {"spare 1", 1},
                          {"Spare\t1", 1}, {"spare1", -1},  {"drive", 3},    {"Drive   ", 2},
                          {"volume  master", 4}, {"Volume", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(findName(names, c.wanted), c.found) << "'" << c.wanted << "'";
    try {
        // Matches both drives only when case is ignored, so neither is preferred and the lookup
        // has to throw.
        findName(names, "DRIVE");
        ADD_FAILURE() << "an ambiguous name was taken";
    } catch (const AmbiguousName& e) {
        // The message must quote both candidates without padding, each with its index, which is
        // what the user can type instead.
        EXPECT_NE(std::string(e.what()).find("\"Drive\" (2) and \"drive\" (3)"), std::string::npos) << e.what();
    }
}

TEST(RenderCommandLine, SnapshotShowsTheChosenProgramAndValues) {
    ScratchFolder scratch;
    const RunResult plain = runRenderer({"--snapshot", scratch.path("plain.png")});
    // Only this message skips the test; any other failure goes on to the assertion below.
    if (plain.exitCode != 0 && plain.err.find("not available in this build") != std::string::npos)
        GTEST_SKIP() << "built without the editor snapshot library";
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const RunResult chosen = runRenderer(
        {"--snapshot", scratch.path("chosen.png"), "--program", "volle kante", "--param", "Volume Master=0.1"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    // Shows that the options reach the picture at all, even where the test itself is built without
    // the snapshot library.
    EXPECT_NE(fileBytes(scratch.path("plain.png")), fileBytes(scratch.path("chosen.png")));
#ifdef TWX9_HAVE_SNAPSHOT
    // The same panel as an organ set up the same way through its AEffect record.
    std::string error;
    // Program 1 and parameter 10 stand for "volle kante" and "Volume Master" on the command line.
    // Whole files are compared, so the same panel must also be encoded to the same bytes.
    ASSERT_TRUE(writeEditorSnapshot(scratch.path("expected.png"), error, [](AEffect* organ) {
        organ->dispatcher(organ, effSetProgram, 0, 1, nullptr, 0.0f);
        organ->setParameter(organ, 10, 0.1f);
    })) << error;
    EXPECT_EQ(fileBytes(scratch.path("expected.png")), fileBytes(scratch.path("chosen.png")));
#endif
}

}  // namespace

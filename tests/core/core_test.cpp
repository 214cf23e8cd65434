// The core as a binding drives it: parameter changes at a frame, what it tells its binding,
// and the whole state saved and loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/organ_state.h"
#include "params/parameter_ids.h"
#include "tests/core/core_host.h"
#include "tests/host/seeded_dice.h"

namespace {

// Everything the organ tells its binding, in order.
struct Heard {
    char kind;  // 'p' parameter, 'b' and 'e' gesture, 'g' program, 'a' all values
    // The parameter for 'p', 'b' and 'e', the program number for 'g', and 0 for 'a', which
    // concerns no single one.
    int32_t index;
    // Set only for 'p'; the other kinds store 0, so that whole entries can be compared.
    float value;
    // Lets a test compare the whole list with an expected one, order and exact float values
    // included.
    bool operator==(const Heard& o) const { return kind == o.kind && index == o.index && value == o.value; }
};

class RecordingListener : public OrganListener {
public:
    std::vector<Heard> heard;
    void parameterChanged(int32_t index, float value) override { heard.push_back({'p', index, value}); }
    void gestureBegan(int32_t index) override { heard.push_back({'b', index, 0.0f}); }
    void gestureEnded(int32_t index) override { heard.push_back({'e', index, 0.0f}); }
    void programChanged(int32_t program) override { heard.push_back({'g', program, 0.0f}); }
    void allValuesChanged() override { heard.push_back({'a', 0, 0.0f}); }
};

// A warm organ holding a chord on the upper manual, every effect on.
void holdChord(CoreHost& host) {
    // The warm-up runs first, because sendMidi drops its messages while the organ does not accept
    // MIDI.
    host.endWarmUp();
    for (int index : {kUpperVibratoOn, kValveOn, kSpeakersOn}) host.setParameter(index, 1.0f);
    host.sendMidi({{0x90, 60, 100, 0}, {0x90, 64, 100, 0}, {0x90, 67, 100, 0}});
    // 4096 is a multiple of both block sizes used here, 512 and 1024, so the chord has sounded
    // equally long, in whole blocks, in either kind of host.
    host.render(4096);
}

// Compares bits, not values: 0.0 and -0.0 differ here though == calls them equal. The sizes are
// checked first, so memcmp never reads past the shorter vector.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Gives -1 when the common length agrees, even if one vector is longer; only sameBits notices a
// difference in length.
int firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(SampleAccurate, AChangeAtAFrameTakesEffectThereAndNotBefore) {
    struct Case {
        const char* what;
        int32_t index;
        float value;
    };
    // Each value must differ from what the held chord already uses, or the outputs would never
    // part and firstDifference would give -1.
    const Case cases[] = {
        {"Volume Master", kVolumeMaster, 0.2f},
        {"a drawbar", kUpperDrawbar16 + 3, 0.0f},
        {"the valve's drive", kDrive, 0.9f},
    };
    for (const Case& c : cases) {
        // The first two frames, one in the middle and the last of a 512-frame block. At 0 the
        // split organ renders an empty first part; at 511 a single frame is left for the second.
        for (int32_t frame : {0, 1, 100, 511}) {
            SCOPED_TRACE(std::string(c.what) + " at frame " + std::to_string(frame));
            CoreHost unchanged;
            // Rendering moves an organ on, so each case and frame gets three new ones, brought to
            // the same point by holdChord.
            holdChord(unchanged);
            const CoreHost::Block plain = unchanged.render(512);

            CoreHost queued;
            holdChord(queued);
            queued.core().queueParameter(c.index, c.value, frame);
            const CoreHost::Block changed = queued.render(512);
            EXPECT_EQ(queued.getParameter(c.index), c.value);

            // The same change set between two blocks that meet at that frame.
            CoreHost split;
            holdChord(split);
            CoreHost::Block between = split.render(frame);
            split.setParameter(c.index, c.value);
            const CoreHost::Block after = split.render(512 - frame);
            between.left.insert(between.left.end(), after.left.begin(), after.left.end());

            // This checks both sides of the frame: an earlier difference would mean the change
            // leaked backwards, a later one that it came late.
            EXPECT_EQ(firstDifference(plain.left, changed.left), frame);
            EXPECT_TRUE(sameBits(changed.left, between.left)) << "first difference at "
                                                             << firstDifference(changed.left, between.left);
        }
    }
}

TEST(SampleAccurate, TheSameChangeInOneBlockOrInTheSecondOfTwoGivesTheSameBits) {
    // CoreHost::render cuts at the block size, so with the default 512 the frames 700 and 900
    // would lie beyond the first block rendered.
    CoreHost::Options longBlocks;
    longBlocks.blockSize = 1024;
    CoreHost one(longBlocks);
    holdChord(one);
    one.core().queueParameter(kVolumeMaster, 0.3f, 700);
    one.core().queueParameter(kUpperDrawbar16, 1.0f, 900);
    const CoreHost::Block whole = one.render(1024);

    CoreHost two;
    holdChord(two);
    CoreHost::Block first = two.render(512);
    // Frames count from the start of the next block rendered: 700 becomes 188 and 900 becomes 388
    // in the second block.
    two.core().queueParameter(kVolumeMaster, 0.3f, 700 - 512);
    two.core().queueParameter(kUpperDrawbar16, 1.0f, 900 - 512);
    const CoreHost::Block second = two.render(512);
    first.left.insert(first.left.end(), second.left.begin(), second.left.end());
    first.right.insert(first.right.end(), second.right.begin(), second.right.end());
    EXPECT_TRUE(sameBits(whole.left, first.left));
    EXPECT_TRUE(sameBits(whole.right, first.right));
}

TEST(SampleAccurate, TheHostsOwnChangesAreNotToldBackAndBadOnesAreNothing) {
    CoreHost host;
    RecordingListener listener;
    // Attached before the warm-up and never cleared, so the empty list at the end also covers the
    // warm-up and the resume.
    host.core().setListener(&listener);
    host.endWarmUp();
    const float before = host.getParameter(kDrive);
    host.core().queueParameter(kDrive, 0.7f, 10);
    // The bad values come at later frames than the good 0.7, so one that was accepted would
    // overwrite it and show in the final reading.
    host.core().queueParameter(kDrive, NAN, 20);
    host.core().queueParameter(kDrive, INFINITY, 30);
    // Parameters run from 0 to 65, so 66 and -1 are the nearest indices outside on either side.
    host.core().queueParameter(66, 0.5f, 40);
    host.core().queueParameter(-1, 0.5f, 40);
    host.render(64);
    // Makes sure that 0.7 is a real change and not the value the organ began with.
    EXPECT_NE(before, 0.7f);
    EXPECT_EQ(host.getParameter(kDrive), 0.7f);
    EXPECT_TRUE(listener.heard.empty());
    // The listener is declared after the host and so destroyed before it; detaching it leaves the
    // organ no pointer to a dead object.
    host.core().setListener(nullptr);
}

TEST(CoreListener, TheBindingHearsWhatMidiAndTheEditorChanged) {
    CoreHost host;
    RecordingListener listener;
    host.core().setListener(&listener);
    host.endWarmUp();
    listener.heard.clear();
    // Controller 75 on channel 1 moves the upper 16' drawbar; a program change switches.
    host.sendMidi({{0xb0, 75, 127, 3}, {0xc0, 5, 0, 9}});
    // Both offsets, 3 and 9, lie within these 32 frames, so both messages are due in this one
    // render.
    host.render(32);
    // Controller value 127 arrives as 1.0. The program change is told as one 'g' entry, with no
    // entry for each value it brings.
    const std::vector<Heard> midi = {{'p', kUpperDrawbar16, 1.0f}, {'g', 5, 0.0f}};
    EXPECT_EQ(listener.heard, midi);

    listener.heard.clear();
    host.core().beginGesture(kDrive);
    host.core().editParameter(kDrive, 0.25f);
    host.core().endGesture(kDrive);
    host.core().beginGesture(kProgramSelect);  // not a parameter: no gesture for the host
    const std::vector<Heard> edit = {{'b', kDrive, 0.0f}, {'p', kDrive, 0.25f}, {'e', kDrive, 0.0f}};
    // Nothing was rendered since the edit: the editor's calls reach the listener at once, not with
    // the next block.
    EXPECT_EQ(listener.heard, edit);
    EXPECT_EQ(host.getParameter(kDrive), 0.25f);
    host.core().setListener(nullptr);
}

namespace {

// Every program edited and renamed, then program 7 selected.
void editWholeBank(OrganCore& organ) {
    // The fixed seed gives the same bank on every call and every run.
    SeededDice dice{77};
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        // Selected first, because setParameter and setProgramName act on the current program.
        organ.setProgram(p);
        for (int32_t i = 0; i < kNumParameters; ++i) organ.setParameter(i, dice.unit());
        // The two escaped bytes are one UTF-8 letter. With a two-digit number the name takes 23
        // bytes, which with its terminator fills the 24 bytes a state keeps for it.
        const std::string name = "Edit " + std::to_string(p) + " \xc3\xa4 drawbars out";
        organ.setProgramName(name.c_str());
    }
    organ.setProgram(7);
    // A finite value outside 0..1 is kept as a host's setParameter keeps it.
    organ.setParameter(kVolumeMaster, 1.5f);
}

}  // namespace

TEST(OrganState, AFreshOrganLoadingASavedStateHasItsProgramsAndSound) {
    CoreHost saver;
    editWholeBank(saver.core());
    const std::vector<uint8_t> blob = saver.core().saveState();
    ASSERT_EQ(blob.size(), OrganCore::kStateSize);
    // A 12-byte header, then 32 programs of 66 four-byte values and a 24-byte name: 12 + 32 * (264
    // + 24) = 9228.
    EXPECT_EQ(blob.size(), 9228u);

    CoreHost loader;
    RecordingListener listener;
    loader.core().setListener(&listener);
    std::string why;
    ASSERT_TRUE(loader.core().loadState(blob.data(), blob.size(), &why)) << why;
    loader.core().setListener(nullptr);
    EXPECT_EQ(loader.core().getProgram(), 7);
    ASSERT_FALSE(listener.heard.empty());
    // Other notices may come before, but the last must tell the binding to read everything again,
    // when all values are in place.
    EXPECT_EQ(listener.heard.back().kind, 'a');
    // programName and programValue read any stored program without selecting it; getParameter
    // below reads the values in use, those of program 7.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        char a[64], b[64];
        ASSERT_TRUE(saver.core().programName(p, a, sizeof a));
        ASSERT_TRUE(loader.core().programName(p, b, sizeof b));
        EXPECT_STREQ(a, b);
        for (int32_t i = 0; i < kNumParameters; ++i)
            ASSERT_EQ(saver.core().programValue(p, i), loader.core().programValue(p, i)) << p << " " << i;
    }
    for (int32_t i = 0; i < kNumParameters; ++i) EXPECT_EQ(saver.getParameter(i), loader.getParameter(i)) << i;
    EXPECT_EQ(loader.getParameter(kVolumeMaster), 1.5f);
    // Saved again, the loaded organ gives the same bytes.
    EXPECT_EQ(loader.core().saveState(), blob);

    // Both from silence, through their warm-up, the same chord: the same sound.
    const std::vector<CoreHost::Midi> chord = {{0x90, 48, 90, 5}, {0x90, 55, 90, 5}, {0x91, 60, 90, 7},
                                               {0x92, 36, 90, 9}};
    std::vector<CoreHost::Block> sound;
    // Neither organ has rendered anything yet, so both go through the same frames from their start
    // and can be compared bit by bit.
    for (CoreHost* host : {&saver, &loader}) {
        host->endWarmUp();
        host->sendMidi(chord);
        sound.push_back(host->render(44100));
    }
    EXPECT_TRUE(sameBits(sound[0].left, sound[1].left));
    EXPECT_TRUE(sameBits(sound[0].right, sound[1].right));
    // Two silent organs would also match, so the chord must really be heard.
    float peak = 0.0f;
    for (float x : sound[1].left) peak = std::fmax(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f);
}

TEST(OrganState, ABadStateIsRefusedWithItsReasonAndChangesNothing) {
    CoreHost source;
    editWholeBank(source.core());
    const std::vector<uint8_t> good = source.core().saveState();
    const std::size_t firstValue = organState::kHeaderBytes;
    // The last field of the state is the name of program 31; the four bytes before it are that
    // program's parameter 65.
    const std::size_t lastName = organState::kSize - organState::kNameBytes;

    // Gives a copy of the good state with one little-endian word replaced: version 2 at byte 4
    // becomes 02 00 00 00. The good state itself stays as it was.
    auto withWord = [&](std::size_t at, uint32_t word) {
        std::vector<uint8_t> blob = good;
        for (int b = 0; b < 4; ++b) blob[at + b] = static_cast<uint8_t>(word >> (8 * b));
        return blob;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        const char* reason;  // a word the refusal names
    };
    // Each case spoils one thing in a good state, so the reason given can be matched to it.
    // 0x7fc00000 is a NaN and 0x7f800000 infinity as float bits.
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"the header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "truncated"},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
        {"one byte too many", [&] { auto b = good; b.push_back(0); return b; }(), "oversized"},
        {"a wrong magic", [&] { auto b = good; b[0] = 'X'; return b; }(), "magic"},
        {"version 2", withWord(4, 2), "version 2"},
        {"version 0", withWord(4, 0), "version 0"},
        {"program 32 current", withWord(8, 32), "current program"},
        {"a NaN value", withWord(firstValue + 4 * 5, 0x7fc00000u), "parameter 5"},
        {"an infinite value", withWord(lastName - 4, 0x7f800000u), "program 31, parameter 65"},
        {"a name without terminator", [&] {
             auto b = good;
             // Fills the whole field, so that no zero byte is left to end the name.
             std::memset(b.data() + lastName, 'a', organState::kNameBytes);
             return b;
         }(), "terminator"},
    };

    // This organ's program, drive and name differ from the source's, so even a partly applied
    // state would show. The faults near the end catch a load that writes values before it has
    // checked them all.
    CoreHost organ;
    organ.core().setProgram(3);
    organ.setParameter(kDrive, 0.123f);
    organ.core().setProgramName("kept");
    const std::vector<uint8_t> before = organ.core().saveState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(organ.core().loadState(c.blob.data(), c.blob.size(), &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(organ.core().saveState(), before);
        EXPECT_EQ(organ.core().getProgram(), 3);
        EXPECT_EQ(organ.getParameter(kDrive), 0.123f);
    }
    // A null pointer with a length is refused too, here without asking for the reason.
    EXPECT_FALSE(organ.core().loadState(nullptr, 100));
    EXPECT_EQ(organ.core().saveState(), before);
}

// The display: start-up sequence, program read-out and stepping, split learning.
#include "editor_fixture.h"

// Drives the display through the clock, scripted mouse drags and MIDI notes, then reads back its
// text lines, bar and lamps. The start-up tests use DisplayTest, which leaves opening to the test,
// because they check the first idles one by one. OpenDisplayTest opens the window and runs the
// sequence to its end first, so that program stepping and split learning start from the normal
// read-out. Time moves only when a test advances it, so each expected screen belongs to an exact
// elapsed time.
class DisplayTest : public EditorTest {};

TEST_F(DisplayTest, StartUpSequenceRunsOnTheClock) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(plugin->isMuted());
    idleAfter(0);  // e = 0
    EXPECT_EQ(line(1), "=== Klingelstein Sonax ===");
    EXPECT_EQ(line(2), "Loading Klinge/OS V3");
    EXPECT_EQ(line(3), "");
    for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 1.0f);
    EXPECT_LT(display()->getBar(), 0.0f);

    // The clock now stands at 500 ms, but the result of this step shows only at the next idle, so
    // two idles are needed to reach a given elapsed time.
    idleAfter(500);  // e = 0 still: the step uses the elapsed time of the previous idle
    idleAfter(100);  // e = 500
    // 500 ms of the first second fills half the bar. Once that second is over the bar turns
    // negative again, as it was at the start.
    EXPECT_FLOAT_EQ(display()->getBar(), 0.5f);
    EXPECT_TRUE(plugin->isMuted());
    EXPECT_FALSE(plugin->isWarmedUp());

    idleAfter(500);  // e = 600
    idleAfter(100);  // e = 1100
    EXPECT_LT(display()->getBar(), 0.0f);
    EXPECT_EQ(line(1), "===    PLEASE DONATE   ===");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), "have fun");
    EXPECT_EQ(line(4), "   jbq");
    EXPECT_FALSE(plugin->isMuted()) << "the sequence lifts the start-up silence after one second";
    EXPECT_TRUE(plugin->isWarmedUp());
    EXPECT_TRUE(editor->isBooting());

    idleAfter(2500);  // e = 1200
    idleAfter(50);    // e = 3700
    EXPECT_FALSE(editor->isBooting());
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P00");
    EXPECT_EQ(line(2), "muddy moods SPLIT");
    EXPECT_EQ(line(3), "have fun");
    EXPECT_EQ(line(4), "");
    // The idle that ends the sequence leaves the lamps lit; one more idle is needed to darken
    // them. That is why finishStartUp adds an idle after booting has ended.
    for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 1.0f);
    idleAfter(50);
    for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 0.0f) << "lamps go dark";
}

TEST_F(DisplayTest, SecondOpenShowsTheProgramAtOnceWithoutTheSequence) {
    ASSERT_TRUE(open());
    finishStartUp();
    close();
    // The program changes while no window exists, so the new window has to read it from the
    // plug-in when it opens.
    dispatch(effSetProgram, 0, 7);
    ASSERT_TRUE(open());
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P07");
    EXPECT_EQ(line(2), "NHL");
    EXPECT_EQ(line(3), "");
    // Quiet for 200 ms, then lamps and caption run.
    playMidi(0x90, 60, 100);
    // At 150 ms the lamp request is held back, not dropped: the idle at 250 ms still lights the
    // lamp.
    idleAfter(150);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 0.0f);
    idleAfter(100);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 1.0f);
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P07");
}

TEST_F(DisplayTest, ClosingDuringTheSequenceRestartsIt) {
    ASSERT_TRUE(open());
    idleAfter(0);
    idleAfter(2000);
    idleAfter(50);
    EXPECT_EQ(line(3), "have fun");
    // An unfinished sequence does not count as played, so the next open begins again with the
    // first screen instead of the program read-out.
    close();
    ASSERT_TRUE(open());
    idleAfter(0);
    EXPECT_EQ(line(1), "=== Klingelstein Sonax ===");
}

class OpenDisplayTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(open());
        finishStartUp();
    }
    // Steps are relative to the previous point, positive downwards; the mouse script needs
    // absolute points, so they are summed from the display's centre.
    void dragDisplay(const std::vector<int32_t>& steps) {
        CPoint at = centre(placementOf(kProgramSelect).rect);
        const CPoint start = at;
        std::vector<CPoint> path;
        for (int32_t dy : steps) {
            at.v += dy;
            path.push_back(at);
        }
        drag(start, path);
    }
};

TEST_F(OpenDisplayTest, DraggingTheDisplayStepsThroughPrograms) {
    dragDisplay({-11});
    EXPECT_EQ(plugin->getProgram(), 0) << "never below program 0";
    dragDisplay({11});
    EXPECT_EQ(plugin->getProgram(), 1);
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P01");
    EXPECT_EQ(line(2), "Volle Kante");
    dragDisplay({5, 5});
    EXPECT_EQ(plugin->getProgram(), 1) << "10 pixels are no step";
    // More than 10 pixels make a step, and each step is measured from where the last one happened:
    // three down and one up take program 1 to 3.
    dragDisplay({11, 11, 11, -11});
    EXPECT_EQ(plugin->getProgram(), 3);
    dispatch(effSetProgram, 0, 31);
    dragDisplay({11, 11});
    EXPECT_EQ(plugin->getProgram(), 31) << "never above program 31";
    EXPECT_EQ(display()->getValue(), 31.0f);
    // At program 31 the downward move changes nothing but still moves the reference point. The way
    // back therefore counts as a full step and gives 30, although the mouse ends where it began.
    dragDisplay({11, -11});
    EXPECT_EQ(plugin->getProgram(), 30);
    EXPECT_TRUE(hostCalls(audioMasterBeginEdit).empty()) << "the program is no host parameter";
}

TEST_F(OpenDisplayTest, SplitLearningDialogue) {
    const CPoint button = centre(placementOf(kSplitLearn).rect);
    click(button);
    EXPECT_EQ(line(3), "Select Pedal Splitpoint");
    EXPECT_TRUE(plugin->isSplitLearning());
    // The note is rendered on the test's own thread, and the new caption is expected straight
    // away, without an idle in between.
    playMidi(0x90, 36, 100);
    EXPECT_EQ(line(3), "Splitpoint=C3");
    EXPECT_EQ(control(kSplitLearn)->getValue(), 0.0f) << "the button goes off, the split stays";
    EXPECT_EQ(plugin->getSplitKey(), 36);
    // The first click starts learning again and the second ends it before a note arrives, which
    // removes the split.
    click(button);
    click(button);
    EXPECT_EQ(line(3), "Splitpoint removed");
    EXPECT_EQ(plugin->getSplitKey(), 0);
    EXPECT_FALSE(plugin->isSplitLearning());
    EXPECT_TRUE(hostCalls(audioMasterBeginEdit).empty()) << "split learning is no host parameter";
}

TEST(NoteName, PitchClassAndOctave) {
    // The octave is key / 12 with no offset, so 60 is C5, and 127 = 10 * 12 + 7 is G10.
    const std::pair<int32_t, const char*> cases[] = {{0, "C0"},  {36, "C3"},  {60, "C5"},
                                                     {61, "C#5"}, {71, "B5"}, {127, "G10"}};
    for (const auto& [key, name] : cases) {
        char text[16];
        noteName(key, text);
        EXPECT_STREQ(text, name) << key;
    }
}

// Lamps, level caption, notifications from other threads and around the window's life, leaks.
#include <thread>

#include "editor/digit_knob.h"
#include "editor_fixture.h"
#include "kit/bitmap.h"
#include "kit/movie_bitmap.h"

// Follows notifications from their source, a MIDI note, rendered audio or another thread, to the
// control that shows them, and checks that open and close leave nothing behind. Changes from the
// audio side are stored and reach the controls at the next idle, so the tests look both before and
// after that idle. OpenEditorTest starts with the window up and the start-up finished. Tests about
// opening, closing or the clock use EditorTest directly and control those steps themselves.
class OpenEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(open());
        finishStartUp();
    }
};

TEST_F(OpenEditorTest, LampLightsForAboutFiftyMillisecondsAfterAMidiEvent) {
    playMidi(0x91, 60, 100);  // channel 2: the lower manual
    EXPECT_EQ(control(kActivityLower)->getValue(), 0.0f) << "lit by the next idle, not by the audio thread";
    idleAfter(10);
    EXPECT_EQ(control(kActivityLower)->getValue(), 1.0f);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 0.0f);
    EXPECT_EQ(control(kActivityPedal)->getValue(), 0.0f);
    // The two checks fall 40 and 51 ms after the idle that lit the lamp, one on each side of the
    // 50 ms limit.
    idleAfter(40);
    EXPECT_EQ(control(kActivityLower)->getValue(), 1.0f);
    idleAfter(11);
    EXPECT_EQ(control(kActivityLower)->getValue(), 0.0f);
    // The lamp is drawn: its dark frame is on the screen again after the next idle.
    idleAfter(10);
    EXPECT_EQ(static_cast<CMovieBitmap*>(control(kActivityLower))->frameIndex(), 0);
}

TEST_F(OpenEditorTest, LevelCaptionFollowsTheOutput) {
    auto* caption = static_cast<CMovieBitmap*>(control(kOutputLevelCaption));
    render(512, 0.0f);
    idleAfter(50);
    EXPECT_EQ(caption->getValue(), plugin->getParameter(kOutputLevel));
    // Outside audio passes the chain to the output, so the meter moves.
    render(4096, 0.3f);
    idleAfter(50);
    // Nothing is rendered after the idle, so the meter still holds the value that the caption took
    // over.
    const float level = plugin->getParameter(kOutputLevel);
    EXPECT_GT(level, 0.0f);
    EXPECT_EQ(caption->getValue(), level);
    // The level is rounded to the nearest of the steps 0 to 4: 0.3 gives 1.7, cut to frame 1.
    EXPECT_EQ(caption->frameIndex(), int32_t(4.0f * level + 0.5f));
}

TEST_F(OpenEditorTest, NotificationsFromAnotherThreadWaitForIdle) {
    // Set on the test's own thread, this value is expected in the control without an idle, unlike
    // the 0.75 sent from the other thread below.
    plugin->setParameter(1, 0.25f);
    const float program = float(plugin->getProgram());
    std::thread audio([&] {
        plugin->setParameter(1, 0.75f);  // as a MIDI-driven change does
        editor->setParameter(kActivityPedal, 1.0f);
        // The key travels as a fraction of 128: 48 / 128 = 0.375 comes back as key 48, shown as
        // C4.
        editor->setParameter(kSplitLearn, 48.0f / 128.0f);
        editor->setParameter(kProgramSelect, program);
    });
    // Joining first means the checks below run after the thread's calls are complete, so old
    // values there prove that the changes are waiting and not merely late.
    audio.join();
    EXPECT_EQ(control(1)->getValue(), 0.25f);
    EXPECT_EQ(control(kActivityPedal)->getValue(), 0.0f);
    EXPECT_EQ(line(3), "have fun");
    // The program number does not change, so the line is emptied first; its return shows that the
    // program notification was handled.
    display()->setLine(1, "");
    idleAfter(10);
    EXPECT_EQ(control(1)->getValue(), 0.75f);
    EXPECT_EQ(control(kActivityPedal)->getValue(), 1.0f);
    EXPECT_EQ(line(3), "Splitpoint=C4");
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P00");
}

TEST_F(EditorTest, NotificationsBeforeTheFirstOpenOrAfterCloseChangeNothing) {
    // Sent with no window to receive them, these must not leave a lamp time behind or choose the
    // panel that the first window opens with.
    for (int32_t index : {1, 67, 68, 69, 73, 78, 80, 84}) editor->setParameter(index, 0.5f);
    for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(editor->getLampStamp(m), 0);
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
    finishStartUp();
    for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 0.0f);
    close();
    for (int32_t index : {1, 67, 68, 69, 73, 78, 80, 84}) editor->setParameter(index, 0.5f);
    // Repeats this from another thread, where requests are normally kept for the next idle. They
    // must not survive into the next window.
    std::thread audio([&] { editor->setParameter(67, 1.0f); editor->setParameter(2, 0.9f); });
    audio.join();
    dispatch(effEditIdle);
    for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(editor->getLampStamp(m), 0);
    ASSERT_TRUE(open());
    // The 0.9 went to the editor alone, so the new control has to show the plug-in's own value.
    EXPECT_EQ(control(2)->getValue(), plugin->getParameter(2));
    // 250 ms is past the 200 ms in which a reopened window holds its lamps back, so a leftover
    // request would show by now.
    idleAfter(250);
    for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 0.0f);
}

TEST_F(EditorTest, TwoHundredOpenCloseCyclesLeaveNoViewsOrBitmaps) {
    const int32_t viewsBefore = CView::liveCount(), bitmapsBefore = CBitmap::liveCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(open());
        // The two conditions give no click, either one or both in turn, so windows are closed from
        // different panels and views.
        if (cycle % 2) click(centre(placementOf(kPanelVoice).rect));
        if (cycle % 3 == 0) click(centre(placementOf(kInsideView).rect));
        // 300 ms is too short for the start-up to end, so these windows close while it is still
        // running.
        idleAfter(300);
        close();
        ASSERT_EQ(CView::liveCount(), viewsBefore) << cycle;
        ASSERT_EQ(CBitmap::liveCount(), bitmapsBefore) << cycle;
        ASSERT_EQ(headless::openWindowCount(), 0);
    }
}

TEST_F(EditorTest, ClosingThePluginWithTheWindowOpenClosesIt) {
    ASSERT_TRUE(open());
    // Only global counts are read from here on, because the editor belonged to the plug-in that is
    // now gone. The reset in TearDown then finds nothing to delete.
    plugin.reset();
    EXPECT_EQ(headless::openWindowCount(), 0);
    EXPECT_EQ(CView::liveCount(), 0);
}

TEST_F(EditorTest, EditorRectangleIsOnePixelSmallerThanTheFrame) {
    ERect* rect = nullptr;
    // The rectangle is requested before any window exists, since a host may need the size to
    // create the parent.
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 448);
    EXPECT_EQ(rect->right, 709);
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 710, 449));
}

TEST_F(EditorTest, LampsStillGoDarkOnAClockPastTwoToTheThirtyOne) {
    // A system millisecond counter passes 2^31 after 24.8 days of uptime.
    for (uint32_t start : {0x7fffff00u, 0x80000000u + 1000u, 0xffffff00u}) {
        SCOPED_TRACE(start);
        headless::setTicks(start);
        ASSERT_TRUE(open());
        finishStartUp();
        idleAfter(250);  // later opens: the lamps wait 200 ms
        for (int32_t tag : {67, 68, 69}) EXPECT_EQ(control(tag)->getValue(), 0.0f) << tag;
        // Each round advances 161 ms, so the lamp's on and off times are also checked at several
        // points beyond the crossing.
        for (int round = 0; round < 4; ++round) {
            playMidi(0x91, 60, 100);
            idleAfter(10);
            EXPECT_EQ(control(kActivityLower)->getValue(), 1.0f);
            idleAfter(40);
            EXPECT_EQ(control(kActivityLower)->getValue(), 1.0f);
            idleAfter(11);
            EXPECT_EQ(control(kActivityLower)->getValue(), 0.0f) << "round " << round;
            idleAfter(100);
        }
        close();
    }
}

// Knobs and drawbars follow the mouse, bracket their changes as one edit and show the read-out.
#include "editor_fixture.h"

// Sends scripted mouse gestures to knobs, drawbars and a switch, then checks three places that
// must agree: the plug-in's parameter, the control's value and the calls recorded from the host
// callback. The fixture finishes the start-up and empties the call record, so a test counts only
// what follows. Movement is given as relative steps from a control's centre, and a whole gesture
// from press to release is played within one idle. Text shown during a drag is gone by the time
// that idle returns, so it is captured from inside the automation callback.
class DragTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(open());
        finishStartUp();
        clearHostCalls();
    }
    // Drags the control of `tag` from its centre by the given vertical steps (negative = up).
    void dragBy(int32_t tag, const std::vector<int32_t>& steps, int32_t buttons = kLButton) {
        CPoint at = centre(placementOf(tag).rect);
        std::vector<CPoint> path;
        for (int32_t dy : steps) {
            at.v += dy;
            path.push_back(at);
        }
        drag(centre(placementOf(tag).rect), path, buttons);
    }
};

TEST_F(DragTest, KnobFollowsTheMouse) {
    struct Case {
        const char* what;
        float start;
        std::vector<int32_t> steps;
        int32_t buttons;
        float expected;
    };
    // A plain drag moves 0.01 per pixel and Shift 0.001. Results below 0.01 become 0: 0.02 - 0.015
    // = 0.005 lands on 0. Each step builds on the value left by the last, so 20 single Shift
    // pixels are each pulled back to 0 and do not add up to 0.02.
    const Case cases[] = {
        {"50 pixels up from 0", 0.0f, {-50}, kLButton, 0.5f},
        {"100 pixels up covers the range", 0.0f, {-60, -60}, kLButton, 1.0f},
        {"Shift: 50 pixels add 0.05", 0.3f, {-50}, kLButton | kShift, 0.35f},
        {"slow Shift drag from 0 stays at 0", 0.0f, std::vector<int32_t>(20, -1), kLButton | kShift, 0.0f},
        {"below 0.01 lands on exactly 0", 0.02f, {15}, kLButton | kShift, 0.0f},
        {"down past the end", 0.5f, {80}, kLButton, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin->setParameter(1, c.start);
        dragBy(1, c.steps, c.buttons);
        EXPECT_FLOAT_EQ(plugin->getParameter(1), c.expected);
        EXPECT_EQ(control(1)->getValue(), plugin->getParameter(1));
    }
    // Exactly 0, not merely close to it.
    plugin->setParameter(1, 0.02f);
    dragBy(1, {15}, kLButton | kShift);
    EXPECT_EQ(plugin->getParameter(1), 0.0f);
}

// The direction is opposite to a knob's, at the same 0.01 per pixel: 30 pixels up take 1.0 to 0.7,
// and a further 100 stop at 0.
TEST_F(DragTest, DrawbarPullsOutDownwardsAndPushesInUpwards) {
    plugin->setParameter(12, 0.0f);
    dragBy(12, {50, 50});
    EXPECT_EQ(plugin->getParameter(12), 1.0f);
    dragBy(12, {-30});
    EXPECT_FLOAT_EQ(plugin->getParameter(12), 0.7f);
    dragBy(12, {-100});
    EXPECT_EQ(plugin->getParameter(12), 0.0f);
}

TEST_F(DragTest, ADragJustAfterTheWindowReopensReachesTheOrgan) {
    // A window opened again paints nothing for a moment, while its controls already stand at the
    // organ's values; a drag then that ends where a control was last painted still reaches the
    // organ, so the panel never shows a value the organ does not have.
    struct Case {
        const char* what;
        int32_t tag;
        std::vector<int32_t> steps;
    };
    const Case cases[] = {
        {"a drawbar pushed in", kUpperDrawbar16, {-2, -2}},
        {"a knob turned down", kClick, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin->setParameter(c.tag, 0.02f);
        close();
        ASSERT_TRUE(open());
        idleAfter(20);
        clearHostCalls();
        dragBy(c.tag, c.steps);
        EXPECT_EQ(plugin->getParameter(c.tag), 0.0f);
        EXPECT_EQ(control(c.tag)->getValue(), plugin->getParameter(c.tag));
        ASSERT_FALSE(hostCalls(audioMasterAutomate).empty());
        EXPECT_EQ(hostCalls(audioMasterAutomate).back().opt, 0.0f);
    }
}

TEST_F(DragTest, DragIsOneEditGestureWithAutomationForEachStep) {
    plugin->setParameter(7, 0.2f);
    clearHostCalls();
    // The step of 0 leaves the value unchanged and must send no automation, so four moves give
    // three automation calls, five with the begin and end of the edit.
    dragBy(7, {-10, -10, 0, -5});
    std::vector<RecordedCall> calls;
    // The callback records other opcodes too; only the three that make up a gesture matter for
    // this order.
    for (const RecordedCall& c : allHostCalls())
        if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit ||
            c.opcode == audioMasterAutomate)
            calls.push_back(c);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    const float expected[3] = {0.3f, 0.4f, 0.45f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[1 + i].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[1 + i].index, 7);
        EXPECT_FLOAT_EQ(calls[1 + i].opt, expected[i]);
    }
    for (const RecordedCall& c : calls) EXPECT_EQ(c.index, 7);
}

TEST_F(DragTest, RightClickOnAKnobOrDrawbarDoesNothing) {
    plugin->setParameter(1, 0.5f);
    plugin->setParameter(12, 0.5f);
    // With the left button both drags would end at 0.7, so an unchanged 0.5 shows that the button
    // was ignored.
    dragBy(1, {-20}, kRButton);
    dragBy(12, {20}, kRButton);
    EXPECT_EQ(plugin->getParameter(1), 0.5f);
    EXPECT_EQ(plugin->getParameter(12), 0.5f);
    EXPECT_TRUE(hostCalls(audioMasterBeginEdit).empty());
}

TEST_F(DragTest, DisplayLineFourShowsTheDraggedParameterAndClearsOnRelease) {
    plugin->setParameter(1, 0.0f);
    display()->setLine(3, "have fun");
    idleAfter(10);
    // The host hears of each step before the display refreshes, so the second automation sees
    // the read-out of the first step.
    dragBy(1, {-50, -1});
    const std::vector<std::string> shown{"Click    :  0.0 %", "Click    :  50.0 %"};
    EXPECT_EQ(lineFourAtAutomation, shown);
    EXPECT_EQ(line(4), "");
    EXPECT_EQ(line(3), "") << "a parameter change empties line 3";
    EXPECT_LT(display()->getBar(), 0.0f);
    EXPECT_EQ(editor->getReadoutIndex(), -1);

    // The list keeps growing through a test, so the knob's entries must go before the drawbar is
    // checked.
    lineFourAtAutomation.clear();
    plugin->setParameter(14, 0.0f);
    idleAfter(10);
    dragBy(14, {25, 1});
    // The second drawbar of manual 1 carries tag 14, the parameter that sounds and is named 5 1/3'.
    const std::vector<std::string> drawbar{"1/ 5 1/3 :  0.0 %", "1/ 5 1/3 :  25.0 %"};
    EXPECT_EQ(lineFourAtAutomation, drawbar);
}

TEST_F(DragTest, HoldingStillIsAnEditWithoutAutomationAndReleaseClearsTheReadout) {
    // The mouse never moves: the gesture is still bracketed and line 4 cleared on release.
    plugin->setParameter(2, 0.5f);
    idleAfter(10);
    // The point must lie on a control, or no edit would begin at all.
    std::vector<headless::MouseState> states{{154, 110, kLButton}, {154, 110, kLButton}};
    headless::scriptMouse(states);
    dispatch(effEditIdle);
    EXPECT_EQ(line(4), "");
    // The record was not emptied after setParameter above, so this also requires that a value set
    // on the plug-in is not sent back to the host as automation.
    EXPECT_TRUE(hostCalls(audioMasterAutomate).empty());
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(hostCalls(audioMasterEndEdit).size(), 1u);
}

TEST_F(DragTest, SwitchClickTogglesParameterAndReachesTheHost) {
    const float before = plugin->getParameter(11);
    click(centre(placementOf(11).rect));
    // The switch counts as on from 0.5 upwards, and a click writes the opposite end, exactly 0 or
    // 1.
    EXPECT_EQ(plugin->getParameter(11), before >= 0.5f ? 0.0f : 1.0f);
    ASSERT_EQ(hostCalls(audioMasterAutomate).size(), 1u);
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 1u);
}

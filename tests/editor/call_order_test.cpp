// The editor requests in the orders real hosts send them, not only open, idle..., close: idle
// and close with no window, a second open without a close, the plug-in closed under an open
// window, suspend, resume and rate changes while the window is up.
#include <cmath>

#include "editor_fixture.h"
#include "kit/bitmap.h"

namespace {

// The rectangle is read through the reference, after the request has filled it in.
void expectEditorRectangle(intptr_t answer, ERect* const& rect) {
    ASSERT_EQ(answer, 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 448);
    EXPECT_EQ(rect->right, 709);
}

}  // namespace

TEST_F(EditorTest, IdleAndCloseWithoutAWindowDoNothing) {
    const int32_t views = CView::liveCount(), bitmaps = CBitmap::liveCount();
    for (int round = 0; round < 3; ++round) {
        dispatch(effEditIdle);
        dispatch(effEditClose);
        dispatch(effEditClose);
        headless::advanceTicks(2000);
        dispatch(effEditIdle);
    }
    EXPECT_EQ(headless::openWindowCount(), 0);
    EXPECT_EQ(CView::liveCount(), views);
    EXPECT_EQ(CBitmap::liveCount(), bitmaps);
    ERect* rect = nullptr;
    expectEditorRectangle(dispatch(effEditGetRect, 0, 0, &rect), rect);
    EXPECT_EQ(dispatch(effEditGetRect), 0) << "no place to put the rectangle";

    // Nothing of the above counted as an opening: the first window still plays the start-up.
    ASSERT_TRUE(open());
    EXPECT_TRUE(editor->isBooting());
    idleAfter(50);
    EXPECT_EQ(line(1), "=== Klingelstein Sonax ===");
    close();
    close();
    dispatch(effEditIdle);
    EXPECT_EQ(headless::openWindowCount(), 0);
    EXPECT_EQ(CView::liveCount(), views);
    EXPECT_EQ(CBitmap::liveCount(), bitmaps);
    rect = nullptr;
    expectEditorRectangle(dispatch(effEditGetRect, 0, 0, &rect), rect);
}

TEST_F(EditorTest, ASecondOpenWithoutACloseKeepsTheOneWindow) {
    const int32_t views = CView::liveCount(), bitmaps = CBitmap::liveCount();
    int firstParent = 0, secondParent = 0;
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, &firstParent), 1);
    CFrame* frame = editor->getFrame();
    const int32_t openViews = CView::liveCount(), openBitmaps = CBitmap::liveCount();
    idleAfter(50);
    for (void* parent : {static_cast<void*>(&firstParent), static_cast<void*>(&secondParent)}) {
        EXPECT_EQ(dispatch(effEditOpen, 0, 0, parent), 1) << "the window is open";
        EXPECT_EQ(headless::openWindowCount(), 1);
        EXPECT_EQ(headless::lastParent(), &firstParent);
        EXPECT_EQ(editor->getFrame(), frame);
        EXPECT_EQ(CView::liveCount(), openViews);
        EXPECT_EQ(CBitmap::liveCount(), openBitmaps);
    }
    // The window goes on as if the extra requests had not come, and one close ends it.
    finishStartUp();
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P00");
    playMidi(0x90, 60, 100);
    idleAfter(10);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 1.0f);
    close();
    EXPECT_EQ(headless::openWindowCount(), 0);
    EXPECT_EQ(CView::liveCount(), views);
    EXPECT_EQ(CBitmap::liveCount(), bitmaps);
    EXPECT_EQ(editor->getFrame(), nullptr);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, &secondParent), 1);
    EXPECT_EQ(headless::lastParent(), &secondParent);
}

// effClose arrives through the AEffect record, as from a host, and frees the plug-in.
TEST_F(EditorTest, ThePluginClosedWithItsWindowOpenTakesTheWindowWithIt) {
    for (bool starting : {true, false}) {
        SCOPED_TRACE(starting ? "during the start-up display" : "after it");
        if (!plugin) {
            SetUp();
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(open());
        if (starting) idleAfter(1200);  // past the point where the display ends the warm-up
        else finishStartUp();
        playMidi(0x90, 60, 100);  // a lamp request in the mailbox, waiting for an idle
        AEffect* effect = plugin->getAeffect();
        OrganPlugin* closing = plugin.release();
        editor = nullptr;
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
        (void)closing;  // deleted by the request
        EXPECT_EQ(headless::openWindowCount(), 0);
        EXPECT_EQ(CView::liveCount(), 0);
    }
}

TEST_F(EditorTest, SuspendResumeAndRateChangesWhileTheWindowIsOpen) {
    ASSERT_TRUE(open());
    finishStartUp();
    const float rates[] = {96000.0f, 22050.0f, 192000.0f, 44100.0f};
    for (float rate : rates) {
        SCOPED_TRACE(rate);
        dispatch(effMainsChanged, 0, 0);
        idleAfter(20);
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        idleAfter(20);
        dispatch(effMainsChanged, 0, 1);
        idleAfter(20);
        EXPECT_EQ(plugin->getSampleRate(), rate);

        // The window still follows the plug-in and the user, and the organ plays.
        playMidi(0x91, 55, 100);
        idleAfter(10);
        EXPECT_EQ(control(kActivityLower)->getValue(), 1.0f);
        idleAfter(100);
        EXPECT_EQ(control(kActivityLower)->getValue(), 0.0f);
        const float drawbar = rate / 200000.0f;
        plugin->setParameter(14, drawbar);
        idleAfter(20);
        EXPECT_EQ(control(14)->getValue(), drawbar);
        click(centre(placementOf(kPanelVoice).rect));
        EXPECT_EQ(editor->getCurrentPanel(), kPanelVoice);
        click(centre(placementOf(kPanelEffects).rect));
        EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
        EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P00");

        std::vector<float> inL(4096, 0.0f), inR(4096, 0.0f), outL(4096), outR(4096);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        plugin->processReplacing(inputs, outputs, 4096);
        float peak = 0.0f;
        for (float v : outL) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::fmax(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.01f) << "the held note does not sound after the resume";
        playMidi(0xb1, 123, 0);
    }
    close();
}

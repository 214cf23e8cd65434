// The panel opens on FX, switches its lower area with the tabs, and every control sits in place.
#include <set>

#include "editor/digit_knob.h"
#include "editor/drawbar.h"
#include "editor_fixture.h"
#include "kit/bitmap.h"
#include "kit/embedded_bitmaps.h"
#include "kit/movie_bitmap.h"
#include "kit/on_off_button.h"

namespace {

// A failed load is recorded by EXPECT_TRUE but does not stop the test, because gtest's ASSERT
// macros need a function that returns void; the surface comes back either way.
PixelSurface picture(int32_t id) {
    PixelSurface p;
    EXPECT_TRUE(loadEmbeddedBitmap(id, p)) << id;
    return p;
}

// Pixels of the screen inside `r` that are covered by no attached control.
bool freeOfControls(const CFrame& frame, int32_t x, int32_t y, const OrganEditor& editor) {
    (void)frame;
    // The loop goes on after a placement that does not claim the pixel, since a later one may
    // still cover it.
    for (const ControlPlacement& p : kLayout) {
        if (!p.rect.pointInside(CPoint(x, y))) continue;
        const CControl* c = editor.controlOfTag(p.tag);
        if (p.kind == ControlKind::Display || p.kind == ControlKind::Splash || p.kind == ControlKind::Tab)
            continue;  // drawn by the display itself or not at all; checked elsewhere
        // The layout lists the controls of both lower panels, so a rectangle counts only while its
        // control is attached to the frame. Where the hidden panel's controls would sit, the
        // screen must show plain background.
        if (c && editor.getFrame()->isChild(c)) return false;
    }
    return true;
}

// Counts mismatches of the screen against `background` in rows top..bottom outside controls.
int32_t backgroundMismatches(const EditorTest*, const PixelSurface& screen, const PixelSurface& background,
                             const OrganEditor& editor, int32_t top, int32_t bottom) {
    int32_t bad = 0;
    // The top row is included and the bottom row is not: 320 and 416 compare rows 320 to 415.
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < screen.width(); ++x)
            if (freeOfControls(*editor.getFrame(), x, y, editor) && screen.at(x, y) != background.at(x, y))
                ++bad;
    return bad;
}

}  // namespace

class PanelTest : public EditorTest {
protected:
    // The base fixture must be set up before the window can open. If open() fails, the fatal
    // assertion ends SetUp and gtest skips the test body, so no test runs against a closed editor.
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(open());
        finishStartUp();
    }

    int32_t lowerAreaMismatches(int32_t backgroundId) {
        return backgroundMismatches(this, screen(), picture(backgroundId), *editor, 320, 416);
    }

    // Checks that what the screen shows inside a control's rectangle is that control's picture.
    void expectControlPixels(const ControlPlacement& p) {
        SCOPED_TRACE("tag " + std::to_string(p.tag));
        CControl* c = control(p.tag);
        const PixelSurface& s = screen();
        const CRect r = p.rect;
        int32_t bad = 0, checked = 0;
        // Takes coordinates relative to the control's rectangle and only counts, so that a wrong
        // picture gives one failure with a total instead of one per pixel.
        auto expectAt = [&](int32_t x, int32_t y, uint32_t want) {
            ++checked;
            if (s.at(r.left + x, r.top + y) != want) ++bad;
        };
        switch (p.kind) {
        case ControlKind::Button:
        case ControlKind::Lamp:
        case ControlKind::Caption: {
            const PixelSurface image = picture(p.image);
            int32_t offset = 0;
            // A button's image holds two states stacked vertically, off above on: in an image 40
            // rows high the lit half starts at row 20. Lamps and captions instead stack frames as
            // high as their rectangle, so frame 2 of a lamp 10 rows high starts at row 20.
            if (p.kind == ControlKind::Button)
                offset = static_cast<COnOffButton*>(c)->isOn() ? image.height() / 2 : 0;
            else
                offset = static_cast<CMovieBitmap*>(c)->frameIndex() * r.height();
            for (int32_t y = 0; y < r.height(); ++y)
                for (int32_t x = 0; x < r.width(); ++x) expectAt(x, y, image.at(x, y + offset));
            break;
        }
        // Knob frames are 44 rows high and stacked, so frame 3 starts at row 132. White in the art
        // counts as transparent: there the panel must show through, read at window coordinates
        // because the panel picture spans the window.
        case ControlKind::Knob: {
            const PixelSurface image = picture(p.image), panel = picture(p.background);
            const int32_t k = static_cast<CDigitKnob*>(c)->frameIndex();
            for (int32_t y = 0; y < 44; ++y) {
                if (y >= 18 && y < 26) continue;  // the read-out digits
                for (int32_t x = 0; x < 44; ++x) {
                    const uint32_t art = image.at(x, y + 44 * k);
                    expectAt(x, y, art == kWhitePixel ? panel.at(r.left + x, r.top + y) : art);
                }
            }
            break;
        }
        // The strip slides upwards by the shift and uncovers the panel below it. With a shift of
        // 50, rows 0 to 99 show strip rows 50 to 149, and rows 100 to 149 show the panel.
        case ControlKind::Drawbar: {
            const PixelSurface strip = picture(p.image), panel = picture(p.background);
            const int32_t shift = static_cast<CDrawbar*>(c)->shift();
            for (int32_t y = 0; y < 150; ++y)
                for (int32_t x = 0; x < 22; ++x)
                    expectAt(x, y, y < 150 - shift ? strip.at(x, y + shift) : panel.at(r.left + x, r.top + y));
            break;
        }
        // Kinds without a picture rule leave here, before the check that at least one pixel was
        // compared.
        default: return;
        }
        // Without this, an empty rectangle would pass with nothing compared.
        EXPECT_GT(checked, 0);
        EXPECT_EQ(bad, 0) << "of " << checked << " pixels";
    }
};

TEST_F(PanelTest, OpensOnTheEffectsPanel) {
    EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
    for (int32_t tag = 43; tag <= 57; ++tag) EXPECT_TRUE(editor->getFrame()->isChild(control(tag))) << tag;
    for (int32_t tag : {21, 22, 23, 34, 35, 36}) EXPECT_FALSE(editor->getFrame()->isChild(control(tag))) << tag;
    EXPECT_EQ(editor->getFrame()->getBackground()->getResourceId(), 146);
    EXPECT_EQ(lowerAreaMismatches(146), 0);
}

TEST_F(PanelTest, VoiceTabSwapsLowerAreaAndBackgroundOnce) {
    click(centre(placementOf(kPanelVoice).rect));
    idleAfter(50);
    EXPECT_EQ(editor->getCurrentPanel(), kPanelVoice);
    EXPECT_EQ(editor->getFrame()->getBackground()->getResourceId(), 147);
    for (int32_t tag : {21, 22, 23, 34, 35, 36}) EXPECT_TRUE(editor->getFrame()->isChild(control(tag))) << tag;
    for (int32_t tag = 43; tag <= 57; ++tag) EXPECT_FALSE(editor->getFrame()->isChild(control(tag))) << tag;
    EXPECT_EQ(lowerAreaMismatches(147), 0);
    // Guards the comparisons themselves: if both backgrounds matched the screen, the zero above
    // would not show that the panel was switched.
    EXPECT_GT(lowerAreaMismatches(146), 1000) << "the two lower panels look alike";

    // Held by value, so that drawing after the second click cannot alter it. Clicking the tab
    // already chosen must leave the whole window the same, pixel for pixel.
    const std::vector<uint32_t> before = screen().data();
    click(centre(placementOf(kPanelVoice).rect));
    idleAfter(50);
    EXPECT_EQ(editor->getCurrentPanel(), kPanelVoice);
    EXPECT_TRUE(screen().data() == before);

    click(centre(placementOf(kPanelEffects).rect));
    idleAfter(50);
    EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
    EXPECT_EQ(lowerAreaMismatches(146), 0);
}

TEST_F(PanelTest, RightClickOnATabDoesNothing) {
    click(centre(placementOf(kPanelVoice).rect), kRButton);
    idleAfter(50);
    EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
}

TEST_F(PanelTest, EveryControlShowsItsPictureAtItsRectangle) {
    // Values that put the controls in telling states: knob frames and drawbars mid-way, a lamp lit.
    plugin->setParameter(1, 0.37f);
    plugin->setParameter(12, 0.6f);
    plugin->setParameter(11, 1.0f);
    plugin->setParameter(0, 0.0f);
    // The idle lets the editor take over the new values before the screen is read.
    idleAfter(50);
    for (const ControlPlacement& p : kLayout)
        if (p.panel != PanelGroup::Voice) expectControlPixels(p);
    // Voice controls are on screen only while their tab is chosen, so they are checked in a second
    // pass after the switch.
    click(centre(placementOf(kPanelVoice).rect));
    idleAfter(50);
    for (const ControlPlacement& p : kLayout)
        if (p.panel == PanelGroup::Voice) expectControlPixels(p);
}

TEST_F(PanelTest, ReopeningAfterClosingOnVoiceShowsEffectsWithCurrentValues) {
    click(centre(placementOf(kPanelVoice).rect));
    close();
    // Both values change while the window is closed, 44 on the effects panel and 22 on the voice
    // panel. No idleAfter follows the opening, so open() alone has to bring the controls up to
    // date, including those on the hidden panel.
    plugin->setParameter(44, 0.25f);
    plugin->setParameter(22, 0.75f);
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->getCurrentPanel(), kPanelEffects);
    for (int32_t i = 0; i < kNumParameters; ++i) {
        // Parameters without a control on the panel are passed over.
        if (CControl* c = control(i)) {
            EXPECT_EQ(c->getValue(), plugin->getParameter(i)) << i;
        }
    }
}

TEST_F(PanelTest, HostProgramChangeUpdatesControlsAndProgramLine) {
    // Program numbers count from 0 and the line shows the index itself, so program 2 reads P02.
    dispatch(effSetProgram, 0, 2);
    idleAfter(50);
    for (int32_t i = 0; i < kNumParameters; ++i) {
        if (CControl* c = control(i)) {
            EXPECT_EQ(c->getValue(), plugin->getParameter(i)) << i;
        }
    }
    EXPECT_EQ(line(1), "Klingelstein TWX9 V2.0  P02");
    EXPECT_EQ(line(2), "clean");
}

TEST_F(PanelTest, MinusOneShowsThePluginsCurrentValue) {
    plugin->setParameter(5, 0.42f);
    // The -1 is not stored as a value: the control must end at the 0.42 set in the plug-in just
    // before, without an idle in between.
    editor->setParameter(5, -1.0f);
    EXPECT_EQ(control(5)->getValue(), 0.42f);
}

TEST_F(PanelTest, InsideViewCoversTheWindowAndFreezesIdle) {
    click(centre(placementOf(kInsideView).rect));
    EXPECT_EQ(editor->getFrame()->getModalView() != nullptr, true);
    const PixelSurface inside = picture(139);
    // Comparing the whole pixel data also requires the picture to be exactly as large as the
    // window.
    EXPECT_TRUE(screen().data() == inside.data());
    playMidi(0x90, 60, 100);
    idleAfter(20);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 0.0f) << "lamps freeze while the view is open";
    // No idleAfter follows this click. The note played during the freeze must still be waiting,
    // and light the lamp in the same idle that closes the view.
    click(CPoint(300, 300));
    EXPECT_EQ(editor->getFrame()->getModalView(), nullptr);
    EXPECT_EQ(control(kActivityUpper)->getValue(), 1.0f) << "the idle that closed the view ran on";
    EXPECT_EQ(lowerAreaMismatches(146), 0);
}

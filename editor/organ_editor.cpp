// The editor: builds the panel from the layout table, mirrors the parameters and runs the display.
#include "editor/organ_editor.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/organ_core.h"
#include "editor/digit_knob.h"
#include "editor/drawbar.h"
#include "editor/editor_layout.h"
#include "editor/lcd_display.h"
#include "editor/panel_tab.h"
#include "kit/bitmap.h"
#include "kit/frame.h"
#include "kit/movie_bitmap.h"
#include "kit/on_off_button.h"
#include "kit/splash_screen.h"
#include "params/parameters.h"

namespace {

// Builds the panel when the host opens the window, carries edits from the controls to the plug-in
// and brings the plug-in's changes back to the controls. Notifications on the thread that opened
// the window act at once through applyNotification; those from another thread are only stored, in
// the mailbox or in the lamp stamps, and idle carries them out. The accepting flag lets them in
// late in openPanel and shuts them out first in close. idle also runs the start-up messages, then
// the lamps, and stands still while the inside view is up.
constexpr int32_t kEditorWidth = 709, kEditorHeight = 448;
constexpr int32_t kLampTags[3] = {kActivityUpper, kActivityLower, kActivityPedal};
constexpr uint32_t kReopenQuietMs = 200;
constexpr int32_t kLampMs = 50;
constexpr int32_t kBannerEndMs = 100, kLoadingEndMs = 1000, kStartUpEndMs = 3500;
constexpr std::size_t kTextSize = 256;

bool isParameter(int32_t index) { return index >= 0 && index < kNumParameters; }

// The knob read-outs in the display rules the host also sees, cut to the knob's 15 characters.
template <DisplayRule rule>
void convertReadout(float value, char* text) {
    char full[kMaxHostText];
    formatDisplay(rule, value, full);
    const std::size_t length = strnlen(full, 15);
    std::memcpy(text, full, length);
    text[length] = 0;
}

// A plain percentage is the knob's own read-out.
TextConverter converterOf(int32_t parameter) {
    // TextConverter is a plain function pointer with no room for state, so each rule gets its own
    // instance of the template.
    switch (kParameters[parameter].display) {
    case DisplayRule::BendRange: return convertReadout<DisplayRule::BendRange>;
    case DisplayRule::Shape: return convertReadout<DisplayRule::Shape>;
    case DisplayRule::Register: return convertReadout<DisplayRule::Register>;
    case DisplayRule::Tone: return convertReadout<DisplayRule::Tone>;
    case DisplayRule::RotorSpeed: return convertReadout<DisplayRule::RotorSpeed>;
    case DisplayRule::Percent: break;
    }
    return nullptr;
}

}  // namespace

OrganEditor::OrganEditor(OrganCore& organ) : organ(organ) {
    rect = CRect(0, 0, kEditorWidth, kEditorHeight);
    organ.setView(this);
}

OrganEditor::~OrganEditor() {
    organ.setView(nullptr);
    // A host may drop the plug-in with the window still open; the window must not outlive it.
    close();
}

// Ids outside the range, such as the table's 0 for none, give null.
CBitmap* OrganEditor::bitmap(int32_t id) const {
    return id >= kFirstBitmap && id <= kLastBitmap ? bitmaps[id - kFirstBitmap] : nullptr;
}

CControl* OrganEditor::controlOfTag(int32_t tag) const {
    return tag >= 0 && tag < kNumTags ? controls[tag] : nullptr;
}

bool OrganEditor::open(void* parentWindow) {
    // No exception may leave a host request; without memory for the panel it stays closed.
    try {
        return openPanel(parentWindow);
    } catch (const std::bad_alloc&) {
        // A half-built panel can be closed as well: close tests the frame and each bitmap, and
        // attach skips tags that have no control yet.
        close();
        return false;
    }
}

bool OrganEditor::openPanel(void* parentWindow) {
    if (frame) return true;
    AEffGUIEditor::open(parentWindow);
    uiThread.store(std::this_thread::get_id());
    mailbox.clear();

    openTime = getTicks();
    currentPanel = kPanelVoice;
    elapsed = 0;
    readoutIndex = -1;
    for (CControl*& c : controls) c = nullptr;
    display = nullptr;
    splitButton = nullptr;
    splash = nullptr;

    CBitmap* voiceBackground = new CBitmap(kVoiceBackground);
    bitmaps[kVoiceBackground - kFirstBitmap] = voiceBackground;
    frame = new CFrame(CRect(0, 0, voiceBackground->getWidth(), voiceBackground->getHeight()),
                       parentWindow, this);
    if (!frame->isOpen()) {
        delete frame;
        frame = nullptr;
        voiceBackground->forget();
        bitmaps[kVoiceBackground - kFirstBitmap] = nullptr;
        return false;
    }
    frame->setBackgroundBitmap(voiceBackground);
    for (int32_t id = kFirstBitmap; id <= kLastBitmap; ++id)
        if (id != 145 && id != kVoiceBackground) bitmaps[id - kFirstBitmap] = new CBitmap(id);

    for (const ControlPlacement& p : kLayout) {
        CControl* control = nullptr;
        switch (p.kind) {
        case ControlKind::Display:
            control = display = new CLcdDisplay(p.rect, this, p.tag, bitmap(p.background));
            break;
        case ControlKind::Button:
            control = new COnOffButton(p.rect, this, p.tag, bitmap(p.image));
            break;
        case ControlKind::Splash:
            control = splash = new CSplashScreen(p.rect, this, p.tag, bitmap(p.image),
                                                 CRect(0, 0, 710, 449), CPoint(0, 0));
            break;
        case ControlKind::Knob: {
            CDigitKnob* knob = new CDigitKnob(p.rect, this, p.tag, bitmap(p.image),
                                              bitmap(kDigits), bitmap(p.background));
            knob->setTextConverter(converterOf(p.tag));
            control = knob;
            break;
        }
        case ControlKind::Drawbar:
            control = new CDrawbar(p.rect, this, p.tag, bitmap(p.image), bitmap(p.background),
                                   kDrawbarHandle);
            break;
        case ControlKind::Lamp:
            control = new CMovieBitmap(p.rect, this, p.tag, 2, 7, bitmap(p.image));
            break;
        case ControlKind::Caption:
            control = new CMovieBitmap(p.rect, this, p.tag, 5, 20, bitmap(p.image));
            break;
        case ControlKind::Tab:
            control = new CPanelTab(p.rect, this, p.tag);
            break;
        }
        control->setTransparency(false);
        if (p.kind == ControlKind::Display || p.kind == ControlKind::Splash) {
            // Kept in their own fields; attached like the rest.
        } else {
            controls[p.tag] = control;
        }
        if (p.tag == kSplitLearn) splitButton = control;
        if (p.panel == PanelGroup::Effects) {
            control->setFrame(frame);
        } else {
            frame->addView(control);
        }
    }

    // From here on the audio thread's notifications are recorded, so a change it makes while the
    // values below are read is not lost; the first idle reads every value once more, which also
    // covers a change whose notification came just before this.
    accepting.store(true, std::memory_order_release);
    frame->draw();
    // Marked as well as set: painted at its first value above, a control would otherwise count as
    // unchanged when a drag brought it back there before the next paint (an open window repaints
    // only after a moment), and the organ would not hear of it.
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (controls[i]) {
            controls[i]->setValue(organ.getParameter(i));
            controls[i]->setDirty(true);
        }

    applyNotification(kProgramSelect, 1.0f);
    ready = true;
    applyNotification(kPanelEffects, 1.0f);
    frame->setDirty(true);
    for (int32_t i = 0; i < kNumParameters; ++i) mailbox.recordParameter(i);
    return true;
}

void OrganEditor::close() {
    // Comes first so that later setParameter calls are turned away while the panel is taken apart.
    accepting.store(false, std::memory_order_release);
    if (frame) {
        // Give the frame the hidden panel's controls back, so that it releases every control.
        if (currentPanel == kPanelEffects) {
            for (int32_t tag : kVoiceAttachOrder) attach(tag);
        } else {
            for (int32_t tag = kFirstEffectsTag; tag <= kLastEffectsTag; ++tag) attach(tag);
        }
    }
    for (CBitmap*& b : bitmaps) {
        if (b) b->forget();
        b = nullptr;
    }
    if (frame) AEffGUIEditor::close();
    // The controls went with the frame, so the pointers are only cleared here, not deleted.
    for (CControl*& c : controls) c = nullptr;
    display = nullptr;
    splitButton = nullptr;
    splash = nullptr;
    mailbox.clear();
}

void OrganEditor::beginEdit(int32_t index) { organ.beginGesture(index); }

void OrganEditor::endEdit(int32_t index) { organ.endGesture(index); }

void OrganEditor::attach(int32_t tag) {
    if (CControl* c = controlOfTag(tag)) frame->addView(c);
}

void OrganEditor::detach(int32_t tag) {
    // The false keeps the control alive while it is off the panel; controls still points to it and
    // attach puts the same object back.
    if (CControl* c = controlOfTag(tag)) frame->removeView(c, false);
}

void OrganEditor::setParameter(int32_t index, float value) {
    if (!accepting.load(std::memory_order_acquire)) return;
    if (std::this_thread::get_id() == uiThread.load(std::memory_order_relaxed)) {
        applyNotification(index, value);
        return;
    }
    // Another thread (the audio thread): only record; idle applies and draws.
    if (isParameter(index)) {
        // The value is dropped on purpose, since idle asks the plug-in for the current one. Panel
        // switches and read-out requests have no branch here, so from another thread they have no
        // effect.
        mailbox.recordParameter(index);
    } else if (index >= kActivityUpper && index <= kActivityPedal) {
        // A stamp of -1 is a request to light the lamp; runLamps replaces it with the time it saw
        // the request.
        lampStamp[index - kActivityUpper].store(-1, std::memory_order_relaxed);
    } else if (index == kProgramSelect) {
        mailbox.recordProgram();
    } else if (index == kSplitLearn) {
        mailbox.recordSplitKey(value);
    }
}

void OrganEditor::applyNotification(int32_t index, float value) {
    if (!frame || !ready) return;
    if (isParameter(index)) {
        if (value == -1.0f) value = organ.getParameter(index);
        CControl* c = controls[index];
        if (c && c->getValue() != value) {
            c->setValue(value);
            c->setDirty(true);
        }
        return;
    }
    switch (index) {
    case kActivityUpper:
    case kActivityLower:
    case kActivityPedal:
        lampStamp[index - kActivityUpper].store(-1, std::memory_order_relaxed);
        break;
    case kProgramSelect: showProgram(); break;
    case kPanelVoice:
    case kPanelEffects: showPanel(index); break;
    case kSplitLearn: showLearnedSplit(value); break;
    case kShowParameter: showParameter(value); break;
    default: break;
    }
}

void OrganEditor::applyRecordedNotifications() {
    // Each mark is taken before the value is read. A change that arrives in between sets the mark
    // again and is picked up at the next idle.
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (mailbox.takeParameter(i)) applyNotification(i, -1.0f);  // -1: the plug-in's value
    float value;
    if (mailbox.takeProgram()) applyNotification(kProgramSelect, 0.0f);
    if (mailbox.takeSplitKey(value)) applyNotification(kSplitLearn, value);
}

void OrganEditor::showPanel(int32_t panel) {
    // Without this test a repeated request would add controls that are already on the frame.
    if (currentPanel == panel) return;
    if (panel == kPanelVoice) {
        for (int32_t tag = kFirstEffectsTag; tag <= kLastEffectsTag; ++tag) detach(tag);
        frame->setBackgroundBitmap(bitmap(kVoiceBackground));
        for (int32_t tag : kVoiceAttachOrder) attach(tag);
    } else {
        for (int32_t tag : kVoiceDetachOrder) detach(tag);
        frame->setBackgroundBitmap(bitmap(kFxBackground));
        for (int32_t tag = kFirstEffectsTag; tag <= kLastEffectsTag; ++tag) attach(tag);
    }
    frame->setDirty(true);
    currentPanel = panel;
}

void OrganEditor::showProgram() {
    if (!display) return;
    const int32_t program = organ.getProgram();
    display->setValue(float(program));
    char name[kTextSize] = {};
    organ.programName(program, name, kTextSize);
    name[kTextSize - 1] = 0;
    display->setLine(2, name);
    char header[kTextSize];
    std::snprintf(header, sizeof header, "Klingelstein TWX9 V%s  P%02d", "2.0", program);
    display->setLine(1, header);
    display->setLine(4, "");
    display->setBar(-1.0f);
    display->setDirty(true);
}

void OrganEditor::writeParameterLine(int32_t index, float bar) {
    char name[kTextSize] = {}, shown[kTextSize] = {}, line[2 * kTextSize + 8];
    organ.parameterName(index, name);
    organ.parameterDisplay(index, shown);
    name[kTextSize - 1] = shown[kTextSize - 1] = 0;
    std::snprintf(line, sizeof line, "%s :  %s", name, shown);
    display->setLine(4, line);
    display->setBar(bar);
}

void OrganEditor::showParameter(float value) {
    if (!display) return;
    if (value == -1.0f) {
        display->setLine(4, "");
        display->setBar(-1.0f);
        readoutIndex = -1;
    } else {
        const int32_t i = truncToInt(value);
        if (isParameter(i)) {
            writeParameterLine(i, organ.getParameter(i));
            readoutIndex = i;
        }
    }
    display->setDirty(true);
}

void OrganEditor::showLearnedSplit(float value) {
    if (display) {
        char note[16], line[32];
        // The split comes as key / 128: 0.28125 x 128 = 36, which noteName writes as "C3".
        noteName(truncToInt(value * 128.0f), note);
        std::snprintf(line, sizeof line, "Splitpoint=%s", note);
        display->setLine(3, line);
    }
    if (splitButton) {
        // The button goes off while the split stays in force.
        splitButton->setValue(0.0f);
        splitButton->setDirty(true);
    }
}

void OrganEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    organ.setParameter(kEditorEdit, 1.0f);
    if (tag == kProgramSelect) {
        organ.setParameter(kProgramSelect, v);
        if (frame && display) frame->drawView(display);
        applyNotification(kProgramSelect, v);
    } else if (tag == kSplitLearn) {
        const bool armed = v >= 0.5f;
        if (display) display->setLine(3, armed ? "Select Pedal Splitpoint" : "Splitpoint removed");
        organ.setParameter(kSplitLearn, armed ? 1.0f : 0.0f);
    } else if (tag == kInsideView) {
        organ.setParameter(kInsideView, v);
    } else if (isParameter(tag)) {
        if (frame) frame->drawView(control);
        organ.editParameter(tag, v);
        if (display) {
            display->setLine(3, "");
            if (frame) frame->drawView(display);
            if (readoutIndex >= 0) writeParameterLine(tag, v);
        }
    }
    organ.setParameter(kEditorEdit, 0.0f);
}

void OrganEditor::runStartUpStep() {
    const int32_t e = elapsed;
    if (e < kBannerEndMs) {
        for (int32_t tag : kLampTags) controls[tag]->setValue(1.0f);
        display->setLine(1, "=== Klingelstein Sonax ===");
        display->setLine(2, "Loading Klinge/OS V3");
        display->setLine(3, "");
    } else if (e <= kLoadingEndMs) {
        display->setBar(float(e) / 1000.0f);
    } else {
        // The start-up silence ends here at the latest, even before 1.5 s of audio were rendered.
        organ.setParameter(kMute, 0.0f);
        display->setBar(-1.0f);
        display->setLine(1, "===    PLEASE DONATE   ===");
        display->setLine(2, "");
        display->setLine(3, "have fun");
        display->setLine(4, "   jbq");
    }
    if (e > kStartUpEndMs) {
        applyNotification(kProgramSelect, -1.0f);
        booting = false;
    }
    display->setDirty(true);
}

void OrganEditor::runLamps(uint32_t now) {
    // A system's millisecond counter passes 2^31 after 24.8 days, and a negative stamp would read
    // as a new request for ever: stamps keep the clock's low 31 bits and ages are taken modulo
    // 2^31. Below 2^31 this is the plain comparison of the clock with stamp + 50.
    constexpr uint32_t kStampBits = 0x7fffffffu;
    const int32_t stampNow = int32_t(now & kStampBits);
    for (int32_t m = 0; m < 3; ++m)
        if (lampStamp[m].load(std::memory_order_relaxed) < 0) {
            controls[kLampTags[m]]->setValue(1.0f);
            lampStamp[m].store(stampNow, std::memory_order_relaxed);
        }
    for (int32_t m = 0; m < 3; ++m) {
        // A request that arrived since the loop above waits for the next idle.
        const int32_t stamp = lampStamp[m].load(std::memory_order_relaxed);
        // Across the wrap, a stamp of 2^31 - 16 and a clock of 20 give an age of 36, so the lamp
        // stays lit. It goes off once the age passes 50.
        const uint32_t age = (uint32_t(stampNow) - uint32_t(stamp)) & kStampBits;
        if (stamp >= 0 && age > uint32_t(kLampMs)) {
            controls[kLampTags[m]]->setValue(0.0f);
            int32_t expected = stamp;
            // Clears the stamp only if it is unchanged. A new -1 stored since the load makes the
            // exchange fail and survives for the next idle, where a plain store would wipe it out.
            lampStamp[m].compare_exchange_strong(expected, 0, std::memory_order_relaxed);
        }
    }
}

void OrganEditor::idle() {
    // Window input first: some systems deliver it only when asked, and the click that closes
    // the inside view must get through while the rest of idle is frozen.
    if (frame) frame->pumpEvents();
    if (!frame || !ready) return;
    applyRecordedNotifications();
    if (splash && splash->getValue() != 0.0f) return;
    const uint32_t now = getTicks();
    if (!booting && now - openTime < kReopenQuietMs) return;
    for (int32_t tag : kLampTags)
        if (!controls[tag]) return;
    if (!display) return;

    if (booting)
        runStartUpStep();
    else
        runLamps(now);
    if (CControl* caption = controls[kOutputLevelCaption])
        caption->setValue(organ.getParameter(kOutputLevel));
    elapsed = int32_t(now - openTime);
    AEffGUIEditor::idle();
    display->setDirty(true);
}

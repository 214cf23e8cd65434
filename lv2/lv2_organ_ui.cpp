// The LV2 UI's model, the plug-in's news applied to it, and the editor's edits sent back.
#include "lv2/lv2_organ_ui.h"

#include <cstring>
#include <new>

#include "editor/organ_editor.h"
#include "lv2/port_layout.h"
#include "lv2/x11_editor_window.h"

namespace {

// Joins the organ's editor to an LV2 host by two one-way paths around one model organ. News comes
// in through portEvent, as float control values or atom messages, and changes the model while
// applying is set, so the model's value and program notifications stop there instead of going back
// as port writes. The editor's own edits raise the same notifications with applying clear and
// reach the host through write. Split learning and the end of the silence have no port: idle finds
// them by comparing the model with two flags, so they are sent only while the host keeps calling
// it.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

}  // namespace

Lv2OrganUi* Lv2OrganUi::create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                               const LV2_Feature* const* features) {
    // Checked before construction, because the constructor calls through the map feature without
    // testing it again.
    if (!write || !feature(features, LV2_URID__map)) return nullptr;
    // The nothrow form covers only this object's own storage; the constructor's plain new for the
    // editor can still throw, and the catch turns that into the same null result.
    try {
        Lv2OrganUi* ui = new (std::nothrow) Lv2OrganUi(write, controller, features);
        if (ui && !ui->open(const_cast<void*>(feature(features, LV2_UI__parent)), widget)) {
            delete ui;
            return nullptr;
        }
        return ui;
    } catch (...) {
        return nullptr;
    }
}

Lv2OrganUi::Lv2OrganUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features)
    : write(write), controller(controller) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
    uris.map(map);
    eventTransfer = map->map(map->handle, LV2_ATOM__eventTransfer);
    lv2_atom_forge_init(&forge, map);
    // Optional: without the host's touch feature this stays null, and the gesture callbacks do
    // nothing.
    touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    organ.setListener(this);
    organEditor = new OrganEditor(organ);
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize))) {
        const CRect& size = organEditor->getRect();
        resize->ui_resize(resize->handle, size.right - size.left, size.bottom - size.top);
    }
}

Lv2OrganUi::~Lv2OrganUi() {
    // The editor goes before its model.
    if (organEditor) organEditor->close();
    delete organEditor;
    organ.setListener(nullptr);
}

bool Lv2OrganUi::open(void* parent, LV2UI_Widget* widget) {
    // A false result makes create delete the whole object, so nothing needs undoing here.
    if (!organEditor->open(parent)) return false;
    const CRect& size = organEditor->getRect();
    const uintptr_t window = editorWindowIn(reinterpret_cast<uintptr_t>(parent), size.right - size.left,
                                            size.bottom - size.top);
    if (widget) *widget = reinterpret_cast<LV2UI_Widget>(window);
    // The model starts as the factory's; the plug-in answers with what it holds.
    alignas(8) uint8_t room[64];
    lv2_atom_forge_set_buffer(&forge, room, sizeof room);
    // writeEmpty puts no time stamp in front, so the atom starts at room itself and not 8 bytes
    // in.
    if (writeEmpty(forge, uris.request)) sendMessage(reinterpret_cast<const LV2_Atom*>(room));
    return true;
}

void Lv2OrganUi::sendMessage(const LV2_Atom* atom) {
    // The size counts the 8-byte header as well as the body: an empty request has a body of 8
    // bytes, the object's id and type, and goes out as 16.
    write(controller, lv2port::kEvents, uint32_t(sizeof(LV2_Atom) + atom->size), eventTransfer, atom);
}

void Lv2OrganUi::sendEditorRequest(int32_t index, float value) {
    alignas(8) uint8_t room[128];
    // Setting the buffer also rewinds the forge, so the one forge member serves each message in
    // turn.
    lv2_atom_forge_set_buffer(&forge, room, sizeof room);
    // An event's frame is no part of a UI's message: the object alone goes, after the 8 bytes.
    if (!writeIndexed(forge, uris.editor, uris, 0, index, value)) return;
    sendMessage(reinterpret_cast<const LV2_Atom*>(room + sizeof(int64_t)));
}

void Lv2OrganUi::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (!buffer) return;
    applying = true;
    if (format == 0 && size == sizeof(float)) {
        const float value = *static_cast<const float*>(buffer);
        if (lv2port::isParameter(port)) {
            organ.setParameter(lv2port::parameterOf(port), value);
        } else if (port == lv2port::kCurrentProgram || port == lv2port::kProgram) {
            const int32_t program = truncToInt(value);
            // The chosen and the reported program both arrive here, often with the same number;
            // only a different one reaches setProgram.
            if (program != organ.getProgram()) organ.setProgram(program);
        }
    } else if (format == eventTransfer && port == lv2port::kNotify && size >= sizeof(LV2_Atom)) {
        // An atom that claims more than the host handed over is not read.
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // The branch has already required a whole header, so the subtraction cannot wrap: of 24
        // bytes handed over, the body may claim up to 16.
        if (atom->size <= size - sizeof(LV2_Atom)) applyMessage(readMessage(uris, atom));
    }
    applying = false;
}

void Lv2OrganUi::applyMessage(const OrganMessage& message) {
    if (message.kind == uris.bank) {
        organ.loadState(message.data, message.size);
    } else if (message.kind == uris.value) {
        if (message.index >= 0 && message.index < kNumParameters) {
            organ.setParameter(message.index, message.value);
        } else if (message.index == kProgramSelect) {
            organ.setProgram(truncToInt(message.value));
        } else if (message.index == kSplitLearn) {
            // The plug-in's organ learned the split: the editor shows it, and learning is over.
            organEditor->setParameter(kSplitLearn, message.value);
            organ.setParameter(kSplitLearn, 0.0f);
            // Brought into line with the model just reset above; otherwise idle would see a
            // difference and send the plug-in a needless request to stop learning.
            learning = false;
        } else if (message.index == kOutputLevel) {
            organ.showOutputLevel(message.value);
        } else if (message.index >= kActivityUpper && message.index <= kActivityPedal) {
            organEditor->setParameter(message.index, message.value);
        }
    }
}

int Lv2OrganUi::idle() {
    organEditor->idle();
    if (organ.isSplitLearning() != learning) {
        learning = organ.isSplitLearning();
        sendEditorRequest(kSplitLearn, learning ? 1.0f : 0.0f);
    }
    if (muted && !organ.isMuted()) {
        // The editor's start-up display has ended the silence: so it does for the organ that plays.
        muted = false;
        sendEditorRequest(kMute, 0.0f);
    }
    // A nonzero result tells the host that the user has closed the UI.
    return organEditor->isOpen() ? 0 : 1;
}

void Lv2OrganUi::parameterChanged(int32_t index, float value) {
    if (applying) return;
    // Format 0 marks a plain float for a control port; parameter 0 goes to port 5, after the
    // events port and the four audio ports.
    write(controller, lv2port::ofParameter(index), sizeof value, 0, &value);
}

void Lv2OrganUi::gestureBegan(int32_t index) {
    if (touch) touch->touch(touch->handle, lv2port::ofParameter(index), true);
}

void Lv2OrganUi::gestureEnded(int32_t index) {
    if (touch) touch->touch(touch->handle, lv2port::ofParameter(index), false);
}

void Lv2OrganUi::programChanged(int32_t program) {
    if (applying) return;
    const float value = static_cast<float>(program);
    write(controller, lv2port::kProgram, sizeof value, 0, &value);
}

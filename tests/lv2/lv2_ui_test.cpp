// The LV2 UI in a real X11 window (run under Xvfb), wired to the plug-in only through ports and atoms, as jalv wires them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <lv2/ui/ui.h>

#include "tests/lv2/lv2_test_host.h"
// After GoogleTest and the LV2 headers, whose names Xlib's macros (Bool) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "tests/x11/synthetic_drag.h"

namespace {

// The Click knob's square in the editor.
constexpr int kKnobLeft = 88, kKnobTop = 88, kKnobSize = 44;
// The output level meter: left, top, right, bottom.
constexpr int kMeter[4] = {470, 428, 583, 448};

struct Written {
    uint32_t port, format;
    std::vector<uint8_t> data;
};

// A host of one plug-in instance and its UI: what the UI writes reaches the plug-in's ports
// before its next block, what the plug-in reports reaches the UI after it.
class Lv2UiSession : public ::testing::Test {
protected:
    // One connection for the whole run, as a host keeps its own: an X server that sees its last
    // client go resets, and refuses connections for a moment, the UI's own among them.
    static void SetUpTestSuite() { display = XOpenDisplay(nullptr); }
    static void TearDownTestSuite() {
        if (display) XCloseDisplay(display);
        display = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(display, nullptr) << "no X display";
        const int screen = DefaultScreen(display);
        parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 800, 500, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, parent);
        XSync(display, False);

        // The plug-in's UIs are the caller's to free, as a host frees them.
        LilvUIs* uis = lilv_plugin_get_uis(lv2.plugin());
        ASSERT_NE(uis, nullptr);
        const LilvUI* ui = lilv_uis_get_by_uri(uis, lv2.uri(kLv2UiUri));
        char* path = nullptr;
        if (ui) {
            EXPECT_TRUE(lilv_ui_is_a(ui, lv2.uri(LV2_UI__X11UI)));
            path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        }
        lilv_uis_free(uis);
        ASSERT_NE(path, nullptr) << "the plug-in names no X11 UI of ours";
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        lilv_free(path);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(entry(1), nullptr);
        eventTransfer = lv2.map(LV2_ATOM__eventTransfer);
    }

    void TearDown() override {
        closeUi();
        if (library) dlclose(library);
        if (display && parent) XDestroyWindow(display, parent);
        if (display) XSync(display, False);
    }

    void openUi() {
        resizeFeature = {this, [](LV2UI_Feature_Handle h, int width, int height) {
                             static_cast<Lv2UiSession*>(h)->resized.push_back({width, height});
                             return 0;
                         }};
        touchFeature = {this, [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                            static_cast<Lv2UiSession*>(h)->touches.push_back({port, grabbed});
                        }};
        const LV2_Feature map = {LV2_URID__map, lv2.mapFeature()};
        const LV2_Feature parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        const LV2_Feature idle = {LV2_UI__idleInterface, nullptr};
        const LV2_Feature resize = {LV2_UI__resize, &resizeFeature};
        const LV2_Feature touch = {LV2_UI__touch, &touchFeature};
        const LV2_Feature* features[] = {&map, &parentFeature, &idle, &resize, &touch, nullptr};
        LV2UI_Widget widgetPointer = nullptr;
        handle = descriptor->instantiate(descriptor, kLv2PluginUri, builtBundlePath().c_str(), write, this,
                                         &widgetPointer, features);
        ASSERT_NE(handle, nullptr);
        widget = ::Window(reinterpret_cast<uintptr_t>(widgetPointer));
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
        // As a host does on opening a UI: every control port's value.
        for (uint32_t p = lv2port::kFirstParameter; p <= lv2port::kCurrentProgram; ++p)
            descriptor->port_event(handle, p, sizeof(float), 0, &plugin.control(p));
    }

    void closeUi() {
        if (handle) descriptor->cleanup(handle);
        handle = nullptr;
    }

    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        auto* session = static_cast<Lv2UiSession*>(controller);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        session->written.push_back({port, format, std::vector<uint8_t>(bytes, bytes + size)});
        if (format == 0 && size == sizeof(float) && port < lv2port::kCount) {
            std::memcpy(&session->plugin.control(port), buffer, sizeof(float));
        } else if (format == session->eventTransfer && port == lv2port::kEvents) {
            session->plugin.sendObject(static_cast<const LV2_Atom*>(buffer), 0);
        }
    }

    // One block of the plug-in, and what it reported handed to the UI; then the UI's idle.
    void cycle(uint32_t frames = 512) {
        plugin.clearMessages();
        plugin.render(frames);
        for (const auto& atom : plugin.notifiedAtoms())
            descriptor->port_event(handle, lv2port::kNotify, uint32_t(atom.size()), eventTransfer, atom.data());
        const float program = plugin.currentProgram();
        descriptor->port_event(handle, lv2port::kCurrentProgram, sizeof program, 0, &program);
        EXPECT_EQ(idleInterface->idle(handle), 0);
    }
    // At 50 cycles a second, as hosts idle their UIs, for `ms`.
    void run(int ms, uint32_t frames = 512) {
        for (int t = 0; t < ms; t += 20) {
            cycle(frames);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<::Window> childrenOf(::Window w) {
        XSync(display, False);
        ::Window root, up, *list = nullptr;
        unsigned int count = 0;
        XQueryTree(display, w, &root, &up, &list, &count);
        std::vector<::Window> children(list, list + count);
        if (list) XFree(list);
        return children;
    }
    std::vector<uint32_t> pixels(int left, int top, int width, int height) {
        XSync(display, False);
        XImage* image = XGetImage(display, widget, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (!image) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(uint32_t(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }
    std::vector<uint32_t> knob() { return pixels(kKnobLeft, kKnobTop, kKnobSize, kKnobSize); }
    std::vector<uint32_t> meter() { return pixels(kMeter[0], kMeter[1], kMeter[2] - kMeter[0], kMeter[3] - kMeter[1]); }

    // Drags the Click knob up by `up` pixels while the UI's idle runs.
    void dragKnob(int up) {
        dragUp(widget, kKnobLeft + kKnobSize / 2, kKnobTop + kKnobSize / 2, up,
               [&] { EXPECT_EQ(idleInterface->idle(handle), 0); });
        run(100);
    }

    float storedValue(int32_t program, int32_t index) {
        const std::vector<uint8_t> blob = plugin.saveBlob();
        float value;
        std::memcpy(&value, blob.data() + 12 + program * (4 * kNumParameters + 24) + 4 * index, sizeof value);
        return value;
    }

    Lv2World lv2;
    Lv2Host plugin{lv2};
    static Display* display;
    ::Window parent = 0, widget = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2_URID eventTransfer = 0;
    LV2UI_Resize resizeFeature{};
    LV2UI_Touch touchFeature{};
    std::vector<std::pair<int, int>> resized;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::vector<Written> written;
};

Display* Lv2UiSession::display = nullptr;

TEST_F(Lv2UiSession, TheUiOpensInsideTheHostsWindowAtTheEditorsSizeAndCloses) {
    openUi();
    ASSERT_EQ(childrenOf(parent).size(), 1u);
    EXPECT_EQ(childrenOf(parent)[0], widget);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, widget, &attributes));
    // The panel's bitmap, a pixel larger than the size the editor reports, as in the VST edition.
    EXPECT_EQ(attributes.width, 710);
    EXPECT_EQ(attributes.height, 449);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0], std::make_pair(709, 448));
    // Its first word to the plug-in asks for what the organ holds, which comes back whole.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0].port, lv2port::kEvents);
    EXPECT_EQ(written[0].format, eventTransfer);
    cycle();
    EXPECT_EQ(plugin.banks().size(), 1u);
    run(200);
    closeUi();
    EXPECT_TRUE(childrenOf(parent).empty());
    // Opened again, it makes a window of its own again.
    openUi();
    EXPECT_EQ(childrenOf(parent).size(), 1u);
}

TEST_F(Lv2UiSession, AKnobDraggedInTheUiReachesThePluginAsAPortWriteInsideATouch) {
    openUi();
    run(4000, 64);  // the start-up display, with less than 1.5 s of audio
    // The start-up display's end ends the silence of the organ that plays, as the VST editor does.
    plugin.sendMidi({{0x90, 60, 100, 0}});
    const Lv2Block out = plugin.render(2048);
    bool sound = false;
    for (float x : out.left) sound = sound || x != 0.0f;
    EXPECT_TRUE(sound);

    const float before = storedValue(0, kClick);
    written.clear();
    touches.clear();
    dragKnob(30);
    bool wrote = false;
    for (const Written& w : written) wrote = wrote || (w.port == lv2port::ofParameter(kClick) && w.format == 0);
    EXPECT_TRUE(wrote);
    ASSERT_GE(touches.size(), 2u);
    EXPECT_EQ(touches.front(), std::make_pair(lv2port::ofParameter(kClick), true));
    EXPECT_EQ(touches.back(), std::make_pair(lv2port::ofParameter(kClick), false));
    EXPECT_GT(storedValue(0, kClick), before);
    EXPECT_EQ(storedValue(0, kClick), plugin.parameter(kClick));
}

TEST_F(Lv2UiSession, WhatChangesInsideTheOrganShowsInTheUi) {
    openUi();
    plugin.endWarmUp();
    run(4000);
    const std::vector<uint32_t> resting = knob();
    ASSERT_FALSE(resting.empty());
    // A MIDI program change in the plug-in: program 7 has no click, program 0 half of it.
    plugin.sendMidi({{0xc0, 7, 0, 0}});
    run(300);
    EXPECT_EQ(plugin.currentProgram(), 7.0f);
    const std::vector<uint32_t> switched = knob();
    EXPECT_NE(switched, resting);
    // The host moving the port back shows the same as the program did.
    const float half = 0.5f;
    descriptor->port_event(handle, lv2port::ofParameter(kClick), sizeof half, 0, &half);
    run(100);
    EXPECT_EQ(knob(), resting);
    // The meter shows what the plug-in's organ plays, though the UI's own model renders nothing.
    const std::vector<uint32_t> quiet = meter();
    plugin.sendMidi({{0x90, 60, 127, 0}, {0x90, 64, 127, 0}, {0x90, 67, 127, 0}});
    run(300);
    EXPECT_NE(meter(), quiet);
    // Nothing the UI was told went back to the host as an edit.
    for (const Written& w : written)
        EXPECT_TRUE(w.port == lv2port::kEvents) << "port " << w.port;
}

}  // namespace

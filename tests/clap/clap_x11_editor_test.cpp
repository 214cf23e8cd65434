// The editor through the gui extension in a real X11 window (run under Xvfb): embedded in the
// host's window, idled by the host's timer, shown, hidden, destroyed and created again in the
// orders hosts use.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/clap/clap_test_host.h"

namespace {

class ClapEditorX11 : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
        const int screen = DefaultScreen(display);
        parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 709, 448, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, parent);
        XSync(display, False);
        ASSERT_TRUE(host.loaded()) << host.error();
        gui = host.extension<clap_plugin_gui>(kClapExtGui);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    // The editor's windows inside the host's, with the size of the first.
    int children(unsigned* width = nullptr, unsigned* height = nullptr) {
        XSync(display, False);
        Window root, up, *list = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &list, &count);
        if (count > 0 && width && height) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, list[0], &attributes);
            *width = static_cast<unsigned>(attributes.width);
            *height = static_cast<unsigned>(attributes.height);
        }
        if (list) XFree(list);
        return static_cast<int>(count);
    }
    bool setParent(unsigned long window) {
        clap_window w{};
        w.api = kClapWindowApiX11;
        w.x11 = window;
        return gui->set_parent(host.instance(), &w);
    }
    void idle(int times) {
        for (int i = 0; i < times; ++i) host.fireTimers();
    }
    Window editorWindow() {
        XSync(display, False);
        Window root, up, *list = nullptr, found = 0;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &list, &count);
        if (count > 0) found = list[0];
        if (list) XFree(list);
        return found;
    }
    // A mouse event as the X server would deliver it to the editor's window.
    void send(Window window, int type, int x, int y, unsigned state) {
        XEvent event{};
        // Button and motion events share these fields' places.
        XButtonEvent& b = event.xbutton;
        b.type = type;
        b.send_event = True;
        b.display = display;
        b.window = window;
        b.root = RootWindow(display, DefaultScreen(display));
        b.x = b.x_root = x;
        b.y = b.y_root = y;
        b.state = state;
        b.same_screen = True;
        if (type != MotionNotify) b.button = Button1;
        const long mask = type == MotionNotify ? PointerMotionMask : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        XSendEvent(display, window, False, mask, &event);
    }

    Display* display = nullptr;
    Window parent = 0;
    ClapTestHost host{builtClapPath()};
    const clap_plugin_gui* gui = nullptr;
};

}  // namespace

TEST_F(ClapEditorX11, OffersEmbeddedX11OfFixedSize) {
    const clap_plugin* p = host.instance();
    EXPECT_TRUE(gui->is_api_supported(p, "x11", false));
    EXPECT_FALSE(gui->is_api_supported(p, "x11", true));
    EXPECT_FALSE(gui->is_api_supported(p, "win32", false));
    EXPECT_FALSE(gui->is_api_supported(p, "wayland", false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(p, "x11", true));
    EXPECT_FALSE(gui->create(p, "cocoa", false));
    ASSERT_TRUE(gui->create(p, "x11", false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 709u);
    EXPECT_EQ(height, 448u);
    EXPECT_FALSE(gui->can_resize(p));
    EXPECT_FALSE(gui->set_scale(p, 2.0));
    EXPECT_TRUE(gui->set_size(p, 709, 448));
    EXPECT_FALSE(gui->set_size(p, 800, 600));
    uint32_t w = 100, h = 100;
    ASSERT_TRUE(gui->adjust_size(p, &w, &h));
    EXPECT_EQ(w, 709u);
    EXPECT_EQ(h, 448u);
    gui->destroy(p);
}

TEST_F(ClapEditorX11, ShownHiddenDestroyedAndCreatedAgain) {
    const clap_plugin* p = host.instance();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(gui->create(p, "x11", false));
        EXPECT_EQ(children(), 0);
        ASSERT_TRUE(setParent(parent));
        ASSERT_TRUE(gui->show(p));
        unsigned width = 0, height = 0;
        ASSERT_EQ(children(&width, &height), 1);
        // The panel's bitmap has one more row and column than the size hosts give it, as in
        // the VST edition, where hosts show the same 709 x 448.
        EXPECT_GE(width, 709u);
        EXPECT_GE(height, 448u);
        // One timer, at a pace every host allows, drives the window: no thread of its own.
        ASSERT_EQ(host.timers().size(), 1u);
        EXPECT_GE(host.timers().begin()->second, 10u);
        EXPECT_LE(host.timers().begin()->second, 50u);
        // And the window's X connection, for its input the moment it comes.
        ASSERT_EQ(host.fds().size(), 1u);
        EXPECT_EQ(host.fds().begin()->second, uint32_t{kClapPosixFdRead});
        idle(10);
        host.fireFds();
        EXPECT_TRUE(gui->hide(p));
        EXPECT_EQ(children(), 0);
        EXPECT_TRUE(host.timers().empty());
        EXPECT_TRUE(host.fds().empty());
        idle(3);
        EXPECT_TRUE(gui->show(p));
        EXPECT_TRUE(gui->show(p)) << "shown twice";
        EXPECT_EQ(children(), 1);
        EXPECT_EQ(host.timers().size(), 1u);
        idle(10);
        gui->destroy(p);
        EXPECT_EQ(children(), 0);
        EXPECT_TRUE(host.timers().empty());
        EXPECT_TRUE(host.fds().empty());
    }
    // Hidden before destroyed, and destroyed with nothing created.
    ASSERT_TRUE(gui->create(p, "x11", false));
    ASSERT_TRUE(setParent(parent));
    EXPECT_TRUE(gui->hide(p));
    gui->destroy(p);
    gui->destroy(p);
    EXPECT_FALSE(gui->show(p)) << "no editor to show";
    EXPECT_EQ(children(), 0);
}

TEST_F(ClapEditorX11, BadParentsAreRefusedAndTheEditorLivesOn) {
    const clap_plugin* p = host.instance();
    EXPECT_FALSE(setParent(parent)) << "no editor created";
    ASSERT_TRUE(gui->create(p, "x11", false));
    EXPECT_FALSE(setParent(0));
    EXPECT_FALSE(setParent(0x7ffffff0ul));
    EXPECT_FALSE(gui->set_parent(p, nullptr));
    clap_window other{};
    other.api = kClapWindowApiWin32;
    other.x11 = parent;
    EXPECT_FALSE(gui->set_parent(p, &other));
    EXPECT_TRUE(host.timers().empty());
    ASSERT_TRUE(setParent(parent));
    EXPECT_EQ(children(), 1);
    idle(5);
    gui->destroy(p);
}

TEST_F(ClapEditorX11, InstanceDestroyedWithItsEditorOpenLeavesNothingBehind) {
    {
        ClapTestHost other(builtClapPath());
        ASSERT_TRUE(other.loaded());
        const auto* otherGui = other.extension<clap_plugin_gui>(kClapExtGui);
        ASSERT_TRUE(otherGui->create(other.instance(), "x11", false));
        clap_window w{};
        w.api = kClapWindowApiX11;
        w.x11 = parent;
        ASSERT_TRUE(otherGui->set_parent(other.instance(), &w));
        other.fireTimers();
        EXPECT_EQ(children(), 1);
    }
    EXPECT_EQ(children(), 0);
}

TEST_F(ClapEditorX11, DragOfAKnobReachesTheHostAsOneGestureOfValues) {
    const clap_plugin* p = host.instance();
    ASSERT_TRUE(gui->create(p, "x11", false));
    ASSERT_TRUE(setParent(parent));
    // The start-up display runs for 3.5 s; the host's timer goes on meanwhile.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4500)) {
        idle(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Window window = editorWindow();
    ASSERT_NE(window, 0u);
    // The Click knob (tag 1) sits at 88,88-132,132: pressed in its middle, moved up 30 pixels.
    const int flushes = host.requests.flush;
    send(window, ButtonPress, 110, 110, 0);
    for (int y : {100, 90, 80}) send(window, MotionNotify, 110, y, Button1Mask);
    send(window, ButtonRelease, 110, 80, Button1Mask);
    XSync(display, False);
    // The host sees the connection readable and calls the editor, between two ticks.
    ASSERT_EQ(host.fds().size(), 1u);
    host.fireFds();
    // Not processing: the host is asked for a flush and hears the drag in it.
    EXPECT_GT(host.requests.flush, flushes);
    host.outputEvents.clear();
    host.flush();
    ASSERT_GE(host.outputEvents.size(), 3u);
    EXPECT_EQ(host.outputEvents.front().type(), kClapEventParamGestureBegin);
    EXPECT_EQ(host.outputEvents.front().as<clap_event_param_gesture>().param_id, 1u);
    EXPECT_EQ(host.outputEvents.back().type(), kClapEventParamGestureEnd);
    EXPECT_EQ(host.outputEvents.back().as<clap_event_param_gesture>().param_id, 1u);
    double last = -1.0;
    for (std::size_t i = 1; i + 1 < host.outputEvents.size(); ++i) {
        const auto& value = host.outputEvents[i].as<clap_event_param_value>();
        EXPECT_EQ(value.header.type, kClapEventParamValue);
        EXPECT_EQ(value.param_id, 1u);
        EXPECT_EQ(value.header.flags, uint32_t{kClapEventIsLive});
        last = value.value;
    }
    // From 0.5 the knob went up by 30 pixels: 0.8, as the host now reads it too.
    EXPECT_NEAR(last, 0.8, 1e-6);
    EXPECT_NEAR(host.paramValue(1), 0.8, 1e-6);
    gui->destroy(p);
}

TEST_F(ClapEditorX11, HostWithoutDescriptorsDrivesItByTheTimerAlone) {
    ClapTestHost::Options options;
    options.offerFds = false;
    ClapTestHost timersOnly(builtClapPath(), options);
    ASSERT_TRUE(timersOnly.loaded());
    const auto* otherGui = timersOnly.extension<clap_plugin_gui>(kClapExtGui);
    ASSERT_TRUE(otherGui->create(timersOnly.instance(), "x11", false));
    clap_window w{};
    w.api = kClapWindowApiX11;
    w.x11 = parent;
    ASSERT_TRUE(otherGui->set_parent(timersOnly.instance(), &w));
    EXPECT_EQ(children(), 1);
    EXPECT_EQ(timersOnly.timers().size(), 1u);
    EXPECT_TRUE(timersOnly.fds().empty());
    timersOnly.fireTimers();
    otherGui->destroy(timersOnly.instance());
}

TEST(ClapEditorWithoutTimers, IsNotCreatedWhereNothingWouldDriveIt) {
    ClapTestHost::Options options;
    options.offerTimers = false;
    ClapTestHost host(builtClapPath(), options);
    ASSERT_TRUE(host.loaded());
    const auto* gui = host.extension<clap_plugin_gui>(kClapExtGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->create(host.instance(), "x11", false));
}

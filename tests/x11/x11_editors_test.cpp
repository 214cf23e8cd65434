// Editors of the built plug-in in real X11 windows (run under Xvfb): two instances with an
// editor each, as a host with two tracks shows them, and the editor requests in the orders
// hosts really send them. The host side here reads the windows' pixels and sends them mouse
// events from its own connection, as another client would.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/x11/synthetic_drag.h"

namespace {

constexpr int kClick = 1;
// The Click knob's square in the editor.
constexpr int kKnobLeft = 88, kKnobTop = 88, kKnobSize = 44;
// The text display: left, top, right, bottom.
constexpr int kDisplay[4] = {387, 17, 529, 68};

class X11Editors : public ::testing::Test {
protected:
    // One connection for the whole run, as a host keeps its own: an X server that sees its last
    // client go resets, and refuses connections for a moment, the editor's own among them.
    static void SetUpTestSuite() { display = XOpenDisplay(nullptr); }
    static void TearDownTestSuite() {
        if (display) XCloseDisplay(display);
        display = nullptr;
    }
    void SetUp() override { ASSERT_NE(display, nullptr) << "no X display"; }
    void TearDown() override {
        for (::Window w : parents) XDestroyWindow(display, w);
        if (display) XSync(display, False);
    }

    ::Window makeParent(int x, int y) {
        const int screen = DefaultScreen(display);
        const ::Window w = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 710, 449, 0,
                                               BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, w);
        XSync(display, False);
        parents.push_back(w);
        return w;
    }
    std::vector<::Window> childrenOf(::Window parent) {
        XSync(display, False);
        ::Window root, up, *list = nullptr;
        unsigned int count = 0;
        XQueryTree(display, parent, &root, &up, &list, &count);
        std::vector<::Window> children(list, list + count);
        if (list) XFree(list);
        return children;
    }
    ::Window editorWindow(::Window parent) {
        const std::vector<::Window> children = childrenOf(parent);
        return children.size() == 1 ? children[0] : 0;
    }
    // The pixels of a square of a window, as the X server holds them.
    std::vector<uint32_t> pixels(::Window w, int left, int top, int width, int height) {
        XSync(display, False);
        XImage* image = XGetImage(display, w, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (!image) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(uint32_t(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }
    std::vector<uint32_t> knob(::Window w) { return pixels(w, kKnobLeft, kKnobTop, kKnobSize, kKnobSize); }
    std::vector<uint32_t> whole(::Window w) { return pixels(w, 0, 0, 709, 448); }

    // Idle at 50 calls a second, as hosts do, for `ms`.
    void idle(const std::vector<TestHost*>& hosts, int ms) {
        for (int t = 0; t < ms; t += 20) {
            for (TestHost* h : hosts) h->dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Drags the Click knob up by `up` pixels while the editor's idle runs.
    void dragKnob(TestHost& host, ::Window target, int up) {
        dragUp(target, kKnobLeft + kKnobSize / 2, kKnobTop + kKnobSize / 2, up, [&] { host.dispatch(effEditIdle); });
    }

    // How many pixels differ, and the box around them, for a readable failure.
    // Pixels inside `skip` are not compared.
    static ::testing::AssertionResult samePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                                 int width, const int (&skip)[4] = {0, 0, 0, 0}) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
        long differing = 0;
        int left = width, top = 1 << 30, right = -1, bottom = -1;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                const int x = int(i) % width, y = int(i) / width;
                if (x >= skip[0] && y >= skip[1] && x < skip[2] && y < skip[3]) continue;
                ++differing;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (differing == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing << " pixels differ, within " << left << "," << top
                                             << "-" << right << "," << bottom;
    }

    static bool automated(const TestHost& host, int32_t index) {
        for (const HostCall& c : host.calls(audioMasterAutomate))
            if (c.index == index) return true;
        return false;
    }

    static Display* display;
    std::vector<::Window> parents;
};

Display* X11Editors::display = nullptr;

TEST_F(X11Editors, TwoInstancesEachWithAnEditorAndOneClosed) {
    TestHost a(builtPluginPath()), b(builtPluginPath());
    ASSERT_TRUE(a.loaded() && b.loaded());
    const ::Window parentA = makeParent(0, 0), parentB = makeParent(0, 500);
    ASSERT_EQ(a.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parentA)), 1);
    ASSERT_EQ(b.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parentB)), 1);
    const ::Window editorA = editorWindow(parentA), editorB = editorWindow(parentB);
    ASSERT_NE(editorA, 0u);
    ASSERT_NE(editorB, 0u);
    idle({&a, &b}, 4600);  // both start-up displays, then the program
    const std::vector<uint32_t> restingA = whole(editorA);
    ASSERT_FALSE(restingA.empty());
    EXPECT_TRUE(samePixels(whole(editorB), restingA, 709)) << "two organs in the same state look the same";

    // A change on one instance shows in its own window only.
    const std::vector<uint32_t> knobBefore = knob(editorA);
    b.setParameter(kClick, 0.95f);
    idle({&a, &b}, 100);
    EXPECT_NE(knob(editorB), knobBefore);
    EXPECT_EQ(knob(editorA), knobBefore);

    // Closing one editor leaves the other drawing and answering the mouse.
    a.dispatch(effEditClose);
    EXPECT_TRUE(childrenOf(parentA).empty());
    ASSERT_EQ(editorWindow(parentB), editorB);
    b.setParameter(kClick, 0.1f);
    idle({&a, &b}, 100);
    const std::vector<uint32_t> knobLow = knob(editorB);
    EXPECT_NE(knobLow, knobBefore);
    b.clearCalls();
    dragKnob(b, editorB, 30);
    EXPECT_TRUE(automated(b, kClick)) << "the remaining editor did not take the drag";
    EXPECT_GT(b.getParameter(kClick), 0.2f);
    idle({&b}, 100);
    EXPECT_NE(knob(editorB), knobLow);

    // The closed one opens again, at once at rest, and looks as it did; only its display has
    // lost the start-up's last words, which stay on a display until something replaces them.
    ASSERT_EQ(a.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parentA)), 1);
    const ::Window againA = editorWindow(parentA);
    ASSERT_NE(againA, 0u);
    idle({&a, &b}, 400);
    EXPECT_TRUE(samePixels(whole(againA), restingA, 709, kDisplay));
    a.dispatch(effEditClose);
    b.dispatch(effEditClose);
    EXPECT_TRUE(childrenOf(parentA).empty());
    EXPECT_TRUE(childrenOf(parentB).empty());
}

TEST_F(X11Editors, ASecondOpenKeepsOneWindowAndCloseWithoutOpenIsHarmless) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    const ::Window first = makeParent(0, 0), second = makeParent(0, 500);
    host.dispatch(effEditIdle);
    host.dispatch(effEditClose);
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 709);
    EXPECT_EQ(rect->bottom - rect->top, 448);

    for (::Window parent : {first, first, second}) {
        EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        host.dispatch(effEditIdle);
        EXPECT_EQ(childrenOf(first).size(), 1u);
        EXPECT_TRUE(childrenOf(second).empty());
    }
    host.dispatch(effEditClose);
    host.dispatch(effEditClose);
    host.dispatch(effEditIdle);
    EXPECT_TRUE(childrenOf(first).empty());
    EXPECT_TRUE(childrenOf(second).empty());
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(second)), 1);
    EXPECT_EQ(childrenOf(second).size(), 1u);
    host.dispatch(effEditClose);
}

TEST_F(X11Editors, SuspendResumeAndRateChangesLeaveTheWindowWorking) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    const ::Window parent = makeParent(0, 0);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    const ::Window editor = editorWindow(parent);
    ASSERT_NE(editor, 0u);
    host.endWarmUp();
    idle({&host}, 400);
    const float clicks[] = {0.05f, 0.95f, 0.3f};
    int round = 0;
    for (float rate : {96000.0f, 22050.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        host.suspend();
        idle({&host}, 40);
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        host.resume();
        const std::vector<uint32_t> before = knob(editor);
        host.setParameter(kClick, clicks[round++]);
        idle({&host}, 100);
        EXPECT_NE(knob(editor), before) << "the window no longer follows the plug-in";
        EXPECT_EQ(editorWindow(parent), editor);
        host.noteOn(1, 72);
        const Block out = host.render(4096);
        float peak = 0.0f;
        for (float v : out.left) peak = std::fmax(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f);
        host.noteOff(1, 72);
    }
}

// A host may close the plug-in without closing its editor first.
TEST_F(X11Editors, ThePluginClosedWithItsEditorOpenTakesTheWindowWithIt) {
    const ::Window parent = makeParent(0, 0);
    {
        TestHost host(builtPluginPath());
        ASSERT_TRUE(host.loaded());
        ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        idle({&host}, 200);
        EXPECT_EQ(childrenOf(parent).size(), 1u);
    }
    EXPECT_TRUE(childrenOf(parent).empty());
}

}  // namespace

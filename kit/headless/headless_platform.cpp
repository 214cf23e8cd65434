// The window-less back end: windows are pixel copies, input comes from a script, time is set by hand.
#include <algorithm>
#include <vector>

#include "kit/embedded_bitmaps.h"
#include "kit/frame.h"
#include "kit/headless/headless.h"
#include "kit/platform.h"

namespace kitPlatform {

// A window here is a plain pixel copy, and mouse and clock are values in one process-wide state
// set by the caller. A pump turns the first scripted state into a press on the frame. While that
// press is tracked, querying the buttons moves the script on, and querying the position reads the
// state last reached. Presenting copies back buffer pixels into the window's screen, where they
// can be inspected.
struct Window {
    CFrame* frame;
    void* parent;
    PixelSurface screen;
    bool tracking = false;
};

}  // namespace kitPlatform

namespace {

struct State {
    std::vector<kitPlatform::Window*> windows;
    std::vector<headless::MouseState> script;
    std::size_t next = 0;         // next state to hand out
    bool pressPending = false;
    headless::MouseState current{0, 0, 0};
    uint32_t now = 0;
    void* lastParent = nullptr;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

namespace headless {

void scriptMouse(const std::vector<MouseState>& states) {
    State& s = state();
    s.script = states;
    s.next = 0;
    // An empty script leaves no press pending and so counts as done at once.
    s.pressPending = !states.empty();
}

bool mouseScriptDone() { return !state().pressPending && state().next >= state().script.size(); }

void setTicks(uint32_t ms) { state().now = ms; }
// Unsigned addition wraps at 2^32: 4294967290 advanced by 10 gives 4.
void advanceTicks(uint32_t ms) { state().now += ms; }
uint32_t ticks() { return state().now; }

const PixelSurface* screen() {
    const State& s = state();
    // The pointer leads into the window itself and is valid only until that window is destroyed.
    return s.windows.empty() ? nullptr : &s.windows.back()->screen;
}

int32_t openWindowCount() { return int32_t(state().windows.size()); }
void* lastParent() { return state().lastParent; }

}  // namespace headless

namespace kitPlatform {

Window* createWindow(void* parent, int32_t width, int32_t height, CFrame* frame) {
    Window* window = new Window{frame, parent, PixelSurface(width, height, 0)};
    state().windows.push_back(window);
    state().lastParent = parent;
    return window;
}

void destroyWindow(Window* window) {
    auto& windows = state().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    delete window;
}

void present(Window* window, const PixelSurface& backBuffer, const CRect& region) {
    // Region and source origin share the same corner, so pixels keep their position; white is
    // copied like any other colour.
    window->screen.blit(backBuffer, region, CPoint(region.left, region.top),
                        window->screen.bounds(), false);
}

int32_t mouseButtons(Window* window) {
    State& s = state();
    // With three states the pump uses the first, two queries return the second and third, and the
    // next reads 0 buttons at the third position. Untracked queries use up nothing.
    if (window->tracking) {
        if (s.next < s.script.size())
            s.current = s.script[s.next++];
        else
            s.current.buttons = 0;
    }
    return s.current.buttons;
}

CPoint mousePosition(Window*) { return CPoint(state().current.h, state().current.v); }

void pumpEvents(Window* window) {
    State& s = state();
    if (window->tracking || !s.pressPending) return;
    // Cleared before delivery, so a pump from inside the handler cannot deliver the same press
    // twice.
    s.pressPending = false;
    s.current = s.script[0];
    s.next = 1;
    window->frame->onMouseDown(CPoint(s.current.h, s.current.v), s.current.buttons);
    // A press that started no drag loop still ends as a release.
    s.next = s.script.size();
    s.current.buttons = 0;
}

int eventSource(Window*) { return -1; }

void setTracking(Window* window, bool tracking) {
    if (window) window->tracking = tracking;
}

uint32_t tickCount() { return state().now; }

bool loadBitmap(int32_t id, PixelSurface& into) {
    return loadEmbeddedBitmap(id, into);
}

}  // namespace kitPlatform

// A host with a real X11 window: loads the built plug-in through its entry point, opens the
// editor in its window and calls idle every 20 ms, as a DAW does. It writes the editor window's
// id to READY once the start-up display has ended, runs until QUIT exists (or 60 s pass) and
// then prints every edit gesture and automation the plug-in sent, one per line.
// With --bad-parent it asks the editor to open in a window that does not exist instead.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/host/test_host.h"

namespace {

bool exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && std::string(argv[1]) == "--bad-parent") {
        TestHost host(builtPluginPath());
        if (!host.loaded()) return 1;
        const intptr_t opened = host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x7ffffff0));
        host.dispatch(effEditIdle);
        host.dispatch(effEditClose);
        std::printf(opened ? "opened\n" : "refused\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_test_host READY QUIT\n");
        return 2;
    }
    const std::string readyPath = argv[1], quitPath = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_test_host: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 710, 449, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, parent);
    XSync(display, False);

    TestHost host(builtPluginPath());
    if (!host.loaded()) {
        std::fprintf(stderr, "x11_test_host: %s\n", host.error().c_str());
        return 1;
    }
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect || host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) {
        std::fprintf(stderr, "x11_test_host: the editor did not open\n");
        return 1;
    }
    XResizeWindow(display, parent, unsigned(rect->right - rect->left + 1),
                  unsigned(rect->bottom - rect->top + 1));
    XSync(display, False);

    Window root, parentOfParent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, parent, &root, &parentOfParent, &children, &count);
    const Window editorWindow = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    if (!editorWindow) {
        std::fprintf(stderr, "x11_test_host: the editor made no child window\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    bool announced = false;
    host.clearCalls();
    while (!exists(quitPath)) {
        host.dispatch(effEditIdle);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const auto since = std::chrono::steady_clock::now() - start;
        // The start-up display ends after 3.5 s; the lamps go dark at the idle after it.
        if (!announced && since > std::chrono::milliseconds(4500)) {
            std::ofstream(readyPath + ".partial") << editorWindow << "\n";
            std::rename((readyPath + ".partial").c_str(), readyPath.c_str());
            announced = true;
        }
        if (since > std::chrono::seconds(60)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const HostCall& call : host.calls()) {
        if (call.opcode == audioMasterBeginEdit) std::printf("begin %d\n", call.index);
        if (call.opcode == audioMasterEndEdit) std::printf("end %d\n", call.index);
        if (call.opcode == audioMasterAutomate) std::printf("automate %d %.4f\n", call.index, call.opt);
    }
    host.dispatch(effEditClose);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    return 0;
}

// The gui extension: the organ's editor embedded in the host's window, idled by the host's timer
// and, where it watches descriptors, by its window's input.
#include <cstring>

#include "clap/clap_extensions.h"
#include "clap/clap_organ.h"
#include "editor/organ_editor.h"
#include "kit/frame.h"

namespace {

#if defined(_WIN32)
constexpr const char* kWindowApi = kClapWindowApiWin32;
void* windowHandle(const clap_window& window) { return window.win32; }
#else
constexpr const char* kWindowApi = kClapWindowApiX11;
void* windowHandle(const clap_window& window) { return reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11)); }
#endif

// About 33 redraws a second: the display's and lamps' own pace, within what every host allows.
constexpr uint32_t kIdlePeriodMs = 30;

}  // namespace

bool ClapOrgan::guiSupported(const char* api, bool floating) const {
    return api && !floating && std::strcmp(api, kWindowApi) == 0 && editor;
}

bool ClapOrgan::guiCreate(const char* api, bool floating) {
    // Embedded only, and only where the host's timer can keep the window going.
    if (!guiSupported(api, floating) || !hostTimers) return false;
    if (guiCreated) guiDestroy();
    guiCreated = true;
    return true;
}

void ClapOrgan::guiDestroy() {
    closeEditor();
    guiCreated = false;
    parentWindow = nullptr;
}

bool ClapOrgan::guiSize(uint32_t* width, uint32_t* height) const {
    if (!editor || !width || !height) return false;
    *width = static_cast<uint32_t>(editor->getRect().width());
    *height = static_cast<uint32_t>(editor->getRect().height());
    return true;
}

bool ClapOrgan::guiSetParent(const clap_window* window) {
    if (!guiCreated || !window || !window->api || std::strcmp(window->api, kWindowApi) != 0) return false;
    void* parent = windowHandle(*window);
    if (!parent) return false;
    closeEditor();
    parentWindow = parent;
    // The window shows as soon as it has a parent, as hosts that never call show expect.
    return openEditor();
}

bool ClapOrgan::guiShow() {
    if (!guiCreated || !parentWindow) return false;
    return editorOpen || openEditor();
}

bool ClapOrgan::guiHide() {
    if (!guiCreated) return false;
    // The editor stays, with its state; only its window goes until shown again.
    closeEditor();
    return true;
}

bool ClapOrgan::openEditor() {
    if (!editor || !parentWindow || !hostTimers) return false;
    if (!editor->open(parentWindow)) return false;
    editorOpen = true;
    if (!hostTimers->register_timer(host, kIdlePeriodMs, &idleTimer)) idleTimer = kClapInvalidId;
    // Where the host watches descriptors, input is taken the moment it arrives, not at the
    // next tick; the timer still paces the display and the lamps.
    const int fd = editor->getFrame() ? editor->getFrame()->eventSource() : -1;
    if (fd >= 0 && hostFds && hostFds->register_fd(host, fd, kClapPosixFdRead)) watchedFd = fd;
    return true;
}

void ClapOrgan::closeEditor() {
    if (idleTimer != kClapInvalidId && hostTimers) hostTimers->unregister_timer(host, idleTimer);
    idleTimer = kClapInvalidId;
    // Before the window goes, which closes the connection.
    if (watchedFd >= 0 && hostFds) hostFds->unregister_fd(host, watchedFd);
    watchedFd = -1;
    if (editorOpen && editor) editor->close();
    editorOpen = false;
}

void ClapOrgan::onTimer(clap_id timer) {
    if (editorOpen && editor && timer == idleTimer) editor->idle();
}

void ClapOrgan::onFd(int fd) {
    if (editorOpen && editor && fd == watchedFd && fd >= 0) editor->idle();
}

const clap_plugin_gui kClapGui = {
    [](const clap_plugin* p, const char* api, bool floating) { return ClapOrgan::of(p)->guiSupported(api, floating); },
    [](const clap_plugin*, const char** api, bool* floating) {
        if (!api || !floating) return false;
        *api = kWindowApi;
        *floating = false;
        return true;
    },
    [](const clap_plugin* p, const char* api, bool floating) { return ClapOrgan::of(p)->guiCreate(api, floating); },
    [](const clap_plugin* p) { ClapOrgan::of(p)->guiDestroy(); },
    // The panel is a bitmap of fixed pixels.
    [](const clap_plugin*, double) { return false; },
    [](const clap_plugin* p, uint32_t* width, uint32_t* height) { return ClapOrgan::of(p)->guiSize(width, height); },
    [](const clap_plugin*) { return false; },
    [](const clap_plugin*, clap_gui_resize_hints* hints) {
        if (!hints) return false;
        *hints = {false, false, false, 0, 0};
        return true;
    },
    [](const clap_plugin* p, uint32_t* width, uint32_t* height) { return ClapOrgan::of(p)->guiSize(width, height); },
    [](const clap_plugin* p, uint32_t width, uint32_t height) {
        uint32_t w = 0, h = 0;
        return ClapOrgan::of(p)->guiSize(&w, &h) && width == w && height == h;
    },
    [](const clap_plugin* p, const clap_window* window) { return ClapOrgan::of(p)->guiSetParent(window); },
    [](const clap_plugin*, const clap_window*) { return false; },
    [](const clap_plugin*, const char*) {},
    [](const clap_plugin* p) { return ClapOrgan::of(p)->guiShow(); },
    [](const clap_plugin* p) { return ClapOrgan::of(p)->guiHide(); },
};

const clap_plugin_timer_support kClapTimerSupport = {
    [](const clap_plugin* p, clap_id timer) { ClapOrgan::of(p)->onTimer(timer); },
};

const clap_plugin_posix_fd_support kClapPosixFdSupport = {
    [](const clap_plugin* p, int fd, uint32_t) { ClapOrgan::of(p)->onFd(fd); },
};

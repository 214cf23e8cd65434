// TWX9.clap as a Windows CLAP host meets it: its one export, its imports, its sound against the
// Linux build's, and its editor in a real Win32 window (under Wine with a display).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/clap/clap_session.h"
#include "tests/clap/clap_test_host.h"
#include "tests/windows/scenario.h"
#include "tests/windows/wine_path.h"

namespace {

// Checks a CLAP binary in three independent steps, each starting from the path clapUnderTest()
// returns: its headers as mapped by the loader, its rendered sound, and its editor's life cycle.
// The sound and editor tests skip unless their environment variable is set, since one needs
// reference renders and the other a display. Sound is judged bit by bit, and the editor by
// counting child windows and registered timers after each call. Output is unbuffered from static
// initialisation on, so lines printed before a crash are not lost.
const bool unbufferedOutput = [] { return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0; }();

// The .clap under test: this build's, or another one named by the test script.
std::string clapUnderTest() {
    // A variable that is set but empty counts as unset, so the fallback still applies.
    const char* other = std::getenv("TWX9_CLAP");
    return other && *other ? other : builtClapPath();
}

// Folds case because Windows library names ignore it: "KERNEL32.dll" must match the set's
// "kernel32.dll". The cast to unsigned char is needed because tolower is undefined for negative
// values other than EOF.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TEST(WindowsClapModule, ExportsOnlyItsEntryRecordAndImportsOnlySystemLibraries) {
    HMODULE module = LoadLibraryA(windowsPath(clapUnderTest()).c_str());
    ASSERT_NE(module, nullptr) << clapUnderTest();
    EXPECT_NE(GetProcAddress(module, "clap_entry"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "VSTPluginMain"), nullptr);
    // A loaded module's handle is its base address, so the image-relative addresses in the headers
    // can simply be added to it, with no translation through the section table.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(exports.VirtualAddress, 0u);
    EXPECT_EQ(reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exports.VirtualAddress)->NumberOfNames, 1u);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
    // The import table carries no count here; a descriptor whose Name is zero ends it.
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry)
        EXPECT_TRUE(system.count(lower(reinterpret_cast<const char*>(base + entry->Name)))) << base + entry->Name;
    // The header pointers all lie inside the mapped image, so unloading has to follow the last
    // read.
    FreeLibrary(module);
}

TEST(WindowsClapSound, PlaysTheSessionLikeTheLinuxBuildInEitherDialect) {
    const char* prefix = std::getenv("TWX9_NATIVE_CLAP_SCENARIO");
    if (!prefix || !*prefix) GTEST_SKIP() << "TWX9_NATIVE_CLAP_SCENARIO not set";
    const std::vector<SessionStep> session = organSession();
    const struct {
        NoteDialect dialect;
        const char* extension;
    } dialects[] = {{NoteDialect::Midi, ".midi.f32"}, {NoteDialect::ClapNotes, ".notes.f32"}};
    for (const auto& d : dialects) {
        SCOPED_TRACE(d.extension);
        std::vector<float> native;
        ASSERT_TRUE(readFloats(std::string(prefix) + d.extension, native));
        // The Linux render goes first, so the peak checked below is the reference's own.
        const RenderDifference difference = compareRenders(native, playThroughClap(clapUnderTest(), session, d.dialect));
        std::printf("the CLAP session (%s), Linux and Windows builds: %s\n", d.extension,
                    describeDifference(difference).c_str());
        // Two silent renders would be identical too, so the reference must be audible for the
        // match to mean anything.
        EXPECT_GT(difference.peak, 0.01f);
        EXPECT_TRUE(difference.identical()) << describeDifference(difference);
    }
}

namespace {

// A host's top-level window, with its messages pumped as a host's loop does.
class HostWindow {
public:
    HostWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TWX9ClapTestHost";
        RegisterClassW(&windowClass);
        handle = CreateWindowExW(0, L"TWX9ClapTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 520,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~HostWindow() {
        if (handle) DestroyWindow(handle);
    }
    void pump() {
        MSG message;
        // The null window handle takes messages for every window of this thread, the editor's
        // child included, and PeekMessageW returns at once when the queue is empty.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Counts direct children whether visible or not, so a count of 0 after hide means the editor's
    // window has left this parent, not just become invisible.
    int children() const {
        int count = 0;
        for (HWND child = GetWindow(handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
        return count;
    }
    HWND handle = nullptr;
};

}  // namespace

TEST(WindowsClapEditor, ShownHiddenDestroyedAndCreatedAgainInAWin32Window) {
    if (!std::getenv("TWX9_WINDOW_TESTS")) GTEST_SKIP() << "TWX9_WINDOW_TESTS not set (needs a display)";
    // Declared before the plug-in host, so it is destroyed after it, and the parent window
    // outlives the editor even when an assertion returns early.
    HostWindow window;
    ASSERT_NE(window.handle, nullptr);
    ClapTestHost host(clapUnderTest());
    ASSERT_TRUE(host.loaded()) << host.error();
    const auto* gui = host.extension<clap_plugin_gui>(kClapExtGui);
    ASSERT_NE(gui, nullptr);
    const clap_plugin* p = host.instance();
    EXPECT_TRUE(gui->is_api_supported(p, "win32", false));
    EXPECT_FALSE(gui->is_api_supported(p, "x11", false));
    // The second round shows that destroy leaves nothing behind that stops a new create on the
    // same instance.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(gui->create(p, "win32", false));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(p, &width, &height));
        EXPECT_EQ(width, 709u);
        EXPECT_EQ(height, 448u);
        clap_window parent{};
        // The api string tells the plug-in which member of the window union to read.
        parent.api = kClapWindowApiWin32;
        parent.win32 = window.handle;
        ASSERT_TRUE(gui->set_parent(p, &parent));
        ASSERT_TRUE(gui->show(p));
        EXPECT_EQ(window.children(), 1);
        EXPECT_EQ(host.timers().size(), 1u);
        for (int i = 0; i < 20; ++i) {
            window.pump();
            host.fireTimers();
        }
        EXPECT_TRUE(gui->hide(p));
        EXPECT_EQ(window.children(), 0);
        EXPECT_TRUE(gui->show(p));
        EXPECT_EQ(window.children(), 1);
        window.pump();
        gui->destroy(p);
        EXPECT_EQ(window.children(), 0);
        EXPECT_TRUE(host.timers().empty());
    }
    std::printf("the CLAP editor in a Win32 window: created, shown, hidden, shown, destroyed, twice\n");
}

// TWX9.dll as a Windows host meets it: its file, its exports, its resources, its texts and its
// sound, the latter two compared with the Linux build's where that build's output is at hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/host/test_host.h"
#include "tests/windows/scenario.h"
#include "tests/windows/wine_path.h"

namespace {

// msvcrt buffers stdout fully when it is a pipe; unbuffered, a crash under Wine still shows what
// ran before it.
const bool unbufferedOutput = [] { return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0; }();

class LoadedModule {
public:
    LoadedModule() : module(LoadLibraryA(windowsPath(builtPluginPath()).c_str())) {}
    ~LoadedModule() {
        if (module) FreeLibrary(module);
    }
    HMODULE module;
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The DLL under test: this build's, or another one named by the test script.
std::string pluginUnderTest() {
    const char* other = std::getenv("TWX9_PLUGIN");
    return other && *other ? other : builtPluginPath();
}

// The Linux build's output of the same session, when the test script has made it.
bool nativeOutput(const char* extension, std::string* path) {
    const char* prefix = std::getenv("TWX9_NATIVE_SCENARIO");
    if (!prefix || !*prefix) return false;
    *path = std::string(prefix) + extension;
    return true;
}

}  // namespace

TEST(WindowsModule, ExportsBothEntryNamesForOneRoutine) {
    LoadedModule dll;
    ASSERT_NE(dll.module, nullptr) << "cannot load " << builtPluginPath();
    FARPROC current = GetProcAddress(dll.module, "VSTPluginMain");
    FARPROC old = GetProcAddress(dll.module, "main");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, old);
}

TEST(WindowsModule, ImportsOnlyWindowsSystemLibraries) {
    LoadedModule dll;
    ASSERT_NE(dll.module, nullptr);
    // Read the import directory of the mapped image: no C++ runtime, no threading library.
    const auto* base = reinterpret_cast<const unsigned char*>(dll.module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(directory.VirtualAddress, 0u);
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
    int count = 0;
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry, ++count) {
        const std::string name = reinterpret_cast<const char*>(base + entry->Name);
        EXPECT_TRUE(system.count(lower(name))) << name;
    }
    EXPECT_GT(count, 0);
}

TEST(WindowsModule, CarriesTheThirteenBitmapsAsResources) {
    LoadedModule dll;
    ASSERT_NE(dll.module, nullptr);
    struct Expected {
        int id, width, height;
    };
    const Expected bitmaps[] = {{135, 44, 1804}, {136, 15, 56},   {137, 22, 150},  {138, 22, 150},
                                {139, 710, 449}, {140, 14, 18},   {141, 11, 24},   {142, 5, 84},
                                {143, 25, 22},   {144, 22, 150},  {146, 710, 449}, {147, 710, 449},
                                {148, 113, 100}};
    for (const Expected& expected : bitmaps) {
        SCOPED_TRACE(expected.id);
        HANDLE image = LoadImageW(dll.module, MAKEINTRESOURCEW(expected.id), IMAGE_BITMAP, 0, 0,
                                  LR_CREATEDIBSECTION);
        ASSERT_NE(image, nullptr);
        BITMAP info;
        ASSERT_EQ(GetObjectW(image, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, expected.width);
        EXPECT_EQ(info.bmHeight, expected.height);
        DeleteObject(image);
    }
    EXPECT_EQ(FindResourceW(dll.module, MAKEINTRESOURCEW(145), MAKEINTRESOURCEW(2)), nullptr);
}

TEST(WindowsTexts, NamesParametersAndProgramsAsTheOrganDoes) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    EXPECT_EQ(host.parameterName(0), "Mono    ");
    EXPECT_EQ(host.parameterName(4), "Percussion register");
    EXPECT_EQ(host.parameterName(55), "Microhpone spread");
    EXPECT_EQ(host.parameterName(65), "spare  3");
    for (int i = 0; i < 66; ++i) EXPECT_FALSE(host.parameterName(i).empty()) << i;
    EXPECT_EQ(host.programName(), "muddy moods SPLIT");
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 31), "--init--");
    for (int p = 0; p < 32; ++p) EXPECT_FALSE(host.text(effGetProgramNameIndexed, p).empty()) << p;
}

TEST(WindowsTexts, EveryTextEqualsTheLinuxBuilds) {
    std::string path, native;
    if (!nativeOutput(".txt", &path)) {
        GTEST_SKIP() << "TWX9_NATIVE_SCENARIO not set";
    }
    ASSERT_TRUE(readText(path, native)) << path;
    const std::string windows = describePlugin(pluginUnderTest());
    if (const char* out = std::getenv("TWX9_WINDOWS_SCENARIO")) writeText(std::string(out) + ".txt", windows);
    // Line by line, so a failure names the first text that differs.
    std::size_t a = 0, b = 0;
    int line = 1;
    while (a < native.size() || b < windows.size()) {
        const std::size_t endA = native.find('\n', a), endB = windows.find('\n', b);
        const std::string lineA = native.substr(a, endA - a), lineB = windows.substr(b, endB - b);
        ASSERT_EQ(lineB, lineA) << "line " << line;
        if (endA == std::string::npos || endB == std::string::npos) {
            EXPECT_EQ(endA, endB) << "one description ends early at line " << line;
            break;
        }
        a = endA + 1;
        b = endB + 1;
        ++line;
    }
}

// The organ computes its sines, cosines, arctangents and powers itself, from + - * / on both
// builds, and the rest of its arithmetic is the same IEEE arithmetic on both: the two builds
// must play every session to the bit.
namespace {

void expectSameSound(const char* name, const ScenarioAudio& audio, const char* extension) {
    ASSERT_FALSE(audio.interleaved.empty());
    if (const char* out = std::getenv("TWX9_WINDOWS_SCENARIO")) {
        ASSERT_TRUE(writeFloats(std::string(out) + extension, audio.interleaved));
    }
    std::string path;
    if (!nativeOutput(extension, &path)) GTEST_SKIP() << "TWX9_NATIVE_SCENARIO not set";
    std::vector<float> native;
    ASSERT_TRUE(readFloats(path, native)) << path;
    const RenderDifference difference = compareRenders(native, audio.interleaved);
    std::printf("%s, Linux and Windows builds: %s\n", name, describeDifference(difference).c_str());
    testing::Test::RecordProperty("difference", describeDifference(difference));
    EXPECT_GT(difference.peak, 0.01f) << "the session should be heard";
    EXPECT_TRUE(difference.identical()) << describeDifference(difference);
}

}  // namespace

TEST(WindowsSound, TheOrgansMathGivesTheLinuxBuildsBits) {
    std::string path;
    if (!nativeOutput(".math", &path)) GTEST_SKIP() << "TWX9_NATIVE_SCENARIO not set";
    std::vector<float> native;
    ASSERT_TRUE(readFloats(path, native)) << path;
    const std::vector<float> math = mathSweep();
    ASSERT_EQ(math.size(), native.size());
    for (int f = 0; f < kMathFunctions; ++f) {
        std::size_t count = 0;
        for (std::size_t i = f; i < math.size(); i += kMathFunctions)
            if (std::memcmp(&math[i], &native[i], sizeof(float)) != 0) ++count;
        EXPECT_EQ(count, 0u) << kMathFunctionNames[f];
    }
}

TEST(WindowsSound, PlaysTheSessionLikeTheLinuxBuild) {
    expectSameSound("the session", renderScenario(pluginUnderTest()), ".f32");
}

TEST(WindowsSound, PlaysTheSpeakerRampLikeTheLinuxBuild) {
    expectSameSound("the speaker ramp", renderSpeakerRamp(pluginUnderTest()), ".ramp.f32");
}

// A real DAW plays TWX9: headless Ardour loads the built plug-in on a MIDI track, plays a phrase
// and exports it; the export must be the organ, and match twx9-render playing the same phrase.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/render/render_runner.h"

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 4.0;
const char* const kLuaTool = "/usr/bin/ardour7-lua";
const char* const kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
const char* const kPresetId = "3d9f61a2-8c4e-4b7a-a2f1-0e6b9c5d4a27";

struct PhraseNote {
    int channel, key;
    double start, beats;  // at Ardour's default 120 bpm
};

// A held A (its 16' sounds at 220 Hz) alone for two seconds, then a short phrase on all manuals.
const PhraseNote kPhrase[] = {
    {1, 69, 1.0, 4.0},   {1, 72, 5.0, 0.5},  {1, 76, 5.5, 0.5},  {2, 57, 6.0, 1.0},
    {2, 60, 6.0, 1.0},   {2, 64, 6.0, 1.0},  {3, 45, 6.0, 1.0},
};
constexpr double kHeldFrom = 1.0, kHeldTo = 2.4;  // seconds within the held note, after its attack
constexpr double kHeldHz = 220.0;

std::string sourcePath(const std::string& name) { return std::string(TWX9_ARDOUR_SOURCE) + "/" + name; }

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// Runs a program with extra environment settings and a time limit; its output goes to `log`.
int runWith(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& log,
            int timeoutSeconds) {
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
        FILE* out = freopen(log.c_str(), "a", stdout);
        dup2(fileno(out), STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        alarm(static_cast<unsigned>(timeoutSeconds));  // survives exec: a hung DAW is killed
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ardour's session tool now and then dies on its own under a loaded machine: glibc's heap checks
// abort it (before or after the export), it faults, or it registers a track's ports twice and
// throws. Measured with three runs side by side, 2 of 75 runs died so with this organ and 1 of 75
// with the one before this work; with no plug-in at all it dies more often still. The organ never
// allocates on its audio path and is tested under the sanitizers by its own hosts, so a death by
// a signal or by Ardour's port set-up is Ardour's; a fault of ours would die again and again.
bool diedOnItsOwn(int status, const std::string& log) {
    return status == 128 + SIGABRT || status == 128 + SIGSEGV ||
           (status != 0 && log.find("Port already exists") != std::string::npos);
}

// One headless Ardour installation in a scratch folder, with TWX9 scanned and the export preset.
class ArdourSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kLuaTool, X_OK) != 0 || access(kScanner, X_OK) != 0)
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/install-deps.sh installs it)";
        home = scratch.path("home");
        plugins = scratch.path("plugins");
        mkdir(home.c_str(), 0755);
        mkdir(plugins.c_str(), 0755);
        for (const char* sub : {"/.config", "/.config/ardour7", "/.config/ardour7/export", "/.cache"})
            mkdir((home + sub).c_str(), 0755);
        copyFile(sourcePath("twx9-float.format"), home + "/.config/ardour7/export/twx9-float.format");
        copyFile(sourcePath("twx9-float.preset"), home + "/.config/ardour7/export/twx9-float.preset");
        // Ardour trusts its scan cache only if it is newer than the plug-in, to the second.
        const std::string plugin = plugins + "/TWX9.so";
        copyFile(builtPluginPath(), plugin);
        chmod(plugin.c_str(), 0755);
        const utimbuf past{time(nullptr) - 60, time(nullptr) - 60};
        utime(plugin.c_str(), &past);
        // The LV2 bundle in a folder of its own, for the runs of the LV2 edition.
        lv2 = scratch.path("lv2");
        mkdir(lv2.c_str(), 0755);
#ifdef TWX9_LV2_BUNDLE_PATH
        EXPECT_EQ(symlink(TWX9_LV2_BUNDLE_PATH, (lv2 + "/TWX9.lv2").c_str()), 0);
#endif
        environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
                       "LXVST_PATH=" + plugins};
        const std::string log = scratch.path("scan.log");
        std::vector<std::string> scanEnvironment = environment;
        scanEnvironment.push_back("LD_LIBRARY_PATH=/usr/lib/ardour7");
        ASSERT_EQ(runWith({kScanner, "-f", plugin}, scanEnvironment, log, 60), 0) << readText(log);
    }

    // Plays the phrase in a new session and answers the exported audio; `edition` "LV2" plays the
    // LV2 bundle instead of the VST plug-in.
    Block playInArdour(const std::string& name, const std::string& parameters, const std::string& edition = "") {
        std::ostringstream notes;
        for (const PhraseNote& n : kPhrase) notes << n.channel << ":" << n.key << ":" << n.start << ":" << n.beats << ";";
        const std::string log = scratch.path(name + ".log");
        // A run in which Ardour's session tool died on its own is played again in a session of its
        // own, up to twice; any other failure stands.
        int status = 0;
        std::string exportFolder;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string run = name + (attempt ? "-again" + std::to_string(attempt) : "");
            exportFolder = scratch.path(run + "-export");
            mkdir(exportFolder.c_str(), 0755);
            std::vector<std::string> settings = environment;
            // Ardour reads a plug-in's class from the specifications' bundles, which Debian's
            // lv2-dev installs in the system's LV2 folder. Only the LV2 runs get the path: with
            // it, Ardour's session tool crashed on the VST runs' port set-up now and then
            // (2 runs in 8, against none in 8 without).
            if (edition == "LV2") settings.push_back("LV2_PATH=" + lv2 + ":/usr/lib/lv2");
            settings.insert(settings.end(), {"TWX9_SESSION=" + scratch.path(run + "-session"),
                                             "TWX9_EXPORT=" + exportFolder, "TWX9_NOTES=" + notes.str(),
                                             "TWX9_PARAMS=" + parameters, "TWX9_SECONDS=" + std::to_string(kSeconds),
                                             "TWX9_PRESET=" + std::string(kPresetId), "TWX9_PLUGIN=" + edition});
            status = runWith({kLuaTool, sourcePath("play_phrase.lua")}, settings, log, 120);
            if (!diedOnItsOwn(status, readText(log))) break;
            std::printf("Ardour's session tool died on its own (status %d); played again\n", status);
        }
        const StereoFile file = readStereo(exportFolder + "/phrase.wav");
        EXPECT_EQ(status, 0) << readText(log);
        EXPECT_TRUE(file.ok) << "no export; Ardour said:\n" << readText(log);
        EXPECT_EQ(file.sampleRate, kRate);
        EXPECT_EQ(file.channels, 2);
        return file.audio;
    }

    // The same phrase as a Standard MIDI File at 1920 ticks a beat, Ardour's own resolution.
    std::string phraseAsMidiFile() {
        std::vector<TimedMidi> events;
        for (const PhraseNote& n : kPhrase) {
            events.push_back({std::lround(n.start * 1920), static_cast<uint8_t>(0x90 | (n.channel - 1)),
                              static_cast<uint8_t>(n.key), 100});
            events.push_back({std::lround((n.start + n.beats) * 1920), static_cast<uint8_t>(0x80 | (n.channel - 1)),
                              static_cast<uint8_t>(n.key), 0});
        }
        std::stable_sort(events.begin(), events.end(), [](const TimedMidi& a, const TimedMidi& b) {
            return a.frame != b.frame ? a.frame < b.frame : a.status < b.status;  // note-offs first
        });
        const std::string path = scratch.path("phrase.mid");
        writeMidiFile(path, 1920, events);
        return path;
    }

    ScratchFolder scratch;
    std::string home, plugins, lv2;
    std::vector<std::string> environment;
};

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// The fundamental by autocorrelation: the shortest lag (50 Hz to 1 kHz) that repeats the
// waveform nearly as well as the best one, refined between samples.
double fundamentalHz(const std::vector<float>& x, std::size_t from, std::size_t to) {
    const int minLag = kRate / 1000, maxLag = kRate / 50;
    std::vector<double> score(maxLag + 2, 0.0);
    double best = 0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0, energy = 0;
        for (std::size_t i = from; i + lag < to; ++i) {
            sum += double(x[i]) * x[i + lag];
            energy += 0.5 * (double(x[i]) * x[i] + double(x[i + lag]) * x[i + lag]);
        }
        score[lag] = energy > 0 ? sum / energy : 0;
        best = std::max(best, score[lag]);
    }
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        if (score[lag] >= 0.9 * best && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1]) {
            const double a = score[lag - 1], b = score[lag], c = score[lag + 1];
            const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
            return kRate / (lag + shift);
        }
    }
    return 0;
}

std::size_t onset(const std::vector<float>& x) {
    for (std::size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i] - x[0]) > 1e-6f) return i;
    return x.size();
}

// The export is the organ: silent before the first note (MIDI arrived, not a drone), the held
// A on both channels, made to differ by the rotary speaker, at its pitch.
void expectThePhrase(const Block& out) {
    ASSERT_EQ(out.left.size(), static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << "frame " << i;
    const std::size_t from = static_cast<std::size_t>(kHeldFrom * kRate), to = static_cast<std::size_t>(kHeldTo * kRate);
    EXPECT_GT(rms(out.left, from, to), 0.005);
    EXPECT_GT(rms(out.right, from, to), 0.005);
    double difference = 0;
    for (std::size_t i = from; i < to; ++i) difference += std::fabs(out.left[i] - out.right[i]);
    EXPECT_GT(difference / double(to - from), 1e-4) << "left and right are the same";
    // The held A sounds at 220 Hz give or take the speaker's Doppler shift.
    EXPECT_LT(rms(out.left, 0, kRate / 4), 0.001);
    std::vector<float> mono(out.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = out.left[i] + out.right[i];
    EXPECT_NEAR(fundamentalHz(mono, from, from + kRate / 10), kHeldHz, kHeldHz * 0.02);
    EXPECT_NEAR(fundamentalHz(mono, to - kRate / 10, to), kHeldHz, kHeldHz * 0.02);
}

TEST_F(ArdourSession, ExportIsTheOrganPlayingThePhrase) {
    const Block out = playInArdour("organ", "");
    if (HasFailure()) return;
    expectThePhrase(out);
}

TEST_F(ArdourSession, TheLv2EditionOnAMidiTrackPlaysThePhrase) {
#ifndef TWX9_LV2_BUNDLE_PATH
    GTEST_SKIP() << "this build made no LV2 bundle";
#endif
    const Block out = playInArdour("lv2", "", "LV2");
    if (HasFailure()) return;
    expectThePhrase(out);
}

TEST_F(ArdourSession, ExportMatchesTwx9RenderOfTheSamePhrase) {
    // Without the key click's noise and the speaker's free-running rotors nothing in the sound
    // depends on how long the plug-in ran before, so the two hosts can be compared sample by sample.
    // Ardour reports no sample rate while the plug-in is being made, so the tone filter of the
    // first program is set up for 44100 Hz and stays so until "Tone" is applied again: setting it
    // in both hosts gives both the filter for the rate they play at.
    const Block ardour = playInArdour("match", "1=0,48=0,46=0.3");
    if (HasFailure()) return;
    const RunResult run = runRenderer({phraseAsMidiFile(), "--rate", std::to_string(kRate), "--param", "1=0",
                                       "--param", "48=0", "--param", "46=0.3", "--tail", "1", "-o",
                                       scratch.path("render.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Block rendered = readStereo(scratch.path("render.wav")).audio;
    const std::size_t a = onset(ardour.left), r = onset(rendered.left);
    // The first note starts at beat 1, half a second in; both hosts place it on the same frame.
    EXPECT_EQ(a, r);
    EXPECT_NEAR(static_cast<double>(a), kRate * 0.5, 16);
    const std::size_t length = std::min(ardour.left.size() - a, rendered.left.size() - r);
    ASSERT_GT(length, static_cast<std::size_t>(3 * kRate));
    double peak = 0, worst = 0, error = 0, energy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const float x = channel ? ardour.right[a + i] : ardour.left[a + i];
            const float y = channel ? rendered.right[r + i] : rendered.left[r + i];
            peak = std::max(peak, double(std::fabs(y)));
            worst = std::max(worst, double(std::fabs(x - y)));
            error += double(x - y) * (x - y);
            energy += double(y) * y;
        }
    }
    // They come out the same to the bit today; the margin is for rounding only.
    EXPECT_LT(worst, 1e-4 * peak);
    EXPECT_LT(std::sqrt(error / energy), 1e-5);
    std::printf("Ardour vs twx9-render: onset %zu/%zu, worst difference %.2e of peak %.3f, relative rms error %.2e\n",
                a, r, worst, peak, std::sqrt(error / energy));
}

TEST_F(ArdourSession, AMidiProgramChangeShowsAsCurrentProgramAndStaysWithTheProject) {
#ifndef TWX9_LV2_BUNDLE_PATH
    GTEST_SKIP() << "this build made no LV2 bundle";
#endif
    // Both steps again in a session of their own when Ardour's session tool died on its own
    // before it said what it saw (after that, what it said is taken); up to three times.
    std::string said;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string suffix = attempt ? "-again" + std::to_string(attempt) : "";
        const std::string session = scratch.path("program-session" + suffix);
        const std::string log = scratch.path("program" + suffix + ".log");
        bool died = false;
        for (const char* step : {"change", "reload"}) {
            std::vector<std::string> settings = environment;
            settings.insert(settings.end(), {"TWX9_SESSION=" + session, std::string("TWX9_STEP=") + step,
                                             "LV2_PATH=" + lv2 + ":/usr/lib/lv2"});
            const int status = runWith({kLuaTool, sourcePath("lv2_program_change.lua")}, settings, log, 120);
            said = readText(log);
            const bool spoke =
                said.find(step == std::string("change") ? "changed:" : "reopened:") != std::string::npos;
            if (status == 0 || (spoke && diedOnItsOwn(status, said))) continue;
            if (diedOnItsOwn(status, said)) {
                died = true;
                std::printf("Ardour's session tool died on its own (status %d); played again\n", status);
                break;
            }
            ASSERT_EQ(status, 0) << said;
        }
        if (!died) break;
    }
    // Warm, program 0 (half the click); after program change 7 (no click) the organ reports it
    // on Current program, while Ardour's own Program and Click controls stay where they were.
    EXPECT_NE(said.find("before: program=0 current=0 click=0.5"), std::string::npos) << said;
    EXPECT_NE(said.find("changed: program=0 current=7 click=0.5"), std::string::npos) << said;
    // Reopened, the organ plays program 7 again: the state, not the controls, decides.
    EXPECT_NE(said.find("reopened: program=0 current=7 click=0.5"), std::string::npos) << said;
}

}  // namespace

// twx9-render: plays a MIDI file or the demo song through the TWX9 plug-in into an audio file.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/audio_files.h"
#include "tools/render/channel_filter.h"
#include "tools/render/demo_song.h"
#include "tools/render/midi_file.h"
#include "tools/render/name_match.h"
#include "tools/render/plugin_host.h"
#include "tools/render/render_options.h"
#ifdef TWX9_HAVE_SNAPSHOT
#include "tools/snapshot/editor_snapshot.h"
#endif

namespace {

// The plug-in queues at most this many events at a time; a block never carries more.
constexpr std::size_t kMaxEventsPerBlock = 1023;

// A failure tied to one file (or option); printed as "twx9-render: WHAT: WHY".
struct Failure {
    std::string what, why;
};

// Runs inside a signal handler, so it keeps to calls that POSIX allows there and reads the path
// from a fixed buffer. An empty path means that no temporary file exists. Restoring the default
// action and raising the signal again ends the process by that same signal, so a calling shell
// still sees the true cause.
extern "C" void removePartialOutput(int signalNumber) {
    const char* partial = outputFileInProgress();
    if (partial[0]) unlink(partial);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Looks beside the running executable: /opt/organ/twx9-render gives /opt/organ/TWX9.so, whatever
// the working directory. If the link cannot be read, the bare file name is returned.
std::string defaultPluginPath() {
    char self[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return "TWX9.so";
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1) + "TWX9.so";
}

// Accepts digits only, so "", "-1" and "1.5" go on to the name lookup instead. Since a minus sign
// cannot get through, the callers test only the upper bound of the number.
bool isWholeNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits are taken as an index, even if a program has that number as its name; other text goes
// through findName. Both ways end in setProgram, or in a Failure that names the option.
void selectProgram(PluginHost& host, const std::string& program) {
    if (isWholeNumber(program)) {
        const long number = parseInteger(program, "--program");
        if (number >= host.numPrograms())
            throw Failure{"--program", "no program " + program + " (the plug-in has " +
                                           std::to_string(host.numPrograms()) + ", numbered from 0)"};
        host.setProgram(static_cast<int32_t>(number));
        return;
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < host.numPrograms(); ++i) names.push_back(host.programName(i));
    int found = -1;
    try {
        found = findName(names, program);
    } catch (const AmbiguousName& e) {
        // Rethrown as a Failure so that main() prints the option in front of the reason.
        throw Failure{"--program", e.what()};
    }
    if (found < 0) throw Failure{"--program", "no program named '" + program + "' (see --list-programs)"};
    host.setProgram(found);
}

// The position in the list is the parameter's index, so a result of findName can go straight to
// the host. Padding in the names is kept here; code that prints them trims it.
std::vector<std::string> parameterNames(PluginHost& host) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < host.numParams(); ++i) names.push_back(host.parameterName(i));
    return names;
}

// Resolves the target to an index first and checks the value afterwards, because the message about
// a bad value quotes the parameter's name.
void applyParameter(PluginHost& host, const ParameterSetting& setting) {
    int32_t index = -1;
    if (isWholeNumber(setting.target)) {
        const long number = parseInteger(setting.target, "--param");
        if (number >= host.numParams())
            throw Failure{"--param", "no parameter " + setting.target + " (the plug-in has " +
                                         std::to_string(host.numParams()) + ", numbered from 0)"};
        index = static_cast<int32_t>(number);
    } else {
        try {
            index = findName(parameterNames(host), setting.target);
        } catch (const AmbiguousName& e) {
            throw Failure{"--param", e.what()};
        }
        if (index < 0) throw Failure{"--param", "no parameter named '" + setting.target + "' (see --list-params)"};
    }
    // The organ takes any value a host sends, but every parameter means 0 to 1; past that the
    // volumes only drive the output into clipping.
    if (!(setting.value >= 0.0f && setting.value <= 1.0f))
        throw Failure{"--param", "\"" + trimBlanks(host.parameterName(index)) + "\" takes a value from 0 to 1, not " +
                                     setting.valueText};
    // Reached only with a value from 0 to 1. The test above is written as a negated range because
    // NaN fails both comparisons and is refused that way too.
    host.setParameter(index, setting.value);
}

void listPrograms(PluginHost& host) {
    for (int32_t i = 0; i < host.numPrograms(); ++i) std::printf("%2d  %s\n", i, host.programName(i).c_str());
}

// One line per parameter in aligned columns: number, name (without its padding), value, and the
// text the editor's display shows for it.
void listParameters(PluginHost& host) {
    const std::vector<std::string> names = parameterNames(host);
    // Starts at the length of the heading "name", so the column is never narrower than its title.
    int width = 4;
    for (const std::string& name : names) width = std::max(width, static_cast<int>(trimBlanks(name).size()));
    std::printf("%2s  %-*s  %6s  %s\n", "#", width, "name", "value", "display");
    for (int32_t i = 0; i < host.numParams(); ++i)
        std::printf("%2d  %-*s  %6.4f  %s\n", i, width, trimBlanks(names[static_cast<std::size_t>(i)]).c_str(),
                    host.parameter(i), host.parameterDisplay(i).c_str());
}

// The panel drawn in this process by the editor's headless back end, on an organ given the
// loaded plug-in's program and values.
void drawSnapshot(const std::string& path, PluginHost& host) {
#ifdef TWX9_HAVE_SNAPSHOT
    // Read from the live host, so the picture includes the song's edits and the settings from the
    // command line.
    const int32_t program = host.program();
    std::vector<float> values;
    for (int32_t i = 0; i < host.numParams(); ++i) values.push_back(host.parameter(i));
    auto setup = [&](AEffect* organ) {
        // The program has to be set before the values: selecting it brings in its own values,
        // which would replace the copied ones.
        organ->dispatcher(organ, effSetProgram, 0, program, nullptr, 0.0f);
        for (std::size_t i = 0; i < values.size(); ++i) organ->setParameter(organ, static_cast<int32_t>(i), values[i]);
    };
    std::string error;
    if (!writeEditorSnapshot(path, error, setup)) throw Failure{path, error};
#else
    (void)host;
    throw Failure{path, "the panel snapshot is not available in this build"};
#endif
}

// Ignores case, so PANEL.PNG passes. The length test comes first because size() - 4 would wrap
// around for a shorter name and make substr throw.
bool endsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

// Shown only on a terminal and only for renders long enough to wait for.
class Progress {
public:
    // The limit is 20 seconds of audio, not of waiting: at 48000 Hz the bar appears for more than
    // 960000 frames.
    Progress(int64_t totalFrames, double sampleRate)
        : total(totalFrames), active(isatty(STDERR_FILENO) && totalFrames > sampleRate * 20) {}
    void update(int64_t done) {
        if (!active) return;
        const int percent = static_cast<int>(100 * done / std::max<int64_t>(total, 1));
        // Redraws only when the whole percentage changes, so small blocks do not flood the
        // terminal.
        if (percent == shown) return;
        shown = percent;
        char bar[41];
        // Scales 100 percent to 40 cells, rounding down: 50 percent fills 20 cells, 99 percent
        // fills 39.
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = 0;
        std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
        std::fflush(stderr);
    }
    ~Progress() {
        // Overwrites the 47 characters of the bar with 60 blanks. This also happens when an
        // exception leaves render(), so the error message starts on an empty line.
        if (active && shown >= 0) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    int64_t total;
    bool active;
    // Matches no percentage, so the first update draws even at 0, and the destructor can tell that
    // nothing was drawn.
    int shown = -1;
};

struct RenderResult {
    int64_t frames = 0;
    // Largest absolute value of the finite samples, linear and after the gain; run() converts it
    // to decibels.
    float peak = 0.0f;
    int64_t overFullScale = 0;  // samples beyond ±1.0 as written, after the gain
    int64_t nonFinite = 0;
    double wallSeconds = 0.0;
};

// Renders block by block: picks the events of the block, supplies the input, runs the plug-in,
// applies the gain, measures and writes. The events must be sorted by frame, since each block
// takes them up from where the last one stopped. The caller commits the output.
RenderResult render(PluginHost& host, const Song& song, const AudioInput* input, double tailSeconds, float gain,
                    OutputFile& output) {
    const auto started = std::chrono::steady_clock::now();
    const int64_t inputFrames = input ? static_cast<int64_t>(input->left.size()) : 0;
    // The longer of song and input decides, plus the tail: a song of 480000 frames with an input
    // of 240000 and a 2 second tail at 48000 Hz gives 576000 frames.
    const int64_t total = std::max(song.lengthFrames, inputFrames) +
                          static_cast<int64_t>(std::llround(tailSeconds * host.sampleRate()));
    const std::size_t block = static_cast<std::size_t>(host.blockSize());
    std::vector<float> left(block), right(block), inLeft(block), inRight(block);
    RenderResult result;
    Progress progress(total, host.sampleRate());

    // The clock is already running, so the warm-up counts towards wallSeconds.
    host.warmUp();
    const std::vector<SongEvent>& events = song.events;
    std::size_t next = 0;
    for (int64_t start = 0; start < total;) {
        int64_t count = std::min<int64_t>(static_cast<int64_t>(block), total - start);
        // The block's events are those from next up to, but not including, end. An event exactly
        // at start + count belongs to the following block.
        std::size_t end = next;
        while (end < events.size() && events[end].frame < start + count) ++end;
        if (end - next > kMaxEventsPerBlock) {
            // End the block early rather than overflow the plug-in's queue; only more events
            // than it can hold on one single frame still overflow it.
            const int64_t cut = events[next + kMaxEventsPerBlock].frame;
            // The cut is the frame of the first event that does not fit. With start at 0 and that
            // event at frame 300, the block shrinks to 300 frames and the event waits for the next
            // one. If it lies on the start frame itself, the difference would be 0 and the loop
            // would stand still, hence the single frame.
            count = cut > start ? cut - start : 1;
            end = next;
            while (end < events.size() && events[end].frame < start + count) ++end;
        }
        // Stay null when there is no input or when it has run out, as in the tail.
        const float* inL = nullptr;
        const float* inR = nullptr;
        if (start < inputFrames) {
            // The input may end inside a block, so the buffers are cleared before the copy. With
            // 1000 input frames and full blocks of 512, the second block copies 488 frames and
            // leaves 24 of silence.
            const int64_t available = std::min(count, inputFrames - start);
            std::fill(inLeft.begin(), inLeft.end(), 0.0f);
            std::fill(inRight.begin(), inRight.end(), 0.0f);
            std::copy_n(input->left.begin() + start, available, inLeft.begin());
            std::copy_n(input->right.begin() + start, available, inRight.begin());
            inL = inLeft.data();
            inR = inRight.data();
        }
        // The events still carry frames counted from the beginning of the song, so start is passed
        // along with them.
        host.processBlock(events.data() + next, static_cast<int32_t>(end - next), start, inL, inR, left.data(),
                          right.data(), static_cast<int32_t>(count));
        // Applied before measuring, so that the peak and the counts describe the samples handed to
        // the file. A gain of exactly 1 needs no pass.
        if (gain != 1.0f) {
            for (int64_t i = 0; i < count; ++i) {
                left[static_cast<std::size_t>(i)] *= gain;
                right[static_cast<std::size_t>(i)] *= gain;
            }
        }
        for (int64_t i = 0; i < count; ++i) {
            for (float s : {left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]}) {
                // Kept out of the peak, because one infinite sample would hide the real level of
                // the whole render.
                if (!std::isfinite(s)) {
                    ++result.nonFinite;
                } else {
                    result.peak = std::max(result.peak, std::fabs(s));
                    if (std::fabs(s) > 1.0f) ++result.overFullScale;
                }
            }
        }
        output.write(left.data(), right.data(), static_cast<int32_t>(count));
        // Both positions move together: every event before next has been delivered once start
        // reaches the new block.
        next = end;
        start += count;
        progress.update(start);
    }
    result.frames = total;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

// Goes from cheap checks to costly work: options, file names, input and song, then the plug-in,
// its settings, listings, snapshot and finally the render. Failures leave as exceptions, which
// main() turns into messages and exit codes.
int run(int argc, char** argv) {
    RenderOptions options = parseRenderOptions(argc, argv);
    if (options.help) {
        std::fputs(renderUsage(), stdout);
        return 0;
    }
    // A listing or a snapshot is enough of a task without an output file; given together with one,
    // they are done before the render.
    const bool listing = options.listPrograms || options.listParams;
    if (options.outputFile.empty() && !listing && options.snapshotFile.empty())
        throw UsageError("no output file given (-o OUTPUT; see --help)");

    // Everything that can be checked before the plug-in runs is checked first.
    if (!options.snapshotFile.empty() && !endsWithPng(options.snapshotFile))
        throw Failure{options.snapshotFile, "the snapshot is a PNG picture: its name must end in .png"};
    OutputFormat format = OutputFormat::Wav;
    if (!options.outputFile.empty()) {
        try {
            format = outputFormatFor(options.outputFile, options.bits);
        } catch (const AudioFileError& e) {
            throw Failure{options.outputFile, e.what()};
        }
    }
    Song song;
    std::unique_ptr<AudioInput> input;
    if (!options.inputFile.empty()) {
        try {
            input = std::make_unique<AudioInput>(readAudioInput(options.inputFile));
        } catch (const AudioFileError& e) {
            throw Failure{options.inputFile, e.what()};
        }
        if (!options.sampleRateGiven) {
            // Input frames are fed to the plug-in one for one, without resampling, so the render
            // has to run at the file's rate. An explicit --rate that differs is refused below.
            options.sampleRate = input->sampleRate;
        } else if (input->sampleRate != static_cast<int>(options.sampleRate)) {
            throw Failure{options.inputFile, "its rate of " + std::to_string(input->sampleRate) + " Hz differs from --rate " +
                                                 std::to_string(static_cast<long>(options.sampleRate))};
        }
        // Also covers a rate that was just taken over from the file.
        if (input->sampleRate < 8000 || input->sampleRate > 384000)
            throw Failure{options.inputFile, "its rate of " + std::to_string(input->sampleRate) + " Hz is outside 8000 to 384000"};
    }
    // Without an output file the song stays empty, so listings and snapshots do not show the
    // demo's program edits.
    if (!options.outputFile.empty()) {
        if (options.midiFile.empty()) {
            // With an input and no MIDI file the organ only carries the input, for its length.
            if (!input) song = demoSong(options.sampleRate);
        } else {
            try {
                song = songFromMidiFile(readMidiFile(options.midiFile), options.sampleRate);
            } catch (const MidiFileError& e) {
                throw Failure{options.midiFile, e.what()};
            }
        }
        // Applies to the demo song as well: skipping channel 3 silences its pedal bass.
        applyChannelFilter(song, ChannelFilter{options.skippedChannels, options.generalMidi});
    }

    const std::string pluginPath = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
    std::unique_ptr<PluginHost> host;
    try {
        host = std::make_unique<PluginHost>(pluginPath, static_cast<float>(options.sampleRate), options.blockSize);
    } catch (const PluginError& e) {
        throw Failure{pluginPath, e.what()};
    }
    // setParameter acts on the current program, so each edit selects its program first. The demo
    // depends on an edit outlasting a program change: it edits program 1, starts on 0 and returns
    // to 1 in bar 9.
    for (const ProgramEdit& edit : song.programEdits) {
        host->setProgram(edit.program);
        host->setParameter(edit.parameter, edit.value);
    }
    if (song.startProgram >= 0) host->setProgram(song.startProgram);
    // Comes after the song's own start program, so the user's choice wins, and before the
    // parameters, which would otherwise be set on the program being left.
    if (!options.program.empty()) selectProgram(*host, options.program);
    for (const ParameterSetting& setting : options.parameters) applyParameter(*host, setting);
    if (options.listPrograms) listPrograms(*host);
    if (options.listParams) listParameters(*host);
    if (!options.snapshotFile.empty()) drawSnapshot(options.snapshotFile, *host);
    if (options.outputFile.empty()) return 0;

    RenderResult result;
    try {
        // Lives inside the try block, so an exception from render() or commit() destroys it
        // uncommitted and its temporary file is removed before the message is printed.
        OutputFile output(options.outputFile, format, options.bits, static_cast<int>(options.sampleRate));
        // Decibels to a linear factor: -6 gives about 0.501, and 0 gives exactly 1, which lets
        // render() skip the multiplication.
        const float gain = static_cast<float>(std::pow(10.0, options.gainDb / 20.0));
        result = render(*host, song, input.get(), options.tailSeconds, gain, output);
        output.commit();
    } catch (const AudioFileError& e) {
        throw Failure{options.outputFile, e.what()};
    }
    const double seconds = result.frames / options.sampleRate;
    const double peakDb = result.peak > 0.0f ? 20.0 * std::log10(result.peak) : 0.0;
    char peak[96];
    // Silence has no finite level in decibels and gets its own text. With samples over full scale
    // peakDb is positive and is itself the excess: a peak of 1.26 prints as +2.0 dBFS and as 2.0
    // dB over.
    if (result.peak <= 0.0f) std::snprintf(peak, sizeof(peak), "-inf dBFS (silence)");
    else if (result.overFullScale == 0) std::snprintf(peak, sizeof(peak), "%.1f dBFS, no sample over full scale", peakDb);
    else
        std::snprintf(peak, sizeof(peak), "%+.1f dBFS, %lld samples over full scale by up to %.1f dB", peakDb,
                      static_cast<long long>(result.overFullScale), peakDb);
    std::printf("%s: %.2f s at %ld Hz, peak %s, %.1fx real time\n", options.outputFile.c_str(), seconds,
                static_cast<long>(options.sampleRate), peak, seconds / std::max(result.wallSeconds, 1e-9));
    // Float files keep what lies past full scale; integer and FLAC samples cannot hold it.
    const int bits = options.bits ? options.bits : defaultBits(format);
    // The suggested gain rounds the peak down to a tenth and adds another tenth, so it ends up
    // strictly below full scale: a peak of +2.04 dB rendered at gain 0 suggests -2.1, and one of
    // exactly +2.0 suggests the same.
    if (result.overFullScale > 0 && (format == OutputFormat::Flac || bits != 32))
        std::fprintf(stderr, "twx9-render: %s: warning: %lld samples clipped at full scale (peak %+.1f dBFS); "
                             "--gain %.1f keeps them below it\n",
                     options.outputFile.c_str(), static_cast<long long>(result.overFullScale), peakDb,
                     options.gainDb - (std::floor(peakDb * 10.0) + 1.0) / 10.0);
    // Only a warning: the file is already committed and the exit code stays 0.
    if (result.nonFinite > 0)
        std::fprintf(stderr, "twx9-render: %s: warning: the plug-in produced %lld samples that are not finite\n",
                     options.outputFile.c_str(), static_cast<long long>(result.nonFinite));
    return 0;
}

}  // namespace

// Installs the handlers before any temporary file can exist, then maps the outcome to an exit
// code: 2 for a wrong command line, 1 for other failures, otherwise the result of run().
int main(int argc, char** argv) {
    // Interrupted, or brought down by the plug-in: never leave the partial file behind.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(signalNumber, removePartialOutput);
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "twx9-render: %s\n", e.what());
        return 2;
    } catch (const Failure& f) {
        // Failure does not derive from std::exception, so the general handler below would not
        // catch it.
        std::fprintf(stderr, "twx9-render: %s: %s\n", f.what.c_str(), f.why.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "twx9-render: %s\n", e.what());
        return 1;
    }
}

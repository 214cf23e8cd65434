// Parsing of the renderer's options, strict about numbers so that a typo never renders silently.
#include "tools/render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The ranges and defaults are written out by hand in this text, so a changed limit in
// parseRenderOptions() has to be changed here too.
const char* renderUsage() {
    return "Usage: twx9-render [OPTIONS] [MIDI-FILE] -o OUTPUT\n"
           "\n"
           "Plays a Standard MIDI File (format 0 or 1) through the TWX9 plug-in and writes the\n"
           "audio; with --input and no MIDI file it plays the input alone, with neither the\n"
           "built-in demo song. The output format follows the file name: .wav (32-bit float, or\n"
           "--bits 16/24) or .flac (24-bit, or --bits 16).\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE      the audio file to write\n"
           "  --plugin PATH          the plug-in binary (default: TWX9.so beside this program)\n"
           "  --rate HZ              sample rate (default 44100, or the --input file's rate)\n"
           "  --block FRAMES         host block size, 1 to 8192 (default 512)\n"
           "  --program N|NAME       select a program by number (0-31) or name\n"
           "  --param NAME=VALUE     set a parameter (0..1) by its name or number, after the\n"
           "  --param N=VALUE        program; may be repeated, e.g. --param \"Volume Master=0.8\"\n"
           "                         (names of programs and parameters in any case, blanks at\n"
           "                         the ends left out)\n"
           "  --gain DB              gain applied to the output before it is written\n"
           "  --gm                   play a file made for General MIDI players: channel 10 (the\n"
           "                         drums), program changes and controller 7 are left out\n"
           "  --skip-channels LIST   leave out these MIDI channels, e.g. 10 or 4-9,11\n"
           "  --tail SECONDS         time rendered after the last event (default 2)\n"
           "  --input AUDIO          an audio file played into the plug-in's two inputs\n"
           "                         (a mono file feeds both)\n"
           "  --bits 16|24|32        sample format of the output file; the summary counts the\n"
           "                         samples past full scale, which 16 and 24 bits clip\n"
           "  --list-programs        print the program numbers and names\n"
           "  --list-params          print number, name, value and display text of every\n"
           "                         parameter (after --program and --param)\n"
           "  --snapshot FILE.png    draw the editor panel into a PNG file, showing the program\n"
           "                         and the values of --program and --param\n"
           "  -h, --help             show this text\n"
           "\n"
           "The plug-in's silent warm-up is played first and left out of the output. MIDI\n"
           "channel 1 plays the upper manual, 2 the lower, 3 the pedal, 4 to 16 the upper.\n";
}

double parseNumber(const std::string& text, const std::string& what) {
    // strtod() sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "48k" fails at the k. Empty text needs its own test
    // because its end pointer also stands on the terminator. strtod() accepts "inf" and "nan",
    // which the last test turns away.
    if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(value))
        throw UsageError(what + ": '" + text + "' is not a number");
    return value;
}

long parseInteger(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so "010" is ten, and "0x10" stops at the x and is refused.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno == ERANGE) throw UsageError(what + ": '" + text + "' is not a whole number");
    return value;
}

// Channel c becomes bit c - 1 of the mask. "4-9,11" sets bits 3 to 8 (0x1F8) and bit 10 (0x400),
// giving 0x5F8. Overlapping or repeated items are harmless because the bits are combined with OR.
uint16_t parseChannelList(const std::string& text, const std::string& what) {
    uint16_t channels = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The search starts at the second character so that a leading minus stays with its number:
        // "-3" is read as minus three and fails the range test instead of becoming a range with an
        // empty start.
        const std::size_t dash = item.find('-', 1);
        const std::string firstText = item.substr(0, dash);
        const std::string lastText = dash == std::string::npos ? firstText : item.substr(dash + 1);
        long first = 0, last = 0;
        try {
            first = parseInteger(firstText, what);
            last = parseInteger(lastText, what);
        } catch (const UsageError&) {
            // Zero is not a channel, so text that is no number falls into the range test below.
            // Bad items of every kind, including the empty one after a trailing comma, then get
            // the same message naming the item.
            first = last = 0;
        }
        // With first at least 1, last at most 16 and first not above last, both ends lie in 1 to
        // 16, so the shift below stays between 0 and 15.
        if (first < 1 || last > 16 || first > last)
            throw UsageError(what + ": '" + item + "' is not a MIDI channel or range of them (1 to 16)");
        for (long c = first; c <= last; ++c) channels = static_cast<uint16_t>(channels | (1u << (c - 1)));
        if (comma == std::string::npos) return channels;
        start = comma + 1;
    }
}

namespace {

ParameterSetting parseParameterSetting(const std::string& text) {
    // Names never hold '=', values always follow the last one.
    const std::size_t equals = text.find_last_of('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--param: '" + text + "' is not NAME=VALUE or N=VALUE");
    const std::string valueText = text.substr(equals + 1);
    // The name stays text because it may be a number or a name. The value is kept both as a number
    // and as typed. An empty value, as in "Name=", throws from parseNumber().
    return {text.substr(0, equals), static_cast<float>(parseNumber(valueText, "--param " + text)), valueText};
}

}  // namespace

// Goes through the arguments from left to right and throws UsageError at the first bad one. A
// repeated option replaces its earlier value, except that --param settings pile up in order and
// --skip-channels lists are merged.
RenderOptions parseRenderOptions(int argc, char** argv) {
    RenderOptions options;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument count as file names, as does everything after "--", so
        // a file whose name begins with a dash can still be given.
        if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!options.midiFile.empty())
                throw UsageError("more than one MIDI file given ('" + options.midiFile + "' and '" + arg + "')");
            options.midiFile = arg;
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        // Both "--name value" and "--name=value".
        std::string inlineValue;
        // A separate flag is needed because the value after '=' may be empty: "--output=" must
        // yield that empty text and not swallow the next argument.
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            // The cut is at the first '=', so "--param=Volume Master=0.8" leaves "Volume
            // Master=0.8" for parseParameterSetting(), which splits at the last one. Short options
            // are not cut, so "-o=x" ends as an unknown option.
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                inlineValue = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                hasInline = true;
            }
        }
        // Each call without an inline value moves the loop on by one argument, so a branch may
        // call this only once. The next argument is taken even if it starts with a dash, which
        // lets "--gain -6" work.
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            if (i + 1 >= argc) throw UsageError(arg + ": a value is missing");
            return argv[++i];
        };
        // Switches call this so that "--gm=0" is refused rather than turning the option on.
        auto noValue = [&]() {
            if (hasInline) throw UsageError(arg + " takes no value");
        };
        if (arg == "-o" || arg == "--output") {
            options.outputFile = value();
        } else if (arg == "--plugin") {
            options.pluginPath = value();
        } else if (arg == "--rate") {
            options.sampleRate = parseNumber(value(), "--rate");
            // The flag tells a rate that was asked for from the default, even when both are 44100.
            options.sampleRateGiven = true;
            if (options.sampleRate < 8000 || options.sampleRate > 384000)
                throw UsageError("--rate: " + std::to_string(static_cast<long>(options.sampleRate)) +
                                 " Hz is outside 8000 to 384000");
            // The value is read as a floating-point number, so a fraction such as 44100.5 gets
            // this far and has to be refused explicitly.
            if (options.sampleRate != std::floor(options.sampleRate))
                throw UsageError("--rate: the rate must be a whole number of Hz");
        } else if (arg == "--block") {
            const long block = parseInteger(value(), "--block");
            // The range is checked while the number is still a long, so the narrowing to int below
            // cannot change it.
            if (block < 1 || block > 8192) throw UsageError("--block: " + std::to_string(block) + " is outside 1 to 8192");
            options.blockSize = static_cast<int>(block);
        } else if (arg == "--program") {
            // Kept as text, because whether it is a number or a name can be settled only against
            // the plug-in's program list.
            options.program = value();
        } else if (arg == "--param") {
            options.parameters.push_back(parseParameterSetting(value()));
        } else if (arg == "--tail") {
            options.tailSeconds = parseNumber(value(), "--tail");
            if (options.tailSeconds < 0 || options.tailSeconds > 3600)
                throw UsageError("--tail: the tail must lie between 0 and 3600 seconds");
        } else if (arg == "--input") {
            options.inputFile = value();
        } else if (arg == "--bits") {
            const long bits = parseInteger(value(), "--bits");
            if (bits != 16 && bits != 24 && bits != 32) throw UsageError("--bits: " + std::to_string(bits) + " is not 16, 24 or 32");
            options.bits = static_cast<int>(bits);
        } else if (arg == "--gain") {
            options.gainDb = parseNumber(value(), "--gain");
            if (options.gainDb < -100 || options.gainDb > 100)
                throw UsageError("--gain: the gain must lie between -100 and 100 dB");
        } else if (arg == "--gm") {
            noValue();
            options.generalMidi = true;
        } else if (arg == "--skip-channels") {
            // OR adds this list to the earlier ones: "--skip-channels 10 --skip-channels 11"
            // leaves out both channels.
            options.skippedChannels = static_cast<uint16_t>(options.skippedChannels |
                                                            parseChannelList(value(), "--skip-channels"));
        } else if (arg == "--list-programs") {
            noValue();
            options.listPrograms = true;
        } else if (arg == "--list-params") {
            noValue();
            options.listParams = true;
        } else if (arg == "--snapshot") {
            options.snapshotFile = value();
        } else if (arg == "-h" || arg == "--help") {
            noValue();
            // Parsing goes on after --help, so a mistake later on the command line still throws.
            options.help = true;
        } else {
            // An inline value has been cut off by now, so the message names the option alone.
            throw UsageError("unknown option '" + arg + "' (see --help)");
        }
    }
    return options;
}

// Writes the LV2 bundle's Turtle (manifest, description, presets) from the organ's own tables.
//
// Run by the build: twx9-lv2-ttl BUNDLE_DIR PLUGIN_BINARY UI_BINARY. Each file is written under a
// temporary name and renamed into place, so an interrupted build never leaves half a description.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "lv2/port_layout.h"
#include "lv2/switch_parameters.h"
#include "params/parameters.h"
#include "params/program_bank.h"

namespace {

// The shortest decimal that reads back as the same float, as a Turtle decimal or double.
std::string number(float value) {
    char text[32];
    // Nine significant digits are enough to bring back any finite float, so the loop ends with an
    // exact text at the latest there: 0.1f stops at one digit, a third needs eight, 0.33333334.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string result = text;
    // A whole value prints as "1", which Turtle would read as an integer, so it becomes "1.0";
    // "1e-05" already has its exponent and stays as it is.
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (char c : text) {
        // The backslash goes in before the character it protects. Nothing else is escaped, so a
        // name must not contain a line break, which this form of Turtle string does not admit.
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

// The host-visible name without the padding the organ keeps for hosts of fixed-width displays.
std::string trimmed(const char* name) {
    std::string result = name;
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
}

// A port symbol from a parameter's name: lower case, runs of other characters as one '_'; a
// leading manual number ("1/ 16") gets an 'm' so that the symbol is a C identifier.
std::string symbolOf(const char* name) {
    std::string result;
    for (const char* p = name; *p; ++p) {
        // The character functions are undefined for negative values, which a plain char above 127
        // can have.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            result += static_cast<char>(std::tolower(c));
        } else if (!result.empty() && result.back() != '_') {
            result += '_';
        }
    }
    while (!result.empty() && result.back() == '_') result.pop_back();
    // Traced for "1/ 16": the loop gives "1_16", and the digit in front turns it into "m1_16". A
    // name without letters or digits stays empty here and is refused by check.
    if (!result.empty() && std::isdigit(static_cast<unsigned char>(result[0]))) result = "m" + result;
    return result;
}

std::string presetUri(int program) {
    char text[16];
    // Programs count from 0 in the code and from 1 in the URI: program 0 becomes preset01. The
    // manifest and the presets file both take their URIs from here, since a host joins the two by
    // this text.
    std::snprintf(text, sizeof text, "%02d", program + 1);
    return std::string(kLv2PluginUri) + "#preset" + text;
}

// Each of the three files is read by itself and so begins with this block; a new prefix used in
// any of them has to be declared here.
const char* const kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// What all three files are written from. The symbols are worked out once, because a preset finds
// its port by symbol and the description must have spelled it the same way.
struct Bundle {
    OrganProgram programs[kNumPrograms];
    std::string symbols[kNumParameters];
};

// The manifest is what a host reads first: it names the plug-in, its UI and each preset, and
// points to the files with the details. Those file names must match the ones main writes, and the
// binaries are relative references, resolved against the bundle's folder.
std::string manifest(const Bundle& bundle, const std::string& binary, const std::string& uiBinary) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kLv2PluginUri << ">\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n    rdfs:seeAlso <twx9.ttl> .\n\n";
    out << "<" << kLv2UiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << uiBinary << "> ;\n"
        << "    rdfs:seeAlso <twx9.ttl> .\n";
    for (int p = 0; p < kNumPrograms; ++p) {
        out << "\n<" << presetUri(p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kLv2PluginUri
            << "> ;\n    rdfs:label " << quoted(bundle.programs[p].name) << " ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n";
    }
    return out.str();
}

// A port whose value is a program number, offered as the list of the programs' names.
void programPort(std::ostringstream& out, const Bundle& bundle, const char* direction, uint32_t index,
                 const char* symbol, const char* name) {
    // Opens with a comma because it continues a port list already begun, so it cannot write the
    // first port. It leaves the list open for the caller to go on or close.
    out << " , [\n        a " << direction << " , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << symbol << "\" ;\n        lv2:name \"" << name << "\" ;\n"
        << "        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum " << kNumPrograms - 1
        << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
    for (int p = 0; p < kNumPrograms; ++p) {
        // The first entry names the predicate and the later ones follow it after commas, making
        // one list. Values run from 0 to kNumPrograms - 1, the same range as the minimum and
        // maximum above.
        out << (p == 0 ? "        lv2:scalePoint [ rdfs:label " : " , [ rdfs:label ")
            << quoted(bundle.programs[p].name) << " ; rdf:value " << p << " ]";
    }
    out << "\n    ]";
}

std::string description(const Bundle& bundle) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kLv2PluginUri << ">\n"
        << "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
        << "    doap:name \"TWX9\" ;\n"
        << "    doap:maintainer [ foaf:name \"Klingelstein Sonax\" ] ;\n"
        << "    lv2:minorVersion 0 ;\n    lv2:microVersion 0 ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << kLv2UiUri << "> ;\n";
    // One lv2:port list runs from here to the notify port, which ends it with a full stop; the
    // ports between them each start with a comma. The indices come from lv2port, so they agree
    // with the numbers the UI writes to.
    out << "    lv2:port [\n"
        << "        a lv2:InputPort , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent , atom:Object ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << lv2port::kEvents << " ;\n"
        << "        lv2:symbol \"events\" ;\n        lv2:name \"Events\"\n    ]";
    const struct {
        uint32_t index;
        const char* kind;
        const char* symbol;
        const char* name;
    } kAudio[] = {
        {lv2port::kInputLeft, "lv2:InputPort", "in_left", "Input left"},
        {lv2port::kInputRight, "lv2:InputPort", "in_right", "Input right"},
        {lv2port::kOutputLeft, "lv2:OutputPort", "out_left", "Output left"},
        {lv2port::kOutputRight, "lv2:OutputPort", "out_right", "Output right"},
    };
    for (const auto& audio : kAudio) {
        out << " , [\n        a " << audio.kind << " , lv2:AudioPort ;\n"
            << "        lv2:index " << audio.index << " ;\n"
            << "        lv2:symbol \"" << audio.symbol << "\" ;\n        lv2:name \"" << audio.name
            << "\"\n    ]";
    }
    for (int i = 0; i < kNumParameters; ++i) {
        out << " , [\n        a lv2:InputPort , lv2:ControlPort ;\n"
            << "        lv2:index " << lv2port::ofParameter(i) << " ;\n"
            << "        lv2:symbol \"" << bundle.symbols[i] << "\" ;\n"
            << "        lv2:name " << quoted(trimmed(kParameters[i].name)) << " ;\n"
            << "        lv2:default " << number(bundle.programs[0].values[i]) << " ;\n"
            << "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
        // A toggled port promises the host just two states; check has already refused a bank that
        // stores anything else for these parameters.
        if (isSwitchParameter(i)) out << " ;\n        lv2:portProperty lv2:toggled";
        out << "\n    ]";
    }
    // Two ports with the same list of names: the host sets the first and reads the second, which
    // can differ after a switch inside the organ.
    programPort(out, bundle, "lv2:InputPort", lv2port::kProgram, "program", "Program");
    programPort(out, bundle, "lv2:OutputPort", lv2port::kCurrentProgram, "current_program",
                "Current program");
    out << " , [\n        a lv2:OutputPort , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n        atom:supports atom:Object ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        rsz:minimumSize 16384 ;\n"
        << "        lv2:index " << lv2port::kNotify << " ;\n"
        << "        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\"\n    ] .\n\n";
    out << "<" << kLv2UiUri << ">\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature urid:map , ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent , ui:resize , ui:touch , ui:noUserResize ;\n"
        << "    lv2:extensionData ui:idleInterface ;\n"
        << "    ui:portNotification [\n        ui:plugin <" << kLv2PluginUri << "> ;\n"
        << "        lv2:symbol \"notify\" ;\n        ui:notifyType atom:Object ;\n"
        << "        ui:protocol atom:eventTransfer\n    ] .\n";
    return out.str();
}

std::string presets(const Bundle& bundle) {
    std::ostringstream out;
    out << kPrefixes;
    for (int p = 0; p < kNumPrograms; ++p) {
        out << "<" << presetUri(p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kLv2PluginUri
            << "> ;\n    rdfs:label " << quoted(bundle.programs[p].name) << " ;\n    lv2:port [\n"
            << "        lv2:symbol \"program\" ;\n        pset:value " << p << ".0\n    ]";
        // Stores each parameter along with the program number, so a preset spells out the
        // program's full set of values and does not rest on the number alone.
        for (int i = 0; i < kNumParameters; ++i) {
            out << " , [\n        lv2:symbol \"" << bundle.symbols[i] << "\" ;\n"
                << "        pset:value " << number(bundle.programs[p].values[i]) << "\n    ]";
        }
        out << " .\n\n";
    }
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    // Binary mode keeps the line ends the same on every platform.
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "twx9-lv2-ttl: cannot write %s\n", temporary.c_str());
        return false;
    }
    // Kept in a variable so that the file is closed even after a short write.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The order matters: buffered bytes may fail to reach the disk only at the close, so the
    // rename waits until both the write and the close have succeeded. On failure the partial file
    // is removed and the target is not replaced.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "twx9-lv2-ttl: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The facts the Turtle relies on: symbols distinct and valid, switches stored as 0 or 1.
bool check(const Bundle& bundle) {
    // Starts with the symbols of the fixed ports, so a parameter called "Program", which becomes
    // "program", is refused just like two parameters with equal symbols.
    std::set<std::string> seen = {"events", "in_left", "in_right", "out_left", "out_right",
                                  "program", "current_program", "notify"};
    for (int i = 0; i < kNumParameters; ++i) {
        if (bundle.symbols[i].empty() || !seen.insert(bundle.symbols[i]).second) {
            std::fprintf(stderr, "twx9-lv2-ttl: parameter %d has no symbol of its own\n", i);
            return false;
        }
    }
    for (int s : kSwitchParameters) {
        for (int p = 0; p < kNumPrograms; ++p) {
            const float value = bundle.programs[p].values[s];
            // An exact comparison is meant: 0.5 or 0.99 in any one program fails the build.
            if (value != 0.0f && value != 1.0f) {
                std::fprintf(stderr, "twx9-lv2-ttl: switch %d is %g in program %d\n", s,
                             static_cast<double>(value), p);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: twx9-lv2-ttl BUNDLE_DIR PLUGIN_BINARY UI_BINARY\n");
        // Wrong usage gives 2, a refused bank or a failed write gives 1, success gives 0, so a
        // build can stop on any nonzero result.
        return 2;
    }
    static Bundle bundle;
    fillFactoryBank(bundle.programs);
    for (int i = 0; i < kNumParameters; ++i) bundle.symbols[i] = symbolOf(kParameters[i].name);
    // Comes after both tables are filled and before the first file is opened, so a refused bank
    // leaves the bundle folder untouched.
    if (!check(bundle)) return 1;
    const std::string folder = argv[1];
    // Stops at the first failure, and files already renamed stay in place. The folder must exist
    // beforehand, as opening a file does not create it.
    const bool written = writeFile(folder + "/manifest.ttl", manifest(bundle, argv[2], argv[3])) &&
                         writeFile(folder + "/twx9.ttl", description(bundle)) &&
                         writeFile(folder + "/presets.ttl", presets(bundle));
    return written ? 0 : 1;
}

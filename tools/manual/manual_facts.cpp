// twx9-manual: writes the lists of facts into the user's manual from the organ's own tables and
// from what its MIDI intake does, so that the manual cannot drift from the instrument.
//
//   twx9-manual docs/manual.md           the manual with its generated blocks filled, on stdout
//   twx9-manual --check docs/manual.md   exit 1, naming the first block, when the file differs
//
// A block is the text between "<!-- facts: NAME -->" and "<!-- end of facts -->".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "params/parameters.h"
#include "params/program_bank.h"
#include "vst/organ_plugin.h"

namespace {

// What each control does, for the player; the name, range and display come from the table.
const char* const kWhatItDoes[kNumParameters] = {
    "Mono: at 50 % and above, upper and lower manual share one voice (last note wins)",
    "Level of the key click of every note",
    "Pitch-bend range in whole semitones, 0 to 12",
    "Tonewheel wave: 1 a pure sine, 2 the wheel's sine with a trace of harmonics, 3 and 4 that wave softly clipped (4 harder), 5 a triangle, 6 a rounded ramp",
    "Percussion register: the footage the percussion sounds",
    "Percussion level",
    "Percussion fade time: higher values fade more slowly",
    "Volume of the upper manual",
    "Volume of the lower manual",
    "Volume of the pedal",
    "Master volume, after the speaker",
    "Percussion on the upper manual (on above 0)",
    "Upper drawbar 16'", "Upper drawbar 8'", "Upper drawbar 5 1/3'", "Upper drawbar 4'", "Upper drawbar 2 2/3'",
    "Upper drawbar 2'", "Upper drawbar 1 3/5'", "Upper drawbar 1 1/3'", "Upper drawbar 1'",
    "Vibrato of the upper manual: on only at exactly 100 %, faded in and out",
    "Depth of the upper manual's vibrato",
    "Wet level of the upper manual's vibrato",
    "Percussion on the lower manual (on above 0)",
    "Lower drawbar 16'", "Lower drawbar 8'", "Lower drawbar 5 1/3'", "Lower drawbar 4'", "Lower drawbar 2 2/3'",
    "Lower drawbar 2'", "Lower drawbar 1 3/5'", "Lower drawbar 1 1/3'", "Lower drawbar 1'",
    "Vibrato of the lower manual: on only at exactly 100 %",
    "Depth of the lower manual's vibrato",
    "Wet level of the lower manual's vibrato",
    "Percussion on the pedal (on above 0)",
    "Pedal drawbar 16'", "Pedal drawbar 8'", "Pedal drawbar 5 1/3'", "Pedal drawbar 4'", "Pedal drawbar 2 2/3'",
    "Valve overdrive: on only at exactly 100 %, faded in and out",
    "Drive of the valve; above 0 the driven voicing",
    "Level above which the valve saturates harder",
    "Tone of the valve (the display reads 300 to 3800)",
    "Wet level of the valve",
    "Rotary speaker: on only at exactly 100 %, otherwise bypassed",
    "Rotor speed: fast above 50 %",
    "Drum (lower rotor) speed when slow",
    "Drum speed when fast",
    "Horn (upper rotor) speed when slow",
    "Horn speed when fast",
    "How quickly the rotors change speed: higher is quicker",
    "How far apart the two microphones stand: the stereo width of the speaker",
    "Complex speaker above 50 %: the room reflections pass two more swept delays",
    "Pedal speed on: at 50 % and above, the sustain pedal switches the rotor speed instead",
    "Split key: upper-manual keys at and below 128 x this value play the pedal (0: no split)",
    "Sustain (release) time of the manuals whose sustain switch is on",
    "Sustain on the upper manual (50 % and above)",
    "Sustain on the lower manual (50 % and above)",
    "Sustain on the pedal (50 % and above)",
    "Not used", "Not used", "Not used",
};

// Only blanks at the end go; leading ones stay. An empty or all-blank name comes back as an empty
// string.
std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Gives the text the organ's own formatter makes of a value, so the manual shows what the
// formatter shows. The formatter writes into a buffer of kMaxHostText characters, and blanks on
// both sides are cut so that they don't widen the table cells.
std::string display(int index, float value) {
    char text[kMaxHostText];
    formatDisplay(kParameters[index].display, value, text);
    std::string s(text);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Builds the table by joining kParameters and kWhatItDoes on the same index. Nothing checks that
// the two agree, so a parameter added or moved in the one table needs its sentence at the same
// place in the other.
std::string parametersBlock() {
    std::ostringstream out;
    out << "| # | Name | Display at 0 / 50 % / 100 % | What it does |\n|---|---|---|---|\n";
    for (int i = 0; i < kNumParameters; ++i)
        out << "| " << i << " | " << trimmed(kParameters[i].name) << " | " << display(i, 0.0f) << " / "
            << display(i, 0.5f) << " / " << display(i, 1.0f) << " | " << kWhatItDoes[i] << " |\n";
    return out.str();
}

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Octaves are counted so that key 60 is C4: 60 % 12 = 0 picks "C" and 60 / 12 - 1 = 4, giving "C4
// (60)". Keys 0 to 11 therefore lie in octave -1. The key must not be negative, since the
// remainder indexes kNoteNames.
std::string keyName(int key) {
    return std::string(kNoteNames[key % 12]) + std::to_string(key / 12 - 1) + " (" + std::to_string(key) + ")";
}

std::string programsBlock() {
    // Static storage keeps the whole bank off the stack; it is filled again on each call.
    static OrganProgram bank[kNumPrograms];
    fillFactoryBank(bank);
    std::ostringstream out;
    out << "| # | Name | Split: pedal up to | Pedal speed on | Speaker | Vibrato upper / lower | Valve |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (int p = 0; p < kNumPrograms; ++p) {
        const float* v = bank[p].values;
        // The split value scaled to a key number: 0.5 gives 64, printed as "E4 (64)". A value
        // below 1/128 truncates to 0 and counts as no split.
        const int split = truncToInt(128.0f * v[kSplitpoint]);
        // The switches are read by two different rules, the ones kWhatItDoes tells the player:
        // pedal speed is on from 0.5 upwards, while speaker, vibrato and valve are on only at
        // exactly 1. A stored 0.99 is therefore listed as "off" for those.
        out << "| " << p << " | " << bank[p].name << " | " << (split > 0 ? keyName(split) : "no split") << " | "
            << (v[kPedalSpeedOn] >= 0.5f ? "yes" : "no") << " | " << (v[kSpeakersOn] == 1.0f ? "on" : "off")
            << " | " << (v[kUpperVibratoOn] == 1.0f ? "on" : "off") << " / "
            << (v[kLowerVibratoOn] == 1.0f ? "on" : "off") << " | " << (v[kValveOn] == 1.0f ? "on" : "off")
            << " |\n";
    }
    return out.str();
}

// The organ's answers to controllers, learnt by playing them to a real instance.
struct Probe {
    // The least a host has to answer here: a version, a sample rate, and a note of which parameter
    // the plug-in reports as changed. Every other request gets 0.
    static intptr_t VST_CALL host(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
        if (opcode == audioMasterVersion) return 2400;
        if (opcode == audioMasterGetSampleRate) return 44100;
        if (opcode == audioMasterAutomate) lastAutomated = index;
        return 0;
    }
    // Static because the host callback has no Probe to write to. All probes share it, so two of
    // them must not be used in turn between a send and the reading of the result.
    static int lastAutomated;

    Probe() { plugin.setParameter(kMute, 0.0f); }

    // Delivers one control change the way a host does, as a list holding a single event. Channels
    // count from 1 here and from 0 in the status byte, so channel 3 becomes 0xb2. The event and
    // the list are locals and end with this call.
    void send(int channel, int controller, int value) {
        VstMidiEvent midi;
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(midi);
        midi.midiData[0] = static_cast<char>(0xb0 | (channel - 1));
        midi.midiData[1] = static_cast<char>(controller);
        midi.midiData[2] = static_cast<char>(value);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&midi);
        plugin.processEvents(&list);
    }

    // Shows what the intake makes of a controller before any of it is carried out. Taking the
    // events out until the queue is empty also keeps them from the next probe, which would
    // otherwise find them mixed with its own.
    std::vector<QueuedEvent> queued(int channel, int controller, int value) {
        send(channel, controller, value);
        std::vector<QueuedEvent> events;
        QueuedEvent event;
        while (plugin.eventQueue().pop(event)) events.push_back(event);
        return events;
    }

    // The parameter a controller sets when the render loop carries it out, or -1.
    int automated(int channel, int controller) {
        // Cleared first, so that a controller that reports nothing yields -1 and not the parameter
        // of an earlier call.
        lastAutomated = -1;
        send(channel, controller, 127);
        float left[1], right[1];
        float* outputs[2] = {left, right};
        // One frame is enough to make the render loop take the queued event; a parameter change it
        // reports reaches host(), which leaves the index in lastAutomated. If several are
        // reported, the last one remains.
        plugin.processReplacing(nullptr, outputs, 1);
        return lastAutomated;
    }

    // The lowest value at which the first queued event's value1 reaches `on`.
    int threshold(int controller, float on) {
        // Tries the values upwards from 0 and stops at the first match, so the result describes a
        // switch only if it stays on above that point. 128 means that no value matched.
        for (int v = 0; v < 128; ++v) {
            const std::vector<QueuedEvent> events = queued(1, controller, v);
            // The comparison is exact, so `on` has to be a value the intake produces without
            // rounding, such as the 1.0 of a switch.
            if (!events.empty() && events.back().value1 == on) return v;
        }
        return 128;
    }

    OrganPlugin plugin{&Probe::host};
};
int Probe::lastAutomated = -1;

std::string quoted(int parameter) { return "\"" + trimmed(kParameters[parameter].name) + "\""; }

// One row per controller that does anything; neighbours that do the same share a row.
std::string controllersBlock() {
    // One instance serves all 128 controllers, so whatever a case changes in it must be put back
    // before the next one.
    Probe probe;
    std::vector<std::pair<int, std::string>> rows;
    for (int c = 0; c < 128; ++c) {
        // Each controller is classified with pedal speed off; the sustain case below turns it on
        // for a while to measure the other role.
        probe.plugin.setParameter(kPedalSpeedOn, 0.0f);
        // The probe is made on channel 1 with the value 127. A controller that queues nothing for
        // it gets no row.
        const std::vector<QueuedEvent> events = probe.queued(1, c, 127);
        if (events.empty()) continue;
        // Holds two table cells: the text before " | " goes under Values, the text after it under
        // What it does.
        std::string what;
        switch (events.front().type) {
        case SpeedSwitch:
            // A threshold of 64 would print as "0–63 slow, 64–127 fast".
            what = "0–" + std::to_string(probe.threshold(c, 1.0f) - 1) + " slow, " +
                   std::to_string(probe.threshold(c, 1.0f)) + "–127 fast | Rotor speed (" + quoted(kSpeed) +
                   "), reported to the host";
            break;
        case ManualVolume:
            what = "0–127 | Volume of the channel's manual (" + quoted(kVolumeUpper) + ", " + quoted(kVolumeLower) +
                   ", " + quoted(kVolumePedal) + "): value / 127";
            break;
        case MasterVolume:
            what = "0–127 | Master volume, value / 128; the program keeps its own " + quoted(kVolumeMaster);
            break;
        case SustainPedal: {
            // The switching point is measured while the pedal acts on the rotor, and the same
            // number is then printed for both roles.
            probe.plugin.setParameter(kPedalSpeedOn, 1.0f);
            const int fast = probe.threshold(c, 1.0f);
            probe.plugin.setParameter(kPedalSpeedOn, 0.0f);
            what = "0–" + std::to_string(fast - 1) + " up, " + std::to_string(fast) +
                   "–127 down | Sustain pedal, for all three manuals; with " + quoted(kPedalSpeedOn) +
                   " the rotor speed instead (up slow, down fast)";
            break;
        }
        case Drawbar: {
            std::string names;
            // The same controller number is played on the channels of the three manuals in turn. A
            // channel on which no parameter is reported is left out, so the list can hold fewer
            // than three names.
            for (int channel = 1; channel <= 3; ++channel) {
                const int parameter = probe.automated(channel, c);
                if (parameter < 0) continue;
                names += (names.empty() ? "" : ", ") + quoted(parameter);
            }
            what = "0–127 | Drawbar of the channel's manual: " + names;
            break;
        }
        case AllNotesOff:
            // The two kinds of all-notes-off are told apart by the number of events queued: more
            // than one means that pedal and bend are reset as well.
            what = events.size() > 1 ? "any | All notes off; also lets the sustain pedal up and centres the bend of "
                                       "the channel's manual"
                                     : "any | All notes off";
            break;
        // An event type without wording of its own appears in the manual as its bare number, which
        // shows that a case has to be added here.
        default: what = "any | (" + std::to_string(events.front().type) + ")"; break;
        }
        rows.push_back({c, what});
    }
    std::ostringstream out;
    out << "| Controller | Values | What it does |\n|---|---|---|\n";
    for (std::size_t i = 0; i < rows.size();) {
        // Extends the group while the controller numbers follow on without a gap and the whole
        // text is equal. Rows 20, 21 and 23 with one text would print as "20–21" and "23".
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].first == rows[j].first + 1 && rows[j + 1].second == rows[i].second) ++j;
        const std::string numbers = i == j ? std::to_string(rows[i].first)
                                           : std::to_string(rows[i].first) + "–" + std::to_string(rows[j].first);
        out << "| " << numbers << " | " << rows[i].second << " |\n";
        i = j + 1;
    }
    return out.str();
}

// Returns the manual with each block's content replaced and everything outside the blocks
// untouched. On failure it sets error and returns an empty string; callers must test error,
// because an empty manual also gives an empty result.
std::string fill(const std::string& manual, std::string& error) {
    // The names a marker may use. A builder runs only when its marker is met, so the probe
    // instance isn't created for a manual without a controllers block.
    const std::map<std::string, std::string (*)()> blocks = {
        {"parameters", parametersBlock}, {"programs", programsBlock}, {"controllers", controllersBlock}};
    const std::string open = "<!-- facts: ", close = "<!-- end of facts -->";
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t start = manual.find(open, at);
        if (start == std::string::npos) break;
        const std::size_t nameEnd = manual.find(" -->", start);
        const std::size_t end = manual.find(close, start);
        if (nameEnd == std::string::npos || end == std::string::npos) {
            error = "a facts block is not closed";
            return {};
        }
        const std::string name = manual.substr(start + open.size(), nameEnd - start - open.size());
        const auto block = blocks.find(name);
        if (block == blocks.end()) {
            error = "no facts named \"" + name + "\"";
            return {};
        }
        // Copies up to and including the opening marker (4 is the length of " -->"), then the
        // fresh table. Going on from `end` drops the old content but keeps the closing marker,
        // which lands on its own line because each table ends in a newline. Filling an already
        // filled manual thus changes nothing, and --check depends on that.
        out += manual.substr(at, nameEnd + 4 - at) + "\n" + block->second();
        at = end;
    }
    return out + manual.substr(at);
}

}  // namespace

// Exit status 0 means written or up to date, 1 that the check found a difference, 2 wrong usage,
// an unreadable file or a bad block.
int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: twx9-manual [--check] MANUAL.md\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    // Binary mode, so that the comparison sees the file's bytes without any translation of line
    // ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "twx9-manual: %s: cannot be read\n", path);
        return 2;
    }
    const std::string manual((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    const std::string filled = fill(manual, error);
    // Tested before anything is printed, so a faulty manual never yields partial output, and the
    // non-zero status stops a following "&& mv".
    if (!error.empty()) {
        std::fprintf(stderr, "twx9-manual: %s: %s\n", path, error.c_str());
        return 2;
    }
    if (!check) {
        std::fwrite(filled.data(), 1, filled.size(), stdout);
        return 0;
    }
    if (filled == manual) return 0;
    std::size_t i = 0;
    while (i < filled.size() && i < manual.size() && filled[i] == manual[i]) ++i;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(manual.begin(), manual.begin() + i, '\n'));
    // The suggested command goes through a second file because redirecting straight into the
    // manual would empty it before it is read.
    std::fprintf(stderr, "twx9-manual: %s differs from the organ's tables from line %zu on; "
                 "run: build/twx9-manual %s > %s.new && mv %s.new %s\n",
                 path, line, path, path, path, path);
    return 1;
}

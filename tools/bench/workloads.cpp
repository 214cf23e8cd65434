// The benchmark scenarios and the player that puts a plug-in object into each of them.
#include "tools/bench/workloads.h"

#include <cstring>
#include <iterator>

#include "vst/organ_plugin.h"

namespace {

// Every effect off, so that the voices' own cost shows: vibratos, valve and speaker bypassed.
const std::vector<std::pair<int, float>> kVoicesOnly = {
    {kMono, 0.0f}, {kClick, 0.5f}, {kShape, 0.0f}, {kPercussionVolume, 0.5f},
    {kUpperPercussionOn, 1.0f}, {kUpperDrawbar16, 1.0f}, {kUpperDrawbar8, 1.0f},
    {kUpperDrawbar5_1_3, 0.5f}, {kUpperDrawbar2, 0.5f}, {kUpperDrawbar1, 0.3f},
    {kUpperVibratoOn, 0.0f}, {kLowerPercussionOn, 0.0f}, {kLowerDrawbar16, 1.0f},
    {kLowerDrawbar5_1_3, 0.7f}, {kLowerVibratoOn, 0.0f}, {kPedalPercussionOn, 0.0f},
    {kPedalDrawbar16, 1.0f}, {kPedalDrawbar8, 0.5f}, {kValveOn, 0.0f}, {kSpeakersOn, 0.0f},
    {kSplitpoint, 0.0f}};

// Eleven shared voices on the two manuals and the pedal's own voice. The first n of them are
// the n voices of the growth series, so its last step adds the pedal.
const std::vector<std::pair<int, int>> kTwelveNotes = {
    {1, 60}, {1, 64}, {1, 67}, {1, 72}, {1, 76}, {1, 79},
    {2, 48}, {2, 52}, {2, 55}, {2, 59}, {2, 62}, {3, 36}};

// Both vibratos at full strength and mix.
constexpr std::pair<int, float> kVibratos[] = {
    {kUpperVibratoOn, 1.0f}, {kUpperVibratoStrength, 1.0f}, {kUpperVibratoMix, 1.0f},
    {kLowerVibratoOn, 1.0f}, {kLowerVibratoStrength, 1.0f}, {kLowerVibratoMix, 1.0f}};
// The valve in its driven voicing.
constexpr std::pair<int, float> kDrivenValve[] = {
    {kValveOn, 1.0f}, {kDrive, 0.6f}, {kValveSet, 0.3f}, {kTone, 0.5f}, {kValveMix, 0.7f}};
// The rotary speaker in Complex mode at its fast speeds.
constexpr std::pair<int, float> kComplexSpeaker[] = {
    {kSpeakersOn, 1.0f}, {kSpeed, 1.0f}, {kDrumSlow, 0.1f}, {kDrumFast, 0.6f}, {kHornSlow, 0.1f},
    {kHornFast, 0.7f}, {kBeltFriction, 0.3f}, {kMicrophoneSpread, 0.5f}, {kComplexOn, 1.0f}};

template <std::size_t... N>
std::vector<std::pair<int, float>> withStages(const std::pair<int, float> (&... stages)[N]) {
    std::vector<std::pair<int, float>> values = kVoicesOnly;
    (values.insert(values.end(), std::begin(stages), std::end(stages)), ...);
    return values;
}

std::vector<std::pair<int, int>> firstNotes(int count) {
    return {kTwelveNotes.begin(), kTwelveNotes.begin() + count};
}

// A scenario before it is given a rate.
struct Scenario {
    std::string name;
    WorkloadKind kind;
    int program;
    std::vector<std::pair<int, float>> parameters;
    std::vector<std::pair<int, int>> notes;
};

std::vector<Scenario> scenarios() {
    const auto fullChain = withStages(kVibratos, kDrivenValve, kComplexSpeaker);
    std::vector<Scenario> list;
    // The whole chain running with nothing to play: the floor under every other figure.
    list.push_back({"idle", WorkloadKind::Render, 31, fullChain, {}});
    // The growth from no voice to twelve with the effects off; voices_6 and voices_12 are also
    // the plain six- and twelve-voice workloads.
    for (int n = 0; n <= 12; ++n)
        list.push_back({"voices_" + std::to_string(n), WorkloadKind::Render, 31, kVoicesOnly, firstNotes(n)});
    // Each effect stage over the twelve voices, then the whole chain; a stage's own cost is its
    // figure less that of voices_12.
    list.push_back({"vibratos_12", WorkloadKind::Render, 31, withStages(kVibratos), kTwelveNotes});
    list.push_back({"valve_driven_12", WorkloadKind::Render, 31, withStages(kDrivenValve), kTwelveNotes});
    list.push_back({"speaker_complex_12", WorkloadKind::Render, 31, withStages(kComplexSpeaker), kTwelveNotes});
    list.push_back({"full_chain_12", WorkloadKind::Render, 31, fullChain, kTwelveNotes});
    list.push_back({"drawbar_sweep_12", WorkloadKind::DrawbarSweep, 31, fullChain, kTwelveNotes});
    // Programs 0 and 1 differ in every drawbar and most effect settings and share Mono off, so
    // the notes go on sounding across the switch.
    list.push_back({"program_switch", WorkloadKind::ProgramSwitch, 0, {}, kTwelveNotes});
    list.push_back({"midi_program_change", WorkloadKind::MidiProgramChange, 0, {}, kTwelveNotes});
    list.push_back({"mono_change", WorkloadKind::MonoChange, 31, fullChain, kTwelveNotes});
    // The full chain's settings and notes, so that the block after a controller, less a block of
    // full_chain_12, is what the controller costs.
    list.push_back({"drawbar_controller", WorkloadKind::DrawbarController, 31, fullChain, kTwelveNotes});
    return list;
}

}  // namespace

const std::vector<Workload>& workloads() {
    static const std::vector<Workload> table = [] {
        std::vector<Workload> all;
        for (float rate : kBenchRates)
            for (Scenario& s : scenarios())
                all.push_back({s.name + "/" + std::to_string(static_cast<int>(rate)), rate, s.kind,
                               s.program, std::move(s.parameters), std::move(s.notes)});
        return all;
    }();
    return table;
}

const Workload* findWorkload(const char* name) {
    const std::string wanted = std::strchr(name, '/') ? std::string(name) : std::string(name) + "/44100";
    for (const Workload& w : workloads())
        if (w.name == wanted) return &w;
    return nullptr;
}

WorkloadPlayer::WorkloadPlayer(const Workload& w)
    : workload(w),
      plugin(new OrganPlugin(nullptr)),
      inLeft(kBlockFrames, 0.0f),
      inRight(kBlockFrames, 0.0f),
      outLeft(kBlockFrames, 0.0f),
      outRight(kBlockFrames, 0.0f),
      noteEvents(w.notes.size()),
      noteList(sizeof(VstEvents) + w.notes.size() * sizeof(VstEvent*)) {
    plugin->setSampleRate(w.sampleRate);
    plugin->resume();
    plugin->setParameter(kMute, 0.0f);  // the end of the start-up warm-up, as the editor signals it
    plugin->setProgram(w.program);
    for (const auto& p : w.parameters) plugin->setParameter(p.first, p.second);

    VstEvents* list = reinterpret_cast<VstEvents*>(noteList.data());
    list->numEvents = static_cast<int32_t>(noteEvents.size());
    list->reserved = 0;
    VstEvent** slots = list->events;  // the array runs past the two slots declared
    for (std::size_t i = 0; i < noteEvents.size(); ++i) {
        VstMidiEvent& midi = noteEvents[i];
        std::memset(&midi, 0, sizeof(VstMidiEvent));
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        midi.midiData[0] = static_cast<char>(0x90 | (w.notes[i].first - 1));
        midi.midiData[1] = static_cast<char>(w.notes[i].second);
        midi.midiData[2] = 100;
        slots[i] = reinterpret_cast<VstEvent*>(&midi);
    }

    VstEvents* sweep = reinterpret_cast<VstEvents*>(sweepList);
    sweep->numEvents = 2;
    sweep->reserved = 0;
    for (int i = 0; i < 2; ++i) {
        std::memset(&sweepEvents[i], 0, sizeof(VstMidiEvent));
        sweepEvents[i].type = kVstMidiType;
        sweepEvents[i].byteSize = sizeof(VstMidiEvent);
        sweepEvents[i].deltaFrames = i * (kBlockFrames / 2);
        sweep->events[i] = reinterpret_cast<VstEvent*>(&sweepEvents[i]);
    }

    VstEvents* program = reinterpret_cast<VstEvents*>(programList);
    program->numEvents = 1;
    program->reserved = 0;
    std::memset(&programEvent, 0, sizeof(VstMidiEvent));
    programEvent.type = kVstMidiType;
    programEvent.byteSize = sizeof(VstMidiEvent);
    programEvent.midiData[0] = static_cast<char>(0xC0);
    program->events[0] = reinterpret_cast<VstEvent*>(&programEvent);

    sendNotes();
    // Past the attacks, clicks and effect ramps, into the steady sound.
    render(static_cast<int64_t>(w.sampleRate / 2));
}

WorkloadPlayer::~WorkloadPlayer() { delete plugin; }

void WorkloadPlayer::sendNotes() {
    if (!noteEvents.empty()) plugin->processEvents(reinterpret_cast<VstEvents*>(noteList.data()));
}

void WorkloadPlayer::render(int64_t frames) {
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    const bool sweeping = workload.kind == WorkloadKind::DrawbarSweep;
    for (int64_t done = 0; done < frames; done += kBlockFrames) {
        if (sweeping) {
            // Drawbar controllers 75..83 in turn, upper and lower manual alternately, each value
            // moving up and down the controller's range as a hand on the drawbars would.
            for (VstMidiEvent& midi : sweepEvents) {
                const int step = sweepStep++;
                const int value = (step * 5) % 254;
                midi.midiData[0] = static_cast<char>(0xB0 | (step % 2));
                midi.midiData[1] = static_cast<char>(75 + (step / 2) % 9);
                midi.midiData[2] = static_cast<char>(value < 127 ? value : 253 - value);
            }
            plugin->processEvents(reinterpret_cast<VstEvents*>(sweepList));
        }
        plugin->processReplacing(inputs, outputs, kBlockFrames);
    }
}

void WorkloadPlayer::prepareChange() {
    if (workload.kind != WorkloadKind::MonoChange) return;
    // The previous rebuild stopped every note: strike them again and let them start sounding.
    sendNotes();
    renderBlock();
}

void WorkloadPlayer::change() {
    toggled = !toggled;
    if (workload.kind == WorkloadKind::ProgramSwitch)
        plugin->setProgram(toggled ? 1 : 0);
    else if (workload.kind == WorkloadKind::MidiProgramChange) {
        programEvent.midiData[1] = static_cast<char>(toggled ? 1 : 0);
        plugin->processEvents(reinterpret_cast<VstEvents*>(programList));
    } else if (workload.kind == WorkloadKind::MonoChange) {
        plugin->setParameter(kMono, toggled ? 1.0f : 0.0f);
    } else if (workload.kind == WorkloadKind::DrawbarController) {
        // The upper manual's 8' drawbar (controller 77) between two settings.
        VstMidiEvent& midi = sweepEvents[0];
        midi.midiData[0] = static_cast<char>(0xB0);
        midi.midiData[1] = 77;
        midi.midiData[2] = static_cast<char>(toggled ? 40 : 100);
        VstEvents* one = reinterpret_cast<VstEvents*>(sweepList);
        one->numEvents = 1;
        plugin->processEvents(one);
        one->numEvents = 2;
    }
}

void WorkloadPlayer::renderBlock() {
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    plugin->processReplacing(inputs, outputs, kBlockFrames);
}

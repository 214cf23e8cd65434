// The benchmark scenarios and the player that puts a plug-in object into each of them.
#include "tools/bench/workloads.h"

#include <cstring>
#include <iterator>

#include "plugin/organ_plugin.h"

namespace {

// Every effect off, so that the voices' own cost shows: vibratos, valve and speaker bypassed.
const std::vector<std::pair<int, float>> kVoicesOnly = {
    {0, 0.0f},  {1, 0.5f},  {3, 0.0f},  {5, 0.5f},  {11, 1.0f}, {12, 1.0f}, {13, 1.0f},
    {14, 0.5f}, {17, 0.5f}, {20, 0.3f}, {21, 0.0f}, {24, 0.0f}, {25, 1.0f}, {27, 0.7f},
    {34, 0.0f}, {37, 0.0f}, {38, 1.0f}, {39, 0.5f}, {43, 0.0f}, {48, 0.0f}, {58, 0.0f}};

// Eleven shared voices on the two manuals and the pedal's own voice.
const std::vector<std::pair<int, int>> kTwelveNotes = {
    {1, 60}, {1, 64}, {1, 67}, {1, 72}, {1, 76}, {1, 79},
    {2, 48}, {2, 52}, {2, 55}, {2, 59}, {2, 62}, {3, 36}};

// Both vibratos at full strength and mix.
constexpr std::pair<int, float> kVibratos[] = {{21, 1.0f}, {22, 1.0f}, {23, 1.0f},
                                               {34, 1.0f}, {35, 1.0f}, {36, 1.0f}};
// The valve in its driven voicing.
constexpr std::pair<int, float> kDrivenValve[] = {{43, 1.0f}, {44, 0.6f}, {45, 0.3f},
                                                  {46, 0.5f}, {47, 0.7f}};
// The rotary speaker in Complex mode at its fast speeds.
constexpr std::pair<int, float> kComplexSpeaker[] = {{48, 1.0f}, {49, 1.0f}, {50, 0.1f},
                                                     {51, 0.6f}, {52, 0.1f}, {53, 0.7f},
                                                     {54, 0.3f}, {55, 0.5f}, {56, 1.0f}};

template <std::size_t... N>
std::vector<std::pair<int, float>> withStages(const std::pair<int, float> (&... stages)[N]) {
    std::vector<std::pair<int, float>> values = kVoicesOnly;
    (values.insert(values.end(), std::begin(stages), std::end(stages)), ...);
    return values;
}

}  // namespace

const std::vector<Workload>& workloads() {
    static const std::vector<Workload> table = {
        {"silent", 31, kVoicesOnly, {}},
        {"voices_1", 31, kVoicesOnly, {{1, 60}}},
        {"voices_6", 31, kVoicesOnly, {{1, 60}, {1, 64}, {1, 67}, {2, 48}, {2, 55}, {3, 36}}},
        {"voices_12", 31, kVoicesOnly, kTwelveNotes},
        // Each effect stage over the twelve voices, then the whole chain; a stage's own cost is
        // its figure less that of voices_12.
        {"vibratos_12", 31, withStages(kVibratos), kTwelveNotes},
        {"valve_driven_12", 31, withStages(kDrivenValve), kTwelveNotes},
        {"speaker_complex_12", 31, withStages(kComplexSpeaker), kTwelveNotes},
        {"full_chain_12", 31, withStages(kVibratos, kDrivenValve, kComplexSpeaker), kTwelveNotes},
    };
    return table;
}

const Workload* findWorkload(const char* name) {
    for (const Workload& w : workloads())
        if (std::strcmp(w.name, name) == 0) return &w;
    return nullptr;
}

WorkloadPlayer::WorkloadPlayer(const Workload& workload)
    : plugin(new OrganPlugin(nullptr)),
      inLeft(kBlockFrames, 0.0f),
      inRight(kBlockFrames, 0.0f),
      outLeft(kBlockFrames, 0.0f),
      outRight(kBlockFrames, 0.0f) {
    plugin->setSampleRate(kBenchRate);
    plugin->resume();
    plugin->setParameter(kMute, 0.0f);  // the end of the start-up warm-up, as the editor signals it
    plugin->setProgram(workload.program);
    for (const auto& p : workload.parameters) plugin->setParameter(p.first, p.second);

    std::vector<VstMidiEvent> midi(workload.notes.size());
    std::vector<unsigned char> memory(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
    VstEvents* list = reinterpret_cast<VstEvents*>(memory.data());
    list->numEvents = static_cast<int32_t>(midi.size());
    list->reserved = 0;
    for (std::size_t i = 0; i < midi.size(); ++i) {
        std::memset(&midi[i], 0, sizeof(VstMidiEvent));
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
        midi[i].midiData[0] = static_cast<char>(0x90 | (workload.notes[i].first - 1));
        midi[i].midiData[1] = static_cast<char>(workload.notes[i].second);
        midi[i].midiData[2] = 100;
        VstEvent** slots = list->events;  // the array runs past the two slots declared
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    plugin->processEvents(list);
    // Past the attacks, clicks and effect ramps, into the steady sound.
    render(static_cast<int64_t>(kBenchRate / 2));
}

WorkloadPlayer::~WorkloadPlayer() { delete plugin; }

void WorkloadPlayer::render(int64_t frames) {
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    for (int64_t done = 0; done < frames; done += kBlockFrames) plugin->processReplacing(inputs, outputs, kBlockFrames);
}

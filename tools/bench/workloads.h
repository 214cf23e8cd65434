// The benchmark scenarios and the player that puts a plug-in object into each of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vst/aeffect.h"

class OrganPlugin;

// What a scenario measures.
enum class WorkloadKind {
    Render,             // whole blocks of steady sound
    DrawbarSweep,       // whole blocks, a drawbar controller arriving through processEvents every 256 frames
    ProgramSwitch,      // one setProgram between two programs that differ, notes sounding; then a block
    MidiProgramChange,  // the same switch as a MIDI program change, carried out inside the block
    MonoChange,         // the Mono parameter toggled, so the pool is rebuilt under held notes; then a block
    DrawbarController,  // one drawbar controller through processEvents; the block after carries it out
};

struct Workload {
    std::string name;                                 // "<scenario>/<rate>", e.g. "full_chain_12/44100"
    float sampleRate;
    WorkloadKind kind;
    int program;                                      // selected first
    std::vector<std::pair<int, float>> parameters;    // then these values
    std::vector<std::pair<int, int>> notes;           // (channel 1..16, key), held throughout
};

constexpr float kBenchRates[] = {44100.0f, 96000.0f};
constexpr int32_t kBlockFrames = 512;

// All workloads, at every rate, in the order the benchmarks list them.
const std::vector<Workload>& workloads();
// By its full name; a name without a rate means the one at 44100 Hz.
const Workload* findWorkload(const char* name);

// A plug-in object in the workload's state: warmed up, registration set, notes sounding.
class WorkloadPlayer {
public:
    explicit WorkloadPlayer(const Workload& workload);
    ~WorkloadPlayer();
    WorkloadPlayer(const WorkloadPlayer&) = delete;
    WorkloadPlayer& operator=(const WorkloadPlayer&) = delete;

    // Renders whole blocks, with the sweep's controller messages where the workload has them;
    // the benchmarks and the instruction count measure exactly this.
    void render(int64_t frames);

    // For the two change workloads. prepareChange restores what the previous change undid (the
    // notes a Mono change silenced) and is never measured; change is the one host call measured;
    // renderBlock renders the single block that follows it.
    void prepareChange();
    void change();
    void renderBlock();

private:
    void sendNotes();

    const Workload& workload;
    OrganPlugin* plugin;
    std::vector<float> inLeft, inRight, outLeft, outRight;
    // The event lists are built once: a host sends them from memory it already holds.
    std::vector<VstMidiEvent> noteEvents;
    std::vector<unsigned char> noteList;
    VstMidiEvent sweepEvents[2];
    alignas(VstEvents) unsigned char sweepList[sizeof(VstEvents) + 2 * sizeof(VstEvent*)];
    int sweepStep = 0;
    VstMidiEvent programEvent;
    alignas(VstEvents) unsigned char programList[sizeof(VstEvents)];
    bool toggled = false;
};

// The scenarios the benchmarks render: a registration and the notes that sound, one entry each.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class OrganPlugin;

struct Workload {
    const char* name;
    int program;                                      // selected first
    std::vector<std::pair<int, float>> parameters;    // then these values
    std::vector<std::pair<int, int>> notes;           // (channel 1..16, key), held throughout
};

// All workloads, in the order the benchmarks list them.
const std::vector<Workload>& workloads();
const Workload* findWorkload(const char* name);

constexpr float kBenchRate = 44100.0f;
constexpr int32_t kBlockFrames = 512;

// A plug-in object in the workload's state: warmed up, registration set, notes sounding.
class WorkloadPlayer {
public:
    explicit WorkloadPlayer(const Workload& workload);
    ~WorkloadPlayer();
    WorkloadPlayer(const WorkloadPlayer&) = delete;
    WorkloadPlayer& operator=(const WorkloadPlayer&) = delete;

    // Renders whole blocks; the benchmarks and the instruction count measure exactly this.
    void render(int64_t frames);

private:
    OrganPlugin* plugin;
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

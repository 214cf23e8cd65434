// twx9-editions-bench: the organ's render cost per frame through each built binary, the VST
// edition (TWX9.so) and the CLAP edition (TWX9.clap), loaded through their entry points, in
// the full-chain workload of twx9-bench.
//   twx9-editions-bench [Google Benchmark options]   the timed benchmarks
//   twx9-editions-bench --render vst|clap FRAMES     no timing, for the instruction count
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"
#include "tests/host/test_host.h"
#include "tools/bench/workloads.h"

namespace {

const Workload& fullChain() { return *findWorkload("full_chain_12/44100"); }

// One edition, set up as the workload says, rendering whole blocks straight through the
// binary's own process call: the host's part is the same few stores for both.
class Edition {
public:
    virtual ~Edition() = default;
    virtual void renderBlock() = 0;

protected:
    float inLeft[kBlockFrames] = {}, inRight[kBlockFrames] = {};
    float outLeft[kBlockFrames] = {}, outRight[kBlockFrames] = {};
    float* inputs[2] = {inLeft, inRight};
    float* outputs[2] = {outLeft, outRight};
};

class VstEdition : public Edition {
public:
    VstEdition() : host(builtPluginPath(), options()) {
        const Workload& w = fullChain();
        host.dispatch(effSetProgram, 0, w.program);
        for (const auto& p : w.parameters) host.setParameter(p.first, p.second);
        host.endWarmUp();
        for (const auto& note : w.notes) host.noteOn(note.first, note.second);
        host.render(kBlockFrames * 4);
        effect = host.effect();
    }
    void renderBlock() override { effect->processReplacing(effect, inputs, outputs, kBlockFrames); }

private:
    static TestHost::Options options() {
        TestHost::Options o;
        o.sampleRate = fullChain().sampleRate;
        o.blockSize = kBlockFrames;
        return o;
    }
    TestHost host;
    AEffect* effect = nullptr;
};

class ClapEdition : public Edition {
public:
    ClapEdition() : host(builtClapPath(), options()) {
        const Workload& w = fullChain();
        // The program first (the one parameter past the 66), then the values.
        std::vector<ClapEvent> values = {ClapEvent::paramValue(kNumParameters, w.program, 0)};
        for (const auto& p : w.parameters) values.push_back(ClapEvent::paramValue(p.first, p.second, 0));
        host.flush(values);
        host.endWarmUp();
        std::vector<ClapEvent> notes;
        for (const auto& note : w.notes)
            notes.push_back(ClapEvent::midi(static_cast<uint8_t>(0x90 | (note.first - 1)), static_cast<uint8_t>(note.second), 100, 0));
        host.process(kBlockFrames, notes);
        host.render(kBlockFrames * 3);
        plugin = host.instance();
        input.data32 = inputs;
        input.channel_count = 2;
        output.data32 = outputs;
        output.channel_count = 2;
        call.steady_time = 0;
        call.frames_count = kBlockFrames;
        call.audio_inputs = &input;
        call.audio_outputs = &output;
        call.audio_inputs_count = 1;
        call.audio_outputs_count = 1;
        call.in_events = &noEvents;
        call.out_events = &nowhere;
    }
    void renderBlock() override {
        plugin->process(plugin, &call);
        call.steady_time += kBlockFrames;
    }

private:
    static ClapTestHost::Options options() {
        ClapTestHost::Options o;
        o.sampleRate = fullChain().sampleRate;
        o.maxFrames = kBlockFrames;
        return o;
    }
    ClapTestHost host;
    const clap_plugin* plugin = nullptr;
    clap_audio_buffer input{}, output{};
    const clap_input_events noEvents = {nullptr, [](const clap_input_events*) -> uint32_t { return 0; },
                                        [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
    const clap_output_events nowhere = {nullptr, [](const clap_output_events*, const clap_event_header*) { return false; }};
    clap_process call{};
};

std::unique_ptr<Edition> makeEdition(const char* name) {
    if (std::strcmp(name, "vst") == 0) return std::make_unique<VstEdition>();
    if (std::strcmp(name, "clap") == 0) return std::make_unique<ClapEdition>();
    return nullptr;
}

void renderEdition(benchmark::State& state, const char* name) {
    std::unique_ptr<Edition> edition = makeEdition(name);
    for (auto _ : state) edition->renderBlock();
    const double frames = double(state.iterations()) * kBlockFrames;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / fullChain().sampleRate, benchmark::Counter::kIsRate);
}

}  // namespace

// Kept out of line under its own name, so that callgrind collects these blocks and nothing else.
__attribute__((noinline)) void countedEditionRender(Edition& edition, long frames) {
    for (long done = 0; done < frames; done += kBlockFrames) edition.renderBlock();
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0) {
        std::unique_ptr<Edition> edition = makeEdition(argv[2]);
        if (!edition) {
            std::fprintf(stderr, "twx9-editions-bench: no edition named %s (vst or clap)\n", argv[2]);
            return 2;
        }
        countedEditionRender(*edition, std::atol(argv[3]));
        return 0;
    }
    for (const char* name : {"vst", "clap"}) {
        benchmark::RegisterBenchmark((std::string(name) + "/full_chain_12/44100").c_str(), renderEdition, name)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// twx9-lv2-bench: the render cost per frame of the two Linux editions, each loaded through its
// entry point (lv2_descriptor, VSTPluginMain) and put into the render workloads the same way:
// made at the workload's rate, one silent block, then the registration and the notes.
//   twx9-lv2-bench [Google Benchmark options]    the timed benchmarks, vst/... and lv2/...
//   twx9-lv2-bench --render vst|lv2 WORKLOAD COUNT  no timing, for callgrind: renders COUNT frames
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include "lv2/organ_messages.h"
#include "lv2/port_layout.h"
#include "params/program_bank.h"
#include "tools/bench/workloads.h"
#include "vst/aeffect.h"

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "twx9-lv2-bench: %s\n", why);
    std::exit(1);
}

// A host's URID table: what the plug-in maps at instantiation.
class UridTable {
public:
    UridTable() {
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle handle, const char* uri) {
            auto& ids = static_cast<UridTable*>(handle)->ids;
            const auto found = ids.find(uri);
            if (found != ids.end()) return found->second;
            const LV2_URID id = LV2_URID(ids.size() + 1);
            ids[uri] = id;
            return id;
        };
    }
    LV2_URID_Map map{};

private:
    std::map<std::string, LV2_URID> ids;
};

// The LV2 binary in the workload's state, driven as a host drives it: ports, atoms, run.
class Lv2Player {
public:
    explicit Lv2Player(const Workload& w) {
        library = dlopen(TWX9_LV2_BINARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) fail(dlerror());
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        if (!descriptor) fail("no lv2_descriptor");
        const LV2_Feature mapFeature = {LV2_URID__map, &urids.map};
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        instance = descriptor->instantiate(descriptor, w.sampleRate, TWX9_LV2_BUNDLE_PATH "/", features);
        if (!instance) fail("the plug-in refused to be made");
        uris.map(&urids.map);

        // The ports start at their defaults, the values of the first program.
        static OrganProgram factory[kNumPrograms];
        fillFactoryBank(factory);
        for (int32_t i = 0; i < kNumParameters; ++i) controls[lv2port::ofParameter(i)] = factory[0].values[i];
        for (uint32_t p = 0; p < lv2port::kCount; ++p) descriptor->connect_port(instance, p, &controls[p]);
        descriptor->connect_port(instance, lv2port::kEvents, events.data());
        descriptor->connect_port(instance, lv2port::kInputLeft, inLeft.data());
        descriptor->connect_port(instance, lv2port::kInputRight, inRight.data());
        descriptor->connect_port(instance, lv2port::kOutputLeft, outLeft.data());
        descriptor->connect_port(instance, lv2port::kOutputRight, outRight.data());
        descriptor->connect_port(instance, lv2port::kNotify, notify.data());
        descriptor->activate(instance);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(events.data());
        sequence->atom.type = uris.atomSequence;
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        runBlock();

        // The warm-up ended (as the editor ends it), the program, the values, then the notes, all
        // with the next block. A program with values is a preset to the plug-in: the ports hold
        // the whole registration, as a host's preset sets them.
        controls[lv2port::kProgram] = float(w.program);
        for (int32_t i = 0; i < kNumParameters; ++i) controls[lv2port::ofParameter(i)] = factory[w.program].values[i];
        for (const auto& p : w.parameters) controls[lv2port::ofParameter(p.first)] = p.second;
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids.map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(events.data()), events.size() * 8);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        writeIndexed(forge, uris.editor, uris, 0, kMute, 0.0f);
        for (const auto& note : w.notes) {
            const uint8_t midi[3] = {uint8_t(0x90 | (note.first - 1)), uint8_t(note.second), 100};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, 3, uris.midiEvent);
            lv2_atom_forge_write(&forge, midi, 3);
        }
        lv2_atom_forge_pop(&forge, &frame);
        runBlock();
        // Every later block comes with an empty sequence, as a host sends one.
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    ~Lv2Player() {
        if (instance) {
            descriptor->deactivate(instance);
            descriptor->cleanup(instance);
        }
        if (library) dlclose(library);
    }
    Lv2Player(const Lv2Player&) = delete;
    Lv2Player& operator=(const Lv2Player&) = delete;

    void render(int64_t frames) {
        for (int64_t done = 0; done < frames; done += kBlockFrames) runBlock();
    }

private:
    void runBlock() {
        // The host hands the notify port its room before each block.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
        descriptor->run(instance, kBlockFrames);
    }

    UridTable urids;
    OrganUris uris{};
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    float controls[lv2port::kCount] = {};
    std::vector<float> inLeft = std::vector<float>(kBlockFrames), inRight = std::vector<float>(kBlockFrames);
    std::vector<float> outLeft = std::vector<float>(kBlockFrames), outRight = std::vector<float>(kBlockFrames);
    std::vector<uint64_t> events = std::vector<uint64_t>(1024), notify = std::vector<uint64_t>(4096);
};

// The VST binary, driven as a VST 2.4 host drives it: dispatcher, parameters, events, blocks.
class VstPlayer {
public:
    explicit VstPlayer(const Workload& w) : rate(w.sampleRate) {
        library = dlopen(TWX9_VST_BINARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) fail(dlerror());
        using Entry = AEffect* (*)(audioMasterCallback);
        const auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        effect = entry ? entry(host) : nullptr;
        if (!effect) fail("no instance");
        effect->user = this;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, w.sampleRate);
        dispatch(effSetBlockSize, 0, kBlockFrames);
        dispatch(effMainsChanged, 0, 1);
        runBlock();

        effect->setParameter(effect, kMute, 0.0f);
        dispatch(effSetProgram, 0, w.program);
        for (const auto& p : w.parameters) effect->setParameter(effect, p.first, p.second);
        std::vector<VstMidiEvent> notes(w.notes.size());
        std::vector<unsigned char> list(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        events->numEvents = int32_t(notes.size());
        VstEvent** slots = events->events;  // the array runs past the two slots declared
        for (std::size_t i = 0; i < notes.size(); ++i) {
            std::memset(&notes[i], 0, sizeof(VstMidiEvent));
            notes[i].type = kVstMidiType;
            notes[i].byteSize = sizeof(VstMidiEvent);
            notes[i].midiData[0] = char(0x90 | (w.notes[i].first - 1));
            notes[i].midiData[1] = char(w.notes[i].second);
            notes[i].midiData[2] = 100;
            slots[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        }
        dispatch(effProcessEvents, 0, 0, events);
        runBlock();
    }
    ~VstPlayer() {
        if (effect) {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (library) dlclose(library);
    }
    VstPlayer(const VstPlayer&) = delete;
    VstPlayer& operator=(const VstPlayer&) = delete;

    void render(int64_t frames) {
        for (int64_t done = 0; done < frames; done += kBlockFrames) runBlock();
    }

private:
    static intptr_t VST_CALL host(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
        if (opcode == audioMasterVersion) return 2400;
        if (opcode == audioMasterGetSampleRate && effect && effect->user)
            return intptr_t(static_cast<VstPlayer*>(effect->user)->rate);
        if (opcode == audioMasterGetBlockSize) return kBlockFrames;
        return 0;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void runBlock() {
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        effect->processReplacing(effect, inputs, outputs, kBlockFrames);
    }

    float rate;
    void* library = nullptr;
    AEffect* effect = nullptr;
    std::vector<float> inLeft = std::vector<float>(kBlockFrames), inRight = std::vector<float>(kBlockFrames);
    std::vector<float> outLeft = std::vector<float>(kBlockFrames), outRight = std::vector<float>(kBlockFrames);
};

template <typename Player>
void renderWorkload(benchmark::State& state, const Workload* workload) {
    Player player(*workload);
    for (auto _ : state) player.render(kBlockFrames);
    const double frames = double(state.iterations()) * kBlockFrames;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / workload->sampleRate, benchmark::Counter::kIsRate);
}

}  // namespace

// Kept out of line under their own names, so that callgrind collects these calls and nothing else.
__attribute__((noinline)) void countedVstRender(VstPlayer& player, long frames) { player.render(frames); }
__attribute__((noinline)) void countedLv2Render(Lv2Player& player, long frames) { player.render(frames); }

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--render") == 0) {
        const Workload* workload = findWorkload(argv[3]);
        if (!workload || workload->kind != WorkloadKind::Render) {
            std::fprintf(stderr, "twx9-lv2-bench: no render workload named %s\n", argv[3]);
            return 2;
        }
        const long count = std::atol(argv[4]);
        if (std::strcmp(argv[2], "lv2") == 0) {
            Lv2Player player(*workload);
            countedLv2Render(player, count);
        } else {
            VstPlayer player(*workload);
            countedVstRender(player, count);
        }
        return 0;
    }
    for (const Workload& w : workloads()) {
        if (w.kind != WorkloadKind::Render) continue;
        benchmark::RegisterBenchmark(("vst/" + w.name).c_str(), renderWorkload<VstPlayer>, &w)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("lv2/" + w.name).c_str(), renderWorkload<Lv2Player>, &w)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A minimal LV2 host for tests: loads the built bundle with lilv and runs the plug-in through its ports, as jalv does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "lv2/organ_messages.h"
#include "lv2/port_layout.h"

// One world with the bundle loaded, shared by the instances a test makes.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return lilvPlugin; }
    LilvNode* uri(const char* text);
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    // The features a host offers: urid:map and urid:unmap.
    const LV2_Feature* const* features() const { return featureList; }
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
    std::vector<LilvNode*> nodes;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names;
    LV2_URID_Map mapData{};
    LV2_URID_Unmap unmapData{};
    LV2_Feature mapFeatureData{}, unmapFeatureData{};
    const LV2_Feature* featureList[3] = {};
};

struct Lv2Block {
    std::vector<float> left, right;
};

class Lv2Host {
public:
    struct Midi {
        uint8_t status, data1, data2;
        int64_t frame;
    };

    explicit Lv2Host(Lv2World& world, double sampleRate = 44100.0, uint32_t blockSize = 512,
                     uint32_t notifyCapacity = 32768);
    ~Lv2Host();
    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    bool loaded() const { return instance != nullptr; }
    LilvInstance* lilvInstance() const { return instance; }

    // Control ports by index; a change reaches the plug-in with the next block.
    float& control(uint32_t port) { return controls[port]; }
    float& parameter(int32_t index) { return controls[lv2port::ofParameter(index)]; }
    float currentProgram() const { return controls[lv2port::kCurrentProgram]; }

    // MIDI for the next block (raw bytes as sent; frames relative to that block), and any atom.
    void sendMidi(const std::vector<Midi>& messages);
    void sendRaw(const std::vector<uint8_t>& bytes, int64_t frame);
    void sendObject(const LV2_Atom* atom, int64_t frame);

    // Renders `frames` frames in blocks of at most the block size; what is pending goes with the first.
    Lv2Block render(uint32_t frames);
    // As the VST test host does: 1.5 s of silence, the organ's warm-up.
    void endWarmUp();

    // The organ's messages on the notify port since the last clear.
    std::vector<OrganMessage> messages() const;
    std::vector<std::vector<uint8_t>> banks() const;
    void clearMessages() { notified.clear(); }
    // The same as the atoms themselves, for a UI's port_event.
    const std::vector<std::vector<uint8_t>>& notifiedAtoms() const { return notified; }

    // The state interface, called as a host calls it.
    std::vector<uint8_t> saveBlob();
    // LV2_State_Status of restoring `blob` stored under the organ's key with `type` (0: Chunk).
    int restoreBlob(const std::vector<uint8_t>& blob, LV2_URID type = 0);

    const OrganUris& organUris() const { return uris; }
    Lv2World& worldOf() { return lv2; }

private:
    void runBlock(uint32_t frames, float* left, float* right);

    Lv2World& lv2;
    double rate;
    uint32_t block;
    LilvInstance* instance = nullptr;
    OrganUris uris{};
    float controls[lv2port::kCount] = {};
    std::vector<float> inLeft, inRight, outLeft, outRight;
    std::vector<uint64_t> eventMemory, notifyMemory;
    std::vector<uint8_t> pending;  // events for the next block, as sequence body bytes
    std::vector<std::vector<uint8_t>> notified;  // each message's atom, whole
};

// The bundle this build produced, as a folder path ending in '/'.
std::string builtBundlePath();

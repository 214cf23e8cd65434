// A minimal CLAP host for tests: loads a .clap file through its `clap_entry`, creates the plug-in
// through the factory and drives it only through the plug-in's tables and the host's own, as a
// DAW does; records what the plug-in asks of the host and what it sends out.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clap/clap_abi.h"

// One event of any kind, held in storage that fits the largest one the tests build.
struct ClapEvent {
    alignas(8) unsigned char bytes[128] = {};
    const clap_event_header* header() const { return reinterpret_cast<const clap_event_header*>(bytes); }
    uint16_t type() const { return header()->type; }
    uint32_t time() const { return header()->time; }
    template <typename T> const T& as() const { return *reinterpret_cast<const T*>(bytes); }

    static ClapEvent midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time);
    // `on` picks note on or off; channel 0..15 as CLAP counts.
    static ClapEvent note(bool on, int16_t channel, int16_t key, double velocity, uint32_t time,
                          int32_t noteId = -1);
    static ClapEvent paramValue(clap_id id, double value, uint32_t time, void* cookie = nullptr);
    static ClapEvent raw(const void* event, uint32_t size);
};

struct ClapBlock {
    std::vector<float> left, right;
};

// What the plug-in asked of the host. The [thread-safe] requests may come from any thread.
struct ClapHostRequests {
    std::atomic<int> restart{0}, process{0}, callback{0}, flush{0};
    int markDirty = 0;
    int rescans = 0;
    uint32_t rescanFlags = 0;  // every flag seen, or-ed
    int resizeRequests = 0, guiClosed = 0;
    std::vector<std::string> logs;
};

class ClapTestHost {
public:
    struct Options {
        double sampleRate = 44100.0;
        uint32_t minFrames = 1, maxFrames = 512;
        // Host extensions offered to the plug-in.
        bool offerTimers = true, offerFds = true, offerParams = true;
    };

    explicit ClapTestHost(const std::string& path);
    ClapTestHost(const std::string& path, Options options);
    ~ClapTestHost();
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    bool loaded() const { return plugin != nullptr; }
    const std::string& error() const { return loadError; }
    const clap_plugin_entry* entry() const { return pluginEntry; }
    const clap_plugin_factory* factory() const { return pluginFactory; }
    const clap_plugin* instance() const { return plugin; }
    template <typename T> const T* extension(const char* id) const {
        return plugin ? static_cast<const T*>(plugin->get_extension(plugin, id)) : nullptr;
    }

    // Life cycle, with the plug-in's answers.
    bool activate();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    bool isActive() const { return active; }
    bool isProcessing() const { return processing; }

    // One process call of `frames` frames with these events (sorted by the caller) and optional
    // input; activates and starts processing first when needed. The status is in lastStatus.
    ClapBlock process(uint32_t frames, const std::vector<ClapEvent>& events = {},
                      const float* inputLeft = nullptr, const float* inputRight = nullptr);
    // Consecutive blocks of at most maxFrames without events.
    ClapBlock render(uint32_t frames);
    // Renders silence until the organ's start-up warm-up is over, as the VST test host's
    // endWarmUp does.
    void endWarmUp();
    int32_t lastStatus = 0;

    // What the plug-in pushed to out_events, in order, since the last clear.
    std::vector<ClapEvent> outputEvents;

    // params
    uint32_t paramCount() const;
    bool paramInfo(uint32_t index, clap_param_info* info) const;
    double paramValue(clap_id id) const;
    std::string valueText(clap_id id, double value) const;
    bool textValue(clap_id id, const std::string& text, double* value) const;
    // The flush call, with the given events; output lands in outputEvents.
    void flush(const std::vector<ClapEvent>& events = {});

    // state, handed over `chunk` bytes per call at most.
    bool saveState(std::vector<uint8_t>* bytes, uint64_t chunk = 7) const;
    bool loadState(const std::vector<uint8_t>& bytes, uint64_t chunk = 5) const;

    // timers and fds the plug-in registered; fireTimers calls on_timer for each.
    const std::map<clap_id, uint32_t>& timers() const { return registeredTimers; }
    const std::map<int, uint32_t>& fds() const { return registeredFds; }
    void fireTimers();
    void fireFds();

    ClapHostRequests requests;

private:
    void load(const std::string& path);
    static const void* hostExtension(const clap_host* host, const char* id);
    static ClapTestHost* of(const clap_host* host) { return static_cast<ClapTestHost*>(host->host_data); }

    Options options;
    void* library = nullptr;
    const clap_plugin_entry* pluginEntry = nullptr;
    bool entryInitialised = false;
    const clap_plugin_factory* pluginFactory = nullptr;
    const clap_plugin* plugin = nullptr;
    clap_host host{};
    std::string loadError;
    bool active = false, processing = false;
    int64_t steadyTime = 0;
    std::map<clap_id, uint32_t> registeredTimers;
    std::map<int, uint32_t> registeredFds;
    clap_id nextTimer = 1;
};

// The .clap file this build produced.
std::string builtClapPath();

// The CLAP binding: the plug-in object a CLAP host creates, answering its calls from the organ core.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "clap/clap_abi.h"
#include "clap/outgoing_events.h"
#include "core/organ_core.h"

class OrganEditor;

// The parameter ids: the 66 parameters keep their VST indices; one more chooses the program.
constexpr clap_id kProgramParameterId = kNumParameters;
constexpr uint32_t kClapParameterCount = kNumParameters + 1;

// A host's value as the organ's float: one beyond the float range (which C++ does not define
// a conversion for) becomes NaN, which the organ ignores as it ignores infinities.
inline float organValue(double value) {
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value)
                                                                 : std::numeric_limits<float>::quiet_NaN();
}

class ClapOrgan : private OrganListener {
public:
    explicit ClapOrgan(const clap_host* host);
    ~ClapOrgan() override;
    ClapOrgan(const ClapOrgan&) = delete;
    ClapOrgan& operator=(const ClapOrgan&) = delete;

    const clap_plugin* plugin() const { return &table; }
    static ClapOrgan* of(const clap_plugin* plugin) { return static_cast<ClapOrgan*>(plugin->plugin_data); }

    static const clap_plugin_descriptor kDescriptor;

    // Main thread.
    bool init();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    const void* extension(const char* id) const;
    void onMainThread();

    // Audio thread.
    bool startProcessing();
    void stopProcessing();
    void reset();
    int32_t process(const clap_process* process);

    // params (clap_parameters.cpp); flush on whichever thread the host may call it.
    bool parameterInfo(uint32_t index, clap_param_info* info) const;
    bool parameterValue(clap_id id, double* value) const;
    bool valueToText(clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue(clap_id id, const char* text, double* value) const;
    void flush(const clap_input_events* in, const clap_output_events* out);

    // state (clap_state.cpp)
    bool saveState(const clap_ostream* stream) const;
    bool loadState(const clap_istream* stream);

    // gui and its timer (clap_gui.cpp)
    bool guiSupported(const char* api, bool floating) const;
    bool guiCreate(const char* api, bool floating);
    void guiDestroy();
    bool guiSize(uint32_t* width, uint32_t* height) const;
    bool guiSetParent(const clap_window* window);
    bool guiShow();
    bool guiHide();
    void onTimer(clap_id timer);
    void onFd(int fd);

private:
    // What the organ tells its host (OrganListener).
    void parameterChanged(int32_t index, float value) override;
    void gestureBegan(int32_t index) override;
    void gestureEnded(int32_t index) override;
    void programChanged(int32_t program) override;
    void allValuesChanged() override;

    // Where a notification goes: the audio thread's own list inside render, else the ring.
    bool onRenderThread() const;
    void tellHost(uint16_t type, clap_id id, double value, uint32_t flags);
    // Audio thread: the host's events of one block, passed to the organ at their frames.
    void takeEvent(const clap_event_header* event);
    void takeNote(const clap_event_note& note, bool on);
    // The host's choice of program, on the thread the call came on.
    void chooseProgram(double value, int32_t frame, bool rendering);
    // Everything waiting for the host, into its output list, in order.
    void sendPending(const clap_output_events* out);
    // Main thread: the host reads values and texts again.
    void askForRescan(uint32_t flags);

    bool openEditor();
    void closeEditor();

    clap_plugin table{};
    const clap_host* host;
    const clap_host_params* hostParams = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    const clap_host_posix_fd_support* hostFds = nullptr;
    OrganCore organ;
    OrganEditor* editor = nullptr;
    float defaults[kNumParameters] = {};

    bool active = false;  // main thread
    std::atomic<bool> processing{false};  // written by the audio thread

    // Notifications the audio thread gets from inside render, sent at the end of the block.
    static constexpr int kRenderedCapacity = 1024;
    OutgoingEvent rendered[kRenderedCapacity];
    int renderedCount = 0;
    bool insideRender = false;  // read only on the thread that sets it
    std::atomic<std::thread::id> renderThread{};
    // From the interface thread (the editor's edits and drags).
    OutgoingEvents fromInterface;

    // Work for the main thread, asked for with request_callback: rescans and a program the
    // host chose while the organ was not listening to the audio thread.
    std::atomic<uint32_t> pendingRescan{0};
    std::atomic<int32_t> pendingProgram{-1};
    // The program the host chose last, not to be echoed back to it.
    std::atomic<int32_t> programFromHost{-1};

    // gui: created, its parent window, the window open in it, the idle timer and the window's
    // connection watched by the host (-1: none).
    bool guiCreated = false;
    void* parentWindow = nullptr;
    bool editorOpen = false;
    clap_id idleTimer = kClapInvalidId;
    int watchedFd = -1;
};

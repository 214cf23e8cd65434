// The CLAP test host: dlopen, clap_entry, the factory, the host's tables and recording callbacks.
#include "tests/clap/clap_test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

// Runs a CLAP plug-in inside the test process: it opens the library, creates the factory's first
// plug-in and turns each method call into calls on the plug-in's tables. Events, buffers and
// streams are lent for one call at a time, through small adapters whose ctx points at local data.
// Calls in the other direction arrive at static host tables, which find their ClapTestHost through
// host_data and record the request there. Processing needs an active plug-in, so process activates
// and starts it on demand, and the destructor undoes the steps in reverse order.
clap_event_header headerOf(uint16_t type, uint32_t size, uint32_t time) {
    clap_event_header header{};
    header.size = size;
    header.time = time;
    header.space_id = kClapCoreEventSpace;
    header.type = type;
    header.flags = 0;
    return header;
}

// Presents a vector as a CLAP input list without copying it. The vector must outlive the plug-in
// call and stay unchanged during it, because get hands out pointers into its elements.
struct EventList {
    const std::vector<ClapEvent>* events;
    static uint32_t size(const clap_input_events* list) {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events->size());
    }
    static const clap_event_header* get(const clap_input_events* list, uint32_t index) {
        const auto* events = static_cast<const EventList*>(list->ctx)->events;
        return index < events->size() ? (*events)[index].header() : nullptr;
    }
};

bool pushOutput(const clap_output_events* list, const clap_event_header* event) {
    auto* out = static_cast<std::vector<ClapEvent>*>(list->ctx);
    // The null test comes first since the others read the event. Anything shorter than a header or
    // larger than the 128 bytes of ClapEvent is refused instead of being stored in part.
    if (!event || event->size > sizeof(ClapEvent::bytes) || event->size < sizeof(clap_event_header)) return false;
    out->push_back(ClapEvent::raw(event, event->size));
    return true;
}

// The ctx behind both stream directions. Position is used for reading only; writing appends to the
// vector.
struct ByteStream {
    std::vector<uint8_t>* bytes;
    uint64_t chunk;
    std::size_t position = 0;
};

int64_t writeStream(const clap_ostream* stream, const void* buffer, uint64_t size) {
    auto* s = static_cast<ByteStream*>(stream->ctx);
    // Taking less than offered makes the plug-in call again with the rest: with a chunk of 7, a
    // 20-byte write is taken as 7, 7 and 6.
    const uint64_t taken = std::min(size, s->chunk);
    const auto* from = static_cast<const uint8_t*>(buffer);
    s->bytes->insert(s->bytes->end(), from, from + taken);
    return static_cast<int64_t>(taken);
}

int64_t readStream(const clap_istream* stream, void* buffer, uint64_t size) {
    auto* s = static_cast<ByteStream*>(stream->ctx);
    const uint64_t left = s->bytes->size() - s->position;
    // A 12-byte state read in chunks of 5 arrives as 5, 5 and 2 bytes, and the next call returns
    // 0, which means end of stream. Position never passes the size, so the subtraction above
    // cannot wrap.
    const uint64_t given = std::min({size, s->chunk, left});
    if (given > 0) std::memcpy(buffer, s->bytes->data() + s->position, given);
    s->position += given;
    return static_cast<int64_t>(given);
}

}  // namespace

ClapEvent ClapEvent::raw(const void* event, uint32_t size) {
    ClapEvent copy;
    // Bytes after the copied event keep the zeros of the initialiser.
    std::memcpy(copy.bytes, event, std::min<std::size_t>(size, sizeof(copy.bytes)));
    return copy;
}

ClapEvent ClapEvent::midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time) {
    clap_event_midi midi{};
    midi.header = headerOf(kClapEventMidi, sizeof(midi), time);
    midi.port_index = 0;
    midi.data[0] = status;
    midi.data[1] = data1;
    midi.data[2] = data2;
    return raw(&midi, sizeof(midi));
}

// Channel, key and note id go through unchanged, so -1 reaches the plug-in as CLAP's wildcard for
// any.
ClapEvent ClapEvent::note(bool on, int16_t channel, int16_t key, double velocity, uint32_t time, int32_t noteId) {
    clap_event_note note{};
    note.header = headerOf(on ? kClapEventNoteOn : kClapEventNoteOff, sizeof(note), time);
    note.note_id = noteId;
    note.port_index = 0;
    note.channel = channel;
    note.key = key;
    note.velocity = velocity;
    return raw(&note, sizeof(note));
}

ClapEvent ClapEvent::paramValue(clap_id id, double value, uint32_t time, void* cookie) {
    clap_event_param_value param{};
    param.header = headerOf(kClapEventParamValue, sizeof(param), time);
    param.param_id = id;
    param.cookie = cookie;
    // With -1 in all four address fields, the value applies to the parameter as a whole and not to
    // one note, port, channel or key.
    param.note_id = -1;
    param.port_index = -1;
    param.channel = -1;
    param.key = -1;
    param.value = value;
    return raw(&param, sizeof(param));
}

std::string builtClapPath() {
#ifdef TWX9_CLAP_PATH
    return TWX9_CLAP_PATH;
#else
    // Relative to the working directory, so this fallback works only when the tests start from the
    // directory that holds build.
    return "build/TWX9.clap";
#endif
}

ClapTestHost::ClapTestHost(const std::string& path) : ClapTestHost(path, Options{}) {}

ClapTestHost::ClapTestHost(const std::string& path, Options hostOptions) : options(hostOptions) {
    host.clap_version = kClapVersion;
    // Callbacks get back to this object through the pointer, which is one reason the class cannot
    // be copied. The whole table is filled before load, as the plug-in receives it there and may
    // use it at once.
    host.host_data = this;
    host.name = "TWX9 CLAP test host";
    host.vendor = "TWX9 tests";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = &ClapTestHost::hostExtension;
    host.request_restart = [](const clap_host* h) { ++of(h)->requests.restart; };
    host.request_process = [](const clap_host* h) { ++of(h)->requests.process; };
    host.request_callback = [](const clap_host* h) { ++of(h)->requests.callback; };
    load(path);
}

// Every failure returns with plugin null and loadError set. What was opened until then stays
// recorded for the destructor to release.
void ClapTestHost::load(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a test, and
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of other libraries.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* message = dlerror();
        loadError = message ? message : "dlopen failed";
        return;
    }
    pluginEntry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    if (!pluginEntry) {
        loadError = "no clap_entry";
        return;
    }
    if (pluginEntry->clap_version.major < 1) {
        loadError = "a development version of CLAP";
        return;
    }
    if (!pluginEntry->init(path.c_str())) {
        loadError = "the entry's init refused";
        return;
    }
    // Set only once init has succeeded, because deinit may be called only then.
    entryInitialised = true;
    pluginFactory = static_cast<const clap_plugin_factory*>(pluginEntry->get_factory(kClapPluginFactoryId));
    if (!pluginFactory || pluginFactory->get_plugin_count(pluginFactory) < 1) {
        loadError = "no plug-in factory";
        return;
    }
    const clap_plugin_descriptor* descriptor = pluginFactory->get_plugin_descriptor(pluginFactory, 0);
    if (!descriptor || !descriptor->id) {
        loadError = "no descriptor";
        return;
    }
    plugin = pluginFactory->create_plugin(pluginFactory, &host, descriptor->id);
    if (!plugin) {
        loadError = "create_plugin refused";
        return;
    }
    if (!plugin->init(plugin)) {
        // A plug-in that refused init must still be destroyed. Clearing the pointer keeps the
        // destructor from doing it a second time and makes loaded() false.
        plugin->destroy(plugin);
        plugin = nullptr;
        loadError = "the plug-in's init refused";
    }
}

ClapTestHost::~ClapTestHost() {
    if (plugin) {
        // As a host does: stop, deactivate, then destroy.
        if (processing) stopProcessing();
        if (active) deactivate();
        plugin->destroy(plugin);
    }
    // The library is closed last, since destroy and deinit run code that lives in it.
    if (entryInitialised) pluginEntry->deinit();
    if (library) dlclose(library);
}

const void* ClapTestHost::hostExtension(const clap_host* h, const char* id) {
    ClapTestHost* self = of(h);
    if (!id) return nullptr;
    // The tables are static so that the plug-in may keep the pointers. They hold no state, and
    // each callback looks up its own host from the argument.
    static const clap_host_params params = {
        [](const clap_host* h, uint32_t flags) {
            ++of(h)->requests.rescans;
            of(h)->requests.rescanFlags |= flags;
        },
        [](const clap_host*, clap_id, uint32_t) {},
        [](const clap_host* h) { ++of(h)->requests.flush; },
    };
    static const clap_host_state state = {[](const clap_host* h) { ++of(h)->requests.markDirty; }};
    static const clap_host_gui gui = {
        [](const clap_host*) {},
        [](const clap_host* h, uint32_t, uint32_t) {
            // The request is counted but declined, so the plug-in must cope with a host that will
            // not resize.
            ++of(h)->requests.resizeRequests;
            return false;
        },
        [](const clap_host*) { return false; },
        [](const clap_host*) { return false; },
        [](const clap_host* h, bool) { ++of(h)->requests.guiClosed; },
    };
    static const clap_host_timer_support timers = {
        [](const clap_host* h, uint32_t period, clap_id* timer) {
            ClapTestHost* host = of(h);
            if (!timer) return false;
            *timer = host->nextTimer++;
            // Ids count up from 1 and are not reused: after timer 1 is unregistered, the next one
            // is 2.
            host->registeredTimers[*timer] = period;
            return true;
        },
        [](const clap_host* h, clap_id timer) { return of(h)->registeredTimers.erase(timer) == 1; },
    };
    static const clap_host_posix_fd_support fds = {
        [](const clap_host* h, int fd, uint32_t flags) {
            of(h)->registeredFds[fd] = flags;
            return true;
        },
        [](const clap_host* h, int fd, uint32_t flags) {
            auto found = of(h)->registeredFds.find(fd);
            // Only a registered descriptor can be modified, whereas registering one again simply
            // replaces its flags.
            if (found == of(h)->registeredFds.end()) return false;
            found->second = flags;
            return true;
        },
        [](const clap_host* h, int fd) { return of(h)->registeredFds.erase(fd) == 1; },
    };
    static const clap_host_log log = {[](const clap_host* h, int32_t severity, const char* message) {
        of(h)->requests.logs.push_back(std::to_string(severity) + " " + (message ? message : ""));
    }};
    // Made a string so that the comparisons below look at the characters and not at the pointers.
    const std::string name = id;
    if (name == kClapExtParams) return self->options.offerParams ? &params : nullptr;
    if (name == kClapExtState) return &state;
    if (name == kClapExtGui) return &gui;
    if (name == kClapExtTimerSupport) return self->options.offerTimers ? &timers : nullptr;
    if (name == kClapExtPosixFdSupport) return self->options.offerFds ? &fds : nullptr;
    if (name == kClapExtLog) return &log;
    return nullptr;
}

bool ClapTestHost::activate() { return activate(options.sampleRate, options.minFrames, options.maxFrames); }

bool ClapTestHost::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    if (!plugin || active) return false;
    active = plugin->activate(plugin, sampleRate, minFrames, maxFrames);
    // Kept because render cuts its blocks to this size, and a plug-in must not be given more
    // frames than it was activated for.
    if (active) options.maxFrames = maxFrames;
    return active;
}

void ClapTestHost::deactivate() {
    if (!plugin || !active) return;
    // CLAP requires processing to be stopped before deactivation.
    if (processing) stopProcessing();
    plugin->deactivate(plugin);
    active = false;
}

bool ClapTestHost::startProcessing() {
    if (!plugin || !active || processing) return false;
    processing = plugin->start_processing(plugin);
    return processing;
}

void ClapTestHost::stopProcessing() {
    if (!plugin || !processing) return;
    plugin->stop_processing(plugin);
    processing = false;
}

void ClapTestHost::reset() {
    // CLAP allows reset only on an active plug-in, so otherwise the call does nothing. The steady
    // time keeps running across it.
    if (plugin && active) plugin->reset(plugin);
}

ClapBlock ClapTestHost::process(uint32_t frames, const std::vector<ClapEvent>& events, const float* inputLeft,
                                const float* inputRight) {
    ClapBlock out;
    // Garbage on entry, as the format allows: the plug-in must write every frame.
    out.left.assign(frames, 12345.0f);
    out.right.assign(frames, -12345.0f);
    if (!plugin) return out;
    if (!active) activate();
    if (!processing) startProcessing();
    std::vector<float> silence(frames, 0.0f);
    // The buffer type holds non-const pointers, hence the casts. Each channel falls back to
    // silence separately, so a test may feed just one.
    float* inputs[2] = {const_cast<float*>(inputLeft ? inputLeft : silence.data()),
                        const_cast<float*>(inputRight ? inputRight : silence.data())};
    float* outputs[2] = {out.left.data(), out.right.data()};
    clap_audio_buffer input{};
    input.data32 = inputs;
    input.channel_count = 2;
    clap_audio_buffer output{};
    output.data32 = outputs;
    output.channel_count = 2;
    EventList list{&events};
    const clap_input_events in = {&list, &EventList::size, &EventList::get};
    const clap_output_events outEvents = {&outputEvents, &pushOutput};
    clap_process call{};
    call.steady_time = steadyTime;
    call.frames_count = frames;
    // A null transport stands for a free-running host without tempo or song position.
    call.transport = nullptr;
    call.audio_inputs = &input;
    call.audio_outputs = &output;
    call.audio_inputs_count = 1;
    call.audio_outputs_count = 1;
    call.in_events = &in;
    call.out_events = &outEvents;
    lastStatus = plugin->process(plugin, &call);
    // Advances by the frames of the call, so successive blocks of 512 start at 0, 512 and 1024.
    steadyTime += frames;
    return out;
}

ClapBlock ClapTestHost::render(uint32_t frames) {
    ClapBlock out;
    for (uint32_t done = 0; done < frames;) {
        // With maxFrames at 512, a request for 1100 frames becomes blocks of 512, 512 and 76.
        const uint32_t count = std::min(options.maxFrames, frames - done);
        const ClapBlock block = process(count);
        out.left.insert(out.left.end(), block.left.begin(), block.left.end());
        out.right.insert(out.right.end(), block.right.begin(), block.right.end());
        done += count;
    }
    return out;
}

void ClapTestHost::endWarmUp() {
    // A second and a half plus one frame: at 44100 Hz that is 66150 + 1 = 66151 frames. Going
    // through render, it also leaves the plug-in active and processing.
    render(static_cast<uint32_t>(static_cast<float>(options.sampleRate) * 1.5f) + 1);
}

uint32_t ClapTestHost::paramCount() const {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    return params ? params->count(plugin) : 0;
}

bool ClapTestHost::paramInfo(uint32_t index, clap_param_info* info) const {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    // Filled with a pattern so that a field the plug-in leaves unwritten does not pass for a zero.
    // This overwrites the caller's struct even when the query fails.
    std::memset(info, 0x55, sizeof(*info));
    return params && params->get_info(plugin, index, info);
}

double ClapTestHost::paramValue(clap_id id) const {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    double value = -1000.0;
    // -1000 marks a missing table or a refusal, even if the plug-in wrote a value before refusing.
    if (!params || !params->get_value(plugin, id, &value)) return -1000.0;
    return value;
}

std::string ClapTestHost::valueText(clap_id id, double value) const {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    char text[256];
    std::memset(text, 'X', sizeof(text));
    // The plug-in is told of 255 bytes and the last one stays 0. A text it fails to terminate
    // therefore shows trailing X characters but still ends inside the buffer.
    text[sizeof(text) - 1] = 0;
    if (!params || !params->value_to_text(plugin, id, value, text, sizeof(text) - 1)) return "<refused>";
    return text;
}

bool ClapTestHost::textValue(clap_id id, const std::string& text, double* value) const {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    return params && params->text_to_value(plugin, id, text.c_str(), value);
}

// Delivers events without a process call and does not activate the plug-in, so parameters can be
// set while it is inactive.
void ClapTestHost::flush(const std::vector<ClapEvent>& events) {
    const auto* params = extension<clap_plugin_params>(kClapExtParams);
    if (!params) return;
    EventList list{&events};
    const clap_input_events in = {&list, &EventList::size, &EventList::get};
    const clap_output_events out = {&outputEvents, &pushOutput};
    params->flush(plugin, &in, &out);
}

bool ClapTestHost::saveState(std::vector<uint8_t>* bytes, uint64_t chunk) const {
    const auto* state = extension<clap_plugin_state>(kClapExtState);
    // Cleared first so that old contents do not mix with the new state. After a failed save, the
    // vector may hold the part written so far.
    bytes->clear();
    ByteStream stream{bytes, chunk};
    const clap_ostream out = {&stream, &writeStream};
    return state && state->save(plugin, &out);
}

bool ClapTestHost::loadState(const std::vector<uint8_t>& bytes, uint64_t chunk) const {
    const auto* state = extension<clap_plugin_state>(kClapExtState);
    // ByteStream needs a non-const vector because writing shares it; reading leaves the copy
    // unchanged.
    std::vector<uint8_t> copy = bytes;
    ByteStream stream{&copy, chunk};
    const clap_istream in = {&stream, &readStream};
    return state && state->load(plugin, &in);
}

void ClapTestHost::fireTimers() {
    const auto* support = extension<clap_plugin_timer_support>(kClapExtTimerSupport);
    if (!support) return;
    // Iterates over a copy because on_timer may register or unregister timers, which would
    // invalidate an iterator into the live map.
    const std::map<clap_id, uint32_t> now = registeredTimers;
    for (const auto& timer : now) support->on_timer(plugin, timer.first);
}

void ClapTestHost::fireFds() {
    const auto* support = extension<clap_plugin_posix_fd_support>(kClapExtPosixFdSupport);
    if (!support) return;
    const std::map<int, uint32_t> now = registeredFds;
    // Nothing is polled here: each descriptor is reported as readable, whatever flags it
    // registered. The copy guards the loop against changes made by on_fd.
    for (const auto& fd : now) support->on_fd(plugin, fd.first, kClapPosixFdRead);
}

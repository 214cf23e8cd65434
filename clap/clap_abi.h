// The binary records, identifiers and codes that a CLAP 1.2 host and this plug-in exchange.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint32_t clap_id;
// All bits set marks "no id". The editor's idle timer holds this value while none is registered,
// so closing the editor twice unregisters at most once.
constexpr clap_id kClapInvalidId = 0xFFFFFFFFu;

// Twelve bytes with 4-byte alignment. A record that opens with a version and goes on with a
// pointer has four padding bytes, so that pointer sits at 16, not 12.
struct clap_version {
    uint32_t major, minor, revision;
};
// The version these declarations describe; hosts take any 1.x.
constexpr clap_version kClapVersion = {1, 2, 10};

// Identifiers of factories and extensions.
constexpr const char* kClapPluginFactoryId = "clap.plugin-factory";
// Identifiers are compared by their characters with strcmp, never by address, since host and
// plug-in each hold their own copy. A changed letter makes the lookup return null and the
// extension silently vanishes.
constexpr const char* kClapExtAudioPorts = "clap.audio-ports";
constexpr const char* kClapExtNotePorts = "clap.note-ports";
constexpr const char* kClapExtParams = "clap.params";
constexpr const char* kClapExtState = "clap.state";
constexpr const char* kClapExtGui = "clap.gui";
constexpr const char* kClapExtTimerSupport = "clap.timer-support";
constexpr const char* kClapExtPosixFdSupport = "clap.posix-fd-support";
constexpr const char* kClapExtLatency = "clap.latency";
constexpr const char* kClapExtTail = "clap.tail";
constexpr const char* kClapExtThreadCheck = "clap.thread-check";
constexpr const char* kClapExtLog = "clap.log";
constexpr const char* kClapWindowApiX11 = "x11";
constexpr const char* kClapWindowApiWin32 = "win32";

// These sizes are part of the binary layout. In clap_param_info the name fills 16 to 271 and the
// module 272 to 1295, so another size would move every field after it.
constexpr std::size_t kClapNameSize = 256;
constexpr std::size_t kClapPathSize = 1024;

// The strings are borrowed pointers, so they must live as long as the host may read them; the
// factory hands out the address of a static descriptor for this reason.
struct clap_plugin_descriptor {
    clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // No count goes with the list: a reader walks it until the null, which must therefore stay
    // last.
    const char* const* features;  // null-terminated
};

// The host owns this record and the plug-in keeps only the pointer. Each function takes that same
// pointer as its first argument, which is how the host finds its own data again.
struct clap_host {
    clap_version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // The result is untyped: the caller casts it to the table that belongs to the identifier. Null
    // means the host lacks the extension, so each stored table is tested before use. ClapOrgan
    // asks from init on, not in its constructor.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    // Asks for a later on_main_thread call. Work that must not run where it arises is stored first
    // and requested second, as programChanged does with its rescan flags; the other order could
    // let the callback find nothing.
    void (*request_callback)(const clap_host* host);
};

// ---- events ----
struct clap_event_header {
    // Check this before casting to a larger record. A note needs 40 bytes, so takeEvent ignores
    // one that claims only 16 instead of reading past its end.
    uint32_t size;   // the whole event, header included
    // Unsigned here but signed in the organ: frameOf limits anything above 0x7fffffff to that
    // value. Events the plug-in sends carry 0.
    uint32_t time;   // frame within the block
    // A type number has meaning only within its space, so the space is tested first; otherwise a
    // foreign event of type 5 would pass for a parameter value.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
constexpr uint16_t kClapCoreEventSpace = 0;
// The numbers cross the binary boundary and the 16-bit base matches the header's type field. On,
// off and choke all carry a clap_event_note; takeNote treats a choke as an off.
enum ClapEventType : uint16_t {
    kClapEventNoteOn = 0,
    kClapEventNoteOff = 1,
    kClapEventNoteChoke = 2,
    kClapEventNoteEnd = 3,
    kClapEventNoteExpression = 4,
    kClapEventParamValue = 5,
    // A modulation is an offset on top of the parameter's value, not a new value, so it must not
    // be handled as kClapEventParamValue.
    kClapEventParamMod = 6,
    kClapEventParamGestureBegin = 7,
    kClapEventParamGestureEnd = 8,
    kClapEventTransport = 9,
    kClapEventMidi = 10,
    kClapEventMidiSysex = 11,
    kClapEventMidi2 = 12,
};
// Bits that may be combined. parameterChanged marks a move from the editor as live, and one caused
// during rendering as not to be recorded, because the host already has the MIDI behind it.
enum ClapEventFlags : uint32_t {
    kClapEventIsLive = 1u << 0,
    kClapEventDontRecord = 1u << 1,
};

// The key ends at byte 26 and the double needs a multiple of 8, so velocity starts at 32. A note
// off with channel -1 becomes controller 123; with a channel but key -1 it becomes 128 note offs.
// A note on with either at -1 is dropped.
struct clap_event_note {
    clap_event_header header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;  // 0..15, -1 any
    int16_t key;      // 0..127, -1 any
    // midiVelocity scales this by 127 and rounds: 0.5 gives 63.5 and so 64. A 0 becomes 1, since a
    // MIDI note on with velocity 0 would mean note off.
    double velocity;  // 0..1
};

// The expression number comes before the note number, so note_id lies at 20 here but at 16 in
// clap_event_note; the two records can't stand in for each other.
struct clap_event_note_expression {
    clap_event_header header;
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// Four padding bytes after param_id bring the cookie to 24. The organ finds its parameter by
// param_id alone. sendPending sets note, port, channel and key to -1, which makes the value apply
// to the whole plug-in, not to one voice.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// Laid out as clap_event_param_value, with the amount where the value would be, at 48. Only the
// header's type tells them apart.
struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};

// Begin and end share this record and differ only in the header's type. They bracket the values of
// one user movement, so each begin needs its end.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

struct clap_event_transport {
    clap_event_header header;
    uint32_t flags;
    // Divide by 2147483648 to get beats: 2.5 beats arrive as 5368709120, which no longer fits 32
    // bits.
    int64_t song_pos_beats;    // fixed point, value x 2^31
    int64_t song_pos_seconds;  // fixed point
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// The bytes follow the port directly, at 18, and end at 21; the header's 4-byte alignment rounds
// the record up to 24. The status byte includes the channel and goes to the organ unchanged.
struct clap_event_midi {
    clap_event_header header;
    uint16_t port_index;
    uint8_t data[3];
};

struct clap_event_midi_sysex {
    clap_event_header header;
    uint16_t port_index;
    const uint8_t* buffer;
    // Counts the bytes behind buffer, whereas header.size covers only this 40-byte record. The
    // message itself isn't part of the event, so copying the record copies just the pointer.
    uint32_t size;
};

// The words need 4-byte alignment, so two padding bytes follow the port and data starts at 20,
// unlike the bytes of clap_event_midi at 18.
struct clap_event_midi2 {
    clap_event_header header;
    uint16_t port_index;
    uint32_t data[4];
};

// Valid indexes run from 0 to size - 1. Both functions want the list itself as argument, not ctx,
// which belongs to whoever filled in the list.
struct clap_input_events {
    void* ctx;
    uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // sendPending builds each event on its stack, so the receiver has to copy it before returning.
    // Passing &event.header works because the header is the first member and its size tells the
    // length of the rest.
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---- processing ----
struct clap_audio_buffer {
    // One pointer per channel, not interleaved samples. Either this or data64 may be null
    // depending on the sample format, so process tests it before looking at channels.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit n says that channel n holds one value for the whole block; 3 means both sides of a
    // stereo pair. process sets it to 0 after rendering, since a bit left over could make the host
    // treat sounding audio as constant.
    uint64_t constant_mask;
};

// Borrowed for the length of one process call. Ports and channels may be fewer than expected, so
// counts are checked before any index is used.
struct clap_process {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// The 32-bit base matches the return type of process. ClapOrgan answers Continue when it rendered,
// and Error when it got no call record, no usable stereo output or no frames.
enum ClapProcessStatus : int32_t {
    kClapProcessError = 0,
    kClapProcessContinue = 1,
    kClapProcessContinueIfNotQuiet = 2,
    kClapProcessTail = 3,
    kClapProcessSleep = 4,
};

// ---- the plug-in, its factory and the entry ----
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // ClapOrgan stores its own address here. The functions below are lambdas without captures, the
    // only kind that converts to a plain function pointer, so this field is their way back to the
    // instance.
    void* plugin_data;
    // Calls come in a fixed order: init, activate, start_processing, process, then
    // stop_processing, deactivate and destroy.
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // ClapOrgan refuses a second activation without a deactivate between, and a rate that is zero,
    // negative, infinite or not a number. max_frames bounds the blocks that follow, so it is
    // passed on before the organ resumes.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
    // The host keeps the returned table, so it must outlive the call; the plug-in returns
    // addresses of constant globals, and null for an unknown or null id.
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    // ClapOrgan takes its pending program and rescan flags here with an atomic exchange, so each
    // request is served once even if several callbacks arrive.
    void (*on_main_thread)(const clap_plugin* plugin);
};

// Indexes run below get_plugin_count, and one past it gives null. create_plugin also gives null
// for a wrong id or a host of major version 0; what it returns has yet to be initialised.
struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// The host finds this record by the exported name clap_entry. init and deinit may come in several
// pairs, so they count instead of building and tearing down.
struct clap_plugin_entry {
    clap_version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* factory_id);
};

// ---- audio-ports ----
enum ClapAudioPortFlags : uint32_t {
    kClapAudioPortIsMain = 1u << 0,
    // Without this bit the host supplies data32, the only samples process reads.
    kClapAudioPortSupports64Bits = 1u << 1,
    kClapAudioPortPrefers64Bits = 1u << 2,
    kClapAudioPortRequiresCommonSampleSize = 1u << 3,
};
constexpr const char* kClapPortStereo = "stereo";

// The host provides the memory and the plug-in fills it, so the name is copied in, at most 255
// characters and a terminator, while port_type is only a pointer and must stay valid.
struct clap_audio_port_info {
    clap_id id;
    char name[kClapNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

// ---- note-ports ----
enum ClapNoteDialect : uint32_t {
    kClapNoteDialectClap = 1u << 0,
    kClapNoteDialectMidi = 1u << 1,
    kClapNoteDialectMidiMpe = 1u << 2,
    kClapNoteDialectMidi2 = 1u << 3,
};

struct clap_note_port_info {
    clap_id id;
    uint32_t supported_dialects;
    // One single bit, and one that supported_dialects also contains.
    uint32_t preferred_dialect;
    char name[kClapNameSize];
};

struct clap_plugin_note_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};

// ---- params ----
enum ClapParamFlags : uint32_t {
    kClapParamIsStepped = 1u << 0,
    kClapParamIsPeriodic = 1u << 1,
    kClapParamIsHidden = 1u << 2,
    kClapParamIsReadonly = 1u << 3,
    kClapParamIsBypass = 1u << 4,
    kClapParamIsAutomatable = 1u << 5,
    // Bits 6 to 14 have no name here, so this is 32768 and the next 65536. The values are fixed by
    // the interface and can't be renumbered to close the gap.
    kClapParamRequiresProcess = 1u << 15,
    kClapParamIsEnum = 1u << 16,
};

struct clap_param_info {
    // Hosts store this in automation and projects, so it must keep its meaning. It differs from
    // the list index: get_info takes an index, the other parameter calls an id.
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[kClapNameSize];
    char module[kClapPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* value);
    // The capacity includes the terminating zero.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* text,
                          uint32_t capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* text, double* value);
    // Carries parameter events when no block is being processed. ClapOrgan applies incoming values
    // at once, whatever their time, then sends what waits for the host.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

// Combined with OR. If a program change asks for 1 and a full change for 3 before the main thread
// runs, one rescan with 3 covers both.
enum ClapParamRescanFlags : uint32_t {
    kClapParamRescanValues = 1u << 0,
    kClapParamRescanText = 1u << 1,
    kClapParamRescanInfo = 1u << 2,
    kClapParamRescanAll = 1u << 3,
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, uint32_t flags);
    // tellHost calls this only outside processing, because process itself sends the waiting
    // events.
    void (*request_flush)(const clap_host* host);
};

// ---- state ----
struct clap_ostream {
    void* ctx;
    // Returns the bytes written, or a negative number on failure, and may take fewer than offered:
    // 1000 bytes can go as 600 and then 400, so writers loop.
    int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};

struct clap_istream {
    void* ctx;
    // May also return less than asked. Zero is the end of the stream and a negative number an
    // error, so a loop must stop at both.
    int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};

struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

// ---- gui ----
struct clap_window {
    // Says which union member holds the handle. guiSetParent compares it before reading one, as
    // the members share the same bytes.
    const char* api;
    union {
        void* cocoa;
        void* uikit;
        // Eight bytes on 64-bit Linux but four on Windows; the pointers beside it keep the union
        // at eight on both. windowHandle widens it through uintptr_t before making it a pointer.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// create comes first, then set_parent, then show. guiSetParent already opens the window, so a
// later show finds it open and simply succeeds; hide closes the window but keeps the editor.
struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    // The panel has one size, so ClapOrgan accepts exactly the numbers get_size reports and
    // refuses others.
    bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- timer-support, posix-fd-support ----
struct clap_plugin_timer_support {
    // One callback serves all timers of the plug-in, so onTimer compares the id before it idles
    // the editor.
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // The id comes back through the pointer and counts only when the call returns true; openEditor
    // otherwise resets it to kClapInvalidId. A period of 30 ms gives about 33 calls a second.
    bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

enum ClapPosixFdFlags : uint32_t {
    kClapPosixFdRead = 1u << 0,
    kClapPosixFdWrite = 1u << 1,
    kClapPosixFdError = 1u << 2,
};

struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, uint32_t flags);
    // Must come before the descriptor is closed, as the system may give the same number to
    // something else while the host still watches it.
    bool (*unregister_fd)(const clap_host* host, int fd);
};

// ---- latency, tail, thread-check, log ----
struct clap_plugin_latency {
    uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_plugin_tail {
    uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

// Its 32-bit base matches the severity argument of log.
enum ClapLogSeverity : int32_t {
    kClapLogDebug = 0,
    kClapLogInfo = 1,
    kClapLogWarning = 2,
    kClapLogError = 3,
    kClapLogFatal = 4,
    kClapLogHostMisbehaving = 5,
    kClapLogPluginMisbehaving = 6,
};

struct clap_host_log {
    void (*log)(const clap_host* host, int32_t severity, const char* message);
};

}  // extern "C"

// Every size and offset as measured on Linux x86-64 and 64-bit Windows (the same on both).
#define CLAP_LAYOUT(type, size) static_assert(sizeof(type) == (size), #type " size")
// The # operator puts the record and field into the compiler's message, so a failed check names
// what moved. Both macros are undefined at the end to keep them out of including code.
#define CLAP_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
static_assert(sizeof(void*) == 8, "these declarations describe the 64-bit targets only");
// Callbacks return bool and the resize hints store three in a row, so a wider one would break
// both.
static_assert(sizeof(bool) == 1, "bool is one byte");
CLAP_LAYOUT(clap_version, 12);
// Alignment is checked apart from size because it decides where a containing record places this
// one.
static_assert(alignof(clap_version) == 4, "clap_version alignment");
CLAP_LAYOUT(clap_plugin_entry, 40);
CLAP_AT(clap_plugin_entry, init, 16);
CLAP_AT(clap_plugin_entry, deinit, 24);
CLAP_AT(clap_plugin_entry, get_factory, 32);
CLAP_LAYOUT(clap_plugin_factory, 24);
CLAP_AT(clap_plugin_factory, get_plugin_descriptor, 8);
CLAP_AT(clap_plugin_factory, create_plugin, 16);
// Sixteen bytes for the padded version and nine pointers of 8 make 88.
CLAP_LAYOUT(clap_plugin_descriptor, 88);
CLAP_AT(clap_plugin_descriptor, id, 16);
CLAP_AT(clap_plugin_descriptor, name, 24);
CLAP_AT(clap_plugin_descriptor, vendor, 32);
CLAP_AT(clap_plugin_descriptor, url, 40);
CLAP_AT(clap_plugin_descriptor, manual_url, 48);
CLAP_AT(clap_plugin_descriptor, support_url, 56);
CLAP_AT(clap_plugin_descriptor, version, 64);
CLAP_AT(clap_plugin_descriptor, description, 72);
CLAP_AT(clap_plugin_descriptor, features, 80);
// Two pointers and ten functions, 8 bytes each, make 96. Swapping two functions of the same type
// would keep the size, which is why offsets are checked too.
CLAP_LAYOUT(clap_plugin, 96);
CLAP_AT(clap_plugin, plugin_data, 8);
CLAP_AT(clap_plugin, init, 16);
CLAP_AT(clap_plugin, destroy, 24);
CLAP_AT(clap_plugin, activate, 32);
CLAP_AT(clap_plugin, deactivate, 40);
CLAP_AT(clap_plugin, start_processing, 48);
CLAP_AT(clap_plugin, stop_processing, 56);
CLAP_AT(clap_plugin, reset, 64);
CLAP_AT(clap_plugin, process, 72);
CLAP_AT(clap_plugin, get_extension, 80);
CLAP_AT(clap_plugin, on_main_thread, 88);
CLAP_LAYOUT(clap_host, 88);
CLAP_AT(clap_host, host_data, 16);
CLAP_AT(clap_host, name, 24);
CLAP_AT(clap_host, vendor, 32);
CLAP_AT(clap_host, url, 40);
CLAP_AT(clap_host, version, 48);
CLAP_AT(clap_host, get_extension, 56);
CLAP_AT(clap_host, request_restart, 64);
CLAP_AT(clap_host, request_process, 72);
CLAP_AT(clap_host, request_callback, 80);
CLAP_LAYOUT(clap_process, 64);
CLAP_AT(clap_process, frames_count, 8);
CLAP_AT(clap_process, transport, 16);
CLAP_AT(clap_process, audio_inputs, 24);
CLAP_AT(clap_process, audio_outputs, 32);
CLAP_AT(clap_process, audio_inputs_count, 40);
CLAP_AT(clap_process, audio_outputs_count, 44);
CLAP_AT(clap_process, in_events, 48);
CLAP_AT(clap_process, out_events, 56);
CLAP_LAYOUT(clap_audio_buffer, 32);
CLAP_AT(clap_audio_buffer, data64, 8);
CLAP_AT(clap_audio_buffer, channel_count, 16);
CLAP_AT(clap_audio_buffer, latency, 20);
CLAP_AT(clap_audio_buffer, constant_mask, 24);
CLAP_LAYOUT(clap_input_events, 24);
CLAP_AT(clap_input_events, size, 8);
CLAP_AT(clap_input_events, get, 16);
CLAP_LAYOUT(clap_output_events, 16);
CLAP_AT(clap_output_events, try_push, 8);
CLAP_LAYOUT(clap_event_header, 16);
static_assert(alignof(clap_event_header) == 4, "clap_event_header alignment");
CLAP_AT(clap_event_header, time, 4);
CLAP_AT(clap_event_header, space_id, 8);
CLAP_AT(clap_event_header, type, 10);
CLAP_AT(clap_event_header, flags, 12);
CLAP_LAYOUT(clap_event_note, 40);
CLAP_AT(clap_event_note, note_id, 16);
CLAP_AT(clap_event_note, port_index, 20);
CLAP_AT(clap_event_note, channel, 22);
CLAP_AT(clap_event_note, key, 24);
CLAP_AT(clap_event_note, velocity, 32);
CLAP_LAYOUT(clap_event_note_expression, 40);
CLAP_AT(clap_event_note_expression, expression_id, 16);
CLAP_AT(clap_event_note_expression, note_id, 20);
CLAP_AT(clap_event_note_expression, port_index, 24);
CLAP_AT(clap_event_note_expression, channel, 26);
CLAP_AT(clap_event_note_expression, key, 28);
CLAP_AT(clap_event_note_expression, value, 32);
CLAP_LAYOUT(clap_event_param_value, 56);
CLAP_AT(clap_event_param_value, param_id, 16);
CLAP_AT(clap_event_param_value, cookie, 24);
CLAP_AT(clap_event_param_value, note_id, 32);
CLAP_AT(clap_event_param_value, port_index, 36);
CLAP_AT(clap_event_param_value, channel, 38);
CLAP_AT(clap_event_param_value, key, 40);
CLAP_AT(clap_event_param_value, value, 48);
CLAP_LAYOUT(clap_event_param_mod, 56);
CLAP_AT(clap_event_param_mod, amount, 48);
CLAP_LAYOUT(clap_event_param_gesture, 20);
static_assert(alignof(clap_event_param_gesture) == 4, "clap_event_param_gesture alignment");
CLAP_AT(clap_event_param_gesture, param_id, 16);
CLAP_LAYOUT(clap_event_transport, 104);
CLAP_AT(clap_event_transport, flags, 16);
CLAP_AT(clap_event_transport, song_pos_beats, 24);
CLAP_AT(clap_event_transport, song_pos_seconds, 32);
CLAP_AT(clap_event_transport, tempo, 40);
CLAP_AT(clap_event_transport, tempo_inc, 48);
CLAP_AT(clap_event_transport, loop_start_beats, 56);
CLAP_AT(clap_event_transport, loop_end_beats, 64);
CLAP_AT(clap_event_transport, loop_start_seconds, 72);
CLAP_AT(clap_event_transport, loop_end_seconds, 80);
CLAP_AT(clap_event_transport, bar_start, 88);
CLAP_AT(clap_event_transport, bar_number, 96);
CLAP_AT(clap_event_transport, tsig_num, 100);
CLAP_AT(clap_event_transport, tsig_denom, 102);
CLAP_LAYOUT(clap_event_midi, 24);
static_assert(alignof(clap_event_midi) == 4, "clap_event_midi alignment");
CLAP_AT(clap_event_midi, port_index, 16);
CLAP_AT(clap_event_midi, data, 18);
CLAP_LAYOUT(clap_event_midi_sysex, 40);
CLAP_AT(clap_event_midi_sysex, port_index, 16);
CLAP_AT(clap_event_midi_sysex, buffer, 24);
CLAP_AT(clap_event_midi_sysex, size, 32);
CLAP_LAYOUT(clap_event_midi2, 36);
static_assert(alignof(clap_event_midi2) == 4, "clap_event_midi2 alignment");
CLAP_AT(clap_event_midi2, port_index, 16);
CLAP_AT(clap_event_midi2, data, 20);
CLAP_LAYOUT(clap_audio_port_info, 288);
CLAP_AT(clap_audio_port_info, name, 4);
CLAP_AT(clap_audio_port_info, flags, 260);
CLAP_AT(clap_audio_port_info, channel_count, 264);
CLAP_AT(clap_audio_port_info, port_type, 272);
CLAP_AT(clap_audio_port_info, in_place_pair, 280);
CLAP_LAYOUT(clap_plugin_audio_ports, 16);
CLAP_LAYOUT(clap_note_port_info, 268);
static_assert(alignof(clap_note_port_info) == 4, "clap_note_port_info alignment");
CLAP_AT(clap_note_port_info, supported_dialects, 4);
CLAP_AT(clap_note_port_info, preferred_dialect, 8);
CLAP_AT(clap_note_port_info, name, 12);
CLAP_LAYOUT(clap_plugin_note_ports, 16);
// 16 bytes up to the name, then 256, 1024 and three doubles make 1320.
CLAP_LAYOUT(clap_param_info, 1320);
CLAP_AT(clap_param_info, flags, 4);
CLAP_AT(clap_param_info, cookie, 8);
CLAP_AT(clap_param_info, name, 16);
CLAP_AT(clap_param_info, module, 272);
CLAP_AT(clap_param_info, min_value, 1296);
CLAP_AT(clap_param_info, max_value, 1304);
CLAP_AT(clap_param_info, default_value, 1312);
CLAP_LAYOUT(clap_plugin_params, 48);
CLAP_AT(clap_plugin_params, get_info, 8);
CLAP_AT(clap_plugin_params, get_value, 16);
CLAP_AT(clap_plugin_params, value_to_text, 24);
CLAP_AT(clap_plugin_params, text_to_value, 32);
CLAP_AT(clap_plugin_params, flush, 40);
CLAP_LAYOUT(clap_host_params, 24);
CLAP_LAYOUT(clap_ostream, 16);
CLAP_AT(clap_ostream, write, 8);
CLAP_LAYOUT(clap_istream, 16);
CLAP_AT(clap_istream, read, 8);
CLAP_LAYOUT(clap_plugin_state, 16);
CLAP_LAYOUT(clap_host_state, 8);
CLAP_LAYOUT(clap_window, 16);
// Both handles start at the same byte, as union members must.
CLAP_AT(clap_window, x11, 8);
CLAP_AT(clap_window, win32, 8);
CLAP_LAYOUT(clap_gui_resize_hints, 12);
static_assert(alignof(clap_gui_resize_hints) == 4, "clap_gui_resize_hints alignment");
CLAP_AT(clap_gui_resize_hints, can_resize_vertically, 1);
CLAP_AT(clap_gui_resize_hints, preserve_aspect_ratio, 2);
CLAP_AT(clap_gui_resize_hints, aspect_ratio_width, 4);
CLAP_AT(clap_gui_resize_hints, aspect_ratio_height, 8);
CLAP_LAYOUT(clap_plugin_gui, 120);
CLAP_AT(clap_plugin_gui, get_preferred_api, 8);
CLAP_AT(clap_plugin_gui, create, 16);
CLAP_AT(clap_plugin_gui, destroy, 24);
CLAP_AT(clap_plugin_gui, set_scale, 32);
CLAP_AT(clap_plugin_gui, get_size, 40);
CLAP_AT(clap_plugin_gui, can_resize, 48);
CLAP_AT(clap_plugin_gui, get_resize_hints, 56);
CLAP_AT(clap_plugin_gui, adjust_size, 64);
CLAP_AT(clap_plugin_gui, set_size, 72);
CLAP_AT(clap_plugin_gui, set_parent, 80);
CLAP_AT(clap_plugin_gui, set_transient, 88);
CLAP_AT(clap_plugin_gui, suggest_title, 96);
CLAP_AT(clap_plugin_gui, show, 104);
CLAP_AT(clap_plugin_gui, hide, 112);
CLAP_LAYOUT(clap_host_gui, 40);
CLAP_AT(clap_host_gui, closed, 32);
CLAP_LAYOUT(clap_plugin_timer_support, 8);
CLAP_LAYOUT(clap_host_timer_support, 16);
CLAP_LAYOUT(clap_plugin_posix_fd_support, 8);
CLAP_LAYOUT(clap_host_posix_fd_support, 24);
CLAP_LAYOUT(clap_plugin_latency, 8);
CLAP_LAYOUT(clap_plugin_tail, 8);
CLAP_LAYOUT(clap_host_thread_check, 16);
CLAP_LAYOUT(clap_host_log, 8);
#undef CLAP_LAYOUT
#undef CLAP_AT

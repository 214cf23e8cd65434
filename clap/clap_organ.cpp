// The CLAP binding's life cycle and audio thread: the host's events into the organ at their frames,
// and what the organ tells the host back out as events.
#include "clap/clap_organ.h"

#include <cmath>
#include <cstring>
#include <new>

#include "clap/clap_extensions.h"
#include "editor/organ_editor.h"

#ifndef TWX9_VERSION
#define TWX9_VERSION "1.0.0"
#endif

namespace {

// CLAP's velocity 0..1 as the MIDI dialect's 1..127: a note on is never a note off here.
uint8_t midiVelocity(double velocity) {
    if (!(velocity >= 0.0)) return 1;
    const double scaled = std::round(velocity * 127.0);
    return static_cast<uint8_t>(scaled < 1.0 ? 1.0 : (scaled > 127.0 ? 127.0 : scaled));
}

// Block frames as the organ counts them: an event at or past the end falls due in the last frame.
int32_t frameOf(uint32_t time) { return time > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(time); }

template <typename T> const T* as(const clap_event_header* event) {
    return event->size >= sizeof(T) ? reinterpret_cast<const T*>(event) : nullptr;
}

const char* const kFeatures[] = {"instrument", "synthesizer", "stereo", nullptr};

}  // namespace

const clap_plugin_descriptor ClapOrgan::kDescriptor = {
    kClapVersion,
    "com.klingelstein-sonax.twx9",
    "TWX9",
    "Klingelstein Sonax",
    "",
    "",
    "",
    TWX9_VERSION,
    "A tonewheel organ: three manuals, drawbars, percussion, vibrato, valve and rotary speaker",
    kFeatures,
};

ClapOrgan::ClapOrgan(const clap_host* clapHost) : host(clapHost) {
    table.desc = &kDescriptor;
    table.plugin_data = this;
    table.init = [](const clap_plugin* p) { return of(p)->init(); };
    table.destroy = [](const clap_plugin* p) { delete of(p); };
    table.activate = [](const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        return of(p)->activate(rate, minFrames, maxFrames);
    };
    table.deactivate = [](const clap_plugin* p) { of(p)->deactivate(); };
    table.start_processing = [](const clap_plugin* p) { return of(p)->startProcessing(); };
    table.stop_processing = [](const clap_plugin* p) { of(p)->stopProcessing(); };
    table.reset = [](const clap_plugin* p) { of(p)->reset(); };
    table.process = [](const clap_plugin* p, const clap_process* process) { return of(p)->process(process); };
    table.get_extension = [](const clap_plugin* p, const char* id) { return of(p)->extension(id); };
    table.on_main_thread = [](const clap_plugin* p) { of(p)->onMainThread(); };
    for (int32_t i = 0; i < kNumParameters; ++i) defaults[i] = organ.getParameter(i);
}

ClapOrgan::~ClapOrgan() {
    // The editor goes before the organ, while everything it may still ask for exists.
    closeEditor();
    delete editor;
    editor = nullptr;
    organ.setListener(nullptr);
}

bool ClapOrgan::init() {
    // The host may be asked for its extensions from here on, not before.
    if (host && host->get_extension) {
        hostParams = static_cast<const clap_host_params*>(host->get_extension(host, kClapExtParams));
        hostTimers = static_cast<const clap_host_timer_support*>(host->get_extension(host, kClapExtTimerSupport));
        hostFds = static_cast<const clap_host_posix_fd_support*>(host->get_extension(host, kClapExtPosixFdSupport));
    }
    organ.setListener(this);
    // One editor for the instance's life: its start-up display runs at its first opening only.
    if (!editor) editor = new (std::nothrow) OrganEditor(organ);
    return true;
}

bool ClapOrgan::activate(double sampleRate, uint32_t, uint32_t maxFrames) {
    const float rate = organValue(sampleRate);
    if (active || !(rate > 0.0f) || !std::isfinite(rate)) return false;
    organ.setSampleRate(rate);
    organ.setMaxBlock(maxFrames > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(maxFrames));
    organ.resume();
    active = true;
    return true;
}

void ClapOrgan::deactivate() {
    if (!active) return;
    organ.suspend();
    active = false;
}

bool ClapOrgan::startProcessing() {
    processing = true;
    return true;
}

void ClapOrgan::stopProcessing() { processing = false; }

void ClapOrgan::reset() {
    // Voices, envelopes and the chain's memories cleared; the values stay.
    organ.suspend();
    organ.resume();
}

const void* ClapOrgan::extension(const char* id) const {
    if (!id) return nullptr;
    struct Extension {
        const char* id;
        const void* table;
    };
    static const Extension kExtensions[] = {
        {kClapExtAudioPorts, &kClapAudioPorts}, {kClapExtNotePorts, &kClapNotePorts},
        {kClapExtParams, &kClapParams},         {kClapExtState, &kClapState},
        {kClapExtGui, &kClapGui},               {kClapExtTimerSupport, &kClapTimerSupport},
        {kClapExtPosixFdSupport, &kClapPosixFdSupport}, {kClapExtLatency, &kClapLatency},
    };
    for (const Extension& extension : kExtensions)
        if (std::strcmp(id, extension.id) == 0) return extension.table;
    return nullptr;
}

void ClapOrgan::onMainThread() {
    const int32_t program = pendingProgram.exchange(-1);
    if (program >= 0) {
        programFromHost = program;
        organ.setProgram(program);
    }
    askForRescan(pendingRescan.exchange(0));
}

void ClapOrgan::askForRescan(uint32_t flags) {
    if (flags && hostParams) hostParams->rescan(host, flags);
}

int32_t ClapOrgan::process(const clap_process* call) {
    if (!call) return kClapProcessError;
    renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const uint32_t frames = call->frames_count;
    float* outputs[2] = {nullptr, nullptr};
    if (call->audio_outputs && call->audio_outputs_count > 0 && call->audio_outputs[0].data32 &&
        call->audio_outputs[0].channel_count >= 2) {
        outputs[0] = call->audio_outputs[0].data32[0];
        outputs[1] = call->audio_outputs[0].data32[1];
    }
    const float* inputs[2] = {nullptr, nullptr};
    if (call->audio_inputs && call->audio_inputs_count > 0 && call->audio_inputs[0].data32) {
        const clap_audio_buffer& input = call->audio_inputs[0];
        if (input.channel_count >= 1) inputs[0] = input.data32[0];
        if (input.channel_count >= 2) inputs[1] = input.data32[1];
    }
    if (const clap_input_events* in = call->in_events; in && in->size && in->get) {
        const uint32_t count = in->size(in);
        for (uint32_t i = 0; i < count; ++i) takeEvent(in->get(in, i));
    }
    const bool writable = outputs[0] && outputs[1] && frames > 0 && frames <= 0x7fffffffu;
    insideRender = true;
    if (writable) organ.render(inputs, outputs, static_cast<int32_t>(frames));
    insideRender = false;
    if (writable) call->audio_outputs[0].constant_mask = 0;
    sendPending(call->out_events);
    return writable ? kClapProcessContinue : kClapProcessError;
}

void ClapOrgan::takeEvent(const clap_event_header* event) {
    if (!event || event->space_id != kClapCoreEventSpace) return;
    switch (event->type) {
    case kClapEventNoteOn:
    case kClapEventNoteOff:
    case kClapEventNoteChoke:
        if (const auto* note = as<clap_event_note>(event)) takeNote(*note, event->type == kClapEventNoteOn);
        return;
    case kClapEventMidi:
        if (const auto* midi = as<clap_event_midi>(event); midi && organ.acceptsMidi())
            organ.queueMidi(midi->data[0], midi->data[1], midi->data[2], frameOf(event->time));
        return;
    case kClapEventParamValue:
        if (const auto* param = as<clap_event_param_value>(event)) {
            if (param->param_id == kProgramParameterId)
                chooseProgram(param->value, frameOf(event->time), true);
            else if (param->param_id < kNumParameters)
                organ.queueParameter(static_cast<int32_t>(param->param_id), organValue(param->value),
                                     frameOf(event->time));
        }
        return;
    default:
        // Expressions, modulation, transport, sysex and MIDI 2 mean nothing to the organ.
        return;
    }
}

void ClapOrgan::takeNote(const clap_event_note& note, bool on) {
    if (!organ.acceptsMidi() || note.channel < -1 || note.channel > 15 || note.key < -1 || note.key > 127) return;
    const int32_t frame = frameOf(note.header.time);
    if (on) {
        // A note on names its channel and key; one that does not is no note.
        if (note.channel < 0 || note.key < 0) return;
        organ.queueMidi(static_cast<uint8_t>(0x90 | note.channel), static_cast<uint8_t>(note.key),
                        midiVelocity(note.velocity), frame);
        return;
    }
    if (note.channel < 0) {
        // Any channel: every note of the organ ends, as at the MIDI dialect's All Notes Off.
        organ.queueMidi(0xb0, 123, 0, frame);
        return;
    }
    const uint8_t status = static_cast<uint8_t>(0x80 | note.channel);
    if (note.key >= 0) {
        organ.queueMidi(status, static_cast<uint8_t>(note.key), 0, frame);
        return;
    }
    for (int key = 0; key < 128; ++key) organ.queueMidi(status, static_cast<uint8_t>(key), 0, frame);
}

void ClapOrgan::chooseProgram(double value, int32_t frame, bool rendering) {
    if (!std::isfinite(value)) return;
    const int32_t program = static_cast<int32_t>(value < 0.0 ? 0.0 : (value > kNumPrograms - 1 ? kNumPrograms - 1 : value));
    if (!rendering) {
        programFromHost = program;
        organ.setProgram(program);
        return;
    }
    // A program change to the program playing changes nothing, and the organ says nothing of it.
    if (program == organ.getProgram()) return;
    if (organ.acceptsMidi()) {
        // At its frame, as a program change from MIDI.
        programFromHost = program;
        organ.queueMidi(0xc0, static_cast<uint8_t>(program), 0, frame);
        return;
    }
    // The organ hears no MIDI while it warms up or is switched off: the main thread chooses it.
    pendingProgram = program;
    if (host && host->request_callback) host->request_callback(host);
}

void ClapOrgan::flush(const clap_input_events* in, const clap_output_events* out) {
    if (in && in->size && in->get) {
        const uint32_t count = in->size(in);
        for (uint32_t i = 0; i < count; ++i) {
            const clap_event_header* event = in->get(in, i);
            if (!event || event->space_id != kClapCoreEventSpace || event->type != kClapEventParamValue) continue;
            const auto* param = as<clap_event_param_value>(event);
            if (!param) continue;
            if (param->param_id == kProgramParameterId)
                chooseProgram(param->value, 0, false);
            else if (param->param_id < kNumParameters)
                organ.setParameter(static_cast<int32_t>(param->param_id), organValue(param->value));
        }
    }
    sendPending(out);
}

bool ClapOrgan::onRenderThread() const {
    return renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id() && insideRender;
}

void ClapOrgan::tellHost(uint16_t type, clap_id id, double value, uint32_t flags) {
    OutgoingEvent event;
    event.type = type;
    event.flags = flags;
    event.id = id;
    event.value = value;
    if (onRenderThread()) {
        if (renderedCount < kRenderedCapacity) rendered[renderedCount++] = event;
        return;
    }
    fromInterface.push(event);
    // Outside processing the host collects them with a flush it is asked for.
    if (hostParams && !processing) hostParams->request_flush(host);
}

void ClapOrgan::sendPending(const clap_output_events* out) {
    const bool open = out && out->try_push;
    auto send = [&](const OutgoingEvent& pending) {
        if (!open) return;
        if (pending.type == kClapEventParamValue) {
            clap_event_param_value event{};
            event.header = {sizeof(event), 0, kClapCoreEventSpace, kClapEventParamValue, pending.flags};
            event.param_id = pending.id;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = pending.value;
            out->try_push(out, &event.header);
        } else {
            clap_event_param_gesture event{};
            event.header = {sizeof(event), 0, kClapCoreEventSpace, pending.type, pending.flags};
            event.param_id = pending.id;
            out->try_push(out, &event.header);
        }
    };
    OutgoingEvent pending;
    while (fromInterface.pop(&pending)) send(pending);
    for (int i = 0; i < renderedCount; ++i) send(rendered[i]);
    renderedCount = 0;
}

void ClapOrgan::parameterChanged(int32_t index, float value) {
    // A value MIDI moved is in the host's recording already, as the MIDI itself.
    const uint32_t flags = onRenderThread() ? kClapEventDontRecord : kClapEventIsLive;
    tellHost(kClapEventParamValue, static_cast<clap_id>(index), value, flags);
}

void ClapOrgan::gestureBegan(int32_t index) {
    tellHost(kClapEventParamGestureBegin, static_cast<clap_id>(index), 0.0, kClapEventIsLive);
}

void ClapOrgan::gestureEnded(int32_t index) {
    tellHost(kClapEventParamGestureEnd, static_cast<clap_id>(index), 0.0, kClapEventIsLive);
}

void ClapOrgan::programChanged(int32_t program) {
    // Called with the organ's bank held: only recorded here, the host reads the rest later.
    int32_t chosen = program;
    if (!programFromHost.compare_exchange_strong(chosen, -1))
        tellHost(kClapEventParamValue, kProgramParameterId, program,
                 onRenderThread() ? kClapEventDontRecord : kClapEventIsLive);
    pendingRescan.fetch_or(kClapParamRescanValues);
    if (host && host->request_callback) host->request_callback(host);
}

void ClapOrgan::allValuesChanged() {
    pendingRescan.fetch_or(kClapParamRescanValues | kClapParamRescanText);
    if (host && host->request_callback) host->request_callback(host);
}

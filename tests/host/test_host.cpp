// The test host: dlopen, the entry point, the dispatcher and a recording host callback.
#include "tests/host/test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

// The plug-in calls back before the host knows its AEffect (during the entry point), so the
// host being loaded is found here until the record is tagged with it.
thread_local TestHost* loadingHost = nullptr;

using EntryPoint = AEffect* (*)(audioMasterCallback);

}  // namespace

// The path the build defines wins. The fallback is relative, so it resolves only when the tests
// run from the folder that holds build.
std::string builtPluginPath() {
#ifdef TWX9_PLUGIN_PATH
    return TWX9_PLUGIN_PATH;
#else
    return "build/TWX9.so";
#endif
}

TestHost::TestHost(const std::string& pluginPath) : TestHost(pluginPath, Options{}) {}

// Each early return leaves aeffect null and a reason in loadError, so loaded() is false and
// error() explains why. A library that did open stays open until the destructor.
TestHost::TestHost(const std::string& pluginPath, Options hostOptions) : options(hostOptions) {
    // RTLD_NOW resolves undefined functions here, so a missing one gives a load error instead of
    // ending the run at its first call.
    library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() may return null, and a std::string must not be built from a null pointer.
        const char* message = dlerror();
        loadError = message ? message : "dlopen failed";
        return;
    }
    // A host tries the 2.4 name first, then the old one.
    void* symbol = nullptr;
    // A name set in the options is tried alone, without falling back to the other two.
    if (!options.entryPoint.empty()) {
        symbol = dlsym(library, options.entryPoint.c_str());
    } else {
        symbol = dlsym(library, "VSTPluginMain");
        if (!symbol) symbol = dlsym(library, "main");
    }
    if (!symbol) {
        loadError = "no entry point";
        return;
    }
    EntryPoint entry = reinterpret_cast<EntryPoint>(symbol);
    loadingHost = this;
    aeffect = entry(&TestHost::callback);
    loadingHost = nullptr;
    if (!aeffect) {
        loadError = "entry point returned null";
        return;
    }
    // Checked before any call through the record. Clearing the pointer also keeps the destructor
    // from sending effClose through a record that failed the check.
    if (aeffect->magic != kEffectMagic) {
        loadError = "bad magic";
        aeffect = nullptr;
        return;
    }
    // The tag must be in place before effOpen: loadingHost is null again, so an untagged callback
    // would reach no host and go unrecorded.
    aeffect->resvd1 = reinterpret_cast<intptr_t>(this);
    dispatch(effOpen);
    // The rate travels in the float argument, the block size in the integer value.
    dispatch(effSetSampleRate, 0, 0, nullptr, options.sampleRate);
    dispatch(effSetBlockSize, 0, options.blockSize);
}

TestHost::~TestHost() {
    if (aeffect) {
        // As a DAW does: a plug-in that was switched on is switched off before it is closed.
        if (active) suspend();
        // The close request runs code inside the library, so it has to come before dlclose.
        dispatch(effClose);
        aeffect = nullptr;
    }
    if (library) dlclose(library);
}

intptr_t VST_CALL TestHost::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                     void* ptr, float opt) {
    TestHost* host = loadingHost;
    // The tag beats loadingHost, so an instance already loaded still reaches its own host while
    // another is loading on the same thread.
    if (effect && effect->resvd1) host = reinterpret_cast<TestHost*>(effect->resvd1);
    if (!host) return opcode == audioMasterVersion ? 2400 : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

intptr_t TestHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    {
        // Held only while recording, as a request may arrive on another thread while a test reads
        // the list. Recording comes before the switch, so requests answered with 0 are kept too.
        std::lock_guard<std::mutex> guard(callsLock);
        recorded.push_back({opcode, index, value, opt});
    }
    switch (opcode) {
    case audioMasterVersion: return options.hostVersion;
    case audioMasterGetSampleRate: return static_cast<intptr_t>(options.sampleRate);
    case audioMasterGetBlockSize: return options.blockSize;
    case audioMasterGetProductString:
        // Writes 15 bytes, terminator included, into the caller's buffer.
        if (ptr) std::strcpy(static_cast<char*>(ptr), "TWX9 test host");
        return ptr ? 1 : 0;
    default: return 0;
    }
}

intptr_t TestHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // After a failed load every request answers 0, which also covers text(), resume() and the MIDI
    // helpers.
    if (!aeffect) return 0;
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

void TestHost::setParameter(int32_t index, float value) {
    if (aeffect) aeffect->setParameter(aeffect, index, value);
}

float TestHost::getParameter(int32_t index) {
    return aeffect ? aeffect->getParameter(aeffect, index) : 0.0f;
}

std::string TestHost::text(int32_t opcode, int32_t index, intptr_t value) {
    // Larger than any host buffer, and filled with a marker so that a missing terminator shows.
    char buffer[512];
    // A plug-in that writes nothing yields 511 X characters; one that writes "Vol" without a
    // terminator yields "Vol" followed by 508 of them.
    std::memset(buffer, 'X', sizeof(buffer));
    buffer[sizeof(buffer) - 1] = 0;
    dispatch(opcode, index, value, buffer);
    return std::string(buffer);
}

void TestHost::endWarmUp() {
    // At 44100 Hz this is 66150 + 1 = 66151 frames, just past one and a half seconds.
    const int32_t frames = static_cast<int32_t>(options.sampleRate * 1.5f) + 1;
    render(frames);
    resume();
}

int32_t TestHost::sendMidi(const std::vector<Midi>& messages) {
    // Sized once and never grown, because the list holds pointers to these elements. Both buffers
    // last only until sendEvents returns. Messages go out in the order given; nothing here sorts
    // them by offset.
    std::vector<VstMidiEvent> midi(messages.size());
    std::vector<char> listMemory(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
    VstEvents* list = reinterpret_cast<VstEvents*>(listMemory.data());
    list->numEvents = static_cast<int32_t>(messages.size());
    list->reserved = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& event = midi[i];
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = messages[i].offset;
        event.midiData[0] = static_cast<char>(messages[i].status);
        event.midiData[1] = static_cast<char>(messages[i].data1);
        event.midiData[2] = static_cast<char>(messages[i].data2);
        VstEvent** slots = list->events;  // the array runs past the two slots declared
        slots[i] = reinterpret_cast<VstEvent*>(&event);
    }
    return sendEvents(list);
}

int32_t TestHost::noteOn(int channel, int key, int32_t offset, int velocity) {
    // Channels count from 1 here and from 0 in the status byte: channel 2 sends 0x91. By the MIDI
    // standard a velocity of 0 means note off.
    return sendMidi({{static_cast<uint8_t>(0x90 | (channel - 1)), static_cast<uint8_t>(key),
                      static_cast<uint8_t>(velocity), offset}});
}

int32_t TestHost::noteOff(int channel, int key, int32_t offset) {
    return sendMidi({{static_cast<uint8_t>(0x80 | (channel - 1)), static_cast<uint8_t>(key), 0, offset}});
}

int32_t TestHost::controller(int channel, int number, int value, int32_t offset) {
    return sendMidi({{static_cast<uint8_t>(0xb0 | (channel - 1)), static_cast<uint8_t>(number),
                      static_cast<uint8_t>(value), offset}});
}

// A given input must hold at least frames samples, since its pointer advances with the output.
// With 1000 frames and a block size of 512 the plug-in gets calls of 512 and 488. Without an
// instance the result is silence of the full length.
Block TestHost::render(int32_t frames, const float* inputLeft, const float* inputRight) {
    Block out;
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);
    if (!aeffect) return out;
    std::vector<float> silence(options.blockSize, 0.0f);
    for (int32_t done = 0; done < frames;) {
        const int32_t count = std::min(options.blockSize, frames - done);
        float* inputs[2] = {inputLeft ? const_cast<float*>(inputLeft + done) : silence.data(),
                            inputRight ? const_cast<float*>(inputRight + done) : silence.data()};
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        aeffect->processReplacing(aeffect, inputs, outputs, count);
        done += count;
    }
    return out;
}

std::vector<HostCall> TestHost::calls() const {
    // The copy is made under the lock, so the caller can walk it while further requests are
    // recorded.
    std::lock_guard<std::mutex> guard(callsLock);
    return recorded;
}

std::vector<HostCall> TestHost::calls(int32_t opcode) const {
    std::lock_guard<std::mutex> guard(callsLock);
    std::vector<HostCall> matching;
    for (const HostCall& call : recorded)
        if (call.opcode == opcode) matching.push_back(call);
    return matching;
}

void TestHost::clearCalls() {
    std::lock_guard<std::mutex> guard(callsLock);
    recorded.clear();
}

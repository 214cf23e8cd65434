// The renderer's host side of the VST 2.4 interface.
#include "tools/render/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

using EntryPoint = AEffect* (*)(audioMasterCallback);

// The plug-in asks for the rate during its entry point, before the host knows its record.
thread_local float rateDuringLoad = 44100.0f;

}  // namespace

// The plug-in calls this as a plain C function, so it is static and finds its host through the
// pointer that the constructor stores in resvd1. Calls made before that pointer is set take the
// fallback values.
intptr_t VST_CALL PluginHost::callback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: {
        const PluginHost* host = effect ? reinterpret_cast<const PluginHost*>(effect->resvd1) : nullptr;
        return static_cast<intptr_t>(host ? host->rate : rateDuringLoad);
    }
    case audioMasterGetBlockSize: {
        const PluginHost* host = effect ? reinterpret_cast<const PluginHost*>(effect->resvd1) : nullptr;
        return host ? host->maxBlock : 0;
    }
    default: return 0;  // automation and the rest: an offline render has nothing to record
    }
}

PluginHost::PluginHost(const std::string& path, float sampleRate, int32_t blockSize)
    : rate(sampleRate), maxBlock(blockSize), silence(static_cast<std::size_t>(blockSize), 0.0f) {
    // RTLD_NOW resolves every symbol here, so a missing one fails the load rather than a later
    // call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() may return null, which must not reach a std::string.
        const char* why = dlerror();
        throw PluginError(std::string("cannot load the plug-in: ") + (why ? why : "unknown reason"));
    }
    // VST 2.4 names the entry VSTPluginMain; older binaries only have main.
    void* symbol = dlsym(library, "VSTPluginMain");
    if (!symbol) symbol = dlsym(library, "main");
    if (!symbol) {
        // A constructor that throws gets no destructor call, so each failure from here on has to
        // unload the binary itself.
        dlclose(library);
        throw PluginError("not a VST 2.4 plug-in (no VSTPluginMain or main)");
    }
    // This must be set before the entry point runs and on the same thread, since the variable is
    // thread-local.
    rateDuringLoad = sampleRate;
    effect = reinterpret_cast<EntryPoint>(symbol)(&PluginHost::callback);
    if (!effect || effect->magic != kEffectMagic) {
        effect = nullptr;
        dlclose(library);
        throw PluginError("the plug-in's entry point made no instance");
    }
    if (!effect->processReplacing) {
        // effClose runs code inside the binary, so it has to come before dlclose().
        dispatch(effClose);
        dlclose(library);
        throw PluginError("the plug-in cannot render (no processReplacing)");
    }
    // Stored before effOpen so that callbacks made while opening already find this host. The
    // plug-in then holds the object's address, which is one reason the class cannot be copied.
    effect->resvd1 = reinterpret_cast<intptr_t>(this);
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, maxBlock);
}

PluginHost::~PluginHost() {
    // The order matters: processing stops, the instance is closed, and only then is the code that
    // it runs unloaded.
    suspend();
    dispatch(effClose);
    dlclose(library);
}

intptr_t PluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(int32_t opcode, int32_t index) {
    // The buffer starts zeroed, so an opcode the plug-in ignores yields an empty string. The last
    // byte is cleared again after the call so that the conversion to a string always finds an end.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[sizeof(buffer) - 1] = 0;
    return buffer;
}

std::string PluginHost::programName(int32_t index) {
    char buffer[256] = {};
    // The indexed query reads a program's name without selecting that program.
    dispatch(effGetProgramNameIndexed, index, 0, buffer);
    buffer[sizeof(buffer) - 1] = 0;
    return buffer;
}

std::string PluginHost::parameterName(int32_t index) { return text(effGetParamName, index); }
std::string PluginHost::parameterDisplay(int32_t index) { return text(effGetParamDisplay, index); }

void PluginHost::warmUp() {
    resume();
    std::vector<float> left(static_cast<std::size_t>(maxBlock)), right(static_cast<std::size_t>(maxBlock));
    // At 44100 Hz this is 66151 frames; with blocks of 512 that makes 129 full blocks and a last
    // one of 103.
    const int64_t frames = static_cast<int64_t>(rate * 1.5f) + 1;
    for (int64_t done = 0; done < frames;) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(maxBlock, frames - done));
        processBlock(nullptr, 0, 0, nullptr, nullptr, left.data(), right.data(), count);
        done += count;
    }
    resume();
}

void PluginHost::processBlock(const SongEvent* events, int32_t eventCount, int64_t blockStart,
                              const float* inputLeft, const float* inputRight, float* outputLeft,
                              float* outputRight, int32_t frames) {
    if (eventCount > 0) {
        // The vector gets its full size before any address is taken, since growing it in the loop
        // would leave the stored pointers dangling. Both buffers are members, so the messages
        // remain in place after this call, until the next block that has events.
        midiEvents.assign(static_cast<std::size_t>(eventCount), VstMidiEvent{});
        // The header already includes two pointer slots, so this leaves room for two more than
        // needed.
        eventList.assign(sizeof(VstEvents) + static_cast<std::size_t>(eventCount) * sizeof(VstEvent*), 0);
        VstEvents* list = reinterpret_cast<VstEvents*>(eventList.data());
        list->numEvents = eventCount;
        for (int32_t i = 0; i < eventCount; ++i) {
            VstMidiEvent& m = midiEvents[static_cast<std::size_t>(i)];
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            // Offsets count from the start of the block: frame 1000 in a block starting at 512
            // gives 488. The caller must pass only events that fall inside this block.
            m.deltaFrames = static_cast<int32_t>(events[i].frame - blockStart);
            m.midiData[0] = static_cast<char>(events[i].status);
            m.midiData[1] = static_cast<char>(events[i].data1);
            m.midiData[2] = static_cast<char>(events[i].data2);
            VstEvent** slots = list->events;  // the array runs past the two slots declared
            slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
        // The events go first because they apply to the processReplacing() call that follows.
        dispatch(effProcessEvents, 0, 0, list);
    }
    // The interface takes non-const inputs, hence the casts. The silent buffer holds maxBlock
    // frames, so frames must not exceed that when an input is null.
    float* inputs[2] = {const_cast<float*>(inputLeft ? inputLeft : silence.data()),
                        const_cast<float*>(inputRight ? inputRight : silence.data())};
    float* outputs[2] = {outputLeft, outputRight};
    effect->processReplacing(effect, inputs, outputs, frames);
}

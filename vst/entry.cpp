// The library's entry points: the routine a host calls to make an instance, under both its names.
#include "vst/audio_effect.h"

#if defined(_WIN32)
#define VST_EXPORT extern "C" __declspec(dllexport)
#else
#define VST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (!host) return nullptr;
    // A host that cannot say which version it speaks gets no instance.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffectX* plugin = createEffectInstance(host);
    return plugin ? plugin->getAeffect() : nullptr;
}

#if defined(_WIN32)
// Older Windows hosts look up "main"; the module definition file maps it to VSTPluginMain. The
// module's entry routine is the editor back end's (kit/win32/module_entry.cpp).
#else
// Older Linux hosts look up "main"; C++ cannot name a function main with this signature, so the
// symbol is given by an assembler label.
VST_EXPORT AEffect* vstMainAlias(audioMasterCallback host) __asm__("main");
VST_EXPORT AEffect* vstMainAlias(audioMasterCallback host) { return VSTPluginMain(host); }
#endif

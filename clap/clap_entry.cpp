// The library's one export, clap_entry, with the factory behind it.
#include <atomic>
#include <cstring>
#include <new>

#include "clap/clap_organ.h"

#if defined(_WIN32)
#define CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Hosts may initialise the library more than once; only the count changes.
std::atomic<int> initialisations{0};

const clap_plugin_factory kFactory = {
    [](const clap_plugin_factory*) -> uint32_t { return 1; },
    [](const clap_plugin_factory*, uint32_t index) -> const clap_plugin_descriptor* {
        return index == 0 ? &ClapOrgan::kDescriptor : nullptr;
    },
    [](const clap_plugin_factory*, const clap_host* host, const char* id) -> const clap_plugin* {
        if (!host || !id || std::strcmp(id, ClapOrgan::kDescriptor.id) != 0) return nullptr;
        if (host->clap_version.major < 1) return nullptr;
        // No exception may reach the host: an instance that cannot be built is simply not there.
        try {
            ClapOrgan* organ = new (std::nothrow) ClapOrgan(host);
            return organ ? organ->plugin() : nullptr;
        } catch (...) {
            return nullptr;
        }
    },
};

}  // namespace

CLAP_EXPORT const clap_plugin_entry clap_entry = {
    kClapVersion,
    [](const char*) {
        ++initialisations;
        return true;
    },
    [] {
        if (initialisations > 0) --initialisations;
    },
    [](const char* id) -> const void* {
        return id && std::strcmp(id, kClapPluginFactoryId) == 0 ? &kFactory : nullptr;
    },
};


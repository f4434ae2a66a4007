// The module's one export, clap_entry, its factory and the descriptor.
#include <cstring>
#include <new>

#include "ClapAbi.h"
#include "ClapDecoder.h"
#include "ClapSupport.h"
#include "Identity.h"

namespace brisomel {
namespace clapformat {

namespace {

// Stable for ever: hosts keep projects and presets under this id.
constexpr const char* kPluginId = identity::kClapId;

// The null ends the list; the array carries no count, so a new feature goes before it.
const char* const kFeatures[] = {clapabi::kFeatureAudioEffect, clapabi::kFeatureAmbisonic,
                                 clapabi::kFeatureStereo, nullptr};

// Built on the first call, and the language makes that first construction thread-safe. entryInit
// and entryDeinit must share this one object, or a deinit could not balance its init.
clapabi::EntryCounter& counter() {
    static clapabi::EntryCounter c;
    return c;
}

uint32_t pluginCount(const clapabi::PluginFactory*) { return 1; }

const clapabi::PluginDescriptor* pluginDescriptor(const clapabi::PluginFactory*, uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

const clapabi::Plugin* createPlugin(const clapabi::PluginFactory*, const clapabi::Host* host, const char* id) {
    // The id is compared by content, since the host may pass its own copy of the string.
    if (!host || !id || std::strcmp(id, kPluginId) != 0) return nullptr;
    // A 0.x host is from before the stable interface.
    if (host->clap_version.major < 1) return nullptr;
    auto* decoder = new (std::nothrow) ClapDecoder(host);
    // The pointer handed out is to a member of the decoder, so it is valid only as long as that
    // instance lives. A failed allocation gives null.
    return decoder ? decoder->plugin() : nullptr;
}

const clapabi::PluginFactory kFactory = {pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char* path) {
    if (!path) return false;
    // The path is checked for null and not used otherwise.
    return counter().init(nullptr);
}

void entryDeinit() { counter().deinit(nullptr); }

const void* entryFactory(const char* id) {
    if (id && std::strcmp(id, clapabi::kPluginFactoryId) == 0) return &kFactory;
    return nullptr;
}

}  // namespace

// The extern declaration in ClapDecoder.h gives this const object external linkage; without it the
// name would be local to this file. The values are positional.
const clapabi::PluginDescriptor kDescriptor = {
    {clapabi::kVersionMajor, clapabi::kVersionMinor, clapabi::kVersionRevision},
    identity::kClapId,
    identity::kProductName,
    identity::kVendor,
    "",
    "",
    "",
    identity::kVersion,
    identity::kSummary,
    kFeatures,
};

}  // namespace clapformat
}  // namespace brisomel

// C linkage and default visibility keep the symbol findable under exactly this name, even when the
// module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const clapabi::PluginEntry clap_entry = {
    {clapabi::kVersionMajor, clapabi::kVersionMinor, clapabi::kVersionRevision},
    brisomel::clapformat::entryInit,
    brisomel::clapformat::entryDeinit,
    brisomel::clapformat::entryFactory,
};

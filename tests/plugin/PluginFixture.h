// Loading the built plug-in modules for the tests, exactly as a host does:
// through the shared loader (dlopen, the exported entry, a recording host
// callback).  Each test binary loads each module once and keeps it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace plugintest {

namespace vst = vsthost::abi;

inline vsthost::PluginModule& moduleAt(const char* path) {
    // Kept for the whole run: instances made from it must never outlive it.
    static std::vector<std::pair<std::string, std::unique_ptr<vsthost::PluginModule>>> loaded;
    for (auto& entry : loaded)
        if (entry.first == path) return *entry.second;
    std::string error;
    auto module = vsthost::PluginModule::load(path, error);
    if (!module) {
        ADD_FAILURE() << "cannot load " << path << ": " << error;
        std::abort();
    }
    loaded.emplace_back(path, std::move(module));
    return *loaded.back().second;
}

inline vsthost::PluginModule& brisomelModule() { return moduleAt(BRISOMEL_PLUGIN_PATH); }
inline vsthost::PluginModule& plainModule() { return moduleAt(BRISOMEL_PLAIN_PLUGIN_PATH); }

// One live instance with its own host callback.
struct Loaded {
    std::unique_ptr<vsthost::HostCallback> host;
    std::unique_ptr<vsthost::PluginInstance> plugin;

    vsthost::PluginInstance* operator->() { return plugin.get(); }
    vst::Effect* effect() { return plugin->effect(); }
};

inline Loaded instantiate(vsthost::PluginModule& module) {
    Loaded loaded;
    loaded.host = std::make_unique<vsthost::HostCallback>();
    std::string error;
    loaded.plugin = vsthost::PluginInstance::create(module, *loaded.host, error);
    if (!loaded.plugin) {
        ADD_FAILURE() << "cannot create an instance: " << error;
        std::abort();
    }
    return loaded;
}

inline Loaded brisomel() { return instantiate(brisomelModule()); }
inline Loaded plain() { return instantiate(plainModule()); }

// A text opcode answered into a buffer prefilled with a marker, so tests can
// tell "nothing written" from "an empty text written".
struct TextAnswer {
    intptr_t result;
    std::string text;
    bool untouched;   // not one byte of the buffer changed
    bool tailIntact;  // nothing written after the terminator
};

inline TextAnswer askText(Loaded& p, int32_t opcode, int32_t index, intptr_t value = 0) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    const intptr_t result = p->dispatch(opcode, index, value, buffer);
    TextAnswer answer{result, std::string(buffer), true, true};
    for (size_t i = 0; i + 1 < sizeof buffer; ++i)
        if (buffer[i] != '#') answer.untouched = false;
    for (size_t i = answer.text.size() + 1; i + 1 < sizeof buffer; ++i)
        if (buffer[i] != '#') answer.tailIntact = false;
    return answer;
}

// Six channels of distinct, reproducible test signal.
inline std::vector<std::vector<float>> testSignal(int32_t frames, unsigned seed) {
    std::vector<std::vector<float>> channels(6, std::vector<float>(static_cast<size_t>(frames)));
    uint32_t state = 2463534242u ^ seed;
    for (auto& channel : channels)
        for (auto& sample : channel) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            sample = static_cast<float>(static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0);
        }
    return channels;
}

inline std::vector<float*> pointers(std::vector<std::vector<float>>& channels) {
    std::vector<float*> result;
    for (auto& channel : channels) result.push_back(channel.data());
    return result;
}

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace plugintest

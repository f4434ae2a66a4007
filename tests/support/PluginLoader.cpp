// Loading the built modules and reading the texts they answer.
#include "PluginLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace brisomel_test {

// Describes the two built modules, loads them on demand into a table keyed by path, and makes
// instances from them. A Plugin built from a PluginKind goes through moduleAt, so the first use of
// a path loads the module and later ones share it. A failed load or creation aborts the whole
// program. askText sends an opcode to such an instance and works out from a marker-filled buffer
// what was written.
const PluginKind& fullPlugin() {
    static const PluginKind kind{"Brisomel", BRISOMEL_PLUGIN_PATH, true};
    return kind;
}

const PluginKind& plainPlugin() {
    static const PluginKind kind{"BrisomelPlain", BRISOMEL_PLAIN_PLUGIN_PATH, false};
    return kind;
}

std::vector<PluginKind> bothPlugins() { return {fullPlugin(), plainPlugin()}; }

std::string kindName(const PluginKind& kind) { return kind.name; }

void PrintTo(const PluginKind& kind, std::ostream* out) { *out << kind.name; }

vsthost::PluginModule& moduleAt(const char* path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<vsthost::PluginModule>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    // A path seen for the first time gets a null entry here, which triggers the load. The lock is
    // held throughout, so two threads cannot load the same path twice.
    auto& slot = loaded[path];
    if (!slot) {
        std::string error;
        slot = vsthost::PluginModule::load(path, error);
        if (!slot) {
            std::fprintf(stderr, "cannot load %s: %s\n", path, error.c_str());
            std::abort();
        }
    }
    return *slot;
}

Plugin::Plugin(const PluginKind& kind) : Plugin(moduleAt(kind.path)) {}

// The host callback must exist before create takes it by reference. Being on the heap, it keeps
// its address when the Plugin is moved.
Plugin::Plugin(const vsthost::PluginModule& module) : host_(std::make_unique<vsthost::HostCallback>()) {
    std::string error;
    instance_ = vsthost::PluginInstance::create(module, *host_, error);
    if (!instance_) {
        std::fprintf(stderr, "cannot create an instance: %s\n", error.c_str());
        std::abort();
    }
}

TextAnswer askText(Plugin& plugin, int32_t opcode, int32_t index, intptr_t value) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    const intptr_t result = plugin.dispatch(opcode, index, value, buffer);
    TextAnswer answer{result, std::string(buffer), true, true};
    for (std::size_t i = 0; i + 1 < sizeof buffer; ++i)
        if (buffer[i] != '#') answer.untouched = false;
    // Starts just past the terminator: for the answer "ab", bytes 3 to 254 must still be markers.
    for (std::size_t i = answer.text.size() + 1; i + 1 < sizeof buffer; ++i)
        if (buffer[i] != '#') answer.tailIntact = false;
    return answer;
}

}  // namespace brisomel_test

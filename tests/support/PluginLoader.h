// The built plug-in modules loaded exactly as a host loads them: through the
// shared loader (dlopen, the exported entry, a recording host callback).
// Each test program loads each module once and keeps it for the whole run;
// instances come with a host callback of their own.  And the texts a
// plug-in answers into a host's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "PluginShape.h"
#include "TextCheck.h"

namespace brisomel_test {

namespace vst = vsthost::abi;

// The longest text the full plug-in writes for a parameter, terminator included.
constexpr std::size_t kParamTextLimit = 12;

// Which module a test runs on.
struct PluginKind {
    const char* name;
    const char* path;
    bool full;  // Brisomel itself; otherwise the reduced BrisomelPlain
};
const PluginKind& fullPlugin();
const PluginKind& plainPlugin();
std::vector<PluginKind> bothPlugins();
// For gtest's parameterised names and messages.
std::string kindName(const PluginKind& kind);
void PrintTo(const PluginKind& kind, std::ostream* out);

// The module at `path`, loaded once per process and kept (instances must
// never outlive it).  Safe from any thread; a module that does not load
// ends the program with the loader's reason.
vsthost::PluginModule& moduleAt(const char* path);

// One instance with a host callback of its own.
class Plugin {
public:
    explicit Plugin(const PluginKind& kind);
    explicit Plugin(const vsthost::PluginModule& module);
    Plugin(Plugin&&) = default;
    Plugin& operator=(Plugin&&) = default;
    ~Plugin() = default;

    vsthost::PluginInstance* operator->() { return instance_.get(); }
    vsthost::PluginInstance& instance() { return *instance_; }
    vsthost::HostCallback& host() { return *host_; }
    vst::Effect* effect() { return instance_->effect(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return instance_->dispatch(opcode, index, value, ptr, opt);
    }
    // Straight through the record, as a host does: no check of the frame
    // count against the announced block size.
    void process(float** inputs, float** outputs, int32_t frames) {
        effect()->processReplacing(effect(), inputs, outputs, frames);
    }
    void setParameter(int32_t index, float value) { effect()->setParameter(effect(), index, value); }
    float getParameter(int32_t index) { return effect()->getParameter(effect(), index); }
    void close() { instance_->close(); }

private:
    std::unique_ptr<vsthost::HostCallback> host_;
    std::unique_ptr<vsthost::PluginInstance> instance_;
};

inline Plugin brisomel() { return Plugin(fullPlugin()); }
inline Plugin plain() { return Plugin(plainPlugin()); }

// A text opcode answered into a buffer prefilled with a marker, so tests can
// tell "nothing written" from "an empty text written".
struct TextAnswer {
    intptr_t result;
    std::string text;
    bool untouched;   // not one byte of the buffer changed
    bool tailIntact;  // nothing written after the terminator
};
TextAnswer askText(Plugin& plugin, int32_t opcode, int32_t index, intptr_t value = 0);

}  // namespace brisomel_test

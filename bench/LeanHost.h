// A VST 2.4 host path as light as the one the plug-in's own rows take: the
// plug-in's callback answers from fixed values, takes no lock and records
// nothing but a per-thread count, so a peer that calls the host once per
// block pays only for its own call.  (vsthost::HostCallback, which logs every
// call under a mutex, is the right host for tests, not for timing.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PluginHost.h"

namespace lean {

class Plugin {
public:
    // Creates and opens an instance of `module` and tells it the sample
    // rate, block size and 32-bit precision.  On failure returns null and
    // says why.
    static std::unique_ptr<Plugin> create(const vsthost::PluginModule& module, double sampleRate, int32_t blockSize,
                                          std::string& error);
    // The speaker arrangement when given, resume, start process.
    void start(vsthost::SpeakerLayout* inputs = nullptr, vsthost::SpeakerLayout* outputs = nullptr);
    ~Plugin();  // stop process and suspend (when started), close
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    vsthost::abi::Effect* effect() const { return effect_; }
    void setParameter(int32_t index, float value) { effect_->setParameter(effect_, index, value); }
    void process(float** inputs, float** outputs, int32_t frames) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }

    // Calls any plug-in made to the lean callback on this thread.
    static uint64_t callbacksOnThisThread();

private:
    explicit Plugin(vsthost::abi::Effect* effect) : effect_(effect) {}
    bool started_ = false;
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    vsthost::abi::Effect* effect_;
};

}  // namespace lean

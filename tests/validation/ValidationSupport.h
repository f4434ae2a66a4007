// Shared pieces of the validation tests: loading the built modules through
// their exported entry, a reference model of the full plug-in computed with
// the core's own chain, awkward inputs, guarded buffers and exact comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "ReferenceModel.h"

namespace validation {

namespace abi = vsthost::abi;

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
// never outlive it).  Safe from any thread.
vsthost::PluginModule& moduleAt(const char* path);

// One instance with a host callback of its own.
class Plugin {
public:
    explicit Plugin(const PluginKind& kind);
    Plugin(Plugin&&) = default;
    Plugin& operator=(Plugin&&) = default;
    ~Plugin() = default;

    vsthost::PluginInstance& instance() { return *instance_; }
    vsthost::HostCallback& host() { return *host_; }
    abi::Effect* effect() { return instance_->effect(); }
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

// Six channels of `frames` samples each plus a guard of canaries behind
// every channel, so writes past the frame count show.
class ChannelSet {
public:
    static constexpr std::size_t kGuard = 32;
    explicit ChannelSet(int32_t frames);
    ChannelSet(const ChannelSet& other);
    ChannelSet& operator=(const ChannelSet&) = delete;
    int32_t frames() const { return frames_; }
    float* channel(int c) { return data_[c].data(); }
    const float* channel(int c) const { return data_[c].data(); }
    float** pointers() { return pointers_.data(); }
    void fillCanary();
    bool guardsIntact() const;
    bool channelIsCanary(int c) const;  // the whole channel, frames and guard

private:
    int32_t frames_;
    std::vector<std::vector<float>> data_;
    std::vector<float*> pointers_;
};

// Kinds of input signal.
enum class Signal { Noise, Silence, FullScale, NaN, PlusInfinity, MinusInfinity, Subnormal, Mixed, Huge };
const std::vector<Signal>& allSignals();
std::string signalName(Signal signal);
// Fills frames [0, frames) of all six channels; deterministic for a seed.
void fillSignal(ChannelSet& set, Signal signal, uint32_t seed);

// Parameter values that hosts and automation lanes have been seen to send.
const std::vector<float>& awkwardValues();
// Indices around and far outside the valid range.
const std::vector<int32_t>& awkwardIndices();
std::string valueName(float value);

// A reproducible stream of numbers for the tests.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) { next(); }
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // [0, 1)
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state_;
};

// Renders `frames` frames of `input` through the plug-in in blocks of the
// given sizes (cycled), into a fresh output set; separate or in-place buffers.
std::vector<std::vector<float>> renderThrough(Plugin& plugin, const ChannelSet& input, const std::vector<int32_t>& blocks,
                                              bool inPlace);
// The same through the reference model; only outputs 0 and 1 are rendered.
std::vector<std::vector<float>> renderReference(ReferenceModel& model, const ChannelSet& input,
                                                const std::vector<int32_t>& blocks);

// Checks six rendered channels (as renderThrough gives them) against the
// chain for the full plug-in, with outputs 2 to 5 left alone, or against the
// input for the reduced one.  Returns "" or what is wrong.
std::string checkAgainstModel(const PluginKind& kind, ReferenceModel& model, const ChannelSet& input,
                              const std::vector<std::vector<float>>& out, bool inPlace);

// Checks a text buffer the plug-in answered into, prefilled with `fill`
// bytes: either untouched, or a text whose NUL lies within `limit` bytes and
// nothing written past it.  Says what is wrong, or returns "".
std::string checkText(const unsigned char* buffer, std::size_t size, unsigned char fill, std::size_t limit);
bool untouched(const unsigned char* buffer, std::size_t size, unsigned char fill);

}  // namespace validation

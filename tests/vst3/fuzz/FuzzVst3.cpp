// libFuzzer target: one host script per input against the VST 3 adapter,
// compiled into this program and entered through GetPluginFactory, driven by
// the host's own loader (host/Vst3Plugin, its own reading of the interface).  The
// script restores states (damaged copies of a good one, or any bytes, through
// streams of any step), sets values from any text, proposes arrangements,
// and processes blocks of any size with change lists of any ids, offsets and
// values.  After every step: every value is in 0..1, every output sample is
// finite, and a state saved now loads back to itself.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Vst3Plugin.h"

// The plug-in side's entry, linked in (it returns the factory interface).
extern "C" void* GetPluginFactory();

namespace {

constexpr int32_t kMaxBlock = 512;

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    double number() {
        const uint8_t kind = byte();
        if (kind < 200) return static_cast<double>(u32()) / 4294967295.0 * 1.4 - 0.2;  // around 0..1
        const uint64_t bits = static_cast<uint64_t>(u32()) | static_cast<uint64_t>(u32()) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

[[noreturn]] void broken(const std::string& rule) {
    std::fprintf(stderr, "rule broken: %s\n", rule.c_str());
    std::abort();
}

vst3host::Vst3Plugin& plugin() {
    static std::unique_ptr<vst3host::Vst3Plugin> p = [] {
        std::string error;
        auto made = vst3host::Vst3Plugin::openLinked(&GetPluginFactory, error);
        if (!made) broken("the module loads: " + error);
        return made;
    }();
    return *p;
}

std::vector<uint8_t>& goodState() {
    static std::vector<uint8_t> good = [] {
        std::vector<uint8_t> d;
        if (!plugin().componentState(d)) broken("a fresh plug-in saves its state");
        return d;
    }();
    return good;
}

void checkRules(vst3host::Vst3Plugin& p) {
    for (int32_t i = 0; i < p.parameterCount(); ++i) {
        const double v = p.parameterValue(i);
        if (!(v >= 0.0 && v <= 1.0)) broken("parameter " + std::to_string(i) + " normalised in 0..1");
    }
    std::vector<uint8_t> now;
    if (!p.componentState(now)) broken("the state saves");
    const auto answers = p.setComponentState(now, 1 + int32_t(now.size() % 5));
    if (!answers.first || !answers.second) broken("a saved state loads back");
    std::vector<uint8_t> again;
    if (!p.componentState(again) || again != now) broken("a state loads back to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vst3host::Vst3Plugin& p = plugin();
    Bytes in{data, size};
    // Every script starts from the defaults, stopped.
    p.stop();
    p.setComponentState(goodState());
    std::vector<float> channels[4], left(kMaxBlock), right(kMaxBlock);
    for (auto& c : channels) c.assign(kMaxBlock, 0.0f);
    int steps = 0;
    while (!in.empty() && steps++ < 64) {
        switch (in.byte() % 7) {
            case 0: {  // a damaged copy of a good state, or any bytes
                std::vector<uint8_t> state = goodState();
                if (in.byte() & 1) {
                    const size_t n = in.byte() % 8;
                    for (size_t k = 0; k < n; ++k) state[in.byte() % state.size()] ^= in.byte();
                    state.resize(in.byte() % 2 ? state.size() : in.byte() % (state.size() + 8));
                } else {
                    state.assign(in.byte(), 0);
                    for (auto& b : state) b = in.byte();
                }
                const auto answers = p.setComponentState(state, 1 + in.byte() % 9);
                if (answers.first != answers.second) broken("processor and controller agree on a state");
                break;
            }
            case 1: {  // a value from text
                std::string text;
                for (size_t n = in.byte() % 12; n > 0; --n) text += static_cast<char>(in.byte());
                p.setParameterText(static_cast<int32_t>(in.byte() % 12), text);
                break;
            }
            case 2: {  // an arrangement proposal
                std::vector<uint64_t> ins(in.byte() % 3), outs(in.byte() % 3);
                for (auto& m : ins) m = static_cast<uint64_t>(in.u32()) | static_cast<uint64_t>(in.u32()) << 32;
                for (auto& m : outs) m = static_cast<uint64_t>(in.u32()) | static_cast<uint64_t>(in.u32()) << 32;
                if (!p.running()) p.setArrangements(ins, outs);
                break;
            }
            case 3: {  // start or stop
                std::string error;
                if (p.running()) p.stop();
                else if (!p.start(48000.0, kMaxBlock, error)) broken("it starts: " + error);
                break;
            }
            case 4: {  // changes for the next block
                for (size_t n = in.byte() % 6; n > 0; --n) {
                    const uint32_t id = in.byte() % 4 == 0 ? in.u32() : in.byte() % 12;
                    const int32_t offset = in.byte() % 4 == 0 ? static_cast<int32_t>(in.u32()) : in.byte() * 3;
                    p.queueRawChange(id, offset, in.number());
                }
                break;
            }
            case 5: {  // a block
                if (!p.running()) break;
                const int32_t frames = (in.byte() | in.byte() << 8) % (kMaxBlock + 1);
                for (auto& c : channels)
                    for (int32_t f = 0; f < frames; ++f) c[size_t(f)] = static_cast<float>(in.number());
                const float* ins[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
                float* outs[2] = {left.data(), right.data()};
                if (!p.process(ins, outs, frames)) broken("a block processes");
                // Samples of ordinary size give finite outputs.  (Near the
                // float limit they need not: the chain's gains, about a
                // hundred with Zoom and both feeds at their ends, take a
                // finite 1e37 past the largest float.)
                bool ordinaryIn = true;
                for (auto& c : channels)
                    for (int32_t f = 0; f < frames; ++f) ordinaryIn = ordinaryIn && std::fabs(c[size_t(f)]) <= 1e6f;
                if (ordinaryIn)
                    for (int32_t f = 0; f < frames; ++f)
                        if (!std::isfinite(left[size_t(f)]) || !std::isfinite(right[size_t(f)]))
                            broken("samples of ordinary size give finite outputs");
                break;
            }
            case 6: {  // text of any normalised value
                bool ok = false;
                p.parameterText(static_cast<int32_t>(in.byte() % 12), in.number(), ok);
                break;
            }
        }
        checkRules(p);
    }
    p.stop();
    return 0;
}

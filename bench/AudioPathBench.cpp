// Nanoseconds per frame of the plug-in's audio path, set beside the plain
// per-sample chain, the arithmetic floor (the whole chain collapsed into one
// 2x4 matrix), a bare 4-to-2 pass and two peers, all measured in one run; the
// closing table divides each row by the floor and by the per-sample chain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Decoder.h"
#include "Peers.h"
#include "StereoChain.h"
#include "PluginHost.h"

namespace {

constexpr int kMaxFrames = 512;
constexpr int kBlockSizes[] = {64, 512};
constexpr int kChannels = 64;  // enough for every peer's declared inputs

enum : int { kMode, kWidth, kPattern, kRotate, kTilt, kTumble, kZoom, kZoomMethod, kRearVerb, kHiVerb };

// ---- Settings cases ----------------------------------------------------------

struct Case {
    std::string name;
    std::vector<std::pair<int, float>> parameters;  // normalised values, set in order
};

const float kMethodValue[] = {0.1f, 0.35f, 0.65f, 0.9f};
const char* const kMethodName[] = {"dominance", "press", "push", "focus"};

Case allSeven(int method, bool ms) {
    Case c{std::string("all seven, ") + kMethodName[method] + (ms ? ", MS" : ""),
           {{kRotate, 0.375f}, {kTilt, 0.45f}, {kTumble, 0.55f}, {kZoom, 0.7f}, {kZoomMethod, kMethodValue[method]},
            {kRearVerb, 0.25f}, {kHiVerb, 0.125f}}};
    if (ms) c.parameters.push_back({kMode, 0.9f});
    return c;
}

// One stage combination of the sweep: bits 0-2 the turns, 3-5 the zoom
// (0 off, 1..4 a method), 6 MS, 7 rear feed, 8 high feed.
Case combination(int index) {
    Case c{"combination " + std::to_string(index), {}};
    c.parameters.push_back({kRotate, (index & 1) ? 0.375f : 0.5f});
    c.parameters.push_back({kTilt, (index & 2) ? 0.45f : 0.5f});
    c.parameters.push_back({kTumble, (index & 4) ? 0.55f : 0.5f});
    const int zoom = (index >> 3) & 7;
    c.parameters.push_back({kZoom, zoom ? 0.7f : 0.5f});
    if (zoom) c.parameters.push_back({kZoomMethod, kMethodValue[zoom - 1]});
    c.parameters.push_back({kMode, (index & 64) ? 0.9f : 0.2f});
    c.parameters.push_back({kRearVerb, (index & 128) ? 0.25f : 0.0f});
    c.parameters.push_back({kHiVerb, (index & 256) ? 0.125f : 0.0f});
    return c;
}

std::vector<int> sweepIndices() {
    std::vector<int> all;
    for (int i = 0; i < 512; ++i)
        if (((i >> 3) & 7) <= 4) all.push_back(i);
    return all;  // 8 turns x 5 zooms x 2 modes x 4 feed pairs = 320
}

// The plug-in's mapping, for the core chain and the floor.
void applyParameter(Decoder& d, int index, float value) {
    const double v = value;
    switch (index) {
        case kMode: d.Mode = value <= 0.5f ? 0 : 1; break;
        case kWidth: d.Width = 90.0 * v; break;
        case kPattern: d.Pattern = v; break;
        case kRotate: d.Rotate = 180.0 + (-360.0 * v); break;
        case kTilt: d.Tilt = 180.0 + (-360.0 * v); break;
        case kTumble: d.Tumble = 180.0 + (-360.0 * v); break;
        case kZoom: d.Zoom = 200.0 * v - 100.0; break;
        case kZoomMethod:
            if (value <= 0.2f) d.ZoomMethod = 0;
            else if (value <= 0.5f) d.ZoomMethod = 1;
            else if (value <= 0.8f) d.ZoomMethod = 2;
            else if (value <= 1.0f) d.ZoomMethod = 3;
            break;
        case kRearVerb: d.RearVerb = 24.0 * v; break;
        case kHiVerb: d.HiVerb = 24.0 * v; break;
        default: break;
    }
}

Decoder settingsOf(const Case& c) {
    Decoder d{};
    d.Width = 45.0;
    d.Pattern = 0.5;
    for (const auto& p : c.parameters) applyParameter(d, p.first, p.second);
    return d;
}

// ---- Buffers -------------------------------------------------------------------

struct Buffers {
    Buffers() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
        for (int c = 0; c < kChannels; ++c) {
            in[c].resize(kMaxFrames);
            out[c].assign(kMaxFrames, 0.0f);
            for (float& s : in[c]) s = c < 4 ? audio(rng) : 0.0f;
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    std::vector<float> in[kChannels];
    std::vector<float> out[kChannels];
    float* inputs[kChannels];
    float* outputs[kChannels];
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

void perFrame(benchmark::State& state, int frames) {
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()) / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Brisomel through its exported entry -------------------------------------

const vsthost::PluginModule* brisomelModule(std::string& error) {
    static std::string loadError;
    static std::unique_ptr<vsthost::PluginModule> module = vsthost::PluginModule::load(BRISOMEL_MODULE, loadError);
    error = loadError;
    return module.get();
}

struct Running {
    vsthost::HostCallback host;
    std::unique_ptr<vsthost::PluginInstance> instance;
    vsthost::abi::Effect* effect = nullptr;
};

std::unique_ptr<Running> startBrisomel(benchmark::State& state, const Case& c, int blockSize) {
    std::string error;
    const vsthost::PluginModule* module = brisomelModule(error);
    if (!module) {
        state.SkipWithError(("Brisomel: " + error).c_str());
        return nullptr;
    }
    auto run = std::make_unique<Running>();
    run->instance = vsthost::PluginInstance::create(*module, run->host, error);
    if (!run->instance || !run->instance->start(48000.0, blockSize)) {
        state.SkipWithError(("Brisomel: " + error).c_str());
        return nullptr;
    }
    run->effect = run->instance->effect();
    for (const auto& p : c.parameters) run->effect->setParameter(run->effect, p.first, p.second);
    return run;
}

void brisomelSteady(benchmark::State& state, Case c, int frames) {
    auto run = startBrisomel(state, c, frames);
    if (!run) return;
    Buffers& b = buffers();
    vsthost::abi::Effect* e = run->effect;
    for (int i = 0; i < 4; ++i) e->processReplacing(e, b.inputs, b.outputs, frames);
    for (auto _ : state) {
        e->processReplacing(e, b.inputs, b.outputs, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// Rotate moves on every frame: one setParameter and a one-frame
// processReplacing per frame, as a host sends sample-accurate automation.
std::vector<float> rotateTrack() {
    std::vector<float> values(1024);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(0.0f, 1.0f);
    for (float& x : values) x = v(rng);
    return values;
}

void brisomelChanging(benchmark::State& state, int frames) {
    auto run = startBrisomel(state, Case{"default", {}}, frames);
    if (!run) return;
    Buffers& b = buffers();
    const std::vector<float> track = rotateTrack();
    vsthost::abi::Effect* e = run->effect;
    std::size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            e->setParameter(e, kRotate, track[k++ & 1023]);
            float* in[6];
            float* out[6];
            for (int c = 0; c < 6; ++c) {
                in[c] = b.inputs[c] + i;
                out[c] = b.outputs[c] + i;
            }
            e->processReplacing(e, in, out, 1);
        }
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The host's share of the changing row: the same calls without the change,
// and the parameter calls alone.
void brisomelOneFrameCalls(benchmark::State& state, int frames) {
    auto run = startBrisomel(state, Case{"default", {}}, frames);
    if (!run) return;
    Buffers& b = buffers();
    vsthost::abi::Effect* e = run->effect;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            float* in[6];
            float* out[6];
            for (int c = 0; c < 6; ++c) {
                in[c] = b.inputs[c] + i;
                out[c] = b.outputs[c] + i;
            }
            e->processReplacing(e, in, out, 1);
        }
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

void brisomelSetParameterOnly(benchmark::State& state, int frames) {
    auto run = startBrisomel(state, Case{"default", {}}, frames);
    if (!run) return;
    const std::vector<float> track = rotateTrack();
    vsthost::abi::Effect* e = run->effect;
    std::size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) e->setParameter(e, kRotate, track[k++ & 1023]);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// ---- The core chain, one stereoDecoder call per frame --------------------------

void chainFrames(Decoder& d, const Buffers& b, float* left, float* right, int frames) {
    const float* w = b.inputs[0];
    const float* x = b.inputs[1];
    const float* y = b.inputs[2];
    const float* z = b.inputs[3];
    for (int i = 0; i < frames; ++i) {
        double W = w[i], X = x[i], Y = y[i], Z = z[i];
        d.stereoDecoder(W, X, Y, Z);
        left[i] = static_cast<float>(d.outputL);
        right[i] = static_cast<float>(d.outputR);
    }
}

void chainSteady(benchmark::State& state, Case c, int frames) {
    Decoder d = settingsOf(c);
    Buffers& b = buffers();
    for (auto _ : state) {
        chainFrames(d, b, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

void chainChanging(benchmark::State& state, int frames) {
    Decoder d = settingsOf(Case{"default", {}});
    Buffers& b = buffers();
    const std::vector<float> track = rotateTrack();
    std::size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            applyParameter(d, kRotate, track[k++ & 1023]);
            double W = b.inputs[0][i], X = b.inputs[1][i], Y = b.inputs[2][i], Z = b.inputs[3][i];
            d.stereoDecoder(W, X, Y, Z);
            b.outputs[0][i] = static_cast<float>(d.outputL);
            b.outputs[1][i] = static_cast<float>(d.outputR);
        }
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The block processor alone, as processReplacing drives it, with Rotate
// moving on every frame: what the plug-in spends apart from the host's calls.
void processorChanging(benchmark::State& state, int frames) {
    Decoder d = settingsOf(Case{"default", {}});
    Buffers& b = buffers();
    const std::vector<float> track = rotateTrack();
    brisomel::StereoChain chain;
    std::size_t k = 0;
    uint64_t version = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            applyParameter(d, kRotate, track[k++ & 1023]);
            ++version;
            const float* in[4] = {b.inputs[0] + i, b.inputs[1] + i, b.inputs[2] + i, b.inputs[3] + i};
            chain.processBlock(
                in, b.outputs[0] + i, b.outputs[1] + i, 1, [&](int) { return version; },
                [&]() -> const Decoder& { return d; });
        }
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// ---- The floor: the chain of the default settings as one 2x4 matrix ----------

// The loops of the floor and the pass are compiled for the same instruction
// sets as the plug-in's kernels and run with the one the plug-in picks.
using Matrix = double[2][4];

inline __attribute__((always_inline)) void matrixFrames(const Matrix& m, const float* w, const float* x,
                                                        const float* y, const float* z, float* left, float* right,
                                                        int frames) {
    for (int i = 0; i < frames; ++i) {
        const double W = w[i], X = x[i], Y = y[i], Z = z[i];
        left[i] = static_cast<float>(m[0][0] * W + m[0][1] * X + m[0][2] * Y + m[0][3] * Z);
        right[i] = static_cast<float>(m[1][0] * W + m[1][1] * X + m[1][2] * Y + m[1][3] * Z);
    }
}

inline __attribute__((always_inline)) void passFrames(const float* w, const float* x, const float* y,
                                                      const float* z, float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        left[i] = w[i] + y[i];
        right[i] = x[i] + z[i];
    }
}

__attribute__((noinline)) void matrixBaseline(const Matrix& m, const float* const* in, float* l, float* r, int n) {
    matrixFrames(m, in[0], in[1], in[2], in[3], l, r, n);
}
__attribute__((noinline, target("avx2"))) void matrixAvx2(const Matrix& m, const float* const* in, float* l,
                                                          float* r, int n) {
    matrixFrames(m, in[0], in[1], in[2], in[3], l, r, n);
}
__attribute__((noinline)) void passBaseline(const float* const* in, float* l, float* r, int n) {
    passFrames(in[0], in[1], in[2], in[3], l, r, n);
}
__attribute__((noinline, target("avx2"))) void passAvx2(const float* const* in, float* l, float* r, int n) {
    passFrames(in[0], in[1], in[2], in[3], l, r, n);
}

bool pluginUsesAvx2() {
    return brisomel::StereoChain::fastestInstructions() == brisomel::KernelInstructions::Avx2;
}

void floorMatrix(benchmark::State& state, int frames, bool widest) {
    Decoder d = settingsOf(Case{"default", {}});
    Matrix m;
    for (int j = 0; j < 4; ++j) {
        double e[4] = {0.0, 0.0, 0.0, 0.0};
        e[j] = 1.0;
        d.stereoDecoder(e[0], e[1], e[2], e[3]);
        m[0][j] = d.outputL;
        m[1][j] = d.outputR;
    }
    Buffers& b = buffers();
    const bool avx2 = widest && pluginUsesAvx2();
    for (auto _ : state) {
        if (avx2)
            matrixAvx2(m, b.inputs, b.outputs[0], b.outputs[1], frames);
        else
            matrixBaseline(m, b.inputs, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// Four channels read, two written, one float sum each: the memory traffic alone.
void passFourToTwo(benchmark::State& state, int frames) {
    Buffers& b = buffers();
    const bool avx2 = pluginUsesAvx2();
    for (auto _ : state) {
        if (avx2)
            passAvx2(b.inputs, b.outputs[0], b.outputs[1], frames);
        else
            passBaseline(b.inputs, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The block processor alone on the baseline instructions, for the ratios to
// the baseline floor.
void processorBaseline(benchmark::State& state, Case c, int frames) {
    const Decoder d = settingsOf(c);
    brisomel::StereoChain chain(brisomel::KernelInstructions::Baseline);
    chain.refresh(d);
    Buffers& b = buffers();
    for (auto _ : state) {
        chain.process(b.inputs, b.outputs[0], b.outputs[1], 0, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// ---- Peers -------------------------------------------------------------------------

void ambRotateDecode(benchmark::State& state, int frames) {
    std::string error;
    auto chain = peers::AmbChain::create(LADSPA_DIR, kMaxFrames, 45.0, error);
    if (!chain) {
        state.SkipWithError(error.c_str());
        return;
    }
    Buffers& b = buffers();
    for (int i = 0; i < 8; ++i) chain->process(b.inputs, b.outputs[0], b.outputs[1], frames);
    for (auto _ : state) {
        chain->process(b.inputs, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// IEM SceneRotator, first order (the order parameter at "1st"), yaw 45
// degrees, 4 input and `outputs` output channels by speaker arrangement.  It
// ramps its rotation after resume and after a change, so it is warmed up
// first, and it never gets more frames than the block size it was told.
void iemRotate(benchmark::State& state, int frames, int outputs) {
    std::string error;
    static std::unique_ptr<vsthost::PluginModule> module = vsthost::PluginModule::load(IEM_SCENE_ROTATOR, error);
    if (!module) {
        state.SkipWithError(("SceneRotator: " + error).c_str());
        return;
    }
    vsthost::HostCallback host;
    auto instance = vsthost::PluginInstance::create(*module, host, error);
    if (!instance) {
        state.SkipWithError(("SceneRotator: " + error).c_str());
        return;
    }
    vsthost::SpeakerLayout in(-2, 4);
    vsthost::SpeakerLayout out(-2, outputs);
    instance->setParameter(0, 0.25f);   // "1st"
    instance->setParameter(2, 0.625f);  // yaw +45 degrees
    if (!instance->start(48000.0, frames, &in, &out)) {
        state.SkipWithError("SceneRotator: start failed");
        return;
    }
    Buffers& b = buffers();
    for (int i = 0; i < 200; ++i) instance->processReplacing(b.inputs, b.outputs, frames);
    vsthost::abi::Effect* e = instance->effect();
    for (auto _ : state) {
        e->processReplacing(e, b.inputs, b.outputs, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// ---- The closing table -------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    bool ReportContext(const Context& context) override { return ConsoleReporter::ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (!run.error_occurred && (!aggregate || run.aggregate_name == "median")) {
                auto counter = run.counters.find("ns_per_frame");
                if (counter != run.counters.end()) {
                    Sample& s = samples_[name];
                    const double ns = counter->second.value;
                    if (aggregate) {
                        s.median = ns;
                    } else {
                        s.sum += ns;
                        ++s.count;
                    }
                }
            }
            if (name.rfind("sweep", 0) != 0) shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printTable();
    }

private:
    struct Sample {
        double median = -1.0;
        double sum = 0.0;
        int count = 0;
        double value() const { return median >= 0.0 ? median : (count ? sum / count : -1.0); }
    };

    double ns(const std::string& row, int frames) const {
        auto it = samples_.find(row + "/" + std::to_string(frames));
        return it == samples_.end() ? -1.0 : it->second.value();
    }

    static std::string cell(double value, const char* format) {
        if (value < 0.0) return "-";
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    void row(const std::string& label, const std::string& key, const std::string& chainKey,
             const std::string& floorKey = "floor") const {
        const double at64 = ns(key, 64);
        const double at512 = ns(key, 512);
        const double floor512 = ns(floorKey, 512);
        const double chain512 = chainKey.empty() ? -1.0 : ns(chainKey, 512);
        std::printf("%-40s %10s %10s %10s %12s\n", label.c_str(), cell(at64, "%.3f").c_str(),
                    cell(at512, "%.3f").c_str(),
                    cell(at512 > 0 && floor512 > 0 ? at512 / floor512 : -1.0, "%.2f").c_str(),
                    cell(at512 > 0 && chain512 > 0 ? chain512 / at512 : -1.0, "%.1f").c_str());
    }

    void verdict(const char* target, bool met, const std::string& numbers) const {
        std::printf("  [%s] %s: %s\n", met ? "met" : "MISSED", target, numbers.c_str());
    }

    void printTable() const {
        std::printf("\nns per frame (median of the repetitions); x floor and chain / row at blocks of 512\n");
        std::printf("kernels and floor on %s instructions\n", pluginUsesAvx2() ? "AVX2" : "baseline");
        std::printf("%-40s %10s %10s %10s %12s\n", "row", "64", "512", "x floor", "chain / row");
        row("Brisomel, default settings", "brisomel default", "chain default");
        row("Brisomel, rotate + decode", "brisomel rotate", "chain rotate");
        for (int m = 0; m < 4; ++m)
            row(std::string("Brisomel, all seven, ") + kMethodName[m], std::string("brisomel all seven, ") + kMethodName[m],
                std::string("chain all seven, ") + kMethodName[m]);
        row("Brisomel, all seven, dominance, MS", "brisomel all seven, dominance, MS", "chain all seven, dominance, MS");
        row("Brisomel, Rotate set on every frame", "brisomel changing", "chain changing");
        row("  of which: 1-frame processReplacing calls", "brisomel one-frame calls", "chain changing");
        row("  of which: setParameter calls", "brisomel setParameter only", "chain changing");
        row("block processor alone, Rotate every frame", "processor changing", "chain changing");
        row("chain, default settings", "chain default", "chain default");
        row("chain, rotate + decode", "chain rotate", "chain rotate");
        for (int m = 0; m < 4; ++m)
            row(std::string("chain, all seven, ") + kMethodName[m], std::string("chain all seven, ") + kMethodName[m],
                std::string("chain all seven, ") + kMethodName[m]);
        row("chain, Rotate set on every frame", "chain changing", "chain changing");
        row("floor: 2x4 matrix", "floor", "chain default");
        row("floor: 2x4 matrix, baseline instructions", "floor baseline", "chain default", "floor baseline");
        row("block processor, baseline, default", "processor baseline default", "chain default", "floor baseline");
        row("block processor, baseline, rotate", "processor baseline rotate", "chain rotate", "floor baseline");
        for (int m = 0; m < 4; ++m)
            row(std::string("block processor, baseline, all seven, ") + kMethodName[m],
                std::string("processor baseline all seven, ") + kMethodName[m],
                std::string("chain all seven, ") + kMethodName[m], "floor baseline");
        row("pass: 4 channels read, 2 written", "pass", "chain default");
        row("amb-plugins rotator + virtual mic", "amb rotate decode", "chain rotate");
        row("IEM SceneRotator 1st order, 4 in 2 out", "iem 4 to 2", "chain rotate");
        row("IEM SceneRotator 1st order, 4 in 4 out", "iem 4 to 4", "chain rotate");

        // The sweep: every steady stage combination against its chain.
        double worst = -1.0;
        std::string worstName;
        int below = 0;
        int measured = 0;
        for (int index : sweepIndices()) {
            const double fast = ns("sweep brisomel " + std::to_string(index), 512);
            const double slow = ns("sweep chain " + std::to_string(index), 512);
            if (fast <= 0 || slow <= 0) continue;
            ++measured;
            const double ratio = slow / fast;
            if (ratio < 10.0) ++below;
            if (worst < 0 || ratio < worst) {
                worst = ratio;
                worstName = std::to_string(index);
            }
        }

        std::printf("\ntargets (blocks of 512)\n");
        const double floor512 = ns("floor", 512);
        const double def = ns("brisomel default", 512);
        if (def > 0 && floor512 > 0)
            verdict("default settings <= 2x floor", def / floor512 <= 2.0, cell(def / floor512, "%.2fx floor"));
        for (int m = 0; m < 4; ++m) {
            const double all = ns(std::string("brisomel all seven, ") + kMethodName[m], 512);
            if (all > 0 && floor512 > 0)
                verdict((std::string("all seven, ") + kMethodName[m] + " <= 4x floor").c_str(), all / floor512 <= 4.0,
                        cell(all / floor512, "%.2fx floor"));
        }
        const double rot = ns("brisomel rotate", 512);
        const double amb = ns("amb rotate decode", 512);
        const double iem2 = ns("iem 4 to 2", 512);
        const double iem4 = ns("iem 4 to 4", 512);
        if (rot > 0 && amb > 0)
            verdict("rotate + decode no slower than amb-plugins", rot <= amb,
                    cell(rot, "%.3f") + " vs " + cell(amb, "%.3f") + " ns (" + cell(amb / rot, "%.1fx faster") + ")");
        if (rot > 0 && iem2 > 0)
            verdict("rotate + decode no slower than IEM (4 in 2 out)", rot <= iem2,
                    cell(rot, "%.3f") + " vs " + cell(iem2, "%.3f") + " ns (" + cell(iem2 / rot, "%.1fx faster") + ")");
        if (rot > 0 && iem4 > 0)
            verdict("rotate + decode no slower than IEM (4 in 4 out)", rot <= iem4,
                    cell(rot, "%.3f") + " vs " + cell(iem4, "%.3f") + " ns (" + cell(iem4 / rot, "%.1fx faster") + ")");
        if (measured > 0)
            verdict("every steady combination >= 10x faster than the chain", below == 0,
                    std::to_string(measured) + " combinations, worst " + cell(worst, "%.1fx") + " (combination " +
                        worstName + "), " + std::to_string(below) + " below 10x");
        const double change = ns("brisomel changing", 512);
        const double chainChange = ns("chain changing", 512);
        const double processorChange = ns("processor changing", 512);
        if (change > 0 && chainChange > 0)
            verdict("a setting changing every frame no slower than the chain (plug-in, host calls included)",
                    change <= chainChange, cell(change, "%.2f") + " vs " + cell(chainChange, "%.2f") + " ns");
        if (processorChange > 0 && chainChange > 0)
            verdict("a setting changing every frame no slower than the chain (block processor alone)",
                    processorChange <= chainChange,
                    cell(processorChange, "%.2f") + " vs " + cell(chainChange, "%.2f") + " ns");
    }

    std::map<std::string, Sample> samples_;
};

void registerAll() {
    std::vector<Case> cases = {{"default", {}}, {"rotate", {{kRotate, 0.375f}}}};
    for (int m = 0; m < 4; ++m) cases.push_back(allSeven(m, false));
    cases.push_back(allSeven(0, true));

    for (int frames : kBlockSizes) {
        const std::string n = "/" + std::to_string(frames);
        for (const Case& c : cases) {
            benchmark::RegisterBenchmark(("brisomel " + c.name + n).c_str(), brisomelSteady, c, frames);
            benchmark::RegisterBenchmark(("chain " + c.name + n).c_str(), chainSteady, c, frames);
            benchmark::RegisterBenchmark(("processor baseline " + c.name + n).c_str(), processorBaseline, c, frames);
        }
        benchmark::RegisterBenchmark(("brisomel changing" + n).c_str(), brisomelChanging, frames);
        benchmark::RegisterBenchmark(("chain changing" + n).c_str(), chainChanging, frames);
        benchmark::RegisterBenchmark(("processor changing" + n).c_str(), processorChanging, frames);
        benchmark::RegisterBenchmark(("brisomel one-frame calls" + n).c_str(), brisomelOneFrameCalls, frames);
        benchmark::RegisterBenchmark(("brisomel setParameter only" + n).c_str(), brisomelSetParameterOnly, frames);
        benchmark::RegisterBenchmark(("floor" + n).c_str(), floorMatrix, frames, true);
        benchmark::RegisterBenchmark(("floor baseline" + n).c_str(), floorMatrix, frames, false);
        benchmark::RegisterBenchmark(("pass" + n).c_str(), passFourToTwo, frames);
        benchmark::RegisterBenchmark(("amb rotate decode" + n).c_str(), ambRotateDecode, frames);
        benchmark::RegisterBenchmark(("iem 4 to 2" + n).c_str(), iemRotate, frames, 2);
        benchmark::RegisterBenchmark(("iem 4 to 4" + n).c_str(), iemRotate, frames, 4);
    }
    for (int index : sweepIndices()) {
        const Case c = combination(index);
        const std::string i = std::to_string(index);
        benchmark::RegisterBenchmark(("sweep brisomel " + i + "/512").c_str(), brisomelSteady, c, 512)
            ->MinTime(0.01)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("sweep chain " + i + "/512").c_str(), chainSteady, c, 512)
            ->MinTime(0.01)
            ->Repetitions(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

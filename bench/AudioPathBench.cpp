// Nanoseconds per frame of the plug-in's audio path, set beside the plain
// per-sample chain, the physical floors (the default settings' chain as one
// 2x4 matrix in double, the same matrix in float with AVX2 and FMA, and a bare
// pass reading four channels and writing two) and two peers, all measured in
// one run; the closing table divides each row by the floors and by the
// per-sample chain.  A second plug-in module (another build type of the same
// sources, named by BRISOMEL_BENCH_OTHER_MODULE and _LABEL) is timed in the
// same run beside this build's (BRISOMEL_BENCH_LABEL names this build).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Decoder.h"
#include "DecoderArithmetic.h"
#include "Parameters.h"
#include "Floors.h"
#include "LeanHost.h"
#include "Peers.h"
#include "PluginHost.h"
#include "StereoChain.h"

namespace {

// Registers named benchmarks for the plug-in, the core chain, the block processor, the floors and
// the peers, then turns their results into a table of ratios and met or missed targets. A run
// takes its signal from the shared Buffers, writes into the same object's outputs and leaves its
// result in a benchmark counter. RatioReporter files those counters under the registered name, and
// once the runs are over its table looks the same names up again. The names therefore tie
// registerAll to printTable: change one in a single place and its cells become dashes. A result
// that was filtered out or failed travels as -1 through the table code.
constexpr int kMaxFrames = 512;
// The table asks for exactly these two sizes by number, so a changed size also needs changes in
// row(), ratio() and counter(). No size may exceed kMaxFrames, the length of the shared buffers.
constexpr int kBlockSizes[] = {64, 512};
constexpr int kChannels = 64;  // enough for every peer's declared inputs

using brisomel::kHiVerb;
using brisomel::kMode;
using brisomel::kPattern;
using brisomel::kRearVerb;
using brisomel::kRotate;
using brisomel::kTilt;
using brisomel::kTumble;
using brisomel::kWidth;
using brisomel::kZoom;
using brisomel::kZoomMethod;

// ---- Settings cases ----------------------------------------------------------

struct Case {
    // Becomes part of the benchmark name, and so of the key under which the table finds the
    // result.
    std::string name;
    std::vector<std::pair<int, float>> parameters;  // normalised values, set in order
};

// Runs parallel to kMethodName: entry m of both arrays belongs to the same method, and 0 to 3 are
// the valid indices.
const float kMethodValue[] = {0.1f, 0.35f, 0.65f, 0.9f};
const char* const kMethodName[] = {"dominance", "press", "push", "focus"};

// The method must be 0 to 3, as it indexes both method arrays unchecked. The name is spelled the
// way the table looks it up: allSeven(0, true) gives "all seven, dominance, MS", while without MS
// the suffix is absent. Width and Pattern are not sent and keep their defaults.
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
    // For example, index 329 is 256 + 64 + 8 + 1: the high feed, MS, zoom field 1 (dominance) and
    // the first turn, Rotate. The stages that are off get their value sent too, apart from the
    // zoom method, so the case does not lean on the plug-in's defaults for them.
    Case c{"combination " + std::to_string(index), {}};
    c.parameters.push_back({kRotate, (index & 1) ? 0.375f : 0.5f});
    c.parameters.push_back({kTilt, (index & 2) ? 0.45f : 0.5f});
    c.parameters.push_back({kTumble, (index & 4) ? 0.55f : 0.5f});
    // Three bits can hold 0 to 7, but just 0 to 4 have a meaning here. A field of 5 to 7 would
    // read past the end of kMethodValue below, so indices must come from sweepIndices().
    const int zoom = (index >> 3) & 7;
    c.parameters.push_back({kZoom, zoom ? 0.7f : 0.5f});
    if (zoom) c.parameters.push_back({kZoomMethod, kMethodValue[zoom - 1]});
    c.parameters.push_back({kMode, (index & 64) ? 0.9f : 0.2f});
    c.parameters.push_back({kRearVerb, (index & 128) ? 0.25f : 0.0f});
    c.parameters.push_back({kHiVerb, (index & 256) ? 0.125f : 0.0f});
    return c;
}

// Walks the nine-bit indices and drops those whose zoom field is 5, 6 or 7, which keeps five
// eighths of the 512. Registration and the closing table both call this, so they agree on which
// sweep names exist.
std::vector<int> sweepIndices() {
    std::vector<int> all;
    for (int i = 0; i < 512; ++i)
        if (((i >> 3) & 7) <= 4) all.push_back(i);
    return all;  // 8 turns x 5 zooms x 2 modes x 4 feed pairs = 320
}

// The plug-in's mapping (the parameter table's), for the core chain and the floor.
void applyParameter(Decoder& d, int index, float value) {
    // The setting is stored only when the conversion returns true; otherwise the decoder keeps the
    // value it had.
    double setting = 0.0;
    if (brisomel::settingFromNormalised(index, value, setting)) brisomel::storeSetting(d, index, setting);
}

// Width and Pattern are set before the case's parameters, so a case that names one of them
// overrides it. For the default case, whose list is empty, these two assignments are the only
// settings made here. They have to agree with the plug-in's own defaults, or the plug-in and chain
// rows would time different work.
Decoder settingsOf(const Case& c) {
    Decoder d{};
    d.Width = 45.0;
    d.Pattern = 0.5;
    for (const auto& p : c.parameters) applyParameter(d, p.first, p.second);
    return d;
}

// ---- Buffers -------------------------------------------------------------------

struct Buffers {
    // The seed is fixed, so repeated runs of one build process the same noise. Channels 0 to 3 get
    // samples from -1 up to 1; the others stay silent and exist so that a plug-in with more inputs
    // has memory to read.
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
    // These point into the vectors above, whose sizes must not change after construction. A copied
    // Buffers would carry pointers to the original's samples, so take it by reference, as
    // buffers() hands it out.
    float* inputs[kChannels];
    float* outputs[kChannels];
};

// Built on the first call and shared by the benchmarks from then on. They read the same signal and
// overwrite each other's outputs, so an output is not to be relied on after another benchmark has
// run.
Buffers& buffers() {
    static Buffers b;
    return b;
}

// Call this after the timed loop, when the iteration count is final. The counter holds billions of
// frames; the rate flag divides it by the elapsed seconds and the invert flag turns that over,
// which leaves nanoseconds per frame. For example, 1,000,000 iterations of 512 frames in 0.256 s
// give 0.512 / 0.256 = 2, inverted 0.5 ns.
void perFrame(benchmark::State& state, int frames) {
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()) / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Brisomel through its exported entry -------------------------------------

// The module of this build, or (other = true) the one another build made.
struct Build {
    std::string label;
    std::string path;
};

// The environment can change the label, not the path: the module is the one fixed when the
// benchmark was compiled. The variable is read once, on the first call.
const Build& thisBuild() {
    static const Build build{std::getenv("BRISOMEL_BENCH_LABEL") ? std::getenv("BRISOMEL_BENCH_LABEL")
                                                                 : BRISOMEL_BUILD_TYPE,
                             BRISOMEL_MODULE};
    return build;
}

// Returns null when the module variable is unset or empty, and callers take that as "no second
// build". The answer is fixed on the first call, so registration and the closing table cannot
// disagree about it.
const Build* otherBuild() {
    static const Build build{std::getenv("BRISOMEL_BENCH_OTHER_LABEL") ? std::getenv("BRISOMEL_BENCH_OTHER_LABEL")
                                                                     : "other build",
                             std::getenv("BRISOMEL_BENCH_OTHER_MODULE") ? std::getenv("BRISOMEL_BENCH_OTHER_MODULE")
                                                                      : ""};
    return build.path.empty() ? nullptr : &build;
}

// Loads a module at most once and lends it out; the static owns it until the program ends, so
// callers must not delete it. Slot 0 is this build's module, slot 1 the other's. A null return
// comes with the reason in error.
const vsthost::PluginModule* brisomelModule(bool other, std::string& error) {
    struct Loaded {
        std::unique_ptr<vsthost::PluginModule> module;
        std::string error;
    };
    static Loaded loaded[2];
    static bool tried[2] = {false, false};
    Loaded& l = loaded[other ? 1 : 0];
    if (!tried[other ? 1 : 0]) {
        // Marked before the attempt, so a failed load is not repeated for the benchmarks that
        // follow; they get the stored message instead.
        tried[other ? 1 : 0] = true;
        const Build* build = other ? otherBuild() : &thisBuild();
        if (build) l.module = vsthost::PluginModule::load(build->path, l.error);
        else l.error = "no other build named";
    }
    error = l.error;
    return l.module.get();
}

// Gives the run an instance of its own, so settings made by one benchmark do not reach the next.
// On failure it marks the run as skipped and returns null, and the caller must return before its
// timed loop. The block size is the largest a caller will process: one-frame calls also go to
// instances created for 64 or 512.
std::unique_ptr<lean::Plugin> startBrisomel(benchmark::State& state, const Case& c, int blockSize,
                                            bool other = false) {
    std::string error;
    const vsthost::PluginModule* module = brisomelModule(other, error);
    if (!module) {
        state.SkipWithError(("Brisomel: " + error).c_str());
        return nullptr;
    }
    auto plugin = lean::Plugin::create(*module, 48000.0, blockSize, error);
    if (!plugin) {
        state.SkipWithError(("Brisomel: " + error).c_str());
        return nullptr;
    }
    plugin->start();
    for (const auto& p : c.parameters) plugin->setParameter(p.first, p.second);
    return plugin;
}

void brisomelSteady(benchmark::State& state, Case c, int frames, bool other) {
    auto run = startBrisomel(state, c, frames, other);
    if (!run) return;
    Buffers& b = buffers();
    // The raw effect pointer is borrowed from run, which has to stay alive through the loop.
    // Calling through it keeps the host wrapper out of the measured time.
    vsthost::abi::Effect* e = run->effect();
    // Four untimed blocks come first, so that work the plug-in does just once after start or after
    // the parameter calls stays out of the steady figure.
    for (int i = 0; i < 4; ++i) e->processReplacing(e, b.inputs, b.outputs, frames);
    for (auto _ : state) {
        e->processReplacing(e, b.inputs, b.outputs, frames);
        // Makes the compiler assume that memory is read here, so the output writes of an iteration
        // count as used and cannot be dropped or merged with the next one's.
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// Rotate moves on every frame: one setParameter and a one-frame
// processReplacing per frame, as a host sends sample-accurate automation.
std::vector<float> rotateTrack() {
    // The length is a power of two because the users wrap their index with & 1023: step 1025 reads
    // entry 1. A different length needs a different mask in each of them.
    std::vector<float> values(1024);
    // The fixed seed gives the plug-in, chain and block processor rows the same sequence of
    // angles, which makes their times comparable.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(0.0f, 1.0f);
    for (float& x : values) x = v(rng);
    return values;
}

// An iteration still covers a whole block of frames, split into one-frame calls, so perFrame
// divides by the same count as in the steady rows. The index k runs on across iterations, so the
// angles do not restart with each block.
void brisomelChanging(benchmark::State& state, int frames) {
    auto run = startBrisomel(state, Case{"default", {}}, frames);
    if (!run) return;
    Buffers& b = buffers();
    const std::vector<float> track = rotateTrack();
    vsthost::abi::Effect* e = run->effect();
    std::size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            e->setParameter(e, kRotate, track[k++ & 1023]);
            float* in[6];
            float* out[6];
            // The channel pointers are set up again for each frame, moved on by i.
            // brisomelOneFrameCalls does the same work, so the difference between the two rows
            // comes down to the parameter call.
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
    vsthost::abi::Effect* e = run->effect();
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

// No processReplacing follows the calls, so any work the plug-in puts off until the next block is
// missing from this row. It belongs to the difference between the changing row and the other two.
void brisomelSetParameterOnly(benchmark::State& state, int frames) {
    auto run = startBrisomel(state, Case{"default", {}}, frames);
    if (!run) return;
    const std::vector<float> track = rotateTrack();
    vsthost::abi::Effect* e = run->effect();
    std::size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) e->setParameter(e, kRotate, track[k++ & 1023]);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The parameter calls of a host automating, made before each block:
// parameter `moved` takes the next value of a track, or, with `moved` -1, all
// ten parameters are sent again with the values they have.
class HostAutomation {
public:
    // Reads the ten current values back from the plug-in, so construct this after the case's
    // parameters have been set; otherwise the re-sent values would undo them. The effect is
    // borrowed and must outlive this object.
    HostAutomation(vsthost::abi::Effect* effect, int moved) : e_(effect), moved_(moved), track_(rotateTrack()) {
        for (int i = 0; i < 10; ++i) values_[i] = e_->getParameter(e_, i);
    }
    void beforeBlock() {
        // Re-sending repeats the values read at construction, so the settings stay put and the row
        // shows the cost of the calls and of whatever they trigger. It does not advance next_,
        // which moves just with the track.
        if (moved_ < 0) {
            for (int i = 0; i < 10; ++i) e_->setParameter(e_, i, values_[i]);
        } else {
            e_->setParameter(e_, moved_, track_[next_++ & 1023]);
        }
    }
    // The track's values from the n-th on, as beforeBlock sends them.
    std::size_t next() const { return next_; }
    // Takes the running count, not a wrapped index: n = 1030 reads entry 6, the same value
    // beforeBlock sent at that step.
    float value(std::size_t n) const { return track_[n & 1023]; }

private:
    vsthost::abi::Effect* e_;
    int moved_;
    std::vector<float> track_;
    float values_[10];
    std::size_t next_ = 0;
};

// Automated blocks alone, set beside the steady rows of the same settings.
void brisomelAutomated(benchmark::State& state, Case c, int frames, int moved, bool other) {
    auto run = startBrisomel(state, c, frames, other);
    if (!run) return;
    Buffers& b = buffers();
    vsthost::abi::Effect* e = run->effect();
    HostAutomation host(e, moved);
    // These blocks run before the first automated value is sent, so the start-up work is done and
    // the loop begins from the same state as brisomelSteady.
    for (int i = 0; i < 4; ++i) e->processReplacing(e, b.inputs, b.outputs, frames);
    for (auto _ : state) {
        host.beforeBlock();
        e->processReplacing(e, b.inputs, b.outputs, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The same automation measured side by side with the steady blocks, on one
// instance: each iteration runs kPairBlocks steady blocks, then kPairBlocks
// blocks each preceded by the parameter calls, timing each run on its own, so
// a change of clock speed between repetitions falls on both alike.  Counter
// paired_ratio: automated time / steady time.  For a moved Rotate, a third
// run times the library's sine and cosine of the same new angles alone, one
// pair per block, as the plug-in has to work them out (counter trig_ratio:
// that time / the steady time).
constexpr int kPairBlocks = 256;

// Sets no ns_per_frame counter, because an iteration mixes steady, automated and trigonometric
// runs. Its results reach the closing table as ratios alone, through the reporter's separate map
// of counters.
void brisomelPaired(benchmark::State& state, Case c, int frames, int moved, bool other) {
    auto run = startBrisomel(state, c, frames, other);
    if (!run) return;
    Buffers& b = buffers();
    vsthost::abi::Effect* e = run->effect();
    HostAutomation host(e, moved);
    for (int i = 0; i < 4; ++i) e->processReplacing(e, b.inputs, b.outputs, frames);
    using Clock = std::chrono::steady_clock;
    // Sums over the iterations, so the ratios compare total times and a single disturbed iteration
    // weighs little.
    Clock::duration steady{}, automated{}, trig{};
    double sink = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int n = 0; n < kPairBlocks; ++n) {
            e->processReplacing(e, b.inputs, b.outputs, frames);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        // Taken before the automated run moves the track on, so the third run can replay exactly
        // the angles that run used. The first iteration covers steps 0 to 255, the second 256 to
        // 511, and after four the track wraps.
        const std::size_t first = host.next();
        for (int n = 0; n < kPairBlocks; ++n) {
            host.beforeBlock();
            e->processReplacing(e, b.inputs, b.outputs, frames);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        // For another parameter, or for re-sending, this run is left out. The time from t2 to t3
        // is then next to nothing, and trig_ratio is not reported.
        if (moved == kRotate) {
            for (int n = 0; n < kPairBlocks; ++n) {
                double setting = 0.0;
                brisomel::settingFromNormalised(kRotate, host.value(first + static_cast<std::size_t>(n)), setting);
                const brisomel::TurnCoefficients t = brisomel::turnCoefficients(setting);
                double cosine = t.c, sine = t.s;
                // Both results are forced to exist; otherwise the compiler could drop the
                // calculation whose time is wanted.
                benchmark::DoNotOptimize(cosine);
                benchmark::DoNotOptimize(sine);
                sink += cosine;
            }
        }
        const auto t3 = Clock::now();
        steady += t1 - t0;
        automated += t2 - t1;
        trig += t3 - t2;
    }
    benchmark::DoNotOptimize(sink);
    // The durations share one clock type, so their tick counts divide without conversion: 10 ms
    // steady and 12 ms automated give 1.20. A steady sum of zero leaves the counters out, and the
    // table then prints no verdict.
    const double base = static_cast<double>(steady.count());
    if (base > 0) {
        state.counters["paired_ratio"] = static_cast<double>(automated.count()) / base;
        if (moved == kRotate) state.counters["trig_ratio"] = static_cast<double>(trig.count()) / base;
    }
}

// ---- The core chain, one stereoDecoder call per frame --------------------------

void chainFrames(Decoder& d, const Buffers& b, float* left, float* right, int frames) {
    const float* w = b.inputs[0];
    const float* x = b.inputs[1];
    const float* y = b.inputs[2];
    const float* z = b.inputs[3];
    for (int i = 0; i < frames; ++i) {
        // The frame is widened into local doubles before the call, so nothing the decoder does to
        // its arguments can reach the shared input. The results are then read from the decoder's
        // own outputL and outputR and narrowed to float.
        double W = w[i], X = x[i], Y = y[i], Z = z[i];
        d.stereoDecoder(W, X, Y, Z);
        left[i] = static_cast<float>(d.outputL);
        right[i] = static_cast<float>(d.outputR);
    }
}

void chainSteady(benchmark::State& state, Case c, int frames) {
    // One decoder serves the whole run with its settings fixed beforehand, so the loop times the
    // per-sample chain without any parameter conversion.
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
            // The setting changes before the frame is decoded, the same order as in
            // brisomelChanging, and the cost of converting the normalised value is part of the
            // measured time.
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
    // Goes up with each stored setting, so a processBlock call sees a number it was not given
    // before. Without the increment, the changed Rotate would arrive under an old version number.
    uint64_t version = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            applyParameter(d, kRotate, track[k++ & 1023]);
            ++version;
            // The processor gets the four component channels and a block of one frame, so no call
            // can spread the cost of a new setting over several frames.
            const float* in[4] = {b.inputs[0] + i, b.inputs[1] + i, b.inputs[2] + i, b.inputs[3] + i};
            chain.processBlock(
                in, b.outputs[0] + i, b.outputs[1] + i, 1, [&](int) { return version; },
                [&]() -> const Decoder& { return d; });
        }
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// ---- The floors: the chain of the default settings as one 2x4 matrix --------

bool pluginUsesAvx2() {
    // Asks the block processor for its own choice, so the double floor, the memory pass and the
    // table's heading follow the instruction set the plug-in would run on.
    return brisomel::StereoChain::fastestInstructions() == brisomel::KernelInstructions::Avx2;
}

// The default settings' chain on the unit vectors: its matrix.
void defaultMatrix(double (&m)[2][4]) {
    // Feeding a 1 on input j and 0 elsewhere makes the two outputs column j of the matrix, row 0
    // for left and row 1 for right. This holds as long as the chain with default settings is
    // linear in its inputs and a frame does not depend on the one before.
    Decoder d = settingsOf(Case{"default", {}});
    for (int j = 0; j < 4; ++j) {
        double e[4] = {0.0, 0.0, 0.0, 0.0};
        e[j] = 1.0;
        d.stereoDecoder(e[0], e[1], e[2], e[3]);
        m[0][j] = d.outputL;
        m[1][j] = d.outputR;
    }
}

// In double, no fused multiply-add, on the instructions the plug-in picks
// (widest) or the baseline.
void floorMatrix(benchmark::State& state, int frames, bool widest) {
    double m[2][4];
    defaultMatrix(m);
    Buffers& b = buffers();
    // With widest false this is the baseline even on a processor with AVX2. Without AVX2 the two
    // floor rows run the same code. The choice is tested once per block inside the loop, not per
    // frame.
    const bool avx2 = widest && pluginUsesAvx2();
    for (auto _ : state) {
        if (avx2)
            floors::doubleMatrixAvx2(m, b.inputs, b.outputs[0], b.outputs[1], frames);
        else
            floors::doubleMatrixBaseline(m, b.inputs, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// In float with AVX2 and FMA: the processor's best for a 4-to-2 mix.
void floatFloor(benchmark::State& state, int frames) {
    // A skipped run stores no sample, so the table shows a dash in its float column and the
    // targets measured against the float floor are not printed at all.
    if (!floors::avx2AndFma()) {
        state.SkipWithError("no AVX2 and FMA on this processor");
        return;
    }
    double m[2][4];
    defaultMatrix(m);
    float f[2][4];
    // The matrix is worked out in double and rounded once, before the loop, so no conversion of
    // coefficients is timed.
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 4; ++j) f[r][j] = static_cast<float>(m[r][j]);
    Buffers& b = buffers();
    for (auto _ : state) {
        floors::floatMatrixAvx2Fma(f, b.inputs, b.outputs[0], b.outputs[1], frames);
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
            floors::memoryPassAvx2(b.inputs, b.outputs[0], b.outputs[1], frames);
        else
            floors::memoryPassBaseline(b.inputs, b.outputs[0], b.outputs[1], frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
}

// The block processor alone on the baseline instructions, for the ratios to
// the baseline floor.
void processorBaseline(benchmark::State& state, Case c, int frames) {
    const Decoder d = settingsOf(c);
    brisomel::StereoChain chain(brisomel::KernelInstructions::Baseline);
    // Must come before process, which is given no settings of its own. It runs outside the loop,
    // so deriving the coefficients is not part of this row.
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
    // Untimed blocks, as in the plug-in rows, so the peer is not charged for its first calls.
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
    // Static, so the module is loaded on the first call and shared by the rows with two and four
    // outputs. The instance below is new for each run.
    static std::unique_ptr<vsthost::PluginModule> module = vsthost::PluginModule::load(IEM_SCENE_ROTATOR, error);
    if (!module) {
        state.SkipWithError(("SceneRotator: " + error).c_str());
        return;
    }
    auto instance = lean::Plugin::create(*module, 48000.0, frames, error);
    if (!instance) {
        state.SkipWithError(("SceneRotator: " + error).c_str());
        return;
    }
    vsthost::SpeakerLayout in(-2, 4);
    vsthost::SpeakerLayout out(-2, outputs);
    // Here the parameters go in before start, unlike in startBrisomel, so the processing starts
    // out with the order and the angle already chosen.
    instance->setParameter(0, 0.25f);   // "1st"
    instance->setParameter(2, 0.625f);  // yaw +45 degrees
    instance->start(&in, &out);
    Buffers& b = buffers();
    // At 48 kHz, 200 blocks of 64 frames are 12,800 frames or about 0.27 s of signal; blocks of
    // 512 make about 2.1 s. The smaller block is the one to check if the ramp ever needs more
    // time.
    for (int i = 0; i < 200; ++i) instance->process(b.inputs, b.outputs, frames);
    vsthost::abi::Effect* e = instance->effect();
    // Read after the warm-up, so the difference taken at the end covers the timed blocks alone.
    // The count belongs to this thread, which means callbacks made on other threads are not in it.
    const uint64_t callsBefore = lean::Plugin::callbacksOnThisThread();
    for (auto _ : state) {
        e->processReplacing(e, b.inputs, b.outputs, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
    state.counters["host_calls_per_block"] =
        static_cast<double>(lean::Plugin::callbacksOnThisThread() - callsBefore) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// ---- The closing table -------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    bool ReportContext(const Context& context) override { return ConsoleReporter::ReportContext(context); }

    // Called by the library with finished runs: the single repetitions and, when there are
    // several, their aggregates. It files the wanted counters by name and then passes the runs on
    // to the console.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            // The registered name by itself. The full run name would add the minimum time and the
            // repetitions for the sweep, and the table's lookups would miss it.
            const std::string name = run.run_name.function_name;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            // Failed runs are not filed but still reach the console below. Of the aggregates the
            // median alone counts; a mean or a standard deviation let through here would overwrite
            // it.
            if (!run.error_occurred && (!aggregate || run.aggregate_name == "median")) {
                for (const char* key : {"paired_ratio", "trig_ratio"}) {
                    auto found = run.counters.find(key);
                    if (found == run.counters.end()) continue;
                    // The key joins name and counter, for instance "brisomel paired rotate/64
                    // paired_ratio", which counter() puts together in the same way.
                    Sample& s = counters_[name + " " + key];
                    if (aggregate) {
                        s.median = found->second.value;
                    } else {
                        s.sum += found->second.value;
                        ++s.count;
                    }
                }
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
            // The sweep registers 640 benchmarks, which would bury the console output, so those
            // runs are filed for the table but not printed. A batch made up of sweep runs leaves
            // nothing to pass on.
            if (name.rfind("sweep", 0) != 0) shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // Runs after the last benchmark, when the samples are complete; the table could not be printed
    // any earlier.
    void Finalize() override {
        ConsoleReporter::Finalize();
        printTable();
    }

private:
    struct Sample {
        double median = -1.0;
        double sum = 0.0;
        int count = 0;
        // Prefers the median and falls back on the mean when a benchmark ran without repetitions.
        // Runs of 0.4, 0.5 and 0.9 ns give the median 0.5, not the mean 0.6. With neither it
        // returns -1, which cannot be mistaken for a time.
        double value() const { return median >= 0.0 ? median : (count ? sum / count : -1.0); }
    };

    // Returns -1 for a row that has no sample, so callers must test for a positive value before
    // dividing.
    double ns(const std::string& row, int frames) const {
        auto it = samples_.find(row + "/" + std::to_string(frames));
        return it == samples_.end() ? -1.0 : it->second.value();
    }

    // Turns the -1 of a missing value into a dash. The format must take exactly one double, and
    // text beyond 31 characters is cut off.
    static std::string cell(double value, const char* format) {
        if (value < 0.0) return "-";
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    // One row: ns at 64 and 512 frames, then at 512 frames the multiples of
    // the float floor and of the double floor (or `floorKey`), and how many
    // times faster than `chainKey` it runs.
    void row(const std::string& label, const std::string& key, const std::string& chainKey,
             const std::string& floorKey = "floor") const {
        // With 0.5 ns in the row, 0.25 for the float floor and 6.0 for the chain, the cells read
        // 2.00 and 12.0. The floor columns grow as the row gets slower; the last one grows as it
        // gets faster. Where either side is missing, the cell is a dash.
        const double at64 = ns(key, 64);
        const double at512 = ns(key, 512);
        const double float512 = ns("float floor", 512);
        const double floor512 = ns(floorKey, 512);
        const double chain512 = chainKey.empty() ? -1.0 : ns(chainKey, 512);
        std::printf("%-50s %9s %9s %9s %9s %9s\n", label.c_str(), cell(at64, "%.3f").c_str(),
                    cell(at512, "%.3f").c_str(),
                    cell(at512 > 0 && float512 > 0 ? at512 / float512 : -1.0, "%.2f").c_str(),
                    cell(at512 > 0 && floor512 > 0 ? at512 / floor512 : -1.0, "%.2f").c_str(),
                    cell(at512 > 0 && chain512 > 0 ? chain512 / at512 : -1.0, "%.1f").c_str());
    }

    // A negative value means nothing was measured, and the target is then left out instead of
    // being reported as missed. A value equal to the limit counts as met.
    void verdict(const std::string& target, double value, double limit, const std::string& numbers) const {
        if (value < 0) return;
        std::printf("  [%s] %s: %s\n", value <= limit ? "met" : "MISSED", target.c_str(), numbers.c_str());
    }

    // The block size is fixed at 64 because registerAll registers the paired benchmarks at that
    // size alone.
    double counter(const std::string& row, const char* key) const {
        auto it = counters_.find(row + "/64 " + key);
        return it == counters_.end() ? -1.0 : it->second.value();
    }

    double ratio(const std::string& a, int aFrames, const std::string& b, int bFrames) const {
        const double x = ns(a, aFrames);
        const double y = ns(b, bFrames);
        return x > 0 && y > 0 ? x / y : -1.0;
    }

    // The plug-in's rows of one build: `prefix` is "brisomel" for this build's
    // module and "other brisomel" for the other build's.
    void pluginRows(const std::string& prefix, const std::string& build) const {
        // The label goes into the printed text only. The lookups use the prefix, which has to
        // match the one registerAll puts before the case names.
        const std::string tag = " [" + build + "]";
        row("Brisomel, default settings" + tag, prefix + " default", "chain default");
        row("Brisomel, rotate + decode" + tag, prefix + " rotate", "chain rotate");
        for (int m = 0; m < 4; ++m)
            row(std::string("Brisomel, all seven, ") + kMethodName[m] + tag,
                prefix + " all seven, " + kMethodName[m], std::string("chain all seven, ") + kMethodName[m]);
        row("Brisomel, all seven, dominance, MS" + tag, prefix + " all seven, dominance, MS",
            "chain all seven, dominance, MS");
        // The chain in the last column keeps its settings still, so the cost of the parameter
        // calls weighs on the plug-in's side alone. The next two rows work the same way.
        row("  Rotate moved before every block" + tag, prefix + " automated rotate", "chain rotate");
        row("  Pattern moved before every block" + tag, prefix + " automated pattern", "chain default");
        row("  all ten re-sent before every block" + tag, prefix + " resent default", "chain default");
    }

    void pluginTargets(const std::string& prefix, const std::string& build) const {
        const std::string tag = " [" + build + "]";
        // On a processor without AVX2 and FMA the float floor has no sample, so the targets that
        // divide by it go silent and those from the paired runs remain.
        const double d = ratio(prefix + " default", 512, "float floor", 512);
        verdict("default settings <= 1.8x float floor" + tag, d, 1.8, cell(d, "%.2fx"));
        const double r = ratio(prefix + " rotate", 512, "float floor", 512);
        verdict("rotate + decode <= 2.3x float floor" + tag, r, 2.3, cell(r, "%.2fx"));
        for (int m = 0; m < 4; ++m) {
            const double a = ratio(prefix + " all seven, " + kMethodName[m], 512, "float floor", 512);
            verdict(std::string("all seven, ") + kMethodName[m] + " <= 6x float floor" + tag, a, 6.0,
                    cell(a, "%.2fx"));
        }
        const double am = ratio(prefix + " all seven, dominance, MS", 512, "float floor", 512);
        verdict("all seven, dominance, MS <= 6x float floor" + tag, am, 6.0, cell(am, "%.2fx"));
        // Measured side by side on one instance (see brisomelPaired); the ns
        // rows above come from separate benchmarks.
        const double moved = counter(prefix + " paired rotate", "paired_ratio");
        const double trig = counter(prefix + " paired rotate", "trig_ratio");
        verdict("Rotate moved before every 64-frame block <= 1.3x steady" + tag, moved, 1.3,
                cell(moved, "%.2fx") + " side by side; the library's sine and cosine of the new angles alone: " +
                    cell(trig, "+%.2fx"));
        const double pattern = counter(prefix + " paired pattern", "paired_ratio");
        verdict("Pattern moved before every 64-frame block <= 1.3x steady" + tag, pattern, 1.3,
                cell(pattern, "%.2fx") + " side by side");
        const double resent = counter(prefix + " paired resent", "paired_ratio");
        verdict("all ten re-sent before every 64-frame block <= 1.3x steady" + tag, resent, 1.3,
                cell(resent, "%.2fx") + " side by side");
    }

    void printTable() const {
        std::printf("\nns per frame (median of the repetitions) at blocks of 64 and 512; at 512: x the float\n"
                    "floor (2x4 float matrix, AVX2 + FMA), x the double floor (2x4 double matrix, no FMA, on\n"
                    "the plug-in's instructions; baseline rows: on baseline), and chain / row\n");
        std::printf("kernels and double floor on %s instructions\n", pluginUsesAvx2() ? "AVX2" : "baseline");
        std::printf("%-50s %9s %9s %9s %9s %9s\n", "row", "64", "512", "x float", "x double", "chain/row");
        row("floor: 2x4 float matrix, AVX2 + FMA", "float floor", "chain default");
        row("floor: 2x4 double matrix", "floor", "chain default");
        // Named as its own floor, so its double column reads 1.00. The baseline processor rows
        // further down use the same floor.
        row("floor: 2x4 double matrix, baseline", "floor baseline", "chain default", "floor baseline");
        row("pass: 4 channels read, 2 written", "pass", "chain default");
        pluginRows("brisomel", thisBuild().label);
        if (otherBuild()) pluginRows("other brisomel", otherBuild()->label);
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
        row("block processor, baseline, default", "processor baseline default", "chain default", "floor baseline");
        row("block processor, baseline, rotate", "processor baseline rotate", "chain rotate", "floor baseline");
        for (int m = 0; m < 4; ++m)
            row(std::string("block processor, baseline, all seven, ") + kMethodName[m],
                std::string("processor baseline all seven, ") + kMethodName[m],
                std::string("chain all seven, ") + kMethodName[m], "floor baseline");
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
            // A pair with one side missing, as after a filter on the benchmark names, is passed
            // over and not counted as slow.
            if (fast <= 0 || slow <= 0) continue;
            ++measured;
            const double r = slow / fast;
            if (r < 10.0) ++below;
            // The first measured pair always replaces the starting -1; after that the smallest
            // speed-up wins. The index kept with it can be read back through the bits described at
            // combination().
            if (worst < 0 || r < worst) {
                worst = r;
                worstName = std::to_string(index);
            }
        }

        std::printf("\ntargets (blocks of 512 unless named)\n");
        pluginTargets("brisomel", thisBuild().label);
        if (otherBuild()) {
            pluginTargets("other brisomel", otherBuild()->label);
            // The kernels of both builds over the seven steady rows: the
            // geometric mean of the ratios, and the rows one by one.
            const char* const rows[] = {"default",          "rotate",           "all seven, dominance",
                                        "all seven, press", "all seven, push",  "all seven, focus",
                                        "all seven, dominance, MS"};
            double logSum = 0.0;
            int count = 0;
            std::string each;
            for (const char* r : rows) {
                // The other build's time over this build's, so a value above 1 means the other
                // build is slower.
                const double x = ratio("other brisomel " + std::string(r), 512, "brisomel " + std::string(r), 512);
                if (x <= 0) continue;
                // Summing logarithms gives the geometric mean, which treats opposite ratios alike:
                // 0.5 and 2.0 average to 1.0, where an arithmetic mean would say 1.25.
                logSum += std::log(x);
                ++count;
                each += (each.empty() ? "" : " ") + cell(x, "%.2f");
            }
            if (count > 0) {
                const double mean = std::exp(logSum / count);
                std::printf("  [%s] kernel speed, %s / %s: %.2f over %d rows (%s); the same within 0.9..1.1\n",
                            mean >= 0.9 && mean <= 1.1 ? "same" : "DIFFERS", otherBuild()->label.c_str(),
                            thisBuild().label.c_str(), mean, count, each.c_str());
            }
        }
        const double floor512 = ns("floor", 512);
        const double def = ns("brisomel default", 512);
        if (def > 0 && floor512 > 0)
            verdict("default settings <= 2x double floor", def / floor512, 2.0, cell(def / floor512, "%.2fx"));
        // The verdicts against the peers use this build's rotate row. The limit applies to our
        // time over theirs, while the printed factor is the inverse: a ratio of 0.25 shows as 4.0x
        // faster.
        const double rot = ns("brisomel rotate", 512);
        const double amb = ns("amb rotate decode", 512);
        const double iem2 = ns("iem 4 to 2", 512);
        const double iem4 = ns("iem 4 to 4", 512);
        if (rot > 0 && amb > 0)
            verdict("rotate + decode no slower than amb-plugins", rot / amb, 1.0,
                    cell(rot, "%.3f") + " vs " + cell(amb, "%.3f") + " ns (" + cell(amb / rot, "%.1fx faster") + ")");
        if (rot > 0 && iem2 > 0)
            verdict("rotate + decode no slower than IEM (4 in 2 out)", rot / iem2, 1.0,
                    cell(rot, "%.3f") + " vs " + cell(iem2, "%.3f") + " ns (" + cell(iem2 / rot, "%.1fx faster") + ")");
        if (rot > 0 && iem4 > 0)
            verdict("rotate + decode no slower than IEM (4 in 4 out)", rot / iem4, 1.0,
                    cell(rot, "%.3f") + " vs " + cell(iem4, "%.3f") + " ns (" + cell(iem4 / rot, "%.1fx faster") + ")");
        // The value judged is the number of combinations below 10x, and the limit is 0, so a
        // single slow one misses the target. The guard matters: with nothing measured that number
        // would also be 0 and would read as met.
        if (measured > 0)
            verdict("every steady combination >= 10x faster than the chain", below, 0,
                    std::to_string(measured) + " combinations, worst " + cell(worst, "%.1fx") + " (combination " +
                        worstName + "), " + std::to_string(below) + " below 10x");
        const double change = ns("brisomel changing", 512);
        const double chainChange = ns("chain changing", 512);
        const double processorChange = ns("processor changing", 512);
        if (change > 0 && chainChange > 0)
            verdict("a setting changing every frame no slower than the chain (plug-in, host calls included)",
                    change / chainChange, 1.0, cell(change, "%.2f") + " vs " + cell(chainChange, "%.2f") + " ns");
        if (processorChange > 0 && chainChange > 0)
            verdict("a setting changing every frame no slower than the chain (block processor alone)",
                    processorChange / chainChange, 1.0,
                    cell(processorChange, "%.2f") + " vs " + cell(chainChange, "%.2f") + " ns");
    }

    // Keyed by the registered name with its block size, such as "floor/512"; the map below adds a
    // space and the counter's name.
    std::map<std::string, Sample> samples_;
    std::map<std::string, Sample> counters_;
};

// The names made here must match the keys in printTable, pluginRows and pluginTargets letter for
// letter, including the "/64" or "/512" at the end. Nothing checks this: a mismatch shows up as
// dashes and absent verdicts.
void registerAll() {
    std::vector<Case> cases = {{"default", {}}, {"rotate", {{kRotate, 0.375f}}}};
    for (int m = 0; m < 4; ++m) cases.push_back(allSeven(m, false));
    cases.push_back(allSeven(0, true));
    const Case defaults{"default", {}};
    const Case rotate{"rotate", {{kRotate, 0.375f}}};

    for (int frames : kBlockSizes) {
        const std::string n = "/" + std::to_string(frames);
        // One pass for this build's module and a second if another is named. The second differs in
        // the name's prefix and in the flag that picks the module.
        for (int other = 0; other < (otherBuild() ? 2 : 1); ++other) {
            const std::string prefix = other ? "other brisomel " : "brisomel ";
            for (const Case& c : cases)
                benchmark::RegisterBenchmark((prefix + c.name + n).c_str(), brisomelSteady, c, frames, other != 0);
            benchmark::RegisterBenchmark((prefix + "automated rotate" + n).c_str(), brisomelAutomated, rotate,
                                         frames, int{kRotate}, other != 0);
            benchmark::RegisterBenchmark((prefix + "automated pattern" + n).c_str(), brisomelAutomated, defaults,
                                         frames, int{kPattern}, other != 0);
            benchmark::RegisterBenchmark((prefix + "resent default" + n).c_str(), brisomelAutomated, defaults,
                                         frames, -1, other != 0);
            // The paired targets are stated for blocks of 64 frames, and counter() looks there
            // alone, so running these at 512 would add time without adding to the table.
            if (frames == 64) {
                benchmark::RegisterBenchmark((prefix + "paired rotate" + n).c_str(), brisomelPaired, rotate, frames,
                                             int{kRotate}, other != 0);
                benchmark::RegisterBenchmark((prefix + "paired pattern" + n).c_str(), brisomelPaired, defaults,
                                             frames, int{kPattern}, other != 0);
                benchmark::RegisterBenchmark((prefix + "paired resent" + n).c_str(), brisomelPaired, defaults,
                                             frames, -1, other != 0);
            }
        }
        for (const Case& c : cases) {
            benchmark::RegisterBenchmark(("chain " + c.name + n).c_str(), chainSteady, c, frames);
            benchmark::RegisterBenchmark(("processor baseline " + c.name + n).c_str(), processorBaseline, c, frames);
        }
        benchmark::RegisterBenchmark(("brisomel changing" + n).c_str(), brisomelChanging, frames);
        benchmark::RegisterBenchmark(("chain changing" + n).c_str(), chainChanging, frames);
        benchmark::RegisterBenchmark(("processor changing" + n).c_str(), processorChanging, frames);
        benchmark::RegisterBenchmark(("brisomel one-frame calls" + n).c_str(), brisomelOneFrameCalls, frames);
        benchmark::RegisterBenchmark(("brisomel setParameter only" + n).c_str(), brisomelSetParameterOnly, frames);
        benchmark::RegisterBenchmark(("float floor" + n).c_str(), floatFloor, frames);
        // The last argument asks for the plug-in's instruction set; the next line registers the
        // same matrix held to the baseline.
        benchmark::RegisterBenchmark(("floor" + n).c_str(), floorMatrix, frames, true);
        benchmark::RegisterBenchmark(("floor baseline" + n).c_str(), floorMatrix, frames, false);
        benchmark::RegisterBenchmark(("pass" + n).c_str(), passFourToTwo, frames);
        benchmark::RegisterBenchmark(("amb rotate decode" + n).c_str(), ambRotateDecode, frames);
        benchmark::RegisterBenchmark(("iem 4 to 2" + n).c_str(), iemRotate, frames, 2);
        benchmark::RegisterBenchmark(("iem 4 to 4" + n).c_str(), iemRotate, frames, 4);
    }
    // The sweep runs at 512 frames, the size the table reads. With 640 benchmarks, three
    // repetitions and at least 0.01 s for each, it takes some 19 s or more of measured time;
    // longer runs would multiply that.
    for (int index : sweepIndices()) {
        const Case c = combination(index);
        const std::string i = std::to_string(index);
        benchmark::RegisterBenchmark(("sweep brisomel " + i + "/512").c_str(), brisomelSteady, c, 512, false)
            ->MinTime(0.01)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("sweep chain " + i + "/512").c_str(), chainSteady, c, 512)
            ->MinTime(0.01)
            ->Repetitions(3);
    }
}

}  // namespace

// Initialize takes the library's own options out of the arguments, and anything left over ends the
// program with status 1 before a benchmark runs. The reporter passed in takes the place of the
// default console output, and its Finalize prints the closing table. A missed target does not
// change the exit status.
int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// What hosts feel of the built plug-ins: each format's own process call
// beside the engine's block, and many instances in one process.
//
// The entries: each format's module is loaded through its exported entry and
// driven by a lean host (FormatHosts.h, LeanHost.h) whose records are made
// once.  Each repetition times kBlocks engine blocks, then kBlocks calls of
// the format's entry on the same frames and buffers, then both again, so a
// change of clock speed falls on both alike; the row's ratio is format time
// / engine time, its median over the repetitions (the range beside it).  The
// engine is DecoderEngine itself, at the defaults, in the input convention
// the format starts in.
//
// The instances: 64 instances of one format, each on its own four input and
// two output channels, processed one after the other at 64 frames, beside one
// instance alone on its channels; the ratio is the time per instance per
// block of the 64 over that of the one.  Memory: the growth of the process's
// resident memory over the 64 instances (created, activated and run once),
// divided by 64; the IEM SceneRotator (VST 2.4) beside them.
//
//   brisomel_format_bench VST2 LV2BUNDLE CLAP VST3 SCENEROTATOR [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRISOMEL_COUNTING 1
#endif

#include "DecoderEngine.h"
#include "FormatHosts.h"
#include "LeanHost.h"
#include "Parameters.h"
#include "PluginHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlocks = 2048;
constexpr int kMaxFrames = 512;
constexpr int kInstances = 64;

// Four input and two output channels of noise, each its own allocation.
struct Stream {
    explicit Stream(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
        for (auto& c : in) {
            c.resize(kMaxFrames);
            for (float& s : c) s = audio(rng);
        }
        for (auto& c : out) c.assign(kMaxFrames, 0.0f);
        for (int c = 0; c < 4; ++c) channels.inputs[c] = in[c].data();
        for (int c = 0; c < 2; ++c) channels.outputs[c] = out[c].data();
        // VST 2.4 hands the effect as many outputs as it declares.
        for (int c = 0; c < 4; ++c) vstIn[c] = in[c].data();
        for (int c = 0; c < 2; ++c) vstOut[c] = out[c].data();
        spare.assign(kMaxFrames, 0.0f);
        for (int c = 2; c < 8; ++c) vstOut[c] = spare.data();
        for (int c = 4; c < 8; ++c) vstIn[c] = spare.data();
    }
    std::vector<float> in[4];
    std::vector<float> out[2];
    std::vector<float> spare;
    formats::Channels channels{};
    float* vstIn[8];
    float* vstOut[8];
};

template <class F>
double timeBlocks(F&& f, int blocks) {
    const auto t0 = Clock::now();
    for (int i = 0; i < blocks; ++i) {
        f();
        asm volatile("" ::: "memory");
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

struct Result {
    std::string name;
    double target;
    std::vector<double> ratios;
    std::vector<double> aNs, bNs;  // per block: the row's, the reference's
};

double median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One repetition of a row: `row` and `reference` timed alternately, twice.
template <class Row, class Reference>
void pair(Result& r, Row&& row, Reference&& reference, int blocks, int perCall = 1) {
    double a = 0.0, b = 0.0;
    for (int k = 0; k < 2; ++k) {
        b += timeBlocks(reference, blocks);
        a += timeBlocks(row, blocks);
    }
    r.ratios.push_back(a / b);
    r.aNs.push_back(a / (2.0 * blocks * perCall));
    r.bNs.push_back(b / (2.0 * blocks * perCall));
}

void printRow(const Result& r) {
    const double m = median(r.ratios);
    const auto [lo, hi] = std::minmax_element(r.ratios.begin(), r.ratios.end());
    std::printf("%-52s %9.1f %9.1f %8.3f  %.3f-%.3f\n", r.name.c_str(), median(r.aNs), median(r.bNs), m, *lo, *hi);
}

void printVerdict(const Result& r, const char* unit) {
    const double m = median(r.ratios);
    const auto [lo, hi] = std::minmax_element(r.ratios.begin(), r.ratios.end());
    std::printf("  [%s] %s <= %.2fx %s: %.3fx (%.3f-%.3f over %zu repetitions)\n", m <= r.target ? "met" : "MISSED",
                r.name.c_str(), r.target, unit, m, *lo, *hi, r.ratios.size());
}

brisomel::InputConvention defaultConvention() {
    return static_cast<brisomel::InputConvention>(
        static_cast<int>(brisomel::parameterInfo(brisomel::kInputConvention).defaultValue));
}

// A VST 2.4 instance on its stream.
struct Vst2Instance {
    std::unique_ptr<lean::Plugin> plugin;
    Stream* stream;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s VST2 LV2BUNDLE CLAP VST3 SCENEROTATOR [repetitions]\n", argv[0]);
        return 2;
    }
    const std::string vst2Path = argv[1], lv2Bundle = std::string(argv[2]) + "/", clapPath = argv[3],
                      vst3Path = argv[4], iemPath = argv[5];
    const int repetitions = argc > 6 ? std::max(3, std::atoi(argv[6])) : 15;

    std::string error;
    auto vst2Module = vsthost::PluginModule::load(vst2Path, error);
    if (!vst2Module) {
        std::fprintf(stderr, "VST 2.4: %s\n", error.c_str());
        return 1;
    }
    auto iemModule = vsthost::PluginModule::load(iemPath, error);

    // ---- The entries, each at 32 and 64 frames beside the engine.
    Stream stream(1);
    auto vst2 = lean::Plugin::create(*vst2Module, 48000.0, kMaxFrames, error);
    if (!vst2) {
        std::fprintf(stderr, "VST 2.4: %s\n", error.c_str());
        return 1;
    }
    vst2->start();
    auto lv2 = formats::Lv2Instance::create(lv2Bundle, stream.channels, kMaxFrames, error);
    if (!lv2) std::fprintf(stderr, "LV2: %s\n", error.c_str());
    auto clap = formats::ClapInstance::create(clapPath, stream.channels, kMaxFrames, error);
    if (!clap) std::fprintf(stderr, "CLAP: %s\n", error.c_str());
    auto vst3 = formats::Vst3Instance::create(vst3Path, stream.channels, kMaxFrames, error);
    if (!vst3) std::fprintf(stderr, "VST 3: %s\n", error.c_str());
    if (!lv2 || !clap || !vst3) return 1;

    brisomel::DecoderEngine fuma(brisomel::InputConvention::Fuma);
    brisomel::DecoderEngine newer(defaultConvention());
    const float* const inputs[4] = {stream.channels.inputs[0], stream.channels.inputs[1], stream.channels.inputs[2],
                                    stream.channels.inputs[3]};
    float* left = stream.channels.outputs[0];
    float* right = stream.channels.outputs[1];
    vsthost::abi::Effect* effect = vst2->effect();

    struct EntryRow {
        Result result;
        int frames;
        int kind;
    };
    std::vector<EntryRow> rows;
    const char* const names[] = {"VST 2.4 processReplacing", "LV2 run, control ports connected",
                                 "CLAP process, empty input queue", "CLAP process, one parameter event",
                                 "VST 3 process, empty change list", "VST 3 process, one change point"};
    for (int frames : {32, 64})
        for (int kind = 0; kind < 6; ++kind)
            rows.push_back({Result{std::string(names[kind]) + ", " + std::to_string(frames) + " frames", 1.15, {}, {}, {}},
                            frames, kind});

    auto runEntry = [&](EntryRow& row) {
        const int n = row.frames;
        brisomel::DecoderEngine& engine = row.kind == 0 ? fuma : newer;
        auto reference = [&] { engine.process(inputs, left, right, n); };
        switch (row.kind) {
            case 0: pair(row.result, [&] { effect->processReplacing(effect, stream.vstIn, stream.vstOut, n); }, reference, kBlocks); break;
            case 1: pair(row.result, [&] { lv2->run(static_cast<uint32_t>(n)); }, reference, kBlocks); break;
            case 2:
                clap->useOneEvent(false);
                pair(row.result, [&] { clap->process(static_cast<uint32_t>(n)); }, reference, kBlocks);
                break;
            case 3:
                clap->useOneEvent(true);
                pair(row.result, [&] { clap->process(static_cast<uint32_t>(n)); }, reference, kBlocks);
                clap->useOneEvent(false);
                break;
            case 4:
                vst3->useOnePoint(false);
                pair(row.result, [&] { vst3->process(n); }, reference, kBlocks);
                break;
            case 5:
                vst3->useOnePoint(true);
                pair(row.result, [&] { vst3->process(n); }, reference, kBlocks);
                vst3->useOnePoint(false);
                break;
        }
    };
    // Under callgrind (BRISOMEL_BENCH_COUNT=calls): each row's calls and the
    // engine's blocks beside them counted apart, one dump each, and nothing
    // timed.  bench/count-entries.sh reads the dumps.
    if (const char* counting = std::getenv("BRISOMEL_BENCH_COUNT")) {
#ifdef BRISOMEL_COUNTING
        const int calls = std::max(1, std::atoi(counting));
        for (auto& row : rows) {
            Result scratch{row.result.name, 0.0, {}, {}, {}};
            std::swap(scratch, row.result);
            runEntry(row);  // warm-up
            const int n = row.frames;
            brisomel::DecoderEngine& engine = row.kind == 0 ? fuma : newer;
            CALLGRIND_ZERO_STATS;
            for (int i = 0; i < calls; ++i) engine.process(inputs, left, right, n);
            const std::string engineDump = "engine: " + row.result.name;
            CALLGRIND_DUMP_STATS_AT(engineDump.c_str());
            if (row.kind == 3) clap->useOneEvent(true);
            if (row.kind == 5) vst3->useOnePoint(true);
            CALLGRIND_ZERO_STATS;
            for (int i = 0; i < calls; ++i) {
                switch (row.kind) {
                    case 0: effect->processReplacing(effect, stream.vstIn, stream.vstOut, n); break;
                    case 1: lv2->run(static_cast<uint32_t>(n)); break;
                    case 2:
                    case 3: clap->process(static_cast<uint32_t>(n)); break;
                    default: vst3->process(n); break;
                }
            }
            const std::string formatDump = "format: " + row.result.name;
            CALLGRIND_DUMP_STATS_AT(formatDump.c_str());
            clap->useOneEvent(false);
            vst3->useOnePoint(false);
        }
        // Rotate moved before every 64-frame block against the same blocks
        // with Rotate steady: what a moved Rotate costs, by function.
        {
            const int rotate = brisomel::kRotate;
            std::vector<float> track(1024);
            std::mt19937 rng(11);
            std::uniform_real_distribution<float> v(0.0f, 1.0f);
            for (float& x : track) x = v(rng);
            effect->setParameter(effect, rotate, 0.375f);
            for (int i = 0; i < 8; ++i) effect->processReplacing(effect, stream.vstIn, stream.vstOut, 64);
            CALLGRIND_ZERO_STATS;
            for (int i = 0; i < calls; ++i) effect->processReplacing(effect, stream.vstIn, stream.vstOut, 64);
            CALLGRIND_DUMP_STATS_AT("engine: VST 2.4, Rotate moved before every 64-frame block");
            CALLGRIND_ZERO_STATS;
            for (int i = 0; i < calls; ++i) {
                effect->setParameter(effect, rotate, track[static_cast<std::size_t>(i) & 1023]);
                effect->processReplacing(effect, stream.vstIn, stream.vstOut, 64);
            }
            CALLGRIND_DUMP_STATS_AT("format: VST 2.4, Rotate moved before every 64-frame block");
        }
        return 0;
#else
        (void)counting;
        std::fprintf(stderr, "built without valgrind's callgrind.h: nothing counted\n");
        return 1;
#endif
    }

    // Warm-up, then the repetitions with the rows in a new order each time.
    for (auto& row : rows) runEntry(row);
    for (auto& row : rows) row.result = Result{row.result.name, row.result.target, {}, {}, {}};
    std::mt19937 shuffle(5);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int rep = 0; rep < repetitions; ++rep) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (std::size_t i : order) runEntry(rows[i]);
    }

    // ---- Many instances.
    struct InstanceRow {
        Result result;
        double bytesPerInstance = -1.0;
        double heapPerInstance = -1.0;
    };
    std::vector<InstanceRow> instanceRows;
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < kInstances; ++i) streams.push_back(std::make_unique<Stream>(100u + static_cast<unsigned>(i)));
    Stream alone(99);
    constexpr int n = 64;
    const int rounds = kBlocks / 8;

    // Makes kInstances instances with `create` (then runs each once) and one
    // more on `alone`; times them; measures the memory of the 64.
    auto instances = [&](const std::string& name, auto create, auto process) {
        InstanceRow row{Result{name, 1.2, {}, {}, {}}, -1.0, -1.0};
        auto single = create(alone);
        if (!single) {
            std::fprintf(stderr, "%s: no instance\n", name.c_str());
            return row;
        }
        process(*single, n);
        const std::size_t before = formats::residentBytes();
        const std::size_t heapBefore = formats::heapBytes();
        std::vector<decltype(single)> many;
        for (int i = 0; i < kInstances; ++i) {
            many.push_back(create(*streams[static_cast<std::size_t>(i)]));
            if (!many.back()) return row;
            process(*many.back(), n);
        }
        const std::size_t after = formats::residentBytes();
        row.bytesPerInstance = (static_cast<double>(after) - static_cast<double>(before)) / kInstances;
        row.heapPerInstance =
            (static_cast<double>(formats::heapBytes()) - static_cast<double>(heapBefore)) / kInstances;
        for (int rep = 0; rep <= repetitions; ++rep) {
            Result r{name, 1.2, {}, {}, {}};
            pair(
                r,
                [&] {
                    for (auto& instance : many) process(*instance, n);
                },
                [&] {
                    for (int i = 0; i < kInstances; ++i) process(*single, n);
                },
                rounds, kInstances);
            if (rep == 0) continue;  // warm-up
            row.result.ratios.push_back(r.ratios[0]);
            row.result.aNs.push_back(r.aNs[0]);
            row.result.bNs.push_back(r.bNs[0]);
        }
        return row;
    };

    instanceRows.push_back(instances(
        "64 instances, VST 2.4 processReplacing",
        [&](Stream& s) {
            auto p = lean::Plugin::create(*vst2Module, 48000.0, kMaxFrames, error);
            if (!p) return std::unique_ptr<Vst2Instance>();
            p->start();
            return std::make_unique<Vst2Instance>(Vst2Instance{std::move(p), &s});
        },
        [](Vst2Instance& p, int frames) { p.plugin->process(p.stream->vstIn, p.stream->vstOut, frames); }));
    instanceRows.push_back(instances(
        "64 instances, LV2 run",
        [&](Stream& s) { return formats::Lv2Instance::create(lv2Bundle, s.channels, kMaxFrames, error); },
        [](formats::Lv2Instance& p, int frames) { p.run(static_cast<uint32_t>(frames)); }));
    instanceRows.push_back(instances(
        "64 instances, CLAP process",
        [&](Stream& s) { return formats::ClapInstance::create(clapPath, s.channels, kMaxFrames, error); },
        [](formats::ClapInstance& p, int frames) { p.process(static_cast<uint32_t>(frames)); }));
    instanceRows.push_back(instances(
        "64 instances, VST 3 process",
        [&](Stream& s) { return formats::Vst3Instance::create(vst3Path, s.channels, kMaxFrames, error); },
        [](formats::Vst3Instance& p, int frames) { p.process(frames); }));

    // The SceneRotator's memory per instance (first order, four in, two out).
    double iemBytes = -1.0, iemHeap = -1.0;
    if (iemModule) {
        auto make = [&] {
            auto p = lean::Plugin::create(*iemModule, 48000.0, kMaxFrames, error);
            if (!p) return p;
            vsthost::SpeakerLayout in(-2, 4), out(-2, 2);
            p->setParameter(0, 0.25f);
            p->start(&in, &out);
            return p;
        };
        auto first = make();
        if (first) {
            first->process(alone.vstIn, alone.vstOut, n);
            const std::size_t before = formats::residentBytes();
            const std::size_t heapBefore = formats::heapBytes();
            std::vector<std::unique_ptr<lean::Plugin>> many;
            for (int i = 0; i < kInstances; ++i) {
                many.push_back(make());
                if (many.back()) many.back()->process(streams[static_cast<std::size_t>(i)]->vstIn,
                                                      streams[static_cast<std::size_t>(i)]->vstOut, n);
            }
            iemBytes = (static_cast<double>(formats::residentBytes()) - static_cast<double>(before)) / kInstances;
            iemHeap = (static_cast<double>(formats::heapBytes()) - static_cast<double>(heapBefore)) / kInstances;
        }
    }

    // ---- The tables.
    std::printf("\nEach format's own call beside the engine's block (ns per call, medians of %d repetitions)\n",
                repetitions);
    std::printf("%-52s %9s %9s %8s  %s\n", "row", "format", "engine", "x engine", "range");
    for (const auto& row : rows) printRow(row.result);
    std::printf("\n64 instances at 64 frames, each on its own channels, beside one alone (ns per instance per block)\n");
    std::printf("%-52s %9s %9s %8s  %s\n", "row", "64", "one", "x one", "range");
    for (const auto& row : instanceRows)
        if (!row.result.ratios.empty()) printRow(row.result);
    std::printf("\nmemory per further instance, of 64 created, activated and run once (kB)\n");
    std::printf("%-52s %9s %9s\n", "row", "heap", "resident");
    for (const auto& row : instanceRows)
        std::printf("%-52s %9.1f %9.1f\n", row.result.name.c_str() + std::string("64 instances, ").size(),
                    row.heapPerInstance / 1024.0, row.bytesPerInstance / 1024.0);
    std::printf("%-52s %9.1f %9.1f\n", "IEM SceneRotator (VST 2.4), first order", iemHeap / 1024.0,
                iemBytes / 1024.0);

    std::printf("\ntargets\n");
    for (const auto& row : rows) printVerdict(row.result, "the engine's block");
    for (const auto& row : instanceRows)
        if (!row.result.ratios.empty()) printVerdict(row.result, "one instance alone, per instance per block");
    return 0;
}

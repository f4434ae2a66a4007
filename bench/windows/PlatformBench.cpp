// brisomel-platform-bench: one program built for Linux and for Windows, so
// that the two builds of the VST 2.4 module can be set side by side on the
// same machine (the Windows one under Wine).
//
//   brisomel-platform-bench timings <module>          the audio-path rows: ns per frame,
//                                                     blocks of 512, one line per row
//   brisomel-platform-bench outputs <module> <file>   the sines and cosines of the angles the
//                                                     chain takes, and the module's output for
//                                                     sweeps of every setting, written raw
//   brisomel-platform-bench compare <file> <file>     how often and by how much two such files differ
//
// Every input is generated here with integer arithmetic only, so both builds
// see the same bits.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Decoder.h"
#include "PluginHost.h"

namespace {

constexpr int kChannels = 6;
constexpr int kBlock = 512;

// Normalised values set in order; the rows of the audio-path bench.
struct Row {
    const char* name;
    std::vector<std::pair<int, float>> values;
};

std::vector<Row> rows() {
    const std::vector<std::pair<int, float>> seven = {{3, 0.375f}, {4, 0.45f}, {5, 0.55f}, {6, 0.7f},
                                                      {8, 0.25f},  {9, 0.125f}};
    auto allSeven = [&](float method, bool ms) {
        auto values = seven;
        values.push_back({7, method});
        if (ms) values.push_back({0, 0.9f});
        return values;
    };
    return {{"default", {}},
            {"rotate", {{3, 0.375f}}},
            {"all seven, dominance", allSeven(0.1f, false)},
            {"all seven, press", allSeven(0.35f, false)},
            {"all seven, push", allSeven(0.65f, false)},
            {"all seven, focus", allSeven(0.9f, false)},
            {"all seven, dominance, MS", allSeven(0.1f, true)}};
}

// A float in [-1, 1) from a 32-bit linear congruential sequence.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }
};

struct Instance {
    vsthost::HostCallback host;
    std::unique_ptr<vsthost::PluginInstance> plugin;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;

    Instance(const vsthost::PluginModule& module, int frames) {
        std::string error;
        plugin = vsthost::PluginInstance::create(module, host, error);
        if (!plugin || !plugin->start(48000.0, frames)) {
            std::fprintf(stderr, "brisomel-platform-bench: no instance: %s\n", error.c_str());
            std::exit(1);
        }
        in.assign(kChannels, std::vector<float>(static_cast<size_t>(frames), 0.0f));
        out = in;
        for (int c = 0; c < kChannels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
    }
    void set(int index, float value) { plugin->effect()->setParameter(plugin->effect(), index, value); }
    void process(int frames) { plugin->processReplacing(inPtr.data(), outPtr.data(), frames); }
};

std::unique_ptr<vsthost::PluginModule> loadModule(const char* path) {
    std::string error;
    auto module = vsthost::PluginModule::load(path, error);
    if (!module) {
        std::fprintf(stderr, "brisomel-platform-bench: %s\n", error.c_str());
        std::exit(1);
    }
    return module;
}

int timings(const char* path) {
    auto module = loadModule(path);
    for (const Row& row : rows()) {
        Instance instance(*module, kBlock);
        Noise noise{7};
        for (int c = 0; c < 4; ++c)
            for (float& sample : instance.in[c]) sample = noise.next() * 0.5f;
        for (const auto& value : row.values) instance.set(value.first, value.second);
        for (int i = 0; i < 200; ++i) instance.process(kBlock);
        // The fastest of 15 runs of 400 blocks each: what the row costs when
        // nothing else gets in the way.
        double best = 1e300;
        for (int run = 0; run < 15; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 400; ++i) instance.process(kBlock);
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, ns / (400.0 * kBlock));
        }
        std::printf("%s\t%.4f\n", row.name, best);
    }
    return 0;
}

bool writeAll(std::FILE* file, const void* data, size_t bytes) { return std::fwrite(data, 1, bytes, file) == bytes; }

int outputs(const char* path, const char* outPath) {
    std::FILE* file = std::fopen(outPath, "wb");
    if (!file) return 1;
    // The sines and cosines the turns take: every angle a VST 2.4 value of
    // k / 65536 maps to (180 - 360 v degrees), through the core's degRad.
    Decoder d{};
    std::vector<double> trig;
    for (uint32_t k = 0; k <= 65536; ++k) {
        const float v = static_cast<float>(k) / 65536.0f;
        const double radians = d.degRad(180.0 - 360.0 * static_cast<double>(v));
        trig.push_back(std::sin(radians));
        trig.push_back(std::cos(radians));
    }
    const uint32_t trigCount = static_cast<uint32_t>(trig.size());
    bool ok = writeAll(file, &trigCount, 4) && writeAll(file, trig.data(), trig.size() * 8);

    // The module's left and right over 64 frames of noise, for each of 1001
    // values of each parameter in turn, the others at "all seven, press".
    auto module = loadModule(path);
    constexpr int kFrames = 64;
    const std::vector<std::pair<int, float>> base = rows()[3].values;
    std::vector<float> samples;
    for (int parameter = 0; parameter < 10; ++parameter)
        for (int k = 0; k <= 1000; ++k) {
            Instance instance(*module, kFrames);
            Noise noise{static_cast<uint32_t>(parameter * 1001 + k + 1)};
            for (int c = 0; c < 4; ++c)
                for (float& sample : instance.in[c]) sample = noise.next();
            for (const auto& value : base) instance.set(value.first, value.second);
            instance.set(parameter, static_cast<float>(k) / 1000.0f);
            instance.process(kFrames);
            samples.insert(samples.end(), instance.out[0].begin(), instance.out[0].end());
            samples.insert(samples.end(), instance.out[1].begin(), instance.out[1].end());
        }
    const uint32_t sampleCount = static_cast<uint32_t>(samples.size());
    ok = ok && writeAll(file, &sampleCount, 4) && writeAll(file, samples.data(), samples.size() * 4);
    return std::fclose(file) == 0 && ok ? 0 : 1;
}

// Distance in units in the last place between two finite values of one sign convention.
template <class Bits, class Value>
int64_t ulps(Value a, Value b) {
    Bits x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const Bits sign = Bits(1) << (8 * sizeof(Bits) - 1);
    auto ordered = [sign](Bits v) {
        const auto size = static_cast<int64_t>(v & ~sign);
        return (v & sign) ? -size : size;
    };
    const int64_t d = ordered(x) - ordered(y);
    return d < 0 ? -d : d;
}

template <class Value>
bool readSection(std::FILE* file, std::vector<Value>& values) {
    uint32_t count = 0;
    if (std::fread(&count, 4, 1, file) != 1) return false;
    values.resize(count);
    return std::fread(values.data(), sizeof(Value), count, file) == count;
}

// How many differ, and how: by one unit in the last place, or near zero
// (below 1e-10 in size, where a sine or cosine of a multiple of 90 degrees
// lands), where the units in the last place say little.
template <class Bits, class Value>
void report(const char* what, const std::vector<Value>& a, const std::vector<Value>& b) {
    size_t differ = 0, byOneUnit = 0, nearZero = 0;
    int64_t worst = 0;
    double largest = 0.0, largestRelative = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(Value)) == 0) continue;
        ++differ;
        const double size = std::max(std::fabs(static_cast<double>(a[i])), std::fabs(static_cast<double>(b[i])));
        const double gap = std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
        largest = std::max(largest, gap);
        if (size > 0) largestRelative = std::max(largestRelative, gap / size);
        if (size < 1e-10) {
            ++nearZero;
            continue;
        }
        const int64_t units = ulps<Bits>(a[i], b[i]);
        worst = std::max(worst, units);
        if (units == 1) ++byOneUnit;
    }
    std::printf("%s: %zu values, %zu differ (%.4f%%): %zu by one unit in the last place, %zu near zero, "
                "elsewhere at most %lld units; at most %.3g apart (%.3g of the value)\n",
                what, a.size(), differ, a.empty() ? 0.0 : 100.0 * static_cast<double>(differ) / static_cast<double>(a.size()),
                byOneUnit, nearZero, static_cast<long long>(worst), largest, largestRelative);
}

int compare(const char* pathA, const char* pathB) {
    std::FILE* a = std::fopen(pathA, "rb");
    std::FILE* b = std::fopen(pathB, "rb");
    std::vector<double> trigA, trigB;
    std::vector<float> outA, outB;
    if (!a || !b || !readSection(a, trigA) || !readSection(b, trigB) || !readSection(a, outA) ||
        !readSection(b, outB) || trigA.size() != trigB.size() || outA.size() != outB.size()) {
        std::fprintf(stderr, "brisomel-platform-bench: the files do not hold the same cases\n");
        return 1;
    }
    std::fclose(a);
    std::fclose(b);
    report<uint64_t>("sine and cosine of the turns' angles (double)", trigA, trigB);
    report<uint32_t>("the VST 2.4 module's output (float)", outA, outB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "timings") == 0) return timings(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "outputs") == 0) return outputs(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: brisomel-platform-bench timings <module>\n"
                 "       brisomel-platform-bench outputs <module> <file>\n"
                 "       brisomel-platform-bench compare <file> <file>\n");
    return 2;
}

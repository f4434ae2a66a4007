// brisomel-host render: streams a first-order B-format file through a
// plug-in, block by block, and writes the plug-in's first outputs as a WAV.
// Memory stays bounded by the block size whatever the file's length.
#include "Command.h"
#include "HostedPlugin.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr int32_t kMaxBlock = 65536;
constexpr int32_t kMaxChannels = hostplug::kMaxChannels;

enum class Encoding { Auto, Wxyz, Ambix, Fuma };

struct Assignment {
    std::string key;  // a parameter name or index, as typed
    double value = 0.0;
};

struct Options {
    std::string plugin, input, output;
    int32_t block = 512;
    long rate = 0;  // 0: the input file's rate
    int32_t outputs = 0;  // 0: 2 if the plug-in has two, else all it has
    Encoding encoding = Encoding::Auto;
    int format = SF_FORMAT_FLOAT;
    const char* formatName = "32-bit float";
    long warmup = 0;
    std::vector<Assignment> assignments;
};

void usage() {
    std::fprintf(stderr,
                 "usage: brisomel-host render <plugin> <in.wav> <out.wav> [options]\n"
                 "  --block N          frames per processing call (default 512, at most %d)\n"
                 "  --rate R           sample rate told to the plug-in and written to the output\n"
                 "                     (default: the input's; no resampling is done)\n"
                 "  --set NAME=V       set a parameter by its exact name to the normalised value V (0..1)\n"
                 "  --set INDEX=V      the same by parameter index; repeat --set as needed\n"
                 "  --outputs N        write the plug-in's first N outputs (default 2)\n"
                 "  --format F         input encoding: wxyz (W at 1/sqrt2, X, Y, Z), ambix (ACN W Y Z X, SN3D),\n"
                 "                     fuma (.amb: W X Y Z, W at 1/sqrt2) or auto (default: fuma when the file\n"
                 "                     carries the B-format sub-type, else wxyz)\n"
                 "  --bits B           output samples: 16, 24 or float (default float)\n"
                 "  --warmup N         process N blocks of silence first and drop their output\n",
                 kMaxBlock);
}

bool parseLong(const char* text, long low, long high, long& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool parseDouble(const char* text, double& out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Returns 0 when the options are good, else the exit status (message printed).
int parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto needValue = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "render: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--block") {
            const char* v = needValue("--block");
            long n = 0;
            if (!v) return 2;
            if (!parseLong(v, 1, kMaxBlock, n)) {
                std::fprintf(stderr, "render: bad block size '%s' (a whole number 1..%d)\n", v, kMaxBlock);
                return 2;
            }
            o.block = static_cast<int32_t>(n);
        } else if (arg == "--rate") {
            const char* v = needValue("--rate");
            if (!v) return 2;
            if (!parseLong(v, 1, 1536000, o.rate)) {
                std::fprintf(stderr, "render: bad sample rate '%s' (a whole number of Hz)\n", v);
                return 2;
            }
        } else if (arg == "--set") {
            const char* v = needValue("--set");
            if (!v) return 2;
            const std::string text = v;
            const std::size_t eq = text.rfind('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "render: bad --set '%s' (expected NAME=VALUE or INDEX=VALUE)\n", v);
                return 2;
            }
            Assignment a;
            a.key = text.substr(0, eq);
            const std::string valueText = text.substr(eq + 1);
            if (!parseDouble(valueText.c_str(), a.value) || a.value < 0.0 || a.value > 1.0) {
                std::fprintf(stderr, "render: bad value '%s' for parameter '%s' (a normalised number 0..1)\n",
                             valueText.c_str(), a.key.c_str());
                return 2;
            }
            o.assignments.push_back(a);
        } else if (arg == "--outputs") {
            const char* v = needValue("--outputs");
            long n = 0;
            if (!v) return 2;
            if (!parseLong(v, 1, kMaxChannels, n)) {
                std::fprintf(stderr, "render: bad output count '%s'\n", v);
                return 2;
            }
            o.outputs = static_cast<int32_t>(n);
        } else if (arg == "--format") {
            const char* v = needValue("--format");
            if (!v) return 2;
            const std::string f = v;
            if (f == "auto") o.encoding = Encoding::Auto;
            else if (f == "wxyz") o.encoding = Encoding::Wxyz;
            else if (f == "ambix") o.encoding = Encoding::Ambix;
            else if (f == "fuma") o.encoding = Encoding::Fuma;
            else {
                std::fprintf(stderr, "render: unknown input format '%s' (ambix, fuma, wxyz or auto)\n", v);
                return 2;
            }
        } else if (arg == "--bits") {
            const char* v = needValue("--bits");
            if (!v) return 2;
            const std::string b = v;
            if (b == "16") o.format = SF_FORMAT_PCM_16, o.formatName = "16-bit PCM";
            else if (b == "24") o.format = SF_FORMAT_PCM_24, o.formatName = "24-bit PCM";
            else if (b == "float" || b == "32") o.format = SF_FORMAT_FLOAT, o.formatName = "32-bit float";
            else {
                std::fprintf(stderr, "render: unknown output bits '%s' (16, 24 or float)\n", v);
                return 2;
            }
        } else if (arg == "--warmup") {
            const char* v = needValue("--warmup");
            if (!v) return 2;
            if (!parseLong(v, 0, 1000000, o.warmup)) {
                std::fprintf(stderr, "render: bad warm-up block count '%s'\n", v);
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 2;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "render: unknown option '%s'\n", arg.c_str());
            usage();
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3) {
        usage();
        return 2;
    }
    o.plugin = positional[0];
    o.input = positional[1];
    o.output = positional[2];
    return 0;
}

const char* encodingName(Encoding e) {
    switch (e) {
        case Encoding::Wxyz: return "wxyz";
        case Encoding::Ambix: return "ambix";
        case Encoding::Fuma: return "fuma";
        case Encoding::Auto: break;
    }
    return "auto";
}

// Finds the parameter an assignment names: the exact name the plug-in
// reports now, else a whole-number index.
bool resolveParameter(hostplug::HostedPlugin& plugin, const std::string& key, int32_t& index) {
    const int32_t count = plugin.parameterCount();
    for (int32_t i = 0; i < count; ++i) {
        if (plugin.parameterName(i) == key) {
            index = i;
            return true;
        }
    }
    long n = 0;
    if (parseLong(key.c_str(), LONG_MIN, LONG_MAX, n)) {
        if (n < 0 || n >= count) {
            std::fprintf(stderr, "render: parameter index %ld is out of range (the plug-in has %" PRId32
                                 " parameters, 0..%" PRId32 ")\n",
                         n, count, count - 1);
            return false;
        }
        index = static_cast<int32_t>(n);
        return true;
    }
    std::string names;
    for (int32_t i = 0; i < count; ++i) names += (i ? ", \"" : "\"") + plugin.parameterName(i) + "\"";
    std::fprintf(stderr, "render: unknown parameter name '%s' (names are exact and case-sensitive: %s)\n",
                 key.c_str(), names.c_str());
    return false;
}

struct Closer {
    SNDFILE* file = nullptr;
    ~Closer() {
        if (file) sf_close(file);
    }
};

int runRender(int argc, char** argv) {
    Options o;
    if (int status = parseOptions(argc, argv, o)) return status;

    // The input first: its problems need no plug-in to report.
    std::error_code ec;
    if (!std::filesystem::exists(o.input, ec)) {
        std::fprintf(stderr, "render: input file not found: %s\n", o.input.c_str());
        return 1;
    }
    if (std::filesystem::exists(o.output, ec) && std::filesystem::equivalent(o.input, o.output, ec)) {
        std::fprintf(stderr, "render: the output would overwrite the input: %s\n", o.output.c_str());
        return 1;
    }
    SF_INFO inInfo{};
    Closer in;
    in.file = sf_open(o.input.c_str(), SFM_READ, &inInfo);
    if (!in.file) {
        std::fprintf(stderr, "render: not a readable audio file: %s (%s)\n", o.input.c_str(), sf_strerror(nullptr));
        return 1;
    }
    if (inInfo.channels != 4) {
        if (inInfo.channels == 9 || inInfo.channels == 16)
            std::fprintf(stderr,
                         "render: %s has %d channels, which looks like %s-order Ambisonics; only first-order "
                         "B-format (4 channels) is supported\n",
                         o.input.c_str(), inInfo.channels, inInfo.channels == 9 ? "second" : "third");
        else
            std::fprintf(stderr, "render: %s has %d channel%s; first-order B-format needs exactly 4 (W X Y Z)\n",
                         o.input.c_str(), inInfo.channels, inInfo.channels == 1 ? "" : "s");
        return 1;
    }
    Encoding encoding = o.encoding;
    const bool taggedBFormat =
        sf_command(in.file, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
    if (encoding == Encoding::Auto) encoding = taggedBFormat ? Encoding::Fuma : Encoding::Wxyz;
    const long rate = o.rate > 0 ? o.rate : inInfo.samplerate;

    std::string error;
    auto plugin = hostplug::HostedPlugin::open(o.plugin, error);
    if (!plugin) {
        std::fprintf(stderr, "render: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    plugin->setOffline(true);
    for (const auto& a : o.assignments) {
        int32_t index = 0;
        if (!resolveParameter(*plugin, a.key, index)) return 1;
        plugin->setParameter(index, a.value);
    }
    if (!plugin->start(static_cast<double>(rate), o.block, error)) {
        std::fprintf(stderr, "render: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    int32_t numInputs = plugin->inputChannels();
    int32_t numOutputs = plugin->outputChannels();
    if (numInputs < 4) {
        std::fprintf(stderr, "render: the plug-in has %" PRId32 " input%s; first-order B-format needs 4\n", numInputs,
                     numInputs == 1 ? "" : "s");
        return 1;
    }
    if (numOutputs < 1) {
        std::fprintf(stderr, "render: the plug-in has no outputs\n");
        return 1;
    }
    const int32_t written = o.outputs > 0 ? o.outputs : std::min<int32_t>(2, numOutputs);
    if (written > numOutputs) {
        std::fprintf(stderr, "render: asked for %" PRId32 " outputs but the plug-in has %" PRId32 "\n", written,
                     numOutputs);
        return 1;
    }

    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(rate);
    outInfo.channels = written;
    outInfo.format = SF_FORMAT_WAV | o.format;
    Closer out;
    out.file = sf_open(o.output.c_str(), SFM_WRITE, &outInfo);
    if (!out.file) {
        std::fprintf(stderr, "render: cannot write %s (%s)\n", o.output.c_str(), sf_strerror(nullptr));
        return 1;
    }
    // Integer output saturates instead of wrapping; the clipped samples are counted below.
    sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const auto block = static_cast<std::size_t>(o.block);
    std::vector<std::vector<float>> inputs(numInputs, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outputs(numOutputs, std::vector<float>(block, 0.0f));
    std::vector<float*> inPtrs(numInputs), outPtrs(numOutputs);
    for (int32_t c = 0; c < numInputs; ++c) inPtrs[c] = inputs[c].data();
    for (int32_t c = 0; c < numOutputs; ++c) outPtrs[c] = outputs[c].data();
    std::vector<float> interleavedIn(block * 4), interleavedOut(block * static_cast<std::size_t>(written));

    auto processBlock = [&](int32_t frames) {
        for (auto& v : outputs) std::fill(v.begin(), v.end(), 0.0f);
        plugin->process(inPtrs.data(), outPtrs.data(), frames);
        if (plugin->channelsChanged()) {
            // The plug-in changed its pins while running: size the buffers again.
            numInputs = std::max<int32_t>(4, plugin->inputChannels());
            numOutputs = std::max<int32_t>(written, plugin->outputChannels());
            inputs.resize(static_cast<std::size_t>(numInputs), std::vector<float>(block, 0.0f));
            outputs.resize(static_cast<std::size_t>(numOutputs), std::vector<float>(block, 0.0f));
            inPtrs.resize(static_cast<std::size_t>(numInputs));
            outPtrs.resize(static_cast<std::size_t>(numOutputs));
            for (int32_t c = 0; c < numInputs; ++c) inPtrs[c] = inputs[c].data();
            for (int32_t c = 0; c < numOutputs; ++c) outPtrs[c] = outputs[c].data();
        }
    };
    for (long b = 0; b < o.warmup; ++b) {
        for (auto& v : inputs) std::fill(v.begin(), v.end(), 0.0f);
        processBlock(o.block);
    }

    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const sf_count_t totalFrames = inInfo.frames;
    sf_count_t done = 0;
    int lastPercent = -1;
    double peak = 0.0;
    int peakChannel = 0;
    sf_count_t peakFrame = 0;
    long long clipped = 0;
    const bool integerOutput = o.format != SF_FORMAT_FLOAT;
    for (;;) {
        const sf_count_t got = sf_readf_float(in.file, interleavedIn.data(), static_cast<sf_count_t>(block));
        if (got <= 0) break;
        const auto frames = static_cast<std::size_t>(got);
        // Inputs beyond W X Y Z are silence; refill every block in case the plug-in wrote to them.
        for (int32_t c = 4; c < numInputs; ++c) std::fill(inputs[c].begin(), inputs[c].end(), 0.0f);
        for (std::size_t i = 0; i < frames; ++i) {
            const float* s = &interleavedIn[i * 4];
            float w = s[0], x = s[1], y = s[2], z = s[3];
            if (encoding == Encoding::Ambix) {
                // ACN order W Y Z X with SN3D: full-gain W, the rest already at unit gain.
                w = static_cast<float>(static_cast<double>(s[0]) * kInvSqrt2);
                x = s[3];
                y = s[1];
                z = s[2];
            }
            inputs[0][i] = w;
            inputs[1][i] = x;
            inputs[2][i] = y;
            inputs[3][i] = z;
        }
        for (std::size_t i = frames; i < block; ++i)
            for (int32_t c = 0; c < 4; ++c) inputs[c][i] = 0.0f;
        processBlock(static_cast<int32_t>(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            for (int32_t c = 0; c < written; ++c) {
                const float v = outputs[c][i];
                interleavedOut[i * static_cast<std::size_t>(written) + static_cast<std::size_t>(c)] = v;
                const double a = std::fabs(static_cast<double>(v));
                if (a > peak) {
                    peak = a;
                    peakChannel = c;
                    peakFrame = done + static_cast<sf_count_t>(i);
                }
                if (integerOutput && !(a <= 1.0)) ++clipped;
            }
        }
        if (sf_writef_float(out.file, interleavedOut.data(), got) != got) {
            std::fprintf(stderr, "render: short write to %s (%s)\n", o.output.c_str(), sf_strerror(out.file));
            return 1;
        }
        done += got;
        if (showProgress && totalFrames > 0) {
            const int percent = static_cast<int>(100 * done / totalFrames);
            if (percent != lastPercent) {
                lastPercent = percent;
                const int bar = percent / 5;
                std::fprintf(stderr, "\rrender: [%.*s%*s] %3d%%", bar, "####################", 20 - bar, "", percent);
                std::fflush(stderr);
            }
        }
    }
    if (showProgress) std::fprintf(stderr, "\n");
    plugin->stop();
    sf_close(out.file);
    out.file = nullptr;

    std::printf("render: %s -> %s\n", o.input.c_str(), o.output.c_str());
    std::printf("input: %s, %d Hz, %" PRId64 " frames\n", encodingName(encoding), inInfo.samplerate,
                static_cast<int64_t>(done));
    std::printf("output: %" PRId32 " channel%s, %ld Hz, %s, block %" PRId32 ", warm-up %ld block%s\n", written,
                written == 1 ? "" : "s", rate, o.formatName, o.block, o.warmup, o.warmup == 1 ? "" : "s");
    if (peak > 0.0)
        std::printf("peak: %.2f dBFS (channel %d, frame %" PRId64 ")\n", 20.0 * std::log10(peak), peakChannel,
                    static_cast<int64_t>(peakFrame));
    else
        std::printf("peak: -inf dBFS (silence)\n");
    if (clipped > 0)
        std::fprintf(stderr, "render: WARNING: %lld sample%s clipped in the %s output (peak %.2f dBFS)\n", clipped,
                     clipped == 1 ? "" : "s", o.formatName, 20.0 * std::log10(peak));
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("render",
                      "<plugin> <in.wav> <out.wav> [--block N] [--rate R] [--set NAME=V]... [--outputs N]\n"
                      "            [--format ambix|fuma|wxyz|auto] [--bits 16|24|float] [--warmup N]"
                      "  stream a B-format file through the plug-in",
                      runRender);

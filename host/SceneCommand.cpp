// brisomel-host scene: writes a first-order B-format demo scene, a sound
// heard in turn from the front, the left, the right and the back, over a
// quiet diffuse ambience, as a 4-channel float WAV (W, X, Y, Z with W at 1/√2).
#include "Command.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSourcePeak = 0.5;      // -6 dBFS: every decode of the demo stays below full scale
constexpr double kLeadSeconds = 0.5;     // silence (ambience only) before the first segment
constexpr double kGapSeconds = 0.5;      // between segments
constexpr double kTailSeconds = 0.5;     // after the last one
constexpr double kDefaultAmbienceDb = -40.0;

struct Placement {
    const char* name;
    double azimuth;  // degrees, from the front towards the left
};
constexpr Placement kPlacements[] = {{"front", 0.0}, {"left", 90.0}, {"right", -90.0}, {"back", 180.0}};
constexpr int kSegments = 4;

void usage() {
    std::fprintf(stderr,
                 "usage: brisomel-host scene <out.wav> [--source mono.wav]... [--rate 48000] [--ambience DB|off]\n"
                 "  --source    a sound to place (repeat four times for one per direction: front, left, right, back);\n"
                 "              without it a tone burst is used\n"
                 "  --rate      sample rate of the scene in Hz (default 48000)\n"
                 "  --ambience  diffuse ambience, RMS pressure in dBFS (default %.0f), or off\n",
                 kDefaultAmbienceDb);
}

// Band-limited change of sample rate by a Hann-windowed sinc; speech from
// espeak-ng arrives at 22050 Hz.
std::vector<double> resample(const std::vector<double>& in, double fromRate, double toRate) {
    if (fromRate == toRate || in.empty()) return in;
    const double ratio = toRate / fromRate;
    const auto outLength = static_cast<std::size_t>(std::floor(static_cast<double>(in.size()) * ratio));
    const double cutoff = std::min(1.0, ratio);  // relative to the input's Nyquist frequency
    const int halfTaps = 24;
    const double reach = halfTaps / cutoff;
    std::vector<double> out(outLength, 0.0);
    for (std::size_t n = 0; n < outLength; ++n) {
        const double centre = static_cast<double>(n) / ratio;
        const auto first = static_cast<long>(std::ceil(centre - reach));
        const auto last = static_cast<long>(std::floor(centre + reach));
        double sum = 0.0;
        for (long k = std::max(first, 0L); k <= last && k < static_cast<long>(in.size()); ++k) {
            const double t = (static_cast<double>(k) - centre) * cutoff;
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double window = 0.5 + 0.5 * std::cos(kPi * t / halfTaps);
            sum += in[k] * cutoff * sinc * window;
        }
        out[n] = sum;
    }
    return out;
}

double peakOf(const std::vector<double>& v) {
    double peak = 0.0;
    for (double s : v) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Drops the near-silence a speech synthesiser leaves around a word (40 dB
// below its peak), keeping 10 ms on each side, so that a segment is the word.
std::vector<double> trimSilence(const std::vector<double>& in, double rate) {
    const double threshold = peakOf(in) * 0.01;
    std::size_t first = 0, last = in.size();
    while (first < last && std::fabs(in[first]) < threshold) ++first;
    while (last > first && std::fabs(in[last - 1]) < threshold) --last;
    const auto margin = static_cast<std::size_t>(0.01 * rate);
    first = first > margin ? first - margin : 0;
    last = std::min(in.size(), last + margin);
    return std::vector<double>(in.begin() + static_cast<long>(first), in.begin() + static_cast<long>(last));
}

bool readMono(const std::string& path, double rate, std::vector<double>& out) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "scene: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<double> frames(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<double> mono(static_cast<std::size_t>(got), 0.0);
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c) mono[i] += frames[i * info.channels + c] / info.channels;
    out = trimSilence(resample(mono, info.samplerate, rate), rate);
    if (out.empty()) {
        std::fprintf(stderr, "scene: %s holds no audio\n", path.c_str());
        return false;
    }
    return true;
}

// Three partials under a smooth 0.6 s envelope: easy to place by ear.
std::vector<double> toneBurst(double rate) {
    const auto length = static_cast<std::size_t>(0.6 * rate);
    const auto ramp = static_cast<std::size_t>(0.02 * rate);
    std::vector<double> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        double env = 1.0;
        if (i < ramp) env = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(ramp));
        if (length - i < ramp)
            env = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(length - i) / static_cast<double>(ramp));
        out[i] = env * (std::sin(2 * kPi * 440.0 * t) + 0.5 * std::sin(2 * kPi * 880.0 * t) +
                        0.25 * std::sin(2 * kPi * 1320.0 * t));
    }
    return out;
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

int runScene(int argc, char** argv) {
    std::string outPath;
    std::vector<std::string> sources;
    double rate = 48000.0;
    bool ambienceOn = true;
    double ambienceDb = kDefaultAmbienceDb;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--source" && hasValue) {
            sources.push_back(argv[++i]);
        } else if (arg == "--rate" && hasValue) {
            if (!parseNumber(argv[++i], rate) || rate < 8000.0 || rate > 384000.0) {
                std::fprintf(stderr, "scene: --rate wants a sample rate from 8000 to 384000 Hz\n");
                return 2;
            }
        } else if (arg == "--ambience" && hasValue) {
            const std::string v = argv[++i];
            if (v == "off") {
                ambienceOn = false;
            } else if (!parseNumber(v.c_str(), ambienceDb) || ambienceDb > 0.0) {
                std::fprintf(stderr, "scene: --ambience wants a level in dBFS (at most 0) or off\n");
                return 2;
            }
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && outPath.empty()) {
            outPath = arg;
        } else {
            std::fprintf(stderr, "scene: unexpected argument '%s'\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (outPath.empty()) {
        usage();
        return 2;
    }
    if (sources.size() != 0 && sources.size() != 1 && sources.size() != kSegments) {
        std::fprintf(stderr, "scene: give --source once, or four times (front, left, right, back)\n");
        return 2;
    }

    // One sound per segment; all scaled by one gain so that their loudest
    // peak sits at kSourcePeak and their relative levels are kept.
    std::vector<std::vector<double>> sounds(kSegments);
    for (int s = 0; s < kSegments; ++s) {
        if (sources.empty()) {
            sounds[s] = toneBurst(rate);
        } else if (s == 0 || sources.size() == kSegments) {
            if (!readMono(sources[s], rate, sounds[s])) return 1;
        } else {
            sounds[s] = sounds[0];
        }
    }
    double loudest = 0.0;
    for (const auto& sound : sounds) loudest = std::max(loudest, peakOf(sound));
    if (loudest <= 0.0) {
        std::fprintf(stderr, "scene: the source is silent\n");
        return 1;
    }
    for (auto& sound : sounds)
        for (double& v : sound) v *= kSourcePeak / loudest;

    // The timeline: lead, segment, gap, segment, ..., tail.
    std::size_t starts[kSegments];
    std::size_t cursor = static_cast<std::size_t>(kLeadSeconds * rate);
    for (int s = 0; s < kSegments; ++s) {
        starts[s] = cursor;
        cursor += sounds[s].size();
        if (s + 1 < kSegments) cursor += static_cast<std::size_t>(kGapSeconds * rate);
    }
    const std::size_t frames = cursor + static_cast<std::size_t>(kTailSeconds * rate);
    std::vector<double> field(frames * 4, 0.0);

    const double invSqrt2 = 1.0 / 1.4142135623730951;
    for (int s = 0; s < kSegments; ++s) {
        const double a = kPlacements[s].azimuth / 180.0 * kPi;
        const double gains[4] = {invSqrt2, std::cos(a), std::sin(a), 0.0};  // elevation 0
        for (std::size_t i = 0; i < sounds[s].size(); ++i)
            for (int c = 0; c < 4; ++c) field[(starts[s] + i) * 4 + c] += gains[c] * sounds[s][i];
    }

    // Diffuse ambience: independent noise in each component, with the energy
    // split of an isotropic field (W gets 1/2 of the pressure power, X, Y and
    // Z 1/3 each), softened by a gentle low-pass.  A fixed seed keeps the
    // scene the same from run to run.
    if (ambienceOn) {
        const double pressureRms = std::pow(10.0, ambienceDb / 20.0);
        const double componentRms[4] = {pressureRms * invSqrt2, pressureRms / std::sqrt(3.0),
                                        pressureRms / std::sqrt(3.0), pressureRms / std::sqrt(3.0)};
        const double pole = std::exp(-2.0 * kPi * 2500.0 / rate);
        // A one-pole low-pass keeps (1 - p) / (1 + p) of white noise's power.
        const double restore = std::sqrt((1.0 + pole) / (1.0 - pole));
        std::mt19937 random(0x5eed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        double state[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < 4; ++c) {
                state[c] = (1.0 - pole) * gauss(random) + pole * state[c];
                field[i * 4 + c] += componentRms[c] * restore * state[c];
            }
        }
    }

    std::vector<float> samples(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) samples[i] = static_cast<float>(field[i]);

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(std::lround(rate));
    info.channels = 4;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(outPath.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "scene: cannot write %s: %s\n", outPath.c_str(), sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    if (written != static_cast<sf_count_t>(frames)) {
        std::fprintf(stderr, "scene: short write to %s\n", outPath.c_str());
        return 1;
    }

    std::printf("scene: wrote %s (4 channels W X Y Z, 32-bit float, %d Hz, %.2f s)\n", outPath.c_str(),
                info.samplerate, static_cast<double>(frames) / rate);
    if (ambienceOn)
        std::printf("scene: ambience at %.1f dBFS RMS\n", ambienceDb);
    else
        std::printf("scene: no ambience\n");
    // One line per segment: name, azimuth, first and one-past-last frame, and the same in seconds.
    for (int s = 0; s < kSegments; ++s) {
        const std::size_t end = starts[s] + sounds[s].size();
        std::printf("segment %s azimuth %g frames %zu %zu seconds %.6f %.6f\n", kPlacements[s].name,
                    kPlacements[s].azimuth, starts[s], end, static_cast<double>(starts[s]) / rate,
                    static_cast<double>(end) / rate);
    }
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("scene", "<out.wav> [--source mono.wav]... [--rate HZ] [--ambience DB|off]  write a B-format demo scene", runScene);

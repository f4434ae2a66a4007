// The validation tests' loader, reference model, signals and comparisons.
#include "ValidationSupport.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace validation {

// The kind is a function-local static, so the reference stays valid for the rest of the run. The
// true flag becomes kind.full, which makes checkAgainstModel compare the first two outputs with
// the reference chain.
const PluginKind& fullPlugin() {
    static const PluginKind kind{"Brisomel", BRISOMEL_PLUGIN_PATH, true};
    return kind;
}

// The false flag makes checkAgainstModel expect all channels back bit for bit instead of the
// chain's output.
const PluginKind& plainPlugin() {
    static const PluginKind kind{"BrisomelPlain", BRISOMEL_PLAIN_PLUGIN_PATH, false};
    return kind;
}

std::vector<PluginKind> bothPlugins() { return {fullPlugin(), plainPlugin()}; }

std::string kindName(const PluginKind& kind) { return kind.name; }

void PrintTo(const PluginKind& kind, std::ostream* out) { *out << kind.name; }

// Loads a module on the first request for its path and hands out the same one afterwards. The lock
// is held during the load too, so two threads asking for one path cannot both load it. The key is
// the path's text, so two spellings of the same file count as two modules.
vsthost::PluginModule& moduleAt(const char* path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<vsthost::PluginModule>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] adds an empty slot for a new path, so a null slot means not loaded yet.
    auto& slot = loaded[path];
    if (!slot) {
        std::string error;
        slot = vsthost::PluginModule::load(path, error);
        if (!slot) {
            std::fprintf(stderr, "cannot load %s: %s\n", path, error.c_str());
            // The function returns a reference and has no way to report a missing module, so a
            // failed load ends the process.
            std::abort();
        }
    }
    // Map entries do not move when others are added and none is erased here, so callers may keep
    // the reference.
    return *slot;
}

// The module is shared between plugins of the same path, but each Plugin has its own host object.
// The initializer list builds the host before the body runs, because create takes a reference to
// it.
Plugin::Plugin(const PluginKind& kind) : host_(std::make_unique<vsthost::HostCallback>()) {
    std::string error;
    instance_ = vsthost::PluginInstance::create(moduleAt(kind.path), *host_, error);
    if (!instance_) {
        std::fprintf(stderr, "cannot create %s: %s\n", kind.name, error.c_str());
        std::abort();
    }
}

// ------------------------------------------------------------ channel sets

ChannelSet::ChannelSet(int32_t frames) : frames_(frames), data_(kChannels) {
    // Each channel gets kGuard samples beyond the frame count, and everything starts as canary. A
    // write past the end then lands in memory the set owns and shows up in guardsIntact.
    for (auto& channel : data_) {
        channel.assign(static_cast<std::size_t>(frames) + kGuard, canary());
        // The pointer is taken after assign, which may allocate. data_ already has its final
        // number of channels, so later turns of the loop do not move the buffers.
        pointers_.push_back(channel.data());
    }
}

// The pointers have to be rebuilt from the copied buffers. Copying pointers_ as it stands would
// leave the new set writing into the other one, and dangling once that is destroyed.
ChannelSet::ChannelSet(const ChannelSet& other) : frames_(other.frames_), data_(other.data_) {
    for (auto& channel : data_) pointers_.push_back(channel.data());
}

// Resets samples and guard alike. The sizes do not change, so the stored pointers stay valid.
void ChannelSet::fillCanary() {
    for (auto& channel : data_) std::fill(channel.begin(), channel.end(), canary());
}

// Looks only at the guard, from index frames_ on. What the first frames_ samples hold makes no
// difference.
bool ChannelSet::guardsIntact() const {
    for (const auto& channel : data_)
        for (std::size_t i = static_cast<std::size_t>(frames_); i < channel.size(); ++i)
            if (!isCanary(channel[i])) return false;
    return true;
}

// Covers the guard as well as the samples, so true means the whole buffer still reads as canary.
// The index c is not checked and must name an existing channel.
bool ChannelSet::channelIsCanary(int c) const {
    for (float v : data_[c])
        if (!isCanary(v)) return false;
    return true;
}

// ------------------------------------------------------------ signals

const std::vector<Signal>& allSignals() {
    // This list is kept by hand: a new Signal value needs an entry here as well as cases in
    // signalName and fillSignal.
    static const std::vector<Signal> signals{Signal::Noise,        Signal::Silence,       Signal::FullScale,
                                             Signal::NaN,          Signal::PlusInfinity,  Signal::MinusInfinity,
                                             Signal::Subnormal,    Signal::Mixed,         Signal::Huge};
    return signals;
}

std::string signalName(Signal signal) {
    // Without a default case, compilers can warn when an enumerator has no name here. The return
    // after the switch covers values outside the enumeration.
    switch (signal) {
        case Signal::Noise: return "Noise";
        case Signal::Silence: return "Silence";
        case Signal::FullScale: return "FullScale";
        case Signal::NaN: return "NaN";
        case Signal::PlusInfinity: return "PlusInfinity";
        case Signal::MinusInfinity: return "MinusInfinity";
        case Signal::Subnormal: return "Subnormal";
        case Signal::Mixed: return "Mixed";
        case Signal::Huge: return "Huge";
    }
    return "Unknown";
}

namespace {

float specialSample(Random& random) {
    static const float palette[] = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    -1.0f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    -std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    -FLT_MIN / 4.0f,
                                    FLT_MAX,
                                    -FLT_MAX,
                                    1e30f,
                                    0.70710678f};
    const auto n = static_cast<int32_t>(sizeof palette / sizeof palette[0]);
    // The palette has 14 entries, so picks 0 to 13 index it and the extra pick 14 gives an
    // ordinary noise sample instead.
    const int32_t pick = random.below(n + 1);
    if (pick == n) return random.unit() * 2.0f - 1.0f;
    return palette[pick];
}

}  // namespace

void fillSignal(ChannelSet& set, Signal signal, uint32_t seed) {
    // One generator serves all channels in turn, so the same seed, signal and set size give the
    // same samples again, while the channels differ from each other. Only frames() samples are
    // written per channel; the guard keeps its contents.
    Random random(seed);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int c = 0; c < kChannels; ++c) {
        float* samples = set.channel(c);
        for (int32_t i = 0; i < set.frames(); ++i) {
            float v = 0.0f;
            switch (signal) {
                case Signal::Noise: v = random.unit() * 2.0f - 1.0f; break;
                case Signal::Silence: v = 0.0f; break;
                // The sign flips with each frame and each channel: channel 0 runs 1, -1, 1 while
                // channel 1 runs -1, 1, -1.
                case Signal::FullScale: v = ((i + c) & 1) ? -1.0f : 1.0f; break;
                // The specials sit on one channel at a time so every stage
                // meets them on each component, the others carry noise.
                case Signal::NaN: v = (i % 4 == c % 4) ? nan : random.unit() - 0.5f; break;
                // Channel 0 gets the special at frames 0, 4, 8 and channel 1 at frames 1, 5, 9, so
                // each frame has it on exactly one of the first four channels.
                case Signal::PlusInfinity: v = (i % 4 == c % 4) ? inf : random.unit() - 0.5f; break;
                case Signal::MinusInfinity: v = (i % 4 == c % 4) ? -inf : random.unit() - 0.5f; break;
                case Signal::Subnormal:
                    // The factor stays below 2^20, so the product stays below 2^-129, under the
                    // smallest normal float of 2^-126. A factor of 0 gives 0.0 on even frames and
                    // -0.0 on odd ones.
                    v = std::numeric_limits<float>::denorm_min() * static_cast<float>(random.below(1 << 20)) *
                        ((i & 1) ? -1.0f : 1.0f);
                    break;
                case Signal::Mixed: v = specialSample(random); break;
                // At one frame channels 0 and 2 have the same sign, so merely adding two samples
                // of -FLT_MAX overflows to minus infinity.
                case Signal::Huge: v = ((i + c) & 1) ? -FLT_MAX : 3e37f; break;
            }
            samples[i] = v;
        }
    }
}

const std::vector<float>& awkwardValues() {
    // The nextafter entry is the first float above 0.5, so together with 0.5 it tells a strict
    // comparison from an inclusive one at that threshold.
    static const std::vector<float> values{std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           -1.0f,
                                           2.0f,
                                           1e30f,
                                           -1e30f,
                                           FLT_MAX,
                                           std::numeric_limits<float>::denorm_min(),
                                           -0.0f,
                                           0.0f,
                                           0.2f,
                                           0.5f,
                                           std::nextafter(0.5f, 1.0f),
                                           0.8f,
                                           1.0f,
                                           1.5f};
    return values;
}

const std::vector<int32_t>& awkwardIndices() {
    // The unbroken run from -1 to 11 crosses the end of any parameter list of up to 11 entries,
    // and the outer values reach both limits of int32_t.
    static const std::vector<int32_t> indices{INT_MIN, -1000, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, INT_MAX};
    return indices;
}

std::string valueName(float value) {
    char text[48];
    // The bits are needed because %g rounds to six digits: 0.5 and the next float above it both
    // print as 0.5, but their bits are 0x3f000000 and 0x3f000001.
    std::snprintf(text, sizeof text, "%g(0x%08x)", static_cast<double>(value), bitsOf(value));
    return text;
}

// ------------------------------------------------------------ rendering

std::vector<std::vector<float>> renderThrough(Plugin& plugin, const ChannelSet& input, const std::vector<int32_t>& blocks,
                                              bool inPlace) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::vector<std::vector<float>> in(kChannels), out(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        // The plug-in works on copies, so rendering in place leaves the caller's input unchanged
        // for the later comparison.
        in[c].assign(input.channel(c), input.channel(c) + frames);
        out[c].assign(frames, canary());
    }
    std::size_t done = 0;
    std::size_t b = 0;
    while (done < frames) {
        // Block sizes repeat until all frames are done, and the last block is cut to fit. With
        // blocks {64, 0, 100} and 300 frames the calls are 64, 0, 100, 64, 0 and 72. The list must
        // not be empty, as its size is the divisor.
        const auto want = static_cast<std::size_t>(blocks[b++ % blocks.size()]);
        const std::size_t n = std::min(want, frames - done);
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            inPtr[c] = in[c].data() + done;
            outPtr[c] = inPlace ? inPtr[c] : out[c].data() + done;
        }
        plugin.process(inPtr, outPtr, static_cast<int32_t>(n));
        done += n;
        if (want == 0 && blocks.size() == 1) break;  // only empty blocks: nothing will ever advance
    }
    // In place the result lies in the input copies, and out still holds nothing but canaries.
    return inPlace ? in : out;
}

std::vector<std::vector<float>> renderReference(ReferenceModel& model, const ChannelSet& input,
                                                const std::vector<int32_t>& blocks) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    // The model reads only the first four channels and gives two outputs, whatever the number of
    // channels in the set.
    const float* in[4] = {input.channel(0), input.channel(1), input.channel(2), input.channel(3)};
    (void)blocks;  // the chain has no block state: one call covers any blocking
    model.render(in, out[0].data(), out[1].data(), static_cast<int32_t>(frames));
    return out;
}

std::string checkText(const unsigned char* buffer, std::size_t size, unsigned char fill, std::size_t limit) {
    // The fill must not be 0, or the first untouched byte would be taken for the terminator.
    bool untouched = true;
    std::size_t terminator = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] != fill) untouched = false;
        if (buffer[i] == 0 && terminator == size) terminator = i;
    }
    if (untouched) return "";  // nothing written at all is allowed
    if (terminator == size) return "text without a terminating NUL";
    // The limit counts the NUL: with a limit of 24, a text of 23 characters passes and one of 24
    // is reported as 25 bytes.
    if (terminator + 1 > limit)
        return "text of " + std::to_string(terminator + 1) + " bytes with its NUL, limit " + std::to_string(limit);
    // Bytes after the terminator must still hold the fill, so padding the rest with zeros, as
    // strncpy does, is reported too.
    for (std::size_t i = terminator + 1; i < size; ++i)
        if (buffer[i] != fill) return "byte " + std::to_string(i) + " past the terminator was written";
    return "";
}

bool untouched(const unsigned char* buffer, std::size_t size, unsigned char fill) {
    for (std::size_t i = 0; i < size; ++i)
        if (buffer[i] != fill) return false;
    return true;
}

// Checks the output of one render against the chain (full plug-in) or the
// input (reduced plug-in).  `out` holds six channels as renderThrough gives them.
std::string checkAgainstModel(const PluginKind& kind, ReferenceModel& model, const ChannelSet& input,
                        const std::vector<std::vector<float>>& out, bool inPlace) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::string why;
    if (kind.full) {
        // The model must hold the same parameter values as the plug-in had during the render, or
        // the two outputs will differ for that reason alone.
        auto expected = renderReference(model, input, {input.frames()});
        for (int c = 0; c < 2; ++c)
            if (firstDifference(out[c].data(), expected[c].data(), frames, &why) >= 0)
                return "output " + std::to_string(c) + " differs from the chain at " + why;
        for (int c = 2; c < kChannels; ++c) {
            for (std::size_t i = 0; i < frames; ++i) {
                // Outputs from 2 up must be left alone. Out of place they still hold the canary
                // from renderThrough; in place they share the input's memory and must equal the
                // input. The inPlace flag must therefore match the one given to renderThrough.
                const bool kept = inPlace ? bitsOf(out[c][i]) == bitsOf(input.channel(c)[i]) : isCanary(out[c][i]);
                if (!kept) return "output " + std::to_string(c) + " was written at frame " + std::to_string(i);
            }
        }
    } else {
        // Comparing bits lets a NaN match itself and tells -0.0 from 0.0, which comparing floats
        // would not do.
        for (int c = 0; c < kChannels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                if (bitsOf(out[c][i]) != bitsOf(input.channel(c)[i]))
                    return "channel " + std::to_string(c) + " not passed through at frame " + std::to_string(i);
    }
    return "";
}

}  // namespace validation

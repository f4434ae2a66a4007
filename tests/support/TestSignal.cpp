// Test signals, guarded buffers and awkward values.
#include "TestSignal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace brisomel_test {

// ------------------------------------------------------------ random cases

float CaseGenerator::normalised() {
    // Holds the limits that applyParameter compares with (0.2, 0.5, 0.8 and 1), the next floats
    // above 0.5 and 1, and values outside 0 to 1. A uniform draw would hardly ever land on these
    // edges.
    static const float special[] = {0.0f, 0.5f, 1.0f, 0.2f, 0.8f, 0.25f, 0.75f, -0.0f,
                                    -0.1f, 1.5f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                                    std::nextafter(0.5f, 1.0f), std::nextafter(1.0f, 2.0f), 1e-30f};
    if (chance(25)) return special[below(sizeof special / sizeof special[0])];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
}

float CaseGenerator::sample() {
    static const float special[] = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    -1.0f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    -std::numeric_limits<float>::min(),
                                    std::numeric_limits<float>::max(),
                                    -1e20f,
                                    0.70710677f};
    if (chance(3)) return special[below(sizeof special / sizeof special[0])];
    // Reinterprets random bits as a float, so the result may be huge, subnormal, infinite or a
    // NaN, whereas the uniform draw below stays between -1 and 1.
    if (chance(2)) return floatFromBits(static_cast<uint32_t>(rng_()));
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
}

// ------------------------------------------------------------ channel sets

ChannelSet::ChannelSet(int32_t frames) : frames_(frames), data_(kChannels) {
    // Each channel gets kGuard samples beyond its frames, and the whole length starts as canaries.
    // A write running past the last frame lands in that tail, where guardsIntact finds it.
    for (auto& channel : data_) {
        channel.assign(static_cast<std::size_t>(frames) + kGuard, canary());
        pointers_.push_back(channel.data());
    }
}

// The pointers are rebuilt from the copied vectors; copying them would leave this set writing into
// the other one's samples.
ChannelSet::ChannelSet(const ChannelSet& other) : frames_(other.frames_), data_(other.data_) {
    for (auto& channel : data_) pointers_.push_back(channel.data());
}

// Resets the guard tail along with the frames, so earlier overruns are forgotten too.
void ChannelSet::fillCanary() {
    for (auto& channel : data_) std::fill(channel.begin(), channel.end(), canary());
}

bool ChannelSet::guardsIntact() const {
    // The guard starts at index frames_: with 64 frames, index 64 is the first one checked.
    for (const auto& channel : data_)
        for (std::size_t i = static_cast<std::size_t>(frames_); i < channel.size(); ++i)
            if (!isCanary(channel[i])) return false;
    return true;
}

// Covers the guard tail as well as the frames, so a write past the end also makes this false.
bool ChannelSet::channelIsCanary(int c) const {
    for (float v : data_[static_cast<std::size_t>(c)])
        if (!isCanary(v)) return false;
    return true;
}

// Copies the frames without the guard tail, giving vectors that can be compared or kept apart from
// the set.
std::vector<std::vector<float>> ChannelSet::frameData() const {
    std::vector<std::vector<float>> channels;
    for (const auto& channel : data_)
        channels.emplace_back(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(frames_));
    return channels;
}

// ------------------------------------------------------------ signals

const std::vector<Signal>& allSignals() {
    static const std::vector<Signal> signals{Signal::Noise,        Signal::Silence,       Signal::FullScale,
                                             Signal::NaN,          Signal::PlusInfinity,  Signal::MinusInfinity,
                                             Signal::Subnormal,    Signal::Mixed,         Signal::Huge,
                                             Signal::SpecialPairs};
    return signals;
}

std::string signalName(Signal signal) {
    // Without a default label, a compiler can warn about an enumerator that has no case. The
    // return after the switch serves values outside the enumeration.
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
        case Signal::SpecialPairs: return "SpecialPairs";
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
    // Draws from one slot more than the table has: with 14 entries, 0 to 13 pick a special and 14
    // stands for an ordinary sample.
    const int32_t pick = random.below(n + 1);
    if (pick == n) return random.unit() * 2.0f - 1.0f;
    return palette[pick];
}

}  // namespace

// Fills channel after channel from a single generator, so the same signal, seed and frame count
// repeat the same samples. A different frame count changes the random channels after the first,
// because channel 1 starts drawing where channel 0 stopped. Only the announced frames are written,
// and the guard tail is left alone.
void fillSignal(ChannelSet& set, Signal signal, uint32_t seed) {
    Random random(seed);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int c = 0; c < kChannels; ++c) {
        float* samples = set.channel(c);
        for (int32_t i = 0; i < set.frames(); ++i) {
            float v = 0.0f;
            switch (signal) {
                case Signal::Noise:
                case Signal::SpecialPairs: v = random.unit() * 2.0f - 1.0f; break;
                case Signal::Silence: v = 0.0f; break;
                // The sign alternates along time and across channels: frame 0 holds 1, -1, 1 on
                // channels 0 to 2, and frame 1 the opposite.
                case Signal::FullScale: v = ((i + c) & 1) ? -1.0f : 1.0f; break;
                // The specials sit on one channel at a time so every stage
                // meets them on each component, the others carry noise.
                case Signal::NaN: v = (i % 4 == c % 4) ? nan : random.unit() - 0.5f; break;
                // Among inputs 0 to 3 exactly one matches in each frame, and channels 4 and 5
                // follow 0 and 1. Frame 0 has the infinity on channels 0 and 4, frame 2 on channel
                // 2 alone.
                case Signal::PlusInfinity: v = (i % 4 == c % 4) ? inf : random.unit() - 0.5f; break;
                case Signal::MinusInfinity: v = (i % 4 == c % 4) ? -inf : random.unit() - 0.5f; break;
                case Signal::Subnormal:
                    // The factor stays below 2^20 and the smallest subnormal is 2^-149, so the
                    // product stays under 2^-129, below the smallest normal float, 2^-126. It is
                    // therefore subnormal or zero.
                    v = std::numeric_limits<float>::denorm_min() * static_cast<float>(random.below(1 << 20)) *
                        ((i & 1) ? -1.0f : 1.0f);
                    break;
                case Signal::Mixed: v = specialSample(random); break;
                // Both values are finite, but a gain slightly above 1 takes -FLT_MAX out of float
                // range while the same product in double stays finite.
                case Signal::Huge: v = ((i + c) & 1) ? -FLT_MAX : 3e37f; break;
            }
            samples[i] = v;
        }
    }
    // A second pass over the noise already laid down, so channels not picked in a frame keep
    // theirs. Frame 10, for example, puts special 3 on input 2 and special 1 on input 1.
    if (signal == Signal::SpecialPairs) {
        // Frame i carries special i % 7 on input i % 4 and special (i / 7) % 7
        // on input (i / 7) % 4: over 49 frames every pair meets.
        const float specials[] = {nan, inf, -inf, std::numeric_limits<float>::denorm_min(), FLT_MAX, -0.0f, 1e-40f};
        for (int32_t i = 0; i < set.frames(); ++i) {
            set.channel(i % 4)[i] = specials[i % 7];
            set.channel((i / 7) % 4)[i] = specials[(i / 7) % 7];
        }
    }
}

// Goes through a guarded set, so the samples are those fillSignal gives for Noise with the same
// seed and length.
std::vector<std::vector<float>> noiseChannels(int32_t frames, uint32_t seed) {
    ChannelSet set(frames);
    fillSignal(set, Signal::Noise, seed);
    return set.frameData();
}

// The pointers borrow the vectors' storage and stop being valid once a channel is resized or
// destroyed.
std::vector<float*> pointers(std::vector<std::vector<float>>& channels) {
    std::vector<float*> result;
    for (auto& channel : channels) result.push_back(channel.data());
    return result;
}

std::vector<float> uniformNoise(std::size_t count, unsigned seed, float amplitude) {
    // The standard fixes this generator's sequence but not how the distribution turns it into
    // floats, so a seed repeats its noise only with the same standard library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    std::vector<float> out(count);
    for (float& v : out) v = sample(random);
    return out;
}

NoiseBlock::NoiseBlock(int frames, unsigned seed) {
    const auto n = static_cast<std::size_t>(frames);
    // One run of noise is cut into four stretches, so the channels differ: with 64 frames, channel
    // 2 takes samples 128 to 191.
    const std::vector<float> noise = uniformNoise(4 * n, seed);
    for (std::size_t c = 0; c < 4; ++c)
        channels[c].assign(noise.begin() + static_cast<std::ptrdiff_t>(c * n),
                           noise.begin() + static_cast<std::ptrdiff_t>((c + 1) * n));
}

const float* const* NoiseBlock::pointers() const {
    // Refreshed at each call, so the addresses are this object's own even after it was copied.
    // They last no longer than the object and its channels.
    for (std::size_t c = 0; c < 4; ++c) pointers_[c] = channels[c].data();
    return pointers_;
}

// ------------------------------------------------------------ awkward values

const std::vector<float>& awkwardValues() {
    // Includes 0.5 and the next float above it, which fall on either side of the switch in mode
    // and zoom method, so a < used in place of <= would show.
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
    // Besides the valid 0 to 9 this has the nearest indices outside, -1 and 10, and both ends of
    // the int range, where arithmetic on an index could overflow.
    static const std::vector<int32_t> indices{INT_MIN, -1000, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, INT_MAX};
    return indices;
}

std::string valueName(float value) {
    char text[48];
    // %g prints six digits, so 0.5 and the next float would both read 0.5; the bits, 0x3f000000
    // and 0x3f000001, keep the names apart.
    std::snprintf(text, sizeof text, "%g(0x%08x)", static_cast<double>(value), bitsOf(value));
    return text;
}

}  // namespace brisomel_test

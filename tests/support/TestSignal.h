// Test signals: reproducible random numbers, guarded channel buffers, the
// kinds of input a plug-in meets (noise, silence, full scale, NaN,
// infinities, subnormals, huge values and mixtures), and the awkward
// parameter values and indices hosts have been seen to send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ExactFloat.h"
#include "PluginShape.h"

namespace brisomel_test {

// A reproducible stream of numbers (xorshift).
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

// Random cases for comparisons against the chain: block sizes, parameter
// values with the mappings' boundary values, values outside 0..1 and NaN,
// and input samples that are mostly audio, sometimes the edges of float
// arithmetic and sometimes any bit pattern.
class CaseGenerator {
public:
    explicit CaseGenerator(uint64_t seed) : rng_(seed) {}

    std::mt19937_64& rng() { return rng_; }
    int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    float normalised();
    float sample();

private:
    std::mt19937_64 rng_;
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
    float* channel(int c) { return data_[static_cast<std::size_t>(c)].data(); }
    const float* channel(int c) const { return data_[static_cast<std::size_t>(c)].data(); }
    float** pointers() { return pointers_.data(); }
    void fillCanary();
    bool guardsIntact() const;
    bool channelIsCanary(int c) const;  // the whole channel, frames and guard
    // Frames [0, frames) of every channel, without the guard.
    std::vector<std::vector<float>> frameData() const;

private:
    int32_t frames_;
    std::vector<std::vector<float>> data_;
    std::vector<float*> pointers_;
};

// Kinds of input signal.
enum class Signal {
    Noise,
    Silence,
    FullScale,
    NaN,
    PlusInfinity,
    MinusInfinity,
    Subnormal,
    Mixed,
    Huge,
    // NaN, infinities, the smallest subnormal, the largest float, -0 and a
    // subnormal placed on two channels of every frame in every pairing.
    SpecialPairs,
};
const std::vector<Signal>& allSignals();
std::string signalName(Signal signal);
// Fills frames [0, frames) of all six channels; deterministic for a seed.
void fillSignal(ChannelSet& set, Signal signal, uint32_t seed);

// Six plain channels of noise, and the pointer array a host hands over.
std::vector<std::vector<float>> noiseChannels(int32_t frames, uint32_t seed);
std::vector<float*> pointers(std::vector<std::vector<float>>& channels);

// `count` samples of noise, uniform in [-amplitude, amplitude), drawn in
// order from std::mt19937(seed): interleaved frames, or channel after channel.
std::vector<float> uniformNoise(std::size_t count, unsigned seed, float amplitude = 1.0f);

// Four channels of uniform noise in [-1, 1), channel after channel from
// uniformNoise(4 * frames, seed), and the pointers a process call takes.
struct NoiseBlock {
    NoiseBlock(int frames, unsigned seed);
    int frames() const { return static_cast<int>(channels[0].size()); }
    const float* const* pointers() const;
    std::vector<float> channels[4];

private:
    mutable const float* pointers_[4] = {};
};

// Parameter values that hosts and automation lanes have been seen to send.
const std::vector<float>& awkwardValues();
// Indices around and far outside the valid range.
const std::vector<int32_t>& awkwardIndices();
std::string valueName(float value);

}  // namespace brisomel_test

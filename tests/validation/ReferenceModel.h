// The full plug-in's output as its parameters define it, computed with the
// core's own chain, and exact comparison of samples with NaN equal to NaN.
// Used by the tests and by the fuzz targets alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Decoder.h"

namespace validation {

constexpr int kChannels = 6;
constexpr int kFullParams = 10;

// The full plug-in as its parameters define it: the stored values and the
// decoder settings they map to, and the core's chain run sample by sample
// on values widened to double, rounded back to float.
class ReferenceModel {
public:
    ReferenceModel();
    void set(int32_t index, float value);
    float stored(int32_t index) const { return stored_[index]; }
    // Renders `frames` samples of inputs 0..3 into left and right.
    void render(const float* const* inputs, float* left, float* right, int32_t frames);
    const Decoder& decoder() const { return decoder_; }

private:
    Decoder decoder_;
    float stored_[kFullParams];
};

// Equal bit for bit, except that any NaN equals any other NaN.
bool sameSample(float a, float b);
uint32_t bitsOf(float value);
float floatFromBits(uint32_t bits);
// The first index where the two differ, or -1; with a description in `why`.
long firstDifference(const float* a, const float* b, std::size_t count, std::string* why = nullptr);

// A value no plug-in computes by chance (a tiny negative number, about
// -1.05e-22, with a bit pattern of our own); finite, so that a NaN result
// never hides a sample left unwritten.  Buffers are prefilled with it.
constexpr uint32_t kCanaryBits = 0x9afe7d13u;
float canary();
bool isCanary(float value);

}  // namespace validation

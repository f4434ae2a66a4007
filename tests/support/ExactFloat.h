// Bit-exact comparison of float samples: equal bit for bit, except that any
// NaN equals any other NaN (which NaN comes out is the operand order's
// choice).  And the canary that buffers are prefilled with, so that a sample
// left unwritten shows.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace brisomel_test {

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline bool sameSample(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return bitsOf(a) == bitsOf(b);
}

// The first index where the two differ, or -1; with a description in `why`.
inline long firstDifference(const float* a, const float* b, std::size_t count, std::string* why = nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!sameSample(a[i], b[i])) {
            if (why) {
                char text[160];
                std::snprintf(text, sizeof text, "frame %zu: %.9g (0x%08x) vs %.9g (0x%08x)", i,
                              static_cast<double>(a[i]), bitsOf(a[i]), static_cast<double>(b[i]), bitsOf(b[i]));
                *why = text;
            }
            return static_cast<long>(i);
        }
    }
    return -1;
}

// A value no plug-in computes by chance (a tiny negative number, about
// -1.05e-22, with a bit pattern of our own); finite, so that a NaN result
// never hides a sample left unwritten.
constexpr uint32_t kCanaryBits = 0x9afe7d13u;
inline float canary() { return floatFromBits(kCanaryBits); }
inline bool isCanary(float value) { return bitsOf(value) == kCanaryBits; }

}  // namespace brisomel_test

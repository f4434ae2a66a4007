// The host's reading of what differs in the VST 3 binary interface on Linux:
// result codes, and ids stored as their 32 hex digits in written order.
#pragma once

#include <cstdint>

namespace vst3host {
namespace abi {

constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kNoInterface = -1;
constexpr int32_t kInvalidArgument = 2;
constexpr int32_t kNotImplemented = 3;

// An id in memory order: the 32 hex digits as written, two per byte.
struct Id {
    uint8_t b[16];
};
constexpr Id id(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return Id{{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 24), uint8_t(b >> 16),
               uint8_t(b >> 8), uint8_t(b), uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
               uint8_t(d >> 24), uint8_t(d >> 16), uint8_t(d >> 8), uint8_t(d)}};
}

// Where each byte of the 32 hex digits, as written, is stored in an id.
constexpr int kIdWrittenOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace abi
}  // namespace vst3host

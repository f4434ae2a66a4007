// The host's reading of what differs in the VST 3 binary interface on
// Windows: COM's result codes, and ids stored as COM stores a GUID (the
// first word and both halves of the second little-endian).
#pragma once

#include <cstdint>

namespace vst3host {
namespace abi {

constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);

struct Id {
    uint8_t b[16];
};
constexpr Id id(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return Id{{uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), uint8_t(b >> 16), uint8_t(b >> 24),
               uint8_t(b), uint8_t(b >> 8), uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
               uint8_t(d >> 24), uint8_t(d >> 16), uint8_t(d >> 8), uint8_t(d)}};
}

// Where each byte of the 32 hex digits, as written, is stored in an id.
constexpr int kIdWrittenOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace abi
}  // namespace vst3host

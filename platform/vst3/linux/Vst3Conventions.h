// The VST 3 binary interface as Linux (and macOS) hosts have it where the
// operating systems differ: the error codes and the byte order of ids.
// Included by Vst3Base.h after its scalar types.
#pragma once

namespace vst3 {

constexpr tresult kNoInterface = -1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// Byte i is byte (i mod 4) of word i/4, most significant first: the 32 hex
// digits in the order they are written.
constexpr Tuid makeTuid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    const uint32_t words[4] = {w1, w2, w3, w4};
    Tuid t{};
    for (int i = 0; i < 16; ++i)
        t.bytes[i] = static_cast<char>(static_cast<uint8_t>(words[i / 4] >> (24 - 8 * (i % 4))));
    return t;
}

// Where each byte of the four words, written out most significant first,
// is stored in an id.
constexpr int kTuidWrittenOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace vst3

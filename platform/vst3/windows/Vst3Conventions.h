// The VST 3 binary interface as Windows hosts have it where the operating
// systems differ: COM's error codes and COM's byte order of ids.  Included
// by Vst3Base.h after its scalar types.
#pragma once

namespace vst3 {

constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);

// A GUID in memory: word 1 little-endian, then the high and the low half of
// word 2, each little-endian, then words 3 and 4 most significant byte
// first.  The same four words name the same id on every system.
constexpr Tuid makeTuid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    Tuid t{};
    for (int i = 0; i < 4; ++i) t.bytes[i] = static_cast<char>(static_cast<uint8_t>(w1 >> (8 * i)));
    t.bytes[4] = static_cast<char>(static_cast<uint8_t>(w2 >> 16));
    t.bytes[5] = static_cast<char>(static_cast<uint8_t>(w2 >> 24));
    t.bytes[6] = static_cast<char>(static_cast<uint8_t>(w2));
    t.bytes[7] = static_cast<char>(static_cast<uint8_t>(w2 >> 8));
    const uint32_t tail[2] = {w3, w4};
    for (int i = 0; i < 8; ++i)
        t.bytes[8 + i] = static_cast<char>(static_cast<uint8_t>(tail[i / 4] >> (24 - 8 * (i % 4))));
    return t;
}

// Where each byte of the four words, written out most significant first,
// is stored in an id.
constexpr int kTuidWrittenOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace vst3

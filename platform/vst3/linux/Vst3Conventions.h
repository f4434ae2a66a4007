// What differs between the operating systems in the VST 3 binary interface,
// as Linux (and macOS) hosts have it: the result codes and the byte order of
// 16-byte ids.  Included by Vst3Base.h after its scalar types.
#pragma once

namespace vst3 {

// "True" is 0: a C++ true returned as a tresult would read as kResultFalse.
enum : tresult {
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kNoInterface = -1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 16-byte id.  On Linux byte i is byte (i mod 4) of word i/4, most
// significant first: the 32 hex digits in the order they are written.
struct Tuid {
    char bytes[16];
    const char* data() const { return bytes; }
};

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

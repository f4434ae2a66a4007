// The VST 3 binary basics on x86-64: scalar types, result codes, 16-byte
// interface ids and FUnknown.  Written from our binary fact sheet;
// knows nothing of any particular plug-in.
#pragma once

#include <cstdint>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using TChar = char16_t;
using String128 = TChar[128];
using FIDString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using TSamples = int64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;

// "True" is 0: a C++ true returned as a tresult would read as kResultFalse.
// The other result codes are the operating system's (Vst3Conventions.h).
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;

// A 16-byte id, made from its four written words by makeTuid()
// (Vst3Conventions.h: the byte order is the operating system's).
struct Tuid {
    char bytes[16];
    const char* data() const { return bytes; }
};

}  // namespace vst3

// The result codes and the byte order of ids differ between Linux and
// Windows: each operating system's folder has its Vst3Conventions.h, on the
// include path of its build.
#include "Vst3Conventions.h"

namespace vst3 {

// Ids arrive as raw 16-byte blocks typed const char*, never as text.
bool sameTuid(const char* a, const Tuid& b);

// Slots 0, 1, 2 of every interface.  Interfaces carry no destructor (it
// would add two slots); objects delete themselves in release().
struct FUnknown {
    static constexpr Tuid kIid = makeTuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult queryInterface(const char* iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

// Slots 3, 4 of components and controllers.
struct IPluginBase : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// The host's streams (state).  One position serves reading and writing.
struct IBStream : FUnknown {
    static constexpr Tuid kIid = makeTuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    enum : int32_t { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };
    virtual tresult read(void* buffer, int32_t bytes, int32_t* bytesRead) = 0;
    virtual tresult write(void* buffer, int32_t bytes, int32_t* bytesWritten) = 0;
    virtual tresult seek(int64_t position, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* position) = 0;
};

struct IHostApplication : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(char* cid, char* iid, void** obj) = 0;
};

// Reads or writes exactly `bytes`, looping over streams that move fewer
// bytes than asked; false when the stream ends or fails first.
bool readFully(IBStream* stream, void* buffer, int32_t bytes);
bool writeFully(IBStream* stream, const void* buffer, int32_t bytes);

// UTF-8 into a terminated UTF-16 field of `capacity` units: characters above
// U+FFFF take a surrogate pair, a pair is never cut, malformed bytes become
// U+FFFD.  Returns the units written before the terminator.
int32_t copyUtf8ToUtf16(TChar* out, int32_t capacity, const char* text);
// A terminated UTF-16 text (at most `maxUnits` read) as UTF-8 into out[size],
// always terminated.  False when it did not fit, was malformed or had no
// terminator within maxUnits.
bool copyUtf16ToUtf8(char* out, int32_t size, const TChar* text, int32_t maxUnits);
// An 8-bit field: copied, cut to capacity - 1 bytes (never inside a UTF-8
// sequence) and terminated; the rest is zeroed.
void copyText(char* out, int32_t capacity, const char* text);

}  // namespace vst3

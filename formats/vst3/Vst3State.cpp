// Encoding and checking the component state.
#include "Vst3State.h"

#include <cmath>
#include <cstring>

namespace brisomel::vst3format {

namespace {

constexpr char kTag[4] = {'B', 'r', 's', 'S'};

// Writes the low byte first through shifts, so the layout is the same on any host byte order: 11
// becomes the bytes 11, 0, 0, 0.
void putU32(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getU32(const unsigned char* at) {
    uint32_t v = 0;
    // The cast comes before the shift because a byte promotes to signed int, and a top byte of 128
    // or more shifted by 24 would not fit there.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

void putDouble(unsigned char* at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double getDouble(const unsigned char* at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A value its parameter can hold: within the range, and a whole index for a choice.
bool acceptable(int32_t index, double value) {
    const ParameterInfo& info = parameterInfo(index);
    // The finite test is needed for NaN, which compares false against both limits and would
    // otherwise pass.
    if (!std::isfinite(value) || value < info.minimum || value > info.maximum) return false;
    return info.kind != ParameterKind::Choice || value == std::floor(value);
}

}  // namespace

// Builds the whole block in memory and hands it over in one write; with 11 settings that is 12 + 8
// * 11 = 100 bytes.
bool writeState(vst3::IBStream* stream, const StateValues& values) {
    unsigned char data[kStateBytes];
    std::memcpy(data, kTag, 4);
    putU32(data + 4, kStateVersion);
    putU32(data + 8, kNumEngineParams);
    for (int32_t i = 0; i < kNumEngineParams; ++i) putDouble(data + 12 + 8 * i, values.settings[i]);
    return vst3::writeFully(stream, data, kStateBytes);
}

bool readState(vst3::IBStream* stream, StateValues& values) {
    unsigned char header[12];
    if (!vst3::readFully(stream, header, sizeof header)) return false;
    if (std::memcmp(header, kTag, 4) != 0) return false;
    // Tests for equality, so an earlier version is refused just as a later one is.
    if (getU32(header + 4) != kStateVersion) return false;
    if (getU32(header + 8) != static_cast<uint32_t>(kNumEngineParams)) return false;
    unsigned char body[8 * kNumEngineParams];
    if (!vst3::readFully(stream, body, sizeof body)) return false;
    // Decoded into a local and copied out after the last check, so a bad final value cannot leave
    // the caller with half a state.
    StateValues read{};
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        read.settings[i] = getDouble(body + 8 * i);
        if (!acceptable(i, read.settings[i])) return false;
    }
    values = read;
    return true;
}

}  // namespace brisomel::vst3format

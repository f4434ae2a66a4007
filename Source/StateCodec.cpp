// Writing and reading the saved settings.
#include "StateCodec.h"

namespace brisomel {

namespace {

constexpr uint8_t kTag[4] = {'B', 'R', 'S', 'M'};
constexpr uint32_t kValueBytes = 8;

// The first layout: a tag per format, version 1, then the count and that
// many doubles in this order, which is that layout's for good.
constexpr uint8_t kFirstClapTag[4] = {'B', 'R', 'S', 'D'};
constexpr uint8_t kFirstVst3Tag[4] = {'B', 'r', 's', 'S'};
constexpr uint32_t kFirstVersion = 1;
// Each position is tied to a symbol, not to a table index, so the parameter table may be reordered
// without changing what an old state means. A symbol the table lacks would have its value read and
// dropped.
constexpr const char* kFirstLayout[] = {"mode",        "width",     "pattern",   "rotate",
                                        "tilt",        "tumble",    "zoom",      "zoom_method",
                                        "rear_feed",   "high_feed", "input_convention"};
constexpr uint32_t kFirstCount = sizeof kFirstLayout / sizeof kFirstLayout[0];

// Shifting instead of copying memory fixes the byte order whatever the processor's: 2 is written
// as 02 00 00 00.
void putU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

// The double's bits pass through an integer, so the value comes back bit for bit and in the same
// byte order on every machine.
void putDouble(uint8_t* at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double getDouble(const uint8_t* at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// `symbol` need not end in a null, as one read from a stream does not. Lengths are compared first,
// which keeps memcmp inside both texts and stops "zoom" from matching "zoom_method".
int32_t indexOfSymbol(const char* symbol, std::size_t length) {
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        if (std::strlen(kParameterTable[i].symbol) == length && std::memcmp(kParameterTable[i].symbol, symbol, length) == 0)
            return i;
    return -1;
}

// A value read for parameter `index` (or for none, -1: skipped) into the
// settings being built; false when its parameter cannot hold it.
bool take(int32_t index, double value, StateSettings& read, bool (&seen)[kNumEngineParams]) {
    if (index < 0) return true;
    if (seen[index] || !isStorableSetting(index, value)) return false;  // twice, or damaged
    read[index] = value;
    seen[index] = true;
    return true;
}

bool decodeFirstLayout(StateSource& source, StateSettings& read, bool (&seen)[kNumEngineParams],
                       uint32_t count) {
    // Here the header's third number counts doubles, not bytes: 11 stands for 88 bytes to read.
    if (count != kFirstCount) return false;
    uint8_t value[kValueBytes];
    for (const char* symbol : kFirstLayout) {
        if (!source.read(value, sizeof value)) return false;
        if (!take(indexOfSymbol(symbol, std::strlen(symbol)), getDouble(value), read, seen)) return false;
    }
    return true;
}

bool decodeEntries(StateSource& source, StateSettings& read, bool (&seen)[kNumEngineParams], uint32_t body) {
    uint8_t length = 0;
    // A length is one byte, so 255 is the most either buffer can be asked to hold.
    char symbol[255];
    uint8_t value[255];
    // `body` is what remains unread of the announced length. An entry for "mode" takes 1 + 4 + 1 +
    // 8 = 14 bytes: with 14 left, length 4 passes against 12, 9 remain, value length 8 passes
    // against 8, and 0 remain. The first test leaves at least 1 here, so body - 1 cannot wrap
    // round.
    while (body > 0) {
        // A symbol's length, the symbol, the value's length, the value: each
        // within what the header said the body holds.
        if (body < 2 || !source.read(&length, 1) || length == 0 || length > body - 2) return false;
        if (!source.read(reinterpret_cast<uint8_t*>(symbol), length)) return false;
        body -= 1u + length;
        uint8_t valueLength = 0;
        if (!source.read(&valueLength, 1) || valueLength > body - 1) return false;
        // Read even when the symbol turns out to be unknown, so that the next entry starts at the
        // right byte.
        if (!source.read(value, valueLength)) return false;
        body -= 1u + valueLength;
        const int32_t index = indexOfSymbol(symbol, length);
        if (index >= 0 && valueLength != kValueBytes) return false;  // ours, in a form we do not know
        if (index >= 0 && !take(index, getDouble(value), read, seen)) return false;
    }
    return true;
}

}  // namespace

// Entries follow the table's order, but decodeEntries() finds each by its symbol, so the order
// carries no meaning. The bytes written per row must match what stateBytes() adds up, or `out`
// would be overrun or left partly unset.
void encodeState(const StateSettings& settings, uint8_t (&out)[kStateBytes]) {
    std::memcpy(out, kTag, 4);
    putU32(out + 4, kStateVersion);
    putU32(out + 8, static_cast<uint32_t>(kStateBytes - kStateHeaderBytes));
    std::size_t at = kStateHeaderBytes;
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        const std::size_t length = std::strlen(kParameterTable[i].symbol);
        out[at++] = static_cast<uint8_t>(length);
        std::memcpy(out + at, kParameterTable[i].symbol, length);
        at += length;
        out[at++] = kValueBytes;
        putDouble(out + at, settings[i]);
        at += kValueBytes;
    }
}

// Everything is decoded into a local copy that reaches `settings` only at the end, which is what
// keeps a refused state from changing anything. The source is not rewound on failure.
bool decodeState(StateSource& source, StateSettings& settings) {
    uint8_t header[kStateHeaderBytes];
    if (!source.read(header, sizeof header)) return false;
    StateSettings read;
    bool seen[kNumEngineParams] = {};
    // Defaults go in first, so a parameter without an entry already has its value.
    for (int32_t i = 0; i < kNumEngineParams; ++i) read[i] = kParameterTable[i].defaultValue;
    const uint32_t version = getU32(header + 4);
    // Both layouts have a header of 12 bytes, but this number is the body's bytes in one and the
    // count of values in the other.
    const uint32_t length = getU32(header + 8);
    bool ok = false;
    if (std::memcmp(header, kTag, 4) == 0 && version == kStateVersion)
        ok = length <= kStateBodyLimit && decodeEntries(source, read, seen, length);
    else if ((std::memcmp(header, kFirstClapTag, 4) == 0 || std::memcmp(header, kFirstVst3Tag, 4) == 0) &&
             version == kFirstVersion)
        ok = decodeFirstLayout(source, read, seen, length);
    if (!ok) return false;
    std::memcpy(settings, read, sizeof read);
    return true;
}

}  // namespace brisomel

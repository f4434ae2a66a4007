// The plug-ins' saved state as the tests read and write it, stated here on
// its own (apart from the plug-in's codec): a 12-byte header ("BRSM",
// version 2, the body's length) and one entry per setting (the symbol's
// length, the symbol, the value's length, the value), all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace statetest {

// The symbols a state of this version holds, in the order it writes them.
inline const std::vector<std::string>& symbols() {
    static const std::vector<std::string> list = {"mode",     "width",     "pattern",     "rotate",
                                                  "tilt",     "tumble",    "zoom",        "zoom_method",
                                                  "rear_feed", "high_feed", "input_convention", "bypass"};
    return list;
}

inline void putU32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t getU32(const std::vector<uint8_t>& in, std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return v;
}

inline std::vector<uint8_t> bytesOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<uint8_t> out(8);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
    return out;
}

inline double doubleAt(const std::vector<uint8_t>& in, std::size_t at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[at + i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

struct Entry {
    std::string symbol;
    std::vector<uint8_t> value;
};

// A keyed state of the given entries, with the header's tag, version and
// length as given (the length counted from the entries when `length` is -1).
inline std::vector<uint8_t> keyedState(const std::vector<Entry>& entries, uint32_t version = 2, long length = -1,
                                       const char* tag = "BRSM") {
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), tag, 4);
    putU32(out, 4, version);
    for (const Entry& e : entries) {
        out.push_back(static_cast<uint8_t>(e.symbol.size()));
        out.insert(out.end(), e.symbol.begin(), e.symbol.end());
        out.push_back(static_cast<uint8_t>(e.value.size()));
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    putU32(out, 8, static_cast<uint32_t>(length < 0 ? static_cast<long>(out.size() - 12) : length));
    return out;
}

// Settings in symbols() order as a keyed state.
inline std::vector<uint8_t> keyedState(const std::vector<double>& settings) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < settings.size() && i < symbols().size(); ++i)
        entries.push_back({symbols()[i], bytesOf(settings[i])});
    return keyedState(entries);
}

// The entries of a keyed state (symbol, offset of the value, its length);
// empty when it is not one.
struct Found {
    std::string symbol;
    std::size_t at;
    std::size_t length;
};
inline std::vector<Found> entriesOf(const std::vector<uint8_t>& state) {
    std::vector<Found> found;
    if (state.size() < 12 || std::memcmp(state.data(), "BRSM", 4) != 0) return {};
    const std::size_t end = 12 + getU32(state, 8);
    if (end > state.size()) return {};
    std::size_t at = 12;
    while (at < end) {
        const std::size_t n = state[at];
        if (at + 1 + n + 1 > end) return {};
        const std::string symbol(reinterpret_cast<const char*>(state.data() + at + 1), n);
        const std::size_t m = state[at + 1 + n];
        if (at + 2 + n + m > end) return {};
        found.push_back({symbol, at + 2 + n, m});
        at += 2 + n + m;
    }
    return found;
}

// The offset of a setting's eight bytes in a keyed state, or 0 when it has none.
inline std::size_t valueAt(const std::vector<uint8_t>& state, const std::string& symbol) {
    for (const Found& f : entriesOf(state))
        if (f.symbol == symbol && f.length == 8) return f.at;
    return 0;
}

inline void putValue(std::vector<uint8_t>& state, const std::string& symbol, double value) {
    const std::size_t at = valueAt(state, symbol);
    if (at == 0) {
        ADD_FAILURE() << "the state holds no " << symbol;
        return;
    }
    const std::vector<uint8_t> b = bytesOf(value);
    std::copy(b.begin(), b.end(), state.begin() + static_cast<long>(at));
}

}  // namespace statetest

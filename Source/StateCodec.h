// The saved settings of the newer formats (CLAP and VST 3 alike): one codec,
// keyed by parameter symbol and versioned, so that a state survives new
// parameters and every later build loads what an earlier one saved.
//
// What it writes (version 2, every number little-endian):
//
//   bytes 0..3   "BRSM"
//   bytes 4..7   version, uint32 (2)
//   bytes 8..11  the length of the body that follows, uint32
//   body         one entry per parameter: its symbol's length (one byte,
//                1..255), the symbol, the value's length (one byte, 8) and
//                the setting in real units as an IEEE double
//
// What it reads: that, and the first layout the CLAP and VST 3 builds of
// version 1.0.0 wrote ("BRSD" or "BrsS", version 1, the count 11 and eleven
// doubles in the order of their parameters then).
//
// The rules a host can rely on:
//   - a state is as long as it says: reading takes exactly its own bytes and
//     never looks past them, so whatever follows in the host's stream (its
//     own data, another state) is left alone and changes nothing;
//   - an entry whose symbol no row has (a later parameter) is skipped, and
//     the rest loads;
//   - a parameter the state does not name takes its default;
//   - a state that is short, damaged, of another kind or of a later layout,
//     or that holds a value its parameter cannot take (NaN, out of range, a
//     choice that is no index), is refused whole: nothing is decoded.
// Nothing here allocates: an audio thread may save or load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Parameters.h"

namespace brisomel {

using StateSettings = double[kNumEngineParams];

constexpr uint32_t kStateVersion = 2;
constexpr std::size_t kStateHeaderBytes = 12;
// A body longer than this is no state of ours, whatever it says.
constexpr uint32_t kStateBodyLimit = 1u << 16;

// The size of the state encodeState writes.
constexpr std::size_t stateBytes() {
    std::size_t bytes = kStateHeaderBytes;
    for (const ParameterInfo& row : kParameterTable) {
        std::size_t symbol = 0;
        while (row.symbol[symbol]) ++symbol;
        bytes += 1 + symbol + 1 + 8;
    }
    return bytes;
}
constexpr std::size_t kStateBytes = stateBytes();

// Writes the state of `settings` (every parameter, by index) into
// out[kStateBytes].
void encodeState(const StateSettings& settings, uint8_t (&out)[kStateBytes]);

// Where a state is read from: exactly `bytes` bytes into `into`, or false
// (the stream ended or failed).
class StateSource {
public:
    virtual bool read(uint8_t* into, std::size_t bytes) = 0;

protected:
    ~StateSource() = default;
};

// Reads one state; true with every setting in `settings` (defaults where the
// state names none), false with `settings` untouched.
bool decodeState(StateSource& source, StateSettings& settings);

// A state held in memory (tests, tools).
class StateBytes final : public StateSource {
public:
    StateBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool read(uint8_t* into, std::size_t bytes) override {
        if (bytes > size_ - at_) return false;
        if (bytes == 0) return true;
        std::memcpy(into, data_ + at_, bytes);
        at_ += bytes;
        return true;
    }
    std::size_t consumed() const { return at_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace brisomel

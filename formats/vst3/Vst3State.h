// The component state: a small versioned binary that the processor writes
// and reads and the controller reads through setComponentState.
//
//   bytes 0..3   "BrsS"
//   bytes 4..7   version, uint32 little-endian (1)
//   bytes 8..11  number of values, uint32 little-endian (11 in version 1)
//   then         that many IEEE doubles, little-endian: the settings in
//                real units, in parameter-table order (input convention last)
//
// Data that is short, carries another tag, a later version, a different
// count or a value its parameter cannot hold is refused as a whole.
#pragma once

#include "Parameters.h"
#include "Vst3Base.h"

namespace brisomel::vst3format {

constexpr uint32_t kStateVersion = 1;
constexpr int32_t kStateBytes = 12 + 8 * kNumEngineParams;

struct StateValues {
    double settings[kNumEngineParams];
};

bool writeState(vst3::IBStream* stream, const StateValues& values);
// Reads exactly one state; on refusal `values` is left as it was.
bool readState(vst3::IBStream* stream, StateValues& values);

}  // namespace brisomel::vst3format

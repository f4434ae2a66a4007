// The parameter table as VST 3 hosts see it: ParamID = table index, values
// normalised 0..1 as every newer format reads them (0 the minimum in real
// units, 1 the maximum, linear in between, a choice at its nearest index:
// so 0.25 on Rotate is -90°, as a CLAP or LV2 host means it), plain values
// in real units.
#pragma once

#include "Parameters.h"
#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

constexpr int32_t kParameterCount = kNumEngineParams;

inline bool isParamId(vst3::ParamID id) { return id < static_cast<vst3::ParamID>(kParameterCount); }

void describeParameter(int32_t index, vst3::ParameterInfo& info);

// Pure functions of their arguments: hosts call them from any thread.  A
// NaN normalised value gives the default; a plain value follows the rule for
// real units (held to the range, NaN the default).
double plainFromNormalised(int32_t index, double normalised);
double normalisedFromPlain(int32_t index, double plain);

// The display text of a normalised value, as UTF-16; false for an unknown id.
bool textFromNormalised(int32_t index, double normalised, vst3::TChar* text, int32_t capacity);
// A typed text (with or without its unit, or a word it shows) as a
// normalised value; false, `normalised` untouched, for anything else.
bool normalisedFromText(int32_t index, const vst3::TChar* text, double& normalised);

}  // namespace brisomel::vst3format

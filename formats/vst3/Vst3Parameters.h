// The parameter table as VST 3 hosts see it: ParamID = table index, values
// normalised 0..1 through the table's own mapping (so 0.25 on Rotate is
// 90°, exactly as the VST 2.4 build maps it), plain values in real units.
#pragma once

#include "Parameters.h"
#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

constexpr int32_t kParameterCount = kNumEngineParams;

inline bool isParamId(vst3::ParamID id) { return id < static_cast<vst3::ParamID>(kParameterCount); }

// The setting a host's normalised value selects: clamped into 0..1; NaN
// selects nothing (false) and the setting stays.
bool settingFromHost(int32_t index, double normalised, double& setting);

void describeParameter(int32_t index, vst3::ParameterInfo& info);

// Pure functions of their arguments: hosts call them from any thread.
double plainFromNormalised(int32_t index, double normalised);
double normalisedFromPlain(int32_t index, double plain);

// The display text of a normalised value, as UTF-16; false for an unknown id.
bool textFromNormalised(int32_t index, double normalised, vst3::TChar* text, int32_t capacity);
// A typed text (with or without its unit, or a choice name) as a normalised
// value; false, `normalised` untouched, for anything else.
bool normalisedFromText(int32_t index, const vst3::TChar* text, double& normalised);

}  // namespace brisomel::vst3format

// The factory presets, one table for every format that offers them: each
// names settings by symbol, in real units.  A preset covers the settings
// that drive the decoder; one it does not name is at its default.  The input
// convention belongs to the recording, so a preset leaves it as it is.
#pragma once

#include <cstddef>
#include <cstring>

#include "Parameters.h"

namespace brisomel {

struct PresetValue {
    const char* symbol;
    double value;
};

struct Preset {
    const char* slug;   // stable: the end of its LV2 URI, and how other formats will name it
    const char* label;  // as a host lists it
    PresetValue values[8];  // ends at the first null symbol
};

inline constexpr Preset kPresets[] = {
    {"xy-cardioid", "XY cardioid pair", {{"mode", 0}, {"width", 45}, {"pattern", 0.5}}},
    {"blumlein", "Blumlein pair", {{"mode", 0}, {"width", 45}, {"pattern", 0}}},
    {"wide-xy-cardioid", "Wide XY cardioid pair", {{"mode", 0}, {"width", 60}, {"pattern", 0.5}}},
    {"mid-side", "Mid-side, equal mid and side", {{"mode", 1}, {"width", 45}, {"pattern", 0.5}}},
    {"rear-xy-cardioid", "Rear-facing XY cardioid pair", {{"mode", 0}, {"width", 45}, {"pattern", 0.5}, {"rotate", 180}}},
};
inline constexpr std::size_t kNumPresets = sizeof kPresets / sizeof kPresets[0];

namespace presetrows {
constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
// Every value a preset names is a setting of the decoder that its row can hold.
constexpr bool valid() {
    for (const Preset& preset : kPresets) {
        for (const PresetValue& v : preset.values) {
            if (!v.symbol) break;
            bool found = false;
            for (const ParameterInfo& row : kParameterTable) {
                if (!sameText(row.symbol, v.symbol)) continue;
                found = (row.field || row.choiceField) && v.value >= row.minimum && v.value <= row.maximum;
            }
            if (!found) return false;
        }
    }
    return true;
}
}  // namespace presetrows
static_assert(presetrows::valid(), "a preset names only settings of the decoder, in their ranges");

// Whether a preset sets parameter `index`: the parameters that drive the decoder.
inline bool presetCovers(int32_t index) { return drivesDecoder(index); }

// The value a preset gives parameter `index` (one it covers): the one it
// names, else the default.
inline double presetValue(const Preset& preset, int32_t index) {
    const ParameterInfo& row = parameterInfo(index);
    for (const PresetValue& v : preset.values) {
        if (!v.symbol) break;
        if (std::strcmp(v.symbol, row.symbol) == 0) return v.value;
    }
    return row.defaultValue;
}

}  // namespace brisomel

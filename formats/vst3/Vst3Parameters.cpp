// VST 3 parameter descriptions and conversions, all read from the table.
#include "Vst3Parameters.h"

#include <cmath>
#include <cstring>

namespace brisomel::vst3format {

// Translates between the parameter table and the host's view of it, with real units as the middle
// step: a normalised value or typed text becomes a setting first, then the wanted form.
// describeParameter clears the whole struct before filling it, and expects an index the caller has
// checked.
void describeParameter(int32_t index, vst3::ParameterInfo& out) {
    std::memset(&out, 0, sizeof out);
    const ParameterInfo& info = parameterInfo(index);
    out.id = static_cast<vst3::ParamID>(index);
    vst3::copyUtf8ToUtf16(out.title, 128, info.name);
    vst3::copyUtf8ToUtf16(out.shortTitle, 128, info.name);
    // The value text carries the unit ("45.0°", "6.00 dB"), so the units
    // field stays empty: a host that shows both would show it twice.
    vst3::copyUtf8ToUtf16(out.units, 128, "");
    const bool choice = info.kind == ParameterKind::Choice;
    // Steps are the gaps between choices: three choices give 2 steps, at 0, 0.5 and 1. Zero marks
    // a continuous parameter.
    out.stepCount = choice ? info.choiceCount - 1 : 0;
    out.defaultNormalizedValue = linearFromSetting(index, info.defaultValue);
    out.unitId = 0;
    out.flags = vst3::ParameterInfo::kCanAutomate | (choice ? vst3::ParameterInfo::kIsList : 0) |
                (info.bypass ? vst3::ParameterInfo::kIsBypass : 0);
}

double plainFromNormalised(int32_t index, double normalised) {
    // Starting from the default gives settingFromLinear something to leave in place when the value
    // is NaN. The table is read without an index check, so callers check first.
    double setting = parameterInfo(index).defaultValue;
    settingFromLinear(index, normalised, setting);
    return setting;
}

double normalisedFromPlain(int32_t index, double plain) {
    if (!isParameterIndex(index)) return 0.0;
    double setting = parameterInfo(index).defaultValue;
    settingFromReal(index, plain, setting);
    // Going through the setting means an out-of-range plain value comes back as the normalised
    // value of the nearest limit.
    return linearFromSetting(index, setting);
}

bool textFromNormalised(int32_t index, double normalised, vst3::TChar* text, int32_t capacity) {
    if (!isParameterIndex(index) || !text || capacity <= 0) return false;
    char utf8[128];
    if (!showSetting(index, plainFromNormalised(index, normalised), utf8, sizeof utf8)) return false;
    vst3::copyUtf8ToUtf16(text, capacity, utf8);
    return true;
}

bool normalisedFromText(int32_t index, const vst3::TChar* text, double& normalised) {
    if (!isParameterIndex(index) || !text) return false;
    char utf8[256];
    if (!vst3::copyUtf16ToUtf8(utf8, sizeof utf8, text, 128)) return false;
    double setting = 0.0;
    if (!parseSetting(index, utf8, setting)) return false;
    normalised = linearFromSetting(index, setting);
    return true;
}

}  // namespace brisomel::vst3format

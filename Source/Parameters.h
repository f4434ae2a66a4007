// The one description of the decoder's parameters: names, units, ranges,
// defaults, choices, the mapping from a host's normalised value to a decoder
// setting, and the text of a setting.  Every plug-in format, the editor, the
// host's tools and the bench read this table; nothing else maps or names a
// parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Decoder.h"

namespace brisomel {

enum ParameterIndex : int32_t {
    kMode = 0,
    kWidth,
    kPattern,
    kRotate,
    kTilt,
    kTumble,
    kZoom,
    kZoomMethod,
    kRearVerb,
    kHiVerb,
    kNumParams,                     // the ten the VST 2.4 build offers
    kInputConvention = kNumParams,  // offered by the newer formats only
    kNumEngineParams
};

enum class ParameterKind { Continuous, Choice };

struct ParameterInfo {
    int32_t index;
    const char* symbol;     // stable lower-case identifier ("zoom_method")
    const char* name;       // as a user reads it ("Zoom Method")
    const char* vst2Name;   // the VST 2.4 name; null for Mode, whose name follows its value
    const char* vst2Label;  // the VST 2.4 label
    const char* unit;       // written after a number ("°", "dB"), or ""
    ParameterKind kind;
    double minimum;         // the setting's range in real units (choices: 0 .. count - 1)
    double maximum;
    double defaultValue;    // in real units
    float defaultNormalised;
    const char* const* choices;  // null for a continuous parameter
    int32_t choiceCount;
};

// Index 0 .. kNumEngineParams - 1; any other index gives the Mode row.
const ParameterInfo& parameterInfo(int32_t index);
inline bool isParameterIndex(int32_t index) { return index >= 0 && index < kNumEngineParams; }

// The decoder setting that a normalised value v selects, in double precision
// with v as given (a float widens exactly).  Returns false when v selects
// nothing and the setting must stay as it is: Zoom Method above 1 or NaN.
// Values outside 0 .. 1 are not clamped.
bool settingFromNormalised(int32_t index, double normalised, double& setting);

// Puts a setting (index 0 .. 9) into the decoder field it drives; choices
// become the field's integer.  Any other index changes nothing.  Inline, so
// the engine's copy of all ten settings unrolls into plain stores.
inline void storeSetting(Decoder& d, int32_t index, double setting) {
    switch (index) {
        case kMode: d.Mode = static_cast<int>(setting); break;
        case kWidth: d.Width = setting; break;
        case kPattern: d.Pattern = setting; break;
        case kRotate: d.Rotate = setting; break;
        case kTilt: d.Tilt = setting; break;
        case kTumble: d.Tumble = setting; break;
        case kZoom: d.Zoom = setting; break;
        case kZoomMethod: d.ZoomMethod = static_cast<int>(setting); break;
        case kRearVerb: d.RearVerb = setting; break;
        case kHiVerb: d.HiVerb = setting; break;
        default: break;
    }
}

// The normalised value that selects `setting` (a choice: index / (count - 1)),
// for formats whose hosts speak normalised values.  Clamped to 0 .. 1; NaN
// gives the default.
double normalisedFromSetting(int32_t index, double setting);

// The setting for a value in real units as a host of the newer formats sends
// it.  Continuous values are taken as they are (NaN included), as the VST 2.4
// build takes whatever its mapping gives.  A choice takes the nearest index;
// one that is NaN or outside the choices selects nothing (returns false).
bool settingFromPlain(int32_t index, double plain, double& setting);

// The text of a setting (45.0°, Cardioid, -100.0, Focus, 0.00 dB, MS, ambiX),
// written with its terminator into text[size].  Formatted
// numbers are cut to fit, never inside a UTF-8 sequence.  Returns false, and
// writes nothing, for a choice outside its list or a size of 0.
bool formatSetting(int32_t index, double setting, char* text, std::size_t size);

// A typed text as a setting: a number with or without the parameter's unit
// ("90", "90°", "90 deg", "-6 dB"), or for a choice its name (any case) or
// its index.  Refuses anything else, and values outside the range.
bool parseSetting(int32_t index, const char* text, double& setting);

}  // namespace brisomel

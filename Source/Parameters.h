// The one description of the decoder's parameters: one row per parameter
// with everything about it (symbol, names, range, default, unit, the VST 2.4
// mapping as data, the text, the Decoder field it sets), and the
// conversions every format, the editor, the host's tools and the bench
// share.  Every mapping, text, Turtle line, preset and field copy is a loop
// over the rows; adding a parameter is one row (and its index name) plus its
// place in the editor.
//
// Two meanings of a normalised value live here.  The VST 2.4 build keeps its
// own (settingFromNormalised: Rotate, Tilt and Tumble run from +180 at 0 to
// -180 at 1, the zoom method by ranges).  The newer formats share another
// (settingFromLinear: 0 is the minimum in real units, 1 the maximum, linear
// in between, a choice at its nearest index), so that LV2, CLAP and VST 3
// agree on what any normalised value means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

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
    kBypass,                        // the newer formats' bypass: the neutral decode, crossfaded
#ifdef BRISOMEL_TEST_EXTRA_PARAMETER
    kTestExtra,  // a test build's extra row: a later parameter, for loading older states
#endif
    kNumEngineParams
};

enum class ParameterKind { Continuous, Choice };

// A continuous setting shown as words (the pattern): the word of the first
// band whose upper end the setting does not pass; the last band takes
// everything else, NaN included.  Typed back, a word is the band's `typed`
// setting, which shows the same word.
struct WordBand {
    double upTo;
    const char* word;
    double typed;
};

struct ParameterInfo {
    int32_t index;
    const char* symbol;       // stable lower-case identifier ("zoom_method"): state keys, LV2 ports, presets
    const char* name;         // as every newer format and its editor name it ("Zoom Method")
    const char* vst2Name;     // the VST 2.4 name; null for Mode, whose name follows its value
    const char* vst2Label;    // the VST 2.4 label
    const char* vst2Caption;  // the VST 2.4 editor's caption above the control; null where it has none
    ParameterKind kind;
    double minimum;           // the setting's range in real units (choices: 0 .. count - 1)
    double maximum;
    double defaultValue;      // in real units

    // The VST 2.4 mapping of a normalised value v.  A continuous setting is
    // offset + scale × v; a choice is the first index whose bound v does not
    // pass, a bound of +infinity taking everything left (NaN too), and v
    // beyond the last finite bound selecting nothing.
    float defaultNormalised;  // the VST 2.4 stored value that selects the default
    double vst2Offset;
    double vst2Scale;
    const float* vst2Bounds;  // one per choice; null for a continuous setting

    // The text of a setting: a number by `format`, or a word from `bands`
    // (a continuous setting shown as words) or from `choices`.
    const char* format;
    const WordBand* bands;
    int32_t bandCount;
    const char* const* choices;  // null for a continuous parameter
    int32_t choiceCount;
    const char* unit;              // the unit the text carries ("°", "dB"), or ""
    const char* const* unitWords;  // what else a typed number may carry for it; null-terminated, or null
    const char* lv2Unit;           // the LV2 unit of a continuous setting ("units:degree"); null for a choice

    // The Decoder field the setting drives (a choice: the integer one); both
    // null for a setting the engine keeps itself.
    double Decoder::*field;
    int Decoder::*choiceField;

    // The host's bypass: CLAP and VST 3 flag it as the plug-in's bypass, and
    // LV2 offers it as its lv2:enabled port, which counts the other way (1
    // processes, 0 bypasses).  At most one row is.
    bool bypass = false;
};

namespace rows {

constexpr double kAnything = std::numeric_limits<double>::infinity();
constexpr float kRest = std::numeric_limits<float>::infinity();

inline constexpr const char* kDegrees = "\xC2\xB0";
inline constexpr const char* kDecibels = "dB";
inline constexpr const char* kDegreeWords[] = {"\xC2\xB0", "deg", "degrees", nullptr};
inline constexpr const char* kDegreeText = "%.1f\xC2\xB0";
inline constexpr const char* kDecibelText = "%.2f dB";
inline constexpr const char* kDecibelWords[] = {"dB", nullptr};

inline constexpr const char* kModeChoices[] = {"XY", "MS"};
inline constexpr const char* kZoomMethodChoices[] = {"Dominance", "Press", "Push", "Focus"};
inline constexpr const char* kConventionChoices[] = {"ambiX", "FuMa"};
inline constexpr const char* kBypassChoices[] = {"Off", "On"};
inline constexpr WordBand kPatternWords[] = {
    {0.125, "Fig-of-8", 0.0}, {0.375, "Hyper-Card.", 0.25}, {0.625, "Cardioid", 0.5},
    {0.875, "Sub-Card.", 0.75}, {kAnything, "Omni.", 1.0}};

// The zoom method's bounds are the float constants 0.2f, 0.5f, 0.8f and
// 1.0f: a float v compares with them exactly as its double widening does.
inline constexpr float kHalfOrLess[] = {0.5f, kRest};
inline constexpr float kZoomMethodBounds[] = {0.2f, 0.5f, 0.8f, 1.0f};

constexpr ParameterKind C = ParameterKind::Continuous;
constexpr ParameterKind K = ParameterKind::Choice;

}  // namespace rows

// clang-format off
inline constexpr ParameterInfo kParameterTable[kNumEngineParams] = {
    // index, symbol, name, VST 2.4 name, label, caption, kind, minimum, maximum, default,
    // VST 2.4 default, offset, scale, bounds, format, bands, band count, choices, choice count,
    // unit, unit words, LV2 unit, field, choice field
    {kMode, "mode", "Mode", nullptr, "Microphones", "Mode", rows::K, 0, 1, 0,
     0.0f, 0, 0, rows::kHalfOrLess, nullptr, nullptr, 0, rows::kModeChoices, 2,
     "", nullptr, nullptr, nullptr, &Decoder::Mode},
    {kWidth, "width", "Width", "Width", "Degrees", "Width", rows::C, 0, 90, 45,
     0.5f, 0, 90, nullptr, rows::kDegreeText, nullptr, 0, nullptr, 0,
     rows::kDegrees, rows::kDegreeWords, "units:degree", &Decoder::Width, nullptr},
    {kPattern, "pattern", "Pattern", "Pattern", "Omni", "Pattern", rows::C, 0, 1, 0.5,
     0.5f, 0, 1, nullptr, nullptr, rows::kPatternWords, 5, nullptr, 0,
     "", nullptr, "units:coef", &Decoder::Pattern, nullptr},
    {kRotate, "rotate", "Rotate", "Rotate", "Degrees", "Rotate", rows::C, -180, 180, 0,
     0.5f, 180, -360, nullptr, rows::kDegreeText, nullptr, 0, nullptr, 0,
     rows::kDegrees, rows::kDegreeWords, "units:degree", &Decoder::Rotate, nullptr},
    {kTilt, "tilt", "Tilt", "Tilt", "Degrees", "Tilt", rows::C, -180, 180, 0,
     0.5f, 180, -360, nullptr, rows::kDegreeText, nullptr, 0, nullptr, 0,
     rows::kDegrees, rows::kDegreeWords, "units:degree", &Decoder::Tilt, nullptr},
    {kTumble, "tumble", "Tumble", "Tumble", "Degrees", "Tumble", rows::C, -180, 180, 0,
     0.5f, 180, -360, nullptr, rows::kDegreeText, nullptr, 0, nullptr, 0,
     rows::kDegrees, rows::kDegreeWords, "units:degree", &Decoder::Tumble, nullptr},
    // The zoom runs from -100 to +100 per cent of a full zoom.
    {kZoom, "zoom", "Zoom", "Zoom", "Precentage", "Zoom", rows::C, -100, 100, 0,
     0.5f, -100, 200, nullptr, "%.1f", nullptr, 0, nullptr, 0,
     "", nullptr, "units:pc", &Decoder::Zoom, nullptr},
    {kZoomMethod, "zoom_method", "Zoom Method", "Zoom Method", "Selection", "Zoom Type", rows::K, 0, 3, 0,
     0.0f, 0, 0, rows::kZoomMethodBounds, nullptr, nullptr, 0, rows::kZoomMethodChoices, 4,
     "", nullptr, nullptr, nullptr, &Decoder::ZoomMethod},
    {kRearVerb, "rear_feed", "Rear Feed", "RearVerb", "dB", "RearVerb", rows::C, 0, 24, 0,
     0.0f, 0, 24, nullptr, rows::kDecibelText, nullptr, 0, nullptr, 0,
     rows::kDecibels, rows::kDecibelWords, "units:db", &Decoder::RearVerb, nullptr},
    {kHiVerb, "high_feed", "High Feed", "HiVerb", "dB", "HiVerb", rows::C, 0, 24, 0,
     0.0f, 0, 24, nullptr, rows::kDecibelText, nullptr, 0, nullptr, 0,
     rows::kDecibels, rows::kDecibelWords, "units:db", &Decoder::HiVerb, nullptr},
    {kInputConvention, "input_convention", "Input Convention", nullptr, "", nullptr, rows::K, 0, 1, 0,
     0.0f, 0, 0, rows::kHalfOrLess, nullptr, nullptr, 0, rows::kConventionChoices, 2,
     "", nullptr, nullptr, nullptr, nullptr},
    // Off decodes with the settings above; On gives the neutral decode (every
    // decoding setting at its default, the input convention kept).
    {kBypass, "bypass", "Bypass", nullptr, "", nullptr, rows::K, 0, 1, 0,
     0.0f, 0, 0, rows::kHalfOrLess, nullptr, nullptr, 0, rows::kBypassChoices, 2,
     "", nullptr, nullptr, nullptr, nullptr, true},
#ifdef BRISOMEL_TEST_EXTRA_PARAMETER
    {kTestExtra, "test_extra", "Test Extra", nullptr, "", nullptr, rows::C, 0, 10, 2.5,
     0.25f, 0, 10, nullptr, "%.2f", nullptr, 0, nullptr, 0,
     "", nullptr, "units:coef", nullptr, nullptr},
#endif
};
// clang-format on

namespace rows {
constexpr bool inOrder() {
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        const ParameterInfo& row = kParameterTable[i];
        if (row.index != i || !(row.minimum <= row.defaultValue && row.defaultValue <= row.maximum)) return false;
        if ((row.kind == ParameterKind::Choice) != (row.choiceCount > 0)) return false;
        if (row.kind == ParameterKind::Choice && row.maximum != row.choiceCount - 1) return false;
        if (row.field && row.choiceField) return false;
        // The bypass is a choice of two, off by default, that drives no field.
        if (row.bypass && (row.kind != ParameterKind::Choice || row.choiceCount != 2 || row.defaultValue != 0 ||
                           row.field || row.choiceField || i < kNumParams))
            return false;
    }
    return true;
}
constexpr int32_t bypassRows() {
    int32_t n = 0;
    for (const ParameterInfo& row : kParameterTable) n += row.bypass ? 1 : 0;
    return n;
}
}  // namespace rows
static_assert(rows::inOrder(), "every row stands at its index, with its default in its range and its choices");
static_assert(rows::bypassRows() == 1 && kParameterTable[kBypass].bypass, "one row is the host's bypass");

namespace rows {
constexpr uint64_t choiceRows() {
    uint64_t bits = 0;
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        if (kParameterTable[i].kind == ParameterKind::Choice) bits |= uint64_t{1} << i;
    return bits;
}
}  // namespace rows
// Bit i set when row i is a choice: one test of a constant where a host's
// calls before every block ask.
inline constexpr uint64_t kChoiceRows = rows::choiceRows();
static_assert(kNumEngineParams <= 64, "one bit a row");

// Index 0 .. kNumEngineParams - 1; any other index gives the Mode row.
inline bool isParameterIndex(int32_t index) { return index >= 0 && index < kNumEngineParams; }
inline const ParameterInfo& parameterInfo(int32_t index) {
    return kParameterTable[isParameterIndex(index) ? index : 0];
}

// Whether the parameter drives a Decoder field (the others the engine keeps).
inline bool drivesDecoder(int32_t index) {
    return isParameterIndex(index) && (kParameterTable[index].field || kParameterTable[index].choiceField);
}

// ---- the VST 2.4 build's normalised values

// The decoder setting that a normalised value v selects, in double precision
// with v as given (a float widens exactly).  Returns false when v selects
// nothing and the setting must stay as it is: Zoom Method above 1 or NaN.
// Values outside 0 .. 1 are not clamped.
bool settingFromNormalised(int32_t index, double normalised, double& setting);

// The normalised value that selects `setting` in that mapping (a choice:
// index / (count - 1)).  Clamped to 0 .. 1; NaN gives the default.
double normalisedFromSetting(int32_t index, double setting);

// ---- the newer formats' normalised values and real units

// The setting a normalised value selects: 0 the minimum, 1 the maximum,
// linear in between; a choice at its nearest index (halves away from 0).
// Values outside 0 .. 1 are held to it; NaN selects nothing (false).
bool settingFromLinear(int32_t index, double normalised, double& setting);
// The normalised value of a setting in that mapping, 0 .. 1 (outside the
// range held to it; NaN gives the default's).
double linearFromSetting(int32_t index, double setting);

// The rule for a value in real units from a host or an editor of the newer
// formats: NaN changes nothing (false); anything else is held to the range,
// infinities and huge values included; a choice takes its nearest index.
bool settingFromReal(int32_t index, double value, double& setting);

// A setting that a saved state may hold: finite, in range, and a choice's index.
bool isStorableSetting(int32_t index, double value);

// ---- texts

// The text of a setting (45.0°, Cardioid, -100.0, Focus, 0.00 dB, MS, ambiX),
// written with its terminator into text[size].  Formatted numbers are cut to
// fit, never inside a UTF-8 sequence.  Returns false, and writes nothing, for
// a choice outside its list or a size of 0.
bool formatSetting(int32_t index, double setting, char* text, std::size_t size);

// The text of a setting as the newer formats and their editor show it:
// formatSetting's, except that a number that rounds to zero shows no minus
// sign ("0.0°" for -0.01°, where the VST 2.4 build shows "-0.0°"), so that
// every text reads back, through a normalised value too, as a setting that
// shows the same text.
bool showSetting(int32_t index, double setting, char* text, std::size_t size);

// A typed text as a setting: a number with or without the parameter's unit
// ("90", "90°", "90 deg", "-6 dB"), a word the parameter shows (any case, its
// closing point optional: "hyper-card"), or for a choice its index.  Every
// text formatSetting writes for a setting in range reads back as a setting
// that shows the same text.  Refuses anything else, and values outside the range.
bool parseSetting(int32_t index, const char* text, double& setting);

// ---- Decoder fields

// Puts every setting that drives a Decoder field into it: d.<field> =
// get(index) for each such row, choices as the field's integer, in a
// straight line (the loop over the rows unrolls at compile time).
template <class Get>
void loadDecoder(Decoder& d, Get&& get);

// One setting into the field it drives; a row without one changes nothing.
inline void storeSetting(Decoder& d, int32_t index, double setting) {
    if (!isParameterIndex(index)) return;
    const ParameterInfo& row = kParameterTable[index];
    if (row.field)
        d.*(row.field) = setting;
    else if (row.choiceField)
        d.*(row.choiceField) = static_cast<int>(setting);
}

namespace rows {
template <std::size_t I, class Get>
inline void loadField(Decoder& d, Get& get) {
    constexpr const ParameterInfo& row = kParameterTable[I];
    if constexpr (row.field != nullptr)
        d.*(row.field) = get(static_cast<int32_t>(I));
    else if constexpr (row.choiceField != nullptr)
        d.*(row.choiceField) = static_cast<int>(get(static_cast<int32_t>(I)));
}
template <class Get, std::size_t... I>
inline void loadFields(Decoder& d, Get& get, std::index_sequence<I...>) {
    (loadField<I>(d, get), ...);
}
}  // namespace rows

template <class Get>
inline void loadDecoder(Decoder& d, Get&& get) {
    rows::loadFields(d, get, std::make_index_sequence<kNumEngineParams>{});
}

// A decoder with every field from settings in real units, by parameter index.
inline Decoder decoderFromSettings(const double* settings) {
    Decoder d{};
    loadDecoder(d, [settings](int32_t index) { return settings[index]; });
    return d;
}

}  // namespace brisomel

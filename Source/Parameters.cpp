// The parameter table and the conversions every format shares.
#include "Parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brisomel {

namespace {

const char* const kModeChoices[] = {"XY", "MS"};
const char* const kZoomMethodChoices[] = {"Dominance", "Press", "Push", "Focus"};
const char* const kConventionChoices[] = {"ambiX", "FuMa"};

// isUnitWord compares the unit by address, not by text, so a row of the table must use this
// constant itself. An equal literal written into a row may have another address, and its typed
// units would then be refused.
constexpr const char* kDegrees = "\xC2\xB0";
constexpr const char* kDecibels = "dB";

constexpr ParameterKind C = ParameterKind::Continuous;
constexpr ParameterKind K = ParameterKind::Choice;

// Rows are looked up by position, so their order must follow ParameterIndex. Both defaults of a
// row must also agree through settingFromNormalised: Width's 0.5 gives 90 × 0.5 = 45.
const ParameterInfo kTable[kNumEngineParams] = {
    {kMode, "mode", "Mode", nullptr, "Microphones", "", K, 0, 1, 0, 0.0f, kModeChoices, 2},
    {kWidth, "width", "Width", "Width", "Degrees", kDegrees, C, 0, 90, 45, 0.5f, nullptr, 0},
    {kPattern, "pattern", "Pattern", "Pattern", "Omni", "", C, 0, 1, 0.5, 0.5f, nullptr, 0},
    {kRotate, "rotate", "Rotate", "Rotate", "Degrees", kDegrees, C, -180, 180, 0, 0.5f, nullptr, 0},
    {kTilt, "tilt", "Tilt", "Tilt", "Degrees", kDegrees, C, -180, 180, 0, 0.5f, nullptr, 0},
    {kTumble, "tumble", "Tumble", "Tumble", "Degrees", kDegrees, C, -180, 180, 0, 0.5f, nullptr, 0},
    {kZoom, "zoom", "Zoom", "Zoom", "Precentage", "", C, -100, 100, 0, 0.5f, nullptr, 0},
    {kZoomMethod, "zoom_method", "Zoom Method", "Zoom Method", "Selection", "", K, 0, 3, 0, 0.0f,
     kZoomMethodChoices, 4},
    {kRearVerb, "rear_feed", "Rear Feed", "RearVerb", "dB", kDecibels, C, 0, 24, 0, 0.0f, nullptr, 0},
    {kHiVerb, "high_feed", "High Feed", "HiVerb", "dB", kDecibels, C, 0, 24, 0, 0.0f, nullptr, 0},
    {kInputConvention, "input_convention", "Input Convention", nullptr, "", "", K, 0, 1, 0, 0.0f,
     kConventionChoices, 2},
};

// The Zoom Method thresholds are the float constants 0.2f, 0.5f, 0.8f and
// 1.0f: a float v compares with them exactly as its double widening does.
constexpr double kPressFrom = static_cast<double>(0.2f);
constexpr double kPushFrom = static_cast<double>(0.5f);
constexpr double kFocusFrom = static_cast<double>(0.8f);
constexpr double kMethodEnd = static_cast<double>(1.0f);

// Copies text into out[size], cut to fit, never inside a UTF-8 sequence.
void writeBounded(char* out, std::size_t size, const char* text) {
    // The size must be at least 1: at 0, size - 1 wraps round to a huge length. formatSetting
    // refuses 0 before it gets here.
    std::size_t length = strnlen(text, size - 1);
    // text[length] is the first byte dropped. If it continues a sequence, the cut moves back to
    // the lead byte, so that goes too: "45.0°" is six bytes, and with size 6 the cut falls at 5,
    // steps back to 4 and leaves "45.0".
    if (text[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void writeNumber(char* out, std::size_t size, const char* format, double value) {
    char text[400];  // %.2f of the largest double fits
    std::snprintf(text, sizeof text, format, value);
    writeBounded(out, size, text);
}

// The bounds lie halfway between the steps 0, 0.25, 0.5, 0.75 and 1, and each belongs to the word
// below it: 0.375 is still "Hyper-Card.".
const char* patternWord(double pattern) {
    if (pattern <= 0.125) return "Fig-of-8";
    if (pattern <= 0.375) return "Hyper-Card.";
    if (pattern <= 0.625) return "Cardioid";
    if (pattern <= 0.875) return "Sub-Card.";
    return "Omni.";  // also NaN
}

// The choice a setting holds, or -1.
int32_t choiceOf(const ParameterInfo& info, double setting) {
    // The negated comparison also catches NaN, and the range is checked before the cast, which is
    // undefined for a double that does not fit.
    if (!(setting >= 0.0) || setting > info.choiceCount - 1 || setting != std::floor(setting)) return -1;
    return static_cast<int32_t>(setting);
}

// `a` need not end at length, as parseSetting passes a slice with blanks after it. Only ASCII
// letters fold; the bytes of "°" must match exactly.
bool equalsIgnoringCase(const char* a, std::size_t length, const char* b) {
    if (std::strlen(b) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The unit words a typed number may carry.
bool isUnitWord(const ParameterInfo& info, const char* word, std::size_t length) {
    if (length == 0) return true;
    if (info.unit == kDegrees)
        return equalsIgnoringCase(word, length, kDegrees) || equalsIgnoringCase(word, length, "deg") ||
               equalsIgnoringCase(word, length, "degrees");
    if (info.unit == kDecibels) return equalsIgnoringCase(word, length, kDecibels);
    return false;
}

}  // namespace

const ParameterInfo& parameterInfo(int32_t index) { return kTable[isParameterIndex(index) ? index : 0]; }

// On false, `setting` is left untouched, so a caller can keep the old value in it.
bool settingFromNormalised(int32_t index, double v, double& setting) {
    switch (index) {
        case kMode:
        case kInputConvention: setting = v <= 0.5 ? 0.0 : 1.0; return true;  // NaN: 1
        case kWidth: setting = 90.0 * v; return true;
        case kPattern: setting = v; return true;
        case kRotate:
        case kTilt:
        case kTumble: setting = 180.0 + (-360.0 * v); return true;  // v = 0.5 gives exactly +0
        case kZoom: setting = 200.0 * v - 100.0; return true;
        case kZoomMethod:
            // The steps are uneven, yet the evenly spaced values from normalisedFromSetting come
            // back to their own choice: 1/3 is at most 0.5 and gives 1, 2/3 is at most 0.8 and
            // gives 2. Moving a threshold must keep that true.
            if (v <= kPressFrom) setting = 0.0;
            else if (v <= kPushFrom) setting = 1.0;
            else if (v <= kFocusFrom) setting = 2.0;
            else if (v <= kMethodEnd) setting = 3.0;
            else return false;  // above 1 or NaN: the method stays
            return true;
        case kRearVerb:
        case kHiVerb: setting = 24.0 * v; return true;
        default: return false;
    }
}

double normalisedFromSetting(int32_t index, double setting) {
    if (!isParameterIndex(index)) return 0.0;
    const ParameterInfo& info = parameterInfo(index);
    // NaN has to leave here, because both comparisons of the clamp at the end are false for it and
    // would let it through.
    if (setting != setting) return info.defaultNormalised;
    double v = 0.0;
    switch (index) {
        case kMode:
        case kInputConvention:
        case kZoomMethod: v = std::round(setting) / (info.choiceCount - 1); break;
        case kWidth: v = setting / 90.0; break;
        case kPattern: v = setting; break;
        case kRotate:
        case kTilt:
        // Inverse of 180 - 360v, so the direction is reversed: -90 gives 270 / 360 = 0.75, which
        // maps back to -90.
        case kTumble: v = (180.0 - setting) / 360.0; break;
        case kZoom: v = (setting + 100.0) / 200.0; break;
        case kRearVerb:
        case kHiVerb: v = setting / 24.0; break;
        default: break;
    }
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

bool settingFromPlain(int32_t index, double plain, double& setting) {
    if (!isParameterIndex(index)) return false;
    const ParameterInfo& info = parameterInfo(index);
    if (info.kind == ParameterKind::Continuous) {
        setting = plain;
        return true;
    }
    // Halves round away from zero: for Zoom Method 2.5 selects 3, while 3.5 becomes 4 and is
    // refused.
    const double nearest = std::round(plain);
    if (!(nearest >= 0.0 && nearest <= info.choiceCount - 1)) return false;  // also NaN
    setting = nearest;
    return true;
}

bool formatSetting(int32_t index, double setting, char* text, std::size_t size) {
    if (!text || size == 0 || !isParameterIndex(index)) return false;
    switch (index) {
        case kMode: writeBounded(text, size, setting == 0.0 ? "XY" : "MS"); return true;
        case kWidth:
        case kRotate:
        case kTilt:
        case kTumble: writeNumber(text, size, "%.1f\xC2\xB0", setting); return true;
        case kPattern: writeBounded(text, size, patternWord(setting)); return true;
        case kZoom: writeNumber(text, size, "%.1f", setting); return true;
        case kRearVerb:
        case kHiVerb: writeNumber(text, size, "%.2f dB", setting); return true;
        case kZoomMethod:
        case kInputConvention: {
            const ParameterInfo& info = parameterInfo(index);
            // The choice is checked before it indexes the names, and before anything is written,
            // so a refused setting leaves the text as it was.
            const int32_t choice = choiceOf(info, setting);
            if (choice < 0) return false;
            writeBounded(text, size, info.choices[choice]);
            return true;
        }
        default: return false;
    }
}

// `setting` is written only where true is returned; a refused text leaves it alone.
bool parseSetting(int32_t index, const char* text, double& setting) {
    if (!text || !isParameterIndex(index)) return false;
    const ParameterInfo& info = parameterInfo(index);
    const char* begin = text;
    while (isSpace(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && isSpace(end[-1])) --end;
    if (end == begin) return false;
    const auto length = static_cast<std::size_t>(end - begin);

    if (info.kind == ParameterKind::Choice) {
        // Names are tried first; a text that matches none goes on to be read as an index, so
        // "Push" and "2" both give 2.
        for (int32_t i = 0; i < info.choiceCount; ++i) {
            if (equalsIgnoringCase(begin, length, info.choices[i])) {
                setting = i;
                return true;
            }
        }
    }

    // strtod reads only up to `end`'s trailing blanks, which were cut above.
    char number[128];
    // The copy gives strtod a terminator right after the trimmed text; one of 128 bytes or more
    // has no room for it and is refused.
    if (length >= sizeof number) return false;
    std::memcpy(number, begin, length);
    number[length] = '\0';
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* stop = nullptr;
    const double value = std::strtod(number, &stop);
    // Refuses text with no number at the front, numbers too large for a double, and the "inf" and
    // "nan" that strtod accepts.
    if (stop == number || errno == ERANGE || !std::isfinite(value)) return false;
    const char* unit = stop;
    while (isSpace(*unit)) ++unit;
    // Whatever follows the number must be a unit in full: "90 deg" stops after 90 and leaves
    // "deg", while "90x" is refused. A choice has no unit, so nothing may follow its index.
    if (!isUnitWord(info, unit, std::strlen(unit))) return false;
    if (!(value >= info.minimum && value <= info.maximum)) return false;
    if (info.kind == ParameterKind::Choice) {
        // A typed index must be whole: "1.5" is refused here, whereas settingFromPlain would round
        // it.
        if (value != std::floor(value)) return false;
        setting = value;
        return true;
    }
    setting = value;
    return true;
}

}  // namespace brisomel

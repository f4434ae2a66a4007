// The conversions every format shares, each a reading of the parameter rows.
#include "Parameters.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brisomel {

namespace {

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

const char* wordOf(const ParameterInfo& row, double setting) {
    for (int32_t b = 0; b + 1 < row.bandCount; ++b)
        if (setting <= row.bands[b].upTo) return row.bands[b].word;
    return row.bands[row.bandCount - 1].word;  // also NaN
}

// The choice a setting holds, or -1.
int32_t choiceOf(const ParameterInfo& row, double setting) {
    if (!(setting >= 0.0) || setting > row.choiceCount - 1 || setting != std::floor(setting)) return -1;
    return static_cast<int32_t>(setting);
}

// The nearest whole number to x >= 0, halves upwards (as std::round does
// for x >= 0), without a call into the maths library: hosts ask for it
// before every block.
double nearestIndex(double x) {
    const auto whole = static_cast<double>(static_cast<int64_t>(x));
    return x - whole >= 0.5 ? whole + 1.0 : whole;
}

double heldToRange(const ParameterInfo& row, double value) {
    return value < row.minimum ? row.minimum : (value > row.maximum ? row.maximum : value);
}

// The first `length` bytes of a and b, with A-Z taken as a-z.
bool sameLetters(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

bool equalsIgnoringCase(const char* a, std::size_t length, const char* b) {
    return std::strlen(b) == length && sameLetters(a, b, length);
}

// A word as shown, in any case, or without its closing point ("omni" for "Omni.").
bool isWord(const char* typed, std::size_t length, const char* word) {
    const std::size_t n = std::strlen(word);
    const bool closingPoint = n > 1 && word[n - 1] == '.';
    if (length != n && !(closingPoint && length == n - 1)) return false;
    return sameLetters(typed, word, length);
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The unit a typed number may carry: none, or one of the row's words.
bool isUnitWord(const ParameterInfo& row, const char* word, std::size_t length) {
    if (length == 0) return true;
    if (!row.unitWords) return false;
    for (const char* const* w = row.unitWords; *w; ++w)
        if (equalsIgnoringCase(word, length, *w)) return true;
    return false;
}

}  // namespace

namespace {

// The VST 2.4 mapping of one row, with the row's numbers as constants: the
// host calls it for a parameter before every block, so each row's mapping
// compiles to its own few instructions, reached through one table.
template <std::size_t I>
bool vst2Setting(double v, double& setting) {
    constexpr const ParameterInfo& row = kParameterTable[I];
    if constexpr (row.kind == ParameterKind::Choice) {
        for (int32_t c = 0; c < row.choiceCount; ++c) {
            const double bound = static_cast<double>(row.vst2Bounds[c]);
            if (v <= bound || bound == rows::kAnything) {
                setting = c;
                return true;
            }
        }
        return false;  // beyond the last bound, or NaN: the choice stays
    } else {
        // A scale of 1 takes v as it is, and an offset of 0 adds nothing, so
        // that -0 and a NaN's bits pass unchanged (v = 0.5 on a turn gives
        // exactly +0: 180 + (-360 × 0.5)).
        double scaled = v;
        if constexpr (row.vst2Scale != 1.0) scaled = row.vst2Scale * v;
        if constexpr (row.vst2Offset != 0.0)
            setting = row.vst2Offset + scaled;
        else
            setting = scaled;
        return true;
    }
}

using Vst2Mapping = bool (*)(double, double&);
template <std::size_t... I>
constexpr std::array<Vst2Mapping, sizeof...(I)> vst2Mappings(std::index_sequence<I...>) {
    return {&vst2Setting<I>...};
}
constexpr auto kVst2Mappings = vst2Mappings(std::make_index_sequence<kNumEngineParams>{});

}  // namespace

bool settingFromNormalised(int32_t index, double v, double& setting) {
    return isParameterIndex(index) && kVst2Mappings[static_cast<std::size_t>(index)](v, setting);
}

double normalisedFromSetting(int32_t index, double setting) {
    if (!isParameterIndex(index)) return 0.0;
    const ParameterInfo& row = kParameterTable[index];
    if (setting != setting) return row.defaultNormalised;
    const double v = row.kind == ParameterKind::Choice ? std::round(setting) / (row.choiceCount - 1)
                                                        : (setting - row.vst2Offset) / row.vst2Scale;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

bool settingFromLinear(int32_t index, double v, double& setting) {
    if (!isParameterIndex(index) || std::isnan(v)) return false;
    const ParameterInfo& row = kParameterTable[index];
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    if (row.kind == ParameterKind::Choice) {
        setting = nearestIndex(v * (row.choiceCount - 1));
        return true;
    }
    setting = heldToRange(row, row.minimum + v * (row.maximum - row.minimum));
    return true;
}

double linearFromSetting(int32_t index, double setting) {
    if (!isParameterIndex(index)) return 0.0;
    const ParameterInfo& row = kParameterTable[index];
    if (std::isnan(setting)) setting = row.defaultValue;
    setting = heldToRange(row, setting);
    if (row.kind == ParameterKind::Choice) setting = nearestIndex(setting);
    const double v = (setting - row.minimum) / (row.maximum - row.minimum);
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

bool settingFromReal(int32_t index, double value, double& setting) {
    if (!isParameterIndex(index) || std::isnan(value)) return false;
    const ParameterInfo& row = kParameterTable[index];
    value = heldToRange(row, value);
    setting = row.kind == ParameterKind::Choice ? nearestIndex(value) : value;
    return true;
}

bool isStorableSetting(int32_t index, double value) {
    if (!isParameterIndex(index)) return false;
    const ParameterInfo& row = kParameterTable[index];
    if (!std::isfinite(value) || value < row.minimum || value > row.maximum) return false;
    return row.kind != ParameterKind::Choice || value == std::floor(value);
}

bool formatSetting(int32_t index, double setting, char* text, std::size_t size) {
    if (!text || size == 0 || !isParameterIndex(index)) return false;
    const ParameterInfo& row = kParameterTable[index];
    if (row.choices) {
        const int32_t choice = choiceOf(row, setting);
        if (choice < 0) return false;
        writeBounded(text, size, row.choices[choice]);
    } else if (row.bands) {
        writeBounded(text, size, wordOf(row, setting));
    } else {
        writeNumber(text, size, row.format, setting);
    }
    return true;
}

bool showSetting(int32_t index, double setting, char* text, std::size_t size) {
    if (!formatSetting(index, setting, text, size)) return false;
    if (text[0] == '-' && std::strtod(text, nullptr) == 0.0) std::memmove(text, text + 1, std::strlen(text));
    return true;
}

bool parseSetting(int32_t index, const char* text, double& setting) {
    if (!text || !isParameterIndex(index)) return false;
    const ParameterInfo& row = kParameterTable[index];
    const char* begin = text;
    while (isSpace(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && isSpace(end[-1])) --end;
    if (end == begin) return false;
    const auto length = static_cast<std::size_t>(end - begin);

    for (int32_t i = 0; i < row.choiceCount; ++i) {
        if (isWord(begin, length, row.choices[i])) {
            setting = i;
            return true;
        }
    }
    for (int32_t b = 0; b < row.bandCount; ++b) {
        if (isWord(begin, length, row.bands[b].word)) {
            setting = row.bands[b].typed;
            return true;
        }
    }

    // strtod reads only up to `end`'s trailing blanks, which were cut above.
    char number[128];
    if (length >= sizeof number) return false;
    std::memcpy(number, begin, length);
    number[length] = '\0';
    errno = 0;
    char* stop = nullptr;
    const double value = std::strtod(number, &stop);
    if (stop == number || errno == ERANGE || !std::isfinite(value)) return false;
    const char* unit = stop;
    while (isSpace(*unit)) ++unit;
    if (!isUnitWord(row, unit, std::strlen(unit))) return false;
    if (!(value >= row.minimum && value <= row.maximum)) return false;
    if (row.kind == ParameterKind::Choice && value != std::floor(value)) return false;
    setting = value;
    return true;
}

}  // namespace brisomel

// Parsing and applying --set and --set-text.
#include "ParameterArgs.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace hostcmd {

namespace {

using hostplug::printable;

// Takes the text only when strtod consumes all of it, so "0.5" passes while "90°" and "6 dB" do
// not. Overflow is not refused here: "1e999" comes back as infinity, and "inf" and "nan" parse
// too, so the caller has to test the value itself.
bool bareNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// Unlike bareNumber this one checks errno, so a run of digits too long for long long is no number
// at all and findParameter goes on to treat it as a name.
bool wholeNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Picks the one index in `found`; several are ambiguous.
bool single(const std::vector<int32_t>& found, const std::string& key, int32_t& index, std::string& problem) {
    // Three outcomes: true with `index` set; false with `problem` set when several match; false
    // with `problem` untouched when none does. The caller tells the last two apart by whether
    // `problem` is empty.
    if (found.size() == 1) {
        index = found[0];
        return true;
    }
    if (found.size() > 1) {
        std::string list;
        // At most eight indices are listed, to keep the message short.
        for (std::size_t i = 0; i < found.size() && i < 8; ++i) list += (i ? ", " : "") + std::to_string(found[i]);
        problem = "parameter name '" + printable(key) + "' is ambiguous (parameters " + list + "); give the index";
        return false;
    }
    return false;
}

// A text as a number and what follows it ("-180.0°" is -180 and "°").
struct Reading {
    bool numeric = false;
    double number = 0.0;
    std::string unit;
};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits a shown or typed text with strtod: "6 dB" gives 6 and "dB", "MS" is not numeric. "-inf
// dB" counts as a number, minus infinity, so it can serve as the lower end of a range. NaN and
// out-of-range numbers count as words.
Reading read(const std::string& text) {
    Reading r;
    const std::string t = trimmed(text);
    char* end = nullptr;
    errno = 0;
    r.number = std::strtod(t.c_str(), &end);
    r.numeric = end != t.c_str() && errno == 0 && !std::isnan(r.number);
    // `end` points into `t`, so the unit has to be copied out before `t` goes away.
    if (r.numeric) r.unit = trimmed(end);
    return r;
}

// The same unit, as a user may write it: case and the ways of writing degrees do not matter.
bool sameUnit(const std::string& a, const std::string& b) {
    // The first comparison is the degree sign in UTF-8, two bytes.
    auto degrees = [](const std::string& u) {
        return u == "\xC2\xB0" || sameIgnoringCase(u, "deg") || sameIgnoringCase(u, "degree") ||
               sameIgnoringCase(u, "degrees");
    };
    return sameIgnoringCase(a, b) || (degrees(a) && degrees(b));
}

// What a parameter takes, from what the plug-in shows across its range:
// the choices it names, or its two ends, lower first.
struct Range {
    bool numeric = false;            // both ends read as numbers
    Reading low, high;               // by number, when numeric
    std::string lowText, highText;   // as shown
    std::string atZero, atOne;       // as shown at normalised 0 and 1
    std::vector<std::string> choices;  // when every value shown is a word, in order
    // Three choices read "one of A, B or C", two read "one of A or B". Without choices the two
    // ends are given as shown.
    std::string describe() const {
        if (!choices.empty()) {
            std::string list;
            for (std::size_t i = 0; i < choices.size(); ++i)
                list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + printable(choices[i]);
            return "one of " + list;
        }
        return printable(lowText) + " to " + printable(highText);
    }
};

// Samples the display at 33 evenly spaced normalised values, 0/32 to 32/32, and derives choices
// and ends from the texts. The plug-in's own wording is the only source; nothing is assumed about
// the scale between the samples.
Range rangeOf(hostplug::HostedPlugin& plugin, int32_t index) {
    Range r;
    constexpr int kSamples = 32;  // enough to meet every choice of a short list
    std::vector<std::string> words;
    bool anyNumber = false;
    for (int k = 0; k <= kSamples; ++k) {
        // Division by 32 is exact in a double, so the first and last samples are precisely 0.0 and
        // 1.0.
        const std::string shown = plugin.parameterDisplayAt(index, static_cast<double>(k) / kSamples);
        if (k == 0) r.lowText = shown;
        if (k == kSamples) r.highText = shown;
        // A single numeric reading rules out a list of choices. Words are added only when they
        // differ from the one before, which folds the run of samples that one choice covers into
        // one entry.
        if (read(shown).numeric) anyNumber = true;
        else if (!shown.empty() && (words.empty() || words.back() != shown)) words.push_back(shown);
    }
    // One word alone is no choice, and more than twelve are too many to list; both cases fall back
    // to the two ends.
    if (!anyNumber && words.size() >= 2 && words.size() <= 12) r.choices = words;
    // A number shown bare, with its unit apart (a VST 2.4 label), gets the unit.
    const std::string label = plugin.parameterUnit(index);
    // Edits the two texts in place: "50" with the label "%" becomes "50 %". It must come before
    // the ends are read again below, or their units would stay empty and a typed unit could not
    // match.
    for (std::string* end : {&r.lowText, &r.highText}) {
        const Reading shown = read(*end);
        if (shown.numeric && shown.unit.empty() && !label.empty()) *end += " " + label;
    }
    // Kept before the swap, so these two still belong to normalised 0 and 1 when a parameter runs
    // downwards.
    r.atZero = r.lowText;
    r.atOne = r.highText;
    r.low = read(r.lowText);
    r.high = read(r.highText);
    r.numeric = r.low.numeric && r.high.numeric;
    // A parameter showing 10 at 0 and -10 at 1 ends up with low -10 and high 10, which the range
    // check in applyAssignment relies on.
    if (r.numeric && r.high.number < r.low.number) {
        std::swap(r.low, r.high);
        std::swap(r.lowText, r.highText);
    }
    return r;
}

}  // namespace

// Splits at the first '=', so the value may itself contain one: "A=b=c" is key "A" and text "b=c".
// An empty key is refused. Whether the parameter exists is left to findParameter.
bool parseAssignment(const std::string& argument, bool asText, Assignment& out, std::string& problem) {
    const std::size_t eq = argument.find('=');
    if (eq == std::string::npos || eq == 0) {
        problem = "bad " + std::string(asText ? "--set-text" : "--set") + " '" + printable(argument) +
                  "' (expected NAME=VALUE or INDEX=VALUE)";
        return false;
    }
    // Clears whatever an earlier call left, above all `normalised`.
    out = Assignment{};
    out.key = argument.substr(0, eq);
    out.text = argument.substr(eq + 1);
    double v = 0.0;
    if (!asText && bareNumber(out.text, v)) {
        // The isfinite test is needed for NaN, which would pass both comparisons.
        if (!std::isfinite(v) || v < 0.0 || v > 1.0) {
            problem = "bad value '" + printable(out.text) + "' for parameter '" + printable(out.key) +
                      "' (a bare number is a normalised value 0..1; in the parameter's own units write its unit, "
                      "as in 90°, or use --set-text)";
            return false;
        }
        out.normalised = true;
        out.value = v;
    } else if (out.text.empty()) {
        problem = "no value for parameter '" + printable(out.key) + "'";
        return false;
    }
    // Anything else keeps `normalised` false and goes to the plug-in as text.
    return true;
}

// Tries index, exact name, name without case, symbol, then names at the range ends, and stops at
// the first stage with a match. Several matches in one stage are an error; later stages are not
// used to break the tie.
bool findParameter(hostplug::HostedPlugin& plugin, const std::string& key, int32_t& index, std::string& problem) {
    // The stages below read an empty `problem` as "nothing found yet", so a message left by the
    // caller would end the search early.
    problem.clear();
    const int32_t count = plugin.parameterCount();
    long long n = 0;
    // A whole number is always an index, even if some parameter bears that number as its name.
    if (wholeNumber(key, n)) {
        // Compared as long long before the cast, so a huge number cannot wrap into a valid index.
        if (n < 0 || n >= count) {
            problem = "parameter index " + std::to_string(n) + " is out of range (the plug-in has " +
                      std::to_string(count) + " parameters, 0.." + std::to_string(count - 1) + ")";
            return false;
        }
        index = static_cast<int32_t>(n);
        return true;
    }
    std::vector<int32_t> exact, folded, symbols;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = plugin.parameterName(i);
        if (name == key) exact.push_back(i);
        else if (sameIgnoringCase(name, key)) folded.push_back(i);
        if (plugin.parameterSymbol(i) == key) symbols.push_back(i);
    }
    if (single(exact, key, index, problem) || !problem.empty()) return problem.empty();
    if (single(folded, key, index, problem) || !problem.empty()) return problem.empty();
    if (single(symbols, key, index, problem) || !problem.empty()) return problem.empty();
    // Names that follow the value: the name at either end of the range.
    std::vector<int32_t> ends;
    // This stage writes to the plug-in, two probe values and a restore for each parameter, so it
    // runs last and only up to 1024 parameters.
    if (count <= 1024) {
        for (int32_t i = 0; i < count; ++i) {
            // Each parameter is put back before the next is probed, so two are never displaced at
            // once.
            const double was = plugin.parameterValue(i);
            plugin.setParameter(i, 0.0);
            const std::string low = plugin.parameterName(i);
            plugin.setParameter(i, 1.0);
            const std::string high = plugin.parameterName(i);
            plugin.setParameter(i, was);
            if (sameIgnoringCase(low, key) || sameIgnoringCase(high, key)) ends.push_back(i);
        }
    }
    if (single(ends, key, index, problem) || !problem.empty()) return problem.empty();
    std::string names;
    for (int32_t i = 0; i < count && i < 200; ++i)
        names += (i ? ", \"" : "\"") + printable(plugin.parameterName(i)) + "\"";
    if (count > 200) names += ", ...";
    problem = "unknown parameter name '" + printable(key) + "' (the plug-in's names: " + names +
              "; case does not matter; or give an index)";
    return false;
}

bool applyAssignment(hostplug::HostedPlugin& plugin, const Assignment& a, std::string& problem) {
    int32_t index = 0;
    if (!findParameter(plugin, a.key, index, problem)) return false;
    if (a.normalised) {
        // Normalised values bypass the range and text logic below.
        if (!plugin.setParameter(index, a.value)) {
            problem = "the plug-in did not take the value " + printable(a.text) + " for '" + printable(a.key) + "'";
            return false;
        }
        return true;
    }
    const std::string name = printable(plugin.parameterName(index));
    const std::string bad = "bad value '" + printable(a.text) + "' for parameter '" + printable(a.key) + "': ";
    // A number in the unit the plug-in shows, beyond the ends it shows, is
    // refused with the range, whether or not the plug-in would have taken it.
    const Range range = rangeOf(plugin, index);
    const Reading typed = read(a.text);
    // Refuses only when the typed unit matches both ends: "200°" against -180.0° to 180.0° stops
    // here, while "200 Hz" or a bare "200" goes on to the plug-in.
    if (range.numeric && typed.numeric && sameUnit(typed.unit, range.low.unit) && sameUnit(typed.unit, range.high.unit) &&
        (typed.number < range.low.number || typed.number > range.high.number)) {
        problem = bad + "outside the range of " + name + ", " + range.describe();
        return false;
    }
    if (plugin.setParameterText(index, a.text)) return true;
    // Not even its own text: the plug-in reads no values from text at all.
    const std::string own = plugin.parameterDisplay(index);
    // Feeds the plug-in the text it shows now. A refusal means it reads no text, so the message
    // points to normalised values; otherwise only the user's text was at fault.
    if (!own.empty() && !plugin.setParameterText(index, own)) {
        problem = bad + "the plug-in reads no values from text (not even its own '" + printable(own) +
                  "'); give a normalised value 0..1 (" + name + " shows " +
                  (range.choices.empty() ? printable(range.atZero) + " at 0 and " + printable(range.atOne) + " at 1"
                                         : range.describe() + " from 0 to 1") +
                  ")";
        return false;
    }
    problem = bad + "the plug-in did not read it; " + name + " takes " + range.describe() +
              " (or a bare number 0..1, a normalised value)";
    return false;
}

}  // namespace hostcmd

// brisomel-host polar: draws the horizontal pickup of the decoder's left and
// right outputs for one width, pattern and mode, as a PNG: the plug-in's own
// polar plot (Source/PolarPlot.h, the editor's response view draws it too)
// with the responses taken from the core's chain on unit plane waves, framed
// here with a title and a legend.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "Parameters.h"
#include "PolarPlot.h"
#include "SafeOutput.h"

namespace {

// Parses the polar command's arguments into one settings object, computes both response curves
// from it, paints plot, title, legend and scale note on an in-memory cairo surface, and streams
// that surface as a PNG into a staged output. Options left out keep the defaults held here. Each
// argument is checked before the output is created, and the output is created before anything is
// computed, so a bad option or destination costs no drawing. The picture takes its final place
// only at the commit, after the whole PNG has been written.
struct PolarSettings {
    brisomel::ResponseSettings decoder = brisomel::ResponseSettings::defaults();
    int size = 720;
    bool decibels = false;
    // Any nonzero stored mode counts as MS. The title uses this to add " mid" after the pattern
    // name.
    bool ms() const { return decoder.value[brisomel::kMode] != 0.0; }
};

// A setting as the plug-in shows it, from the parameter table.
std::string shown(int32_t index, double setting) {
    // Starts as an empty string, so the result is still terminated if the formatter writes
    // nothing.
    char text[64] = "";
    brisomel::formatSetting(index, setting, text, sizeof text);
    return text;
}

// Compares the values with their sign and returns the first of equal maxima: {0.2, 0.9, 0.9} gives
// 1. An empty vector would give 0, which is no valid index, so callers must pass at least one
// point.
std::size_t loudestIndex(const std::vector<double>& v) {
    return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// The ranges and defaults here are typed by hand, while the width and pattern checks read their
// limits from the parameter table and the defaults come from ResponseSettings. A change there has
// to be repeated in this text and in the error messages of runPolar.
const char kPolarUsage[] =
    "usage: brisomel-host polar <out.png|-> [--width DEG] [--pattern P] [--mode xy|ms]\n"
    "                           [--size PX] [--scale linear|db]\n"
    "Draws the horizontal pickup of the decoder's left and right outputs.\n"
    "  --width    microphone angle in degrees, 0 to 90 (default 45); XY: the left microphone aims at\n"
    "             +width and the right at -width; MS: the mid/side balance angle\n"
    "  --pattern  0 figure-of-eight, 0.5 cardioid, 1 omni: 0 to 1 (default 0.5)\n"
    "  --mode     xy (default) or ms\n"
    "  --size     width and height of the picture in pixels, 200 to 4000 (default 720)\n"
    "  --scale    radius as linear amplitude (default) or in dB over 30 dB\n"
    "<out.png> may be - for standard output; messages then go to standard error.\n"
    "Exit status: 0 done, 1 the picture cannot be written, 2 a usage error.\n";

// The return value is passed straight out of runPolar as the exit status, so a parse error can be
// reported and returned in one statement.
int polarBad(const std::string& message) { return hostcmd::usageError("polar", message); }

// Accepts the text only if strtod consumes all of it: "45" passes, while "45deg" stops at 'd' and
// an empty string consumes nothing, so both fail. The finite check rejects "nan" and "inf", which
// strtod would take; NaN would otherwise slip through the callers' range comparisons. `value` is
// overwritten even on failure.
bool polarNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// argv holds just the arguments after the command name, which is why the loop starts at 0.
int runPolar(int argc, char** argv) {
    PolarSettings s;
    std::string outPath;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // Whatever follows an option is taken as its value, even with a leading dash, so "--width
        // -5" reaches the range check and is reported as out of range.
        const bool hasValue = i + 1 < argc;
        double v = 0.0;
        if (arg == "--width" && hasValue) {
            const brisomel::ParameterInfo& width = brisomel::parameterInfo(brisomel::kWidth);
            // Parsed directly into the settings. A rejected number may be left there, but the
            // function returns at once and never draws with it.
            double& value = s.decoder.value[brisomel::kWidth];
            if (!polarNumber(argv[i + 1], value) || value < width.minimum || value > width.maximum) {
                return polarBad(std::string("--width wants a number of degrees from 0 to 90, not '") + argv[i + 1] + "'");
            }
            ++i;
        } else if (arg == "--pattern" && hasValue) {
            const brisomel::ParameterInfo& pattern = brisomel::parameterInfo(brisomel::kPattern);
            double& value = s.decoder.value[brisomel::kPattern];
            if (!polarNumber(argv[i + 1], value) || value < pattern.minimum || value > pattern.maximum) {
                return polarBad(std::string("--pattern wants a number from 0 (figure-of-eight) to 1 (omni), not '") +
                                argv[i + 1] + "'");
            }
            ++i;
        } else if (arg == "--mode" && hasValue) {
            const std::string m = argv[++i];
            double mode = 0.0;
            // The spelling test comes first, so other texts that parseSetting might accept are
            // still refused; the parser then supplies the stored value for the mode.
            if ((m == "xy" || m == "XY" || m == "ms" || m == "MS") && brisomel::parseSetting(brisomel::kMode, m.c_str(), mode)) {
                s.decoder.value[brisomel::kMode] = mode;
            } else {
                return polarBad("--mode is xy or ms");
            }
        } else if (arg == "--size" && hasValue) {
            // The floor comparison refuses fractions such as 300.5, so the cast to int below loses
            // nothing.
            if (!polarNumber(argv[++i], v) || v < 200 || v > 4000 || v != std::floor(v)) {
                return polarBad("--size wants a whole number of pixels from 200 to 4000");
            }
            s.size = static_cast<int>(v);
        } else if (arg == "--scale" && hasValue) {
            const std::string m = argv[++i];
            if (m != "linear" && m != "db") {
                return polarBad("--scale is linear or db");
            }
            // Neither name is case-folded: "dB" has already been refused above.
            s.decibels = m == "db";
        } else if (!arg.empty() && (arg[0] != '-' || arg == "-") && outPath.empty()) {
            outPath = arg;
        } else if (!hasValue && (arg == "--width" || arg == "--pattern" || arg == "--mode" || arg == "--size" ||
                                 arg == "--scale")) {
            return polarBad(arg + " needs a value");
        } else {
            return polarBad("unexpected argument '" + arg + "'");
        }
    }
    // Checked after the loop because the output path may stand before, between or after the
    // options.
    if (outPath.empty()) return polarBad("no output given; usage: brisomel-host polar <out.png|-> [options]");
    std::string error;
    auto output = hostout::SafeOutput::create(outPath, {}, error);
    if (!output) {
        std::fprintf(stderr, "polar: %s\n", error.c_str());
        return 1;
    }

    const brisomel::ResponseCurves r = brisomel::computeResponse(s.decoder, 360);  // one point a degree

    // On failure cairo returns an error surface, not null, and drawing on it does nothing. The
    // error then shows up in the status of the PNG write, so no check is needed here. At the
    // largest size the pixels take 4000 x 4000 x 4 bytes, 64 MB.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.size, s.size);
    cairo_t* cr = cairo_create(surface);
    // Text and line sizes are given for a 720 pixel picture and multiplied by this: at 1440 it is
    // 2, so the 20 unit title is drawn at 40.
    const double u = s.size / 720.0;
    cairo_set_source_rgb(cr, 0.985, 0.98, 0.965);
    cairo_paint(cr);

    brisomel::PolarStyle style;
    style.scale = s.decibels ? brisomel::PolarStyle::Scale::Decibels : brisomel::PolarStyle::Scale::Linear;
    style.size = 1.4 * u;
    style.showPolarity = true;
    style.showFront = false;  // nothing turns the field here
    // The centre sits slightly below the middle to leave room for the title. At 720 it is (360,
    // 381.6) with radius 244.8, so the circle spans y 136.8 to 626.4, between the subtitle at 56
    // and the first legend row at 676.
    const brisomel::PolarPlot plot(r, s.size * 0.5, s.size * 0.53, s.size * 0.34, style);
    VSTGUI::CDrawContext context(cr);
    plot.draw(context);

    // Title and the settings.
    const double width = s.decoder.value[brisomel::kWidth], pattern = s.decoder.value[brisomel::kPattern];
    // Reused for every text below, so each one must be drawn before the next is formatted.
    // snprintf cuts a longer text instead of overrunning it.
    char line[160];
    const VSTGUI::CColorF ink(0.1, 0.1, 0.1), note(0.35, 0.35, 0.35);
    std::snprintf(line, sizeof line, "%s pair \xE2\x80\x94 Width %s, Pattern %.2f (%s%s)",
                  shown(brisomel::kMode, s.decoder.value[brisomel::kMode]).c_str(), shown(brisomel::kWidth, width).c_str(),
                  pattern, shown(brisomel::kPattern, pattern).c_str(), s.ms() ? " mid" : "");
    brisomel::PolarPlot::text(context, line, s.size * 0.5, 34 * u, 0.5, 20 * u, ink);
    std::snprintf(line, sizeof line, "Horizontal pickup of the two outputs, %s; dashed: reversed polarity",
                  s.decibels ? "radius in dB" : "radius = |amplitude|");
    brisomel::PolarPlot::text(context, line, s.size * 0.5, 56 * u, 0.5, 12 * u, note);

    // Legend, bottom left: colour, name, where each output picks up most.
    const VSTGUI::CColor colours[2] = {brisomel::PolarPlot::kLeftColor, brisomel::PolarPlot::kRightColor};
    const std::vector<double>* values[2] = {&r.left, &r.right};
    for (int k = 0; k < 2; ++k) {
        // Left is the upper row: at 720 the rows lie at 676 and 698.
        const double y = s.size - (k == 0 ? 44 : 22) * u;
        context.strokePath(VSTGUI::CGraphicsPath().moveTo(VSTGUI::CPoint(18 * u, y)).lineTo(VSTGUI::CPoint(48 * u, y)),
                           colours[k], VSTGUI::CLineStyle(3 * u));
        const std::size_t peak = loudestIndex(*values[k]);
        const double at = r.azimuth[peak];
        // The minus sign is a separate UTF-8 character, so the number goes through fabs to keep
        // printf from adding its own hyphen: -45 prints as one minus sign and 45.
        std::snprintf(line, sizeof line, "%s output: most pickup %.3f at %s%.0f\xC2\xB0", k == 0 ? "Left" : "Right",
                      (*values[k])[peak], at < 0 ? "\xE2\x88\x92" : "", std::fabs(at));
        brisomel::PolarPlot::text(context, line, 56 * u, y + 4.5 * u, 0.0, 13 * u, ink);
    }
    // Scale note, bottom right.
    if (s.decibels)
        std::snprintf(line, sizeof line, "outer ring: %+.0f dB", plot.outer());
    else
        std::snprintf(line, sizeof line, "outer ring: %.2f", plot.outer());
    brisomel::PolarPlot::text(context, line, s.size - 18 * u, s.size - 18 * u, 1.0, 12 * u, note);

    cairo_destroy(cr);
    // Completes pending drawing before the pixels are read for the PNG.
    cairo_surface_flush(surface);
    const int fd = output->fd();
    // The lambda captures nothing, because cairo takes a plain C function pointer; the descriptor
    // travels through the closure pointer instead. A failed write returns an error status, which
    // ends the encoding and comes back as `status`.
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            return hostout::writeAllTo(*static_cast<const int*>(closure), data, length) ? CAIRO_STATUS_SUCCESS
                                                                                         : CAIRO_STATUS_WRITE_ERROR;
        },
        const_cast<int*>(&fd));
    // Released before the status check so that the error path frees it too.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "polar: cannot write %s: %s; it is left as it was\n", outPath.c_str(),
                     cairo_status_to_string(status));
        return 1;
    }
    // Must follow a successful write: returning earlier leaves the output uncommitted, which is
    // what the messages about the untouched file rely on.
    if (!output->commit(error)) {
        std::fprintf(stderr, "polar: %s; the old file is left as it was\n", error.c_str());
        return 1;
    }
    // Goes through messages() because standard output may be carrying the PNG itself.
    std::fprintf(hostout::messages(), "polar: wrote %s (%d x %d, %s, width %s, pattern %.2f)\n",
                 output->toStandardOutput() ? "standard output" : outPath.c_str(), s.size, s.size,
                 shown(brisomel::kMode, s.decoder.value[brisomel::kMode]).c_str(),
                 shown(brisomel::kWidth, s.decoder.value[brisomel::kWidth]).c_str(), s.decoder.value[brisomel::kPattern]);
    return 0;
}

}  // namespace

// Ties the command name, its one-line summary and the full usage text to runPolar; nothing else in
// this file calls it.
BRISOMEL_HOST_COMMAND("polar", "<out.png|-> [--width DEG] [--pattern P] [--mode xy|ms]  plot the virtual microphones' pickup",
                      kPolarUsage, runPolar);

// brisomel-host polar: draws the horizontal pickup of the decoder's left and
// right outputs for one width, pattern and mode, as a PNG, with the responses
// taken from the core's own xyDecode/msDecode on unit plane waves.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "Parameters.h"
#include "Decoder.h"
#include "SafeOutput.h"

namespace {

// Turns command-line options into a polar plot: it samples the decoder's two outputs around a full
// horizontal circle, scales the samples to a drawing radius and paints them with cairo. runPolar
// is the driver. It checks the options, opens the output, measures, picks one scale for both
// curves, has Plot draw grid, aims, curves and labels in that order, then writes the PNG and
// commits it. Responses are indexed by whole degree plus 180, and several steps rely on that
// layout. Plot carries state between calls: the label azimuth must be chosen before the grid is
// drawn, and the grid gathers the labels painted last.
constexpr double kPolarPi = 3.141592653589793;

// These defaults apply to options that are not given, and the usage text repeats them, so change
// both together.
struct PolarSettings {
    double width = 45.0;
    double pattern = 0.5;
    bool ms = false;
    int size = 720;
    bool decibels = false;
};

// The left and right responses to a unit plane wave from each whole degree
// of azimuth, -180 .. 180 (the last equal to the first), from the front
// towards the left.
struct Responses {
    // Three parallel vectors with the same index: entry i belongs to azimuth i - 180, so straight
    // ahead is entry 180 and hard left is entry 270.
    std::vector<double> azimuth, left, right;
};

// Runs one decoder over 361 directions. The decode calls leave their results in outputL and
// outputR, so each pair is copied out before the next direction overwrites it.
Responses measure(const PolarSettings& s) {
    Responses r;
    Decoder d{};
    d.Width = s.width;
    d.Pattern = s.pattern;
    d.Mode = s.ms ? 1 : 0;
    for (int deg = -180; deg <= 180; ++deg) {
        const double a = d.degRad(deg);
        // A plane wave of amplitude 1 in traditional B-format, where W is carried at 1/sqrt(2) and
        // X, Y, Z are the direction cosines. Azimuth 0 gives X = 1, Y = 0; azimuth 90 gives X = 0,
        // Y = 1, which is the left side. Z is 0 because the plot is horizontal.
        double W = 1.0 / 1.4142135623730951, X = std::cos(a), Y = std::sin(a), Z = 0.0;
        if (s.ms)
            d.msDecode(W, X, Y, Z);
        else
            d.xyDecode(W, X, Y, Z);
        r.azimuth.push_back(deg);
        r.left.push_back(d.outputL);
        r.right.push_back(d.outputR);
    }
    return r;
}

// A setting as the plug-in shows it, from the parameter table.
std::string shown(int32_t index, double setting) {
    // Starts as an empty string, so the return value is valid text even if nothing is written into
    // the buffer.
    char text[64] = "";
    brisomel::formatSetting(index, setting, text, sizeof text);
    return text;
}

// Depth of the dB scale: a response this far below the outer ring, or further, lands on the centre
// point.
constexpr double kDbRange = 30.0;

// Geometry and drawing for one picture. It keeps a reference to the settings and a borrowed cairo
// context, so both must outlive it.
class Plot {
public:
    Plot(cairo_t* cr, const PolarSettings& s, double scaleMax) : cr_(cr), s_(s), scaleMax_(scaleMax) {
        // The centre is a little below the middle, leaving room for the two title lines. At 720
        // pixels it is (360, 381.6) with an outer radius of 244.8.
        cx_ = s.size * 0.5;
        cy_ = s.size * 0.53;
        radius_ = s.size * 0.34;
    }

    // Where a response of magnitude m at azimuth deg lands: front up, left to the left.
    void point(double deg, double m, double& x, double& y) const {
        const double r = radiusFor(m);
        const double a = deg / 180.0 * kPolarPi;
        // Both terms are subtracted: cairo's y grows downwards, so front has to reduce y, and
        // positive azimuths go to the left, so they have to reduce x.
        x = cx_ - r * std::sin(a);
        y = cy_ - r * std::cos(a);
    }

    // Maps a response to a distance in pixels, ignoring its sign, with scaleMax_ landing on the
    // outer ring. In dB with scaleMax_ 1, a response of 0.1 is -20 dB and lands at (−20 + 30) /
    // 30, a third of the radius. scaleMax_ must be above zero.
    double radiusFor(double m) const {
        m = std::fabs(m);
        if (s_.decibels) {
            // Silence goes straight to the centre, with no logarithm of zero taken.
            if (m <= 0.0) return 0.0;
            const double db = 20.0 * std::log10(m / scaleMax_);
            return radius_ * std::max(0.0, (db + kDbRange) / kDbRange);
        }
        return radius_ * m / scaleMax_;
    }

    void text(const char* t, double x, double y, double size, bool bold, double alignX, double alignY) {
        cairo_select_font_face(cr_, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, t, &e);
        // Aligns the inked box of the text, not its origin: alignment 0 puts the left or top edge
        // at the given point, 0.5 the middle, and 1 the right or bottom edge. The bearings are
        // subtracted because the ink need not start at the origin.
        cairo_move_to(cr_, x - e.x_bearing - e.width * alignX, y - e.y_bearing - e.height * alignY);
        cairo_show_text(cr_, t);
        // Showing text leaves a current point behind, and a following cairo_arc would draw a line
        // from it to the start of the arc.
        cairo_new_path(cr_);
    }

    // Of the azimuths half-way between the spokes, the one where both
    // curves stay farthest from every ring, so the ring values stay clear.
    void chooseLabelAzimuth(const Responses& r, const std::vector<double>& ringValues) {
        // Below any possible clearance, so the first candidate is accepted whatever its value.
        double best = -1.0;
        for (int deg = -165; deg <= 165; deg += 30) {
            // Relies on measure() storing one entry per degree from -180, so -165 reads entry 15.
            const std::size_t i = static_cast<std::size_t>(deg + 180);
            double clearance = 1e9;
            for (double ringValue : ringValues)
                for (double v : {r.left[i], r.right[i]})
                    clearance = std::min(clearance, std::fabs(radiusFor(v) - radiusFor(ringValue)));
            // The small margin makes ties keep the earlier azimuth, so rounding noise between
            // equally clear directions cannot move the labels.
            if (clearance > best + 1e-9) {
                best = clearance;
                labelAzimuth_ = deg;
            }
        }
    }

    // Linear: every 0.25 up to the outer ring; dB: every 10 dB over the range.
    std::vector<double> ringSteps() const {
        // The unit depends on the scale: dB values at or below 0, or plain magnitudes. Either way
        // the list ascends and its last entry is the outer ring, which grid() uses to pick the
        // darker line.
        std::vector<double> rings;
        if (s_.decibels) {
            for (double db = -kDbRange; db <= 0.0; db += 10.0) rings.push_back(db);
        } else {
            for (double m = 0.25; m <= scaleMax_ + 1e-9; m += 0.25) rings.push_back(m);
        }
        return rings;
    }

    // The response magnitude each ring stands for.
    std::vector<double> ringValues() const {
        std::vector<double> values;
        // Converts dB rings back to magnitudes so they can be passed to radiusFor() like a
        // response. With scaleMax_ 0.8, the -20 dB ring stands for 0.08.
        for (double ring : ringSteps()) values.push_back(s_.decibels ? scaleMax_ * std::pow(10.0, ring / 20.0) : ring);
        return values;
    }

    void grid() {
        // Lengths and font sizes are given for a 720-pixel picture and multiplied by this, so a
        // 1440-pixel picture has the same layout at twice the size.
        const double u = s_.size / 720.0;
        cairo_set_line_width(cr_, 1.0 * u);
        char label[32];
        // Rings, labelled along the azimuth the curves keep clear of (the
        // labels are drawn last, over the curves).
        const std::vector<double> rings = ringSteps();
        for (double ring : rings) {
            const double m = s_.decibels ? scaleMax_ * std::pow(10.0, ring / 20.0) : ring;
            // In dB the radius comes straight from the ring's own value, without a detour through
            // pow and log10. The -30 dB ring therefore gets exactly 0 and is skipped below with
            // its label, leaving rings at one third, two thirds and the full radius.
            const double r = s_.decibels ? radius_ * (ring + kDbRange) / kDbRange : radiusFor(m);
            if (r <= 0.0) continue;
            const bool outer = ring == rings.back();
            cairo_set_source_rgb(cr_, outer ? 0.45 : 0.78, outer ? 0.45 : 0.78, outer ? 0.45 : 0.78);
            cairo_arc(cr_, cx_, cy_, r, 0, 2 * kPolarPi);
            cairo_stroke(cr_);
            if (s_.decibels && ring < 0.0)
                std::snprintf(label, sizeof label, "\xE2\x88\x92%.0f dB", -ring);
            else if (s_.decibels)
                std::snprintf(label, sizeof label, "0 dB");
            else
                std::snprintf(label, sizeof label, "%.2f", m);
            const double a = labelAzimuth_ / 180.0 * kPolarPi;
            // The label text is copied into a string here, because the buffer is reused for the
            // next ring and for the spokes.
            ringLabels_.push_back({label, cx_ - r * std::sin(a) + 3 * u, cy_ - r * std::cos(a)});
        }
        // Spokes every 30 degrees, with their azimuths.
        for (int deg = -150; deg <= 180; deg += 30) {
            double x, y;
            const double a = deg / 180.0 * kPolarPi;
            x = cx_ - radius_ * std::sin(a);
            y = cy_ - radius_ * std::cos(a);
            cairo_set_source_rgb(cr_, 0.82, 0.82, 0.82);
            cairo_move_to(cr_, cx_, cy_);
            cairo_line_to(cr_, x, y);
            cairo_stroke(cr_);
            std::snprintf(label, sizeof label, "%d°", deg);
            if (deg < 0) std::snprintf(label, sizeof label, "\xE2\x88\x92%d°", -deg);  // a real minus sign
            // Each label sits just outside the ring, its near side towards the centre.
            const double lx = cx_ - (radius_ + 6 * u) * std::sin(a);
            const double ly = cy_ - (radius_ + 6 * u) * std::cos(a);
            cairo_set_source_rgb(cr_, 0.3, 0.3, 0.3);
            // The alignment turns with the spoke. At 90 degrees the sine is 1, so the text's right
            // edge meets the point and it extends left. At 0 the cosine is 1, so its bottom edge
            // meets the point and it stands above the ring.
            text(label, lx, ly, 12 * u, false, 0.5 + 0.5 * std::sin(a), 0.5 + 0.5 * std::cos(a));
        }
        // The four directions, outside the azimuth labels.
        cairo_set_source_rgb(cr_, 0.15, 0.15, 0.15);
        const double out = radius_ + 40 * u;
        text("FRONT", cx_, cy_ - out, 14 * u, true, 0.5, 1.0);
        text("BACK", cx_, cy_ + out, 14 * u, true, 0.5, 0.0);
        text("LEFT", cx_ - out, cy_, 14 * u, true, 1.0, 0.5);
        text("RIGHT", cx_ + out, cy_, 14 * u, true, 0.0, 0.5);
    }

    // The curve of |response|; stretches where the response is negative
    // (reversed polarity) are dashed.
    void curve(const Responses& r, const std::vector<double>& values, double red, double green, double blue) {
        const double u = s_.size / 720.0;
        cairo_set_source_rgb(cr_, red, green, blue);
        cairo_set_line_width(cr_, 2.6 * u);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        const double dashes[2] = {7 * u, 5 * u};
        std::size_t i = 0;
        // Splits the curve into runs of segments with the same polarity, since one stroke has a
        // single dash pattern. A segment takes the sign of the sum of its two ends: 0.2, 0.1,
        // -0.3, -0.4 has sums 0.3, -0.2, -0.7, giving a solid run over the first two points and a
        // dashed run from the second to the fourth.
        while (i + 1 < values.size()) {
            const bool negative = values[i] + values[i + 1] < 0.0;
            std::size_t j = i;
            double x, y;
            point(r.azimuth[i], values[i], x, y);
            cairo_move_to(cr_, x, y);
            // The first test compares the starting segment with itself, so j moves on at least
            // once and the outer loop cannot stall.
            while (j + 1 < values.size() && ((values[j] + values[j + 1] < 0.0) == negative)) {
                ++j;
                point(r.azimuth[j], values[j], x, y);
                cairo_line_to(cr_, x, y);
            }
            // Zero dashes means a solid line. The pattern must be set before the stroke, which
            // uses whatever is current at that moment.
            cairo_set_dash(cr_, dashes, negative ? 2 : 0, 0);
            cairo_stroke(cr_);
            // The next run starts at the point where this one ended, so there is no gap where the
            // polarity changes.
            i = j;
        }
        cairo_set_dash(cr_, nullptr, 0, 0);
    }

    // The ring values, over the curves.
    void ringLabels() {
        const double u = s_.size / 720.0;
        cairo_set_source_rgb(cr_, 0.35, 0.35, 0.35);
        for (const auto& l : ringLabels_) text(l.text.c_str(), l.x, l.y, 11 * u, false, 0.0, 1.0);
    }

    // A line from the centre towards the direction of greatest pickup.
    void aim(double deg, double red, double green, double blue) {
        const double u = s_.size / 720.0;
        const double a = deg / 180.0 * kPolarPi;
        cairo_set_source_rgba(cr_, red, green, blue, 0.55);
        cairo_set_line_width(cr_, 1.5 * u);
        const double dashes[2] = {2 * u, 3 * u};
        cairo_set_dash(cr_, dashes, 2, 0);
        cairo_move_to(cr_, cx_, cy_);
        cairo_line_to(cr_, cx_ - radius_ * std::sin(a), cy_ - radius_ * std::cos(a));
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_arc(cr_, cx_ - radius_ * std::sin(a), cy_ - radius_ * std::cos(a), 4 * u, 0, 2 * kPolarPi);
        cairo_fill(cr_);
    }

private:
    cairo_t* cr_;
    const PolarSettings& s_;
    double scaleMax_;
    double cx_ = 0, cy_ = 0, radius_ = 0;
    struct Label {
        std::string text;
        double x, y;
    };
    std::vector<Label> ringLabels_;
    double labelAzimuth_ = -15.0;
};

// Compares signed values, so a reversed-polarity lobe does not win over a positive one of equal
// size. Among equal maxima the first is taken, so -180 is reported instead of 180. The vector must
// not be empty if the result is used as an index.
std::size_t loudestIndex(const std::vector<double>& v) {
    return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// The ranges here are plain text, while runPolar() checks width and pattern against the parameter
// table. A change to the table also needs a change here and in the error messages.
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

int polarBad(const std::string& message) { return hostcmd::usageError("polar", message); }

// Accepts the text only if all of it is one finite number: empty text, "45deg", "nan" and an
// overflowing "1e999" all fail. value is overwritten even on failure, so callers must not use it
// then.
bool polarNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

int runPolar(int argc, char** argv) {
    PolarSettings s;
    std::string outPath;
    // Starts at 0, so argv holds only what follows the command name. Each option that takes a
    // value moves i past it.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double v = 0.0;
        if (arg == "--width" && hasValue) {
            const brisomel::ParameterInfo& width = brisomel::parameterInfo(brisomel::kWidth);
            if (!polarNumber(argv[i + 1], s.width) || s.width < width.minimum || s.width > width.maximum) {
                return polarBad(std::string("--width wants a number of degrees from 0 to 90, not '") + argv[i + 1] + "'");
            }
            ++i;
        } else if (arg == "--pattern" && hasValue) {
            const brisomel::ParameterInfo& pattern = brisomel::parameterInfo(brisomel::kPattern);
            if (!polarNumber(argv[i + 1], s.pattern) || s.pattern < pattern.minimum || s.pattern > pattern.maximum) {
                return polarBad(std::string("--pattern wants a number from 0 (figure-of-eight) to 1 (omni), not '") +
                                argv[i + 1] + "'");
            }
            ++i;
        } else if (arg == "--mode" && hasValue) {
            const std::string m = argv[++i];
            if (m == "xy" || m == "XY") {
                s.ms = false;
            } else if (m == "ms" || m == "MS") {
                s.ms = true;
            } else {
                return polarBad("--mode is xy or ms");
            }
        } else if (arg == "--size" && hasValue) {
            // The value is read as a floating-point number so that 720.5 can be rejected instead
            // of cut to 720.
            if (!polarNumber(argv[++i], v) || v < 200 || v > 4000 || v != std::floor(v)) {
                return polarBad("--size wants a whole number of pixels from 200 to 4000");
            }
            s.size = static_cast<int>(v);
        } else if (arg == "--scale" && hasValue) {
            const std::string m = argv[++i];
            if (m != "linear" && m != "db") {
                return polarBad("--scale is linear or db");
            }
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
    if (outPath.empty()) return polarBad("no output given; usage: brisomel-host polar <out.png|-> [options]");
    std::string error;
    // Opened before any measuring or drawing, so an unusable destination is reported at once.
    auto output = hostout::SafeOutput::create(outPath, {}, error);
    if (!output) {
        std::fprintf(stderr, "polar: %s\n", error.c_str());
        return 1;
    }

    const Responses r = measure(s);
    // The peak magnitude over both outputs, so the two curves share one scale and can be compared.
    // In linear mode a peak of 1.1 is 4.4 steps, rounded up to 5, giving 1.25; the 1e-9 keeps a
    // peak just above 1.25 through rounding from gaining another ring. In dB an all-zero response
    // falls back to 1, which avoids dividing by zero.
    double biggest = 0.0;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        biggest = std::max({biggest, std::fabs(r.left[i]), std::fabs(r.right[i])});
    // Linear: rings every 0.25 up to the next ring at or above the largest
    // response (at least 1).  dB: 0 dB at the largest response.
    const double scaleMax = s.decibels ? (biggest > 0.0 ? biggest : 1.0)
                                       : std::max(1.0, std::ceil(biggest / 0.25 - 1e-9) * 0.25);

    // No status check is needed here: cairo keeps a failed surface in an error state, drawing on
    // it does nothing, and the PNG writer returns the error.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.size, s.size);
    cairo_t* cr = cairo_create(surface);
    const double u = s.size / 720.0;
    cairo_set_source_rgb(cr, 0.985, 0.98, 0.965);
    cairo_paint(cr);

    Plot plot(cr, s, scaleMax);
    // Must come before grid(), which places the ring labels along the chosen azimuth.
    plot.chooseLabelAzimuth(r, plot.ringValues());
    plot.grid();
    const double leftColour[3] = {0.80, 0.16, 0.16};
    const double rightColour[3] = {0.12, 0.32, 0.80};
    const std::size_t li = loudestIndex(r.left), ri = loudestIndex(r.right);
    // Aims go under the curves, so that a curve stays visible where the two cross.
    plot.aim(r.azimuth[li], leftColour[0], leftColour[1], leftColour[2]);
    plot.aim(r.azimuth[ri], rightColour[0], rightColour[1], rightColour[2]);
    plot.curve(r, r.left, leftColour[0], leftColour[1], leftColour[2]);
    plot.curve(r, r.right, rightColour[0], rightColour[1], rightColour[2]);
    plot.ringLabels();

    // Title and the settings.
    char line[160];
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    std::snprintf(line, sizeof line, "%s pair \xE2\x80\x94 Width %s, Pattern %.2f (%s%s)", s.ms ? "MS" : "XY",
                  shown(brisomel::kWidth, s.width).c_str(), s.pattern, shown(brisomel::kPattern, s.pattern).c_str(),
                  s.ms ? " mid" : "");
    plot.text(line, s.size * 0.5, 14 * u, 20 * u, true, 0.5, 0.0);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    std::snprintf(line, sizeof line, "Horizontal pickup of the two outputs, %s; dashed: reversed polarity",
                  s.decibels ? "radius in dB" : "radius = |amplitude|");
    plot.text(line, s.size * 0.5, 44 * u, 12 * u, false, 0.5, 0.0);

    // Legend, bottom left: colour, name, where each output picks up most.
    const double* colours[2] = {leftColour, rightColour};
    const std::size_t peaks[2] = {li, ri};
    const std::vector<double>* values[2] = {&r.left, &r.right};
    for (int k = 0; k < 2; ++k) {
        // The two rows sit 44 and 22 units above the bottom edge, at y 676 and 698 in a 720-pixel
        // picture; the scale note shares the lower one.
        const double y = s.size - (k == 0 ? 44 : 22) * u;
        cairo_set_source_rgb(cr, colours[k][0], colours[k][1], colours[k][2]);
        cairo_set_line_width(cr, 3 * u);
        cairo_move_to(cr, 18 * u, y);
        cairo_line_to(cr, 48 * u, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        const double at = r.azimuth[peaks[k]];
        std::snprintf(line, sizeof line, "%s output: most pickup %.3f at %s%.0f°", k == 0 ? "Left" : "Right",
                      (*values[k])[peaks[k]], at < 0 ? "\xE2\x88\x92" : "", std::fabs(at));
        plot.text(line, 56 * u, y, 13 * u, false, 0.0, 0.5);
    }
    // Scale note, bottom right.
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    std::snprintf(line, sizeof line, s.decibels ? "outer ring: %.3f (0 dB)" : "outer ring: %.2f", scaleMax);
    plot.text(line, s.size - 18 * u, s.size - 22 * u, 12 * u, false, 1.0, 0.5);

    // The context is released first, then the flush completes any pending drawing before the
    // pixels are read.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int fd = output->fd();
    // Cairo hands over the PNG in pieces. A lambda without captures is needed to convert to a C
    // function pointer, so the descriptor travels through the closure pointer, and the const_cast
    // only satisfies its void* type. A failed write becomes a cairo status and ends up in the
    // check below.
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            return hostout::writeAllTo(*static_cast<const int*>(closure), data, length) ? CAIRO_STATUS_SUCCESS
                                                                                         : CAIRO_STATUS_WRITE_ERROR;
        },
        const_cast<int*>(&fd));
    cairo_surface_destroy(surface);
    // Hand back cairo's and fontconfig's caches, so a leak checker sees only
    // our own allocations.
    cairo_debug_reset_static_data();
    // Comes after the cairo reset because cairo's font caches can still refer to fontconfig
    // objects. The reset itself requires that the context and surface are already destroyed.
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "polar: cannot write %s: %s; it is left as it was\n", outPath.c_str(),
                     cairo_status_to_string(status));
        return 1;
    }
    // The picture takes its final place only here, after the whole PNG has been written without
    // error.
    if (!output->commit(error)) {
        std::fprintf(stderr, "polar: %s; the old file is left as it was\n", error.c_str());
        return 1;
    }
    // Goes through messages() and not straight to stdout, so that this line does not mix with the
    // PNG bytes when the output is "-".
    std::fprintf(hostout::messages(), "polar: wrote %s (%d x %d, %s, width %s, pattern %.2f)\n",
                 output->toStandardOutput() ? "standard output" : outPath.c_str(), s.size, s.size,
                 s.ms ? "MS" : "XY", shown(brisomel::kWidth, s.width).c_str(), s.pattern);
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("polar", "<out.png|-> [--width DEG] [--pattern P] [--mode xy|ms]  plot the virtual microphones' pickup",
                      kPolarUsage, runPolar);

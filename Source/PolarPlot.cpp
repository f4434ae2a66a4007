// The response: a unit plane wave from each horizontal direction goes
// through the core's own chain; the plot draws the two outputs' levels.
#include "PolarPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Decoder.h"

namespace brisomel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 360;  // degrees in a full turn

double radiansOf(double degrees) { return degrees / 180.0 * kPi; }

void setColor(cairo_t* cr, const double* rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], alpha);
}

const double kGrid[3] = {206 / 255.0, 210 / 255.0, 216 / 255.0};
const double kLabel[3] = {110 / 255.0, 116 / 255.0, 124 / 255.0};
const double kRim[3] = {150 / 255.0, 156 / 255.0, 164 / 255.0};
const double kStrong[3] = {60 / 255.0, 66 / 255.0, 74 / 255.0};

}  // namespace

const double PolarPlot::kLeftColor[3] = {218 / 255.0, 64 / 255.0, 52 / 255.0};
const double PolarPlot::kRightColor[3] = {50 / 255.0, 118 / 255.0, 218 / 255.0};
const double PolarPlot::kFrontColor[3] = {82 / 255.0, 116 / 255.0, 193 / 255.0};

bool ResponseSettings::operator==(const ResponseSettings& o) const {
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        if (!drivesDecoder(i)) continue;
        const double a = value[i], b = o.value[i];
        if (!(a == b) && !(std::isnan(a) && std::isnan(b))) return false;
    }
    return true;
}

ResponseSettings ResponseSettings::defaults() {
    ResponseSettings s{};
    for (int32_t i = 0; i < kNumEngineParams; ++i) s.value[i] = parameterInfo(i).defaultValue;
    return s;
}

double levelDb(double amplitude) {
    const double a = std::fabs(amplitude);
    return a > 0 ? 20.0 * std::log10(a) : -std::numeric_limits<double>::infinity();
}

ResponseCurves computeResponse(const ResponseSettings& settings, int32_t points) {
    points = std::max<int32_t>(points, 180);
    ResponseCurves curves;
    curves.azimuth.resize(static_cast<size_t>(points));
    curves.left.resize(static_cast<size_t>(points));
    curves.right.resize(static_cast<size_t>(points));
    Decoder d = decoderFromSettings(settings.value);
    const double w = 1.0 / std::sqrt(2.0);  // W carries the pressure with a 1/sqrt(2) weight
    for (int32_t i = 0; i < points; ++i) {
        const double azimuth = kTurn * i / points - kTurn / 2;
        double W = w, X = std::cos(radiansOf(azimuth)), Y = std::sin(radiansOf(azimuth)), Z = 0;
        d.outputL = d.outputR = 0;
        d.stereoDecoder(W, X, Y, Z);
        curves.azimuth[static_cast<size_t>(i)] = azimuth;
        curves.left[static_cast<size_t>(i)] = d.outputL;
        curves.right[static_cast<size_t>(i)] = d.outputR;
    }
    // The recording's front, turned as the chain turns the field.
    double X = 1, Y = 0, Z = 0;
    if (d.Rotate != 0.0) d.rotateField(X, Y);
    if (d.Tilt != 0.0) d.tiltField(Y, Z);
    if (d.Tumble != 0.0) d.tumbleField(X, Z);
    curves.frontOnPlane = std::hypot(X, Y) > 1e-6;
    curves.frontAzimuth = curves.frontOnPlane ? std::atan2(Y, X) * 180.0 / kPi : 0.0;
    return curves;
}

PolarPlot::PolarPlot(const ResponseCurves& curves, double cx, double cy, double radius, const PolarStyle& style)
    : curves_(curves), cx_(cx), cy_(cy), radius_(std::max(0.0, radius)), style_(style) {
    double largest = 0;
    for (size_t i = 0; i < curves_.left.size(); ++i)
        largest = std::max({largest, std::fabs(curves_.left[i]), std::fabs(curves_.right[i])});
    if (style_.scale == PolarStyle::Scale::Decibels) {
        const double loudest = levelDb(largest);
        // The outer ring is 0 dB, or the next ring above the loudest level.
        outer_ = loudest > 0 && std::isfinite(loudest)
                     ? std::min(style_.ringDb * std::ceil(loudest / style_.ringDb), 60.0)
                     : 0.0;
    } else {
        outer_ = std::isfinite(largest) ? std::max(1.0, std::ceil(largest / style_.ringStep - 1e-9) * style_.ringStep)
                                        : 1.0;
    }
}

double PolarPlot::radiusOfRing(double ring) const {
    if (style_.scale == PolarStyle::Scale::Linear) return radius_ * ring / outer_;
    if (!(ring > style_.floorDb)) return 0;
    return radius_ * std::min(1.0, (ring - style_.floorDb) / (outer_ - style_.floorDb));
}

double PolarPlot::radiusOf(double amplitude) const {
    if (style_.scale == PolarStyle::Scale::Linear) return radius_ * std::min(1.0, std::fabs(amplitude) / outer_);
    return radiusOfRing(levelDb(amplitude));
}

void PolarPlot::place(double azimuthDegrees, double amplitude, double& x, double& y) const {
    const double r = radiusOf(amplitude);
    x = cx_ - r * std::sin(radiansOf(azimuthDegrees));
    y = cy_ - r * std::cos(radiansOf(azimuthDegrees));
}

void PolarPlot::text(cairo_t* cr, const char* text, double x, double y, double alignX, double size) {
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e{};
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, text);
    cairo_new_path(cr);
}

void PolarPlot::drawCurve(cairo_t* cr, const std::vector<double>& values, const double* color) const {
    setColor(cr, color, 0.95);
    const size_t n = values.size();
    if (n == 0) return;
    if (!style_.showPolarity) {
        cairo_new_path(cr);
        for (size_t i = 0; i < n; ++i) {
            double x, y;
            place(curves_.azimuth[i], values[i], x, y);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_stroke(cr);
        return;
    }
    // Each stretch between two points is dashed where the response there is
    // reversed (the two points' sum below 0), the curve closing on itself.
    const double dashes[2] = {7 * style_.size, 5 * style_.size};
    size_t i = 0;
    while (i < n) {
        const bool reversed = values[i] + values[(i + 1) % n] < 0.0;
        double x, y;
        place(curves_.azimuth[i], values[i], x, y);
        cairo_move_to(cr, x, y);
        size_t j = i;
        while (j < n && (values[j] + values[(j + 1) % n] < 0.0) == reversed) {
            ++j;
            place(curves_.azimuth[j % n], values[j % n], x, y);
            cairo_line_to(cr, x, y);
        }
        cairo_set_dash(cr, dashes, reversed ? 2 : 0, 0);
        cairo_stroke(cr);
        i = j;
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

void PolarPlot::draw(cairo_t* cr) const {
    if (!(radius_ > 0)) return;
    const double s = style_.size, R = radius_;
    cairo_save(cr);

    // The rings from the outer one inwards (labelled along the spoke at
    // -150°, lower right, clear of the curves' usual lobes), and spokes every 30°.
    cairo_set_line_width(cr, 1.0 * s);
    std::vector<double> rings;
    if (style_.scale == PolarStyle::Scale::Decibels) {
        for (double db = outer_; db > style_.floorDb + 1e-9; db -= style_.ringDb) rings.push_back(db);
    } else {
        for (double a = outer_; a > 1e-9; a -= style_.ringStep) rings.push_back(a);
    }
    for (double ring : rings) {
        cairo_new_path(cr);
        cairo_arc(cr, cx_, cy_, radiusOfRing(ring), 0, 2 * kPi);
        setColor(cr, ring == outer_ ? kRim : kGrid);
        cairo_stroke(cr);
    }
    for (int a = 0; a < 360; a += 30) {
        cairo_move_to(cr, cx_, cy_);
        cairo_line_to(cr, cx_ - R * std::sin(radiansOf(a)), cy_ - R * std::cos(radiansOf(a)));
    }
    setColor(cr, kGrid);
    cairo_stroke(cr);
    char label[32];
    setColor(cr, kLabel);
    for (double ring : rings) {
        const double r = radiusOfRing(ring);
        const double x = cx_ - r * std::sin(radiansOf(-150)), y = cy_ - r * std::cos(radiansOf(-150));
        if (style_.scale == PolarStyle::Scale::Linear)
            std::snprintf(label, sizeof label, "%.2f", ring);
        else if (ring == 0)
            std::snprintf(label, sizeof label, ring == outer_ ? "0 dB" : "0");
        else
            std::snprintf(label, sizeof label, ring == outer_ ? "%+.0f dB" : "%+.0f", ring);
        text(cr, label, x + 3 * s, y + 10 * s, 0.0, 8.5 * s);
    }

    // The directions: front at the top, the sides, the back.
    setColor(cr, kStrong);
    text(cr, "0\xC2\xB0 front", cx_, cy_ - R - 16 * s, 0.5, 10 * s);
    text(cr, "L 90\xC2\xB0", cx_ - R - 15 * s, cy_ + 4 * s, 1.0, 10 * s);
    text(cr, "-90\xC2\xB0 R", cx_ + R + 15 * s, cy_ + 4 * s, 0.0, 10 * s);
    setColor(cr, kLabel);
    text(cr, "180\xC2\xB0 back", cx_, cy_ + R + 23 * s, 0.5, 10 * s);

    // Where the recording's front points now.
    if (style_.showFront && curves_.frontOnPlane) {
        const double a = radiansOf(curves_.frontAzimuth);
        const double tipX = cx_ - R * std::sin(a), tipY = cy_ - R * std::cos(a);
        const double ux = (tipX - cx_) / R, uy = (tipY - cy_) / R;  // outwards
        const double dashes[] = {4.0 * s, 3.0 * s};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_move_to(cr, cx_, cy_);
        cairo_line_to(cr, tipX, tipY);
        setColor(cr, kFrontColor, 0.8);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        // A triangle on the rim pointing inwards.
        const double px = -uy, py = ux;
        cairo_move_to(cr, tipX - 2 * s * ux, tipY - 2 * s * uy);
        cairo_line_to(cr, tipX + s * (10 * ux + 6 * px), tipY + s * (10 * uy + 6 * py));
        cairo_line_to(cr, tipX + s * (10 * ux - 6 * px), tipY + s * (10 * uy - 6 * py));
        cairo_close_path(cr);
        setColor(cr, kFrontColor);
        cairo_fill(cr);
    }

    // The two curves: the level at L and at R for each direction.
    cairo_set_line_width(cr, 2.0 * s);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    drawCurve(cr, curves_.left, kLeftColor);
    drawCurve(cr, curves_.right, kRightColor);
    cairo_restore(cr);
}

}  // namespace brisomel

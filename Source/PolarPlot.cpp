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

using VSTGUI::CColor;
using VSTGUI::CColorF;
using VSTGUI::CGraphicsPath;
using VSTGUI::CLineStyle;
using VSTGUI::CPoint;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 360;  // degrees in a full turn

double radiansOf(double degrees) { return degrees / 180.0 * kPi; }

const CColor kGrid(206, 210, 216, 255);
const CColor kLabel(110, 116, 124, 255);
const CColor kRim(150, 156, 164, 255);
const CColor kStrong(60, 66, 74, 255);

}  // namespace

const CColor PolarPlot::kLeftColor(218, 64, 52, 255);
const CColor PolarPlot::kRightColor(50, 118, 218, 255);
const CColor PolarPlot::kFrontColor(82, 116, 193, 255);

bool ResponseSettings::operator==(const ResponseSettings& o) const {
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        if (!drivesDecoder(i)) continue;
        const double a = value[i], b = o.value[i];
        // The second test lets NaN equal NaN; without it a set holding a NaN would differ even
        // from itself.
        if (!(a == b) && !(std::isnan(a) && std::isnan(b))) return false;
    }
    return true;
}

ResponseSettings ResponseSettings::defaults() {
    ResponseSettings s{};
    // Fills the whole array, including the settings that operator== skips, so no entry is left
    // out.
    for (int32_t i = 0; i < kNumEngineParams; ++i) s.value[i] = parameterInfo(i).defaultValue;
    return s;
}

// The sign is dropped, so a reversed 0.5 gives about -6 dB just as 0.5 does. NaN fails the test
// and comes out as -infinity, like 0.
double levelDb(double amplitude) {
    const double a = std::fabs(amplitude);
    return a > 0 ? 20.0 * std::log10(a) : -std::numeric_limits<double>::infinity();
}

ResponseCurves computeResponse(const ResponseSettings& settings, int32_t points) {
    // At least 180 points keeps the steps at 2° or finer and the division by points below away
    // from zero.
    points = std::max<int32_t>(points, 180);
    ResponseCurves curves;
    curves.azimuth.resize(static_cast<size_t>(points));
    curves.left.resize(static_cast<size_t>(points));
    curves.right.resize(static_cast<size_t>(points));
    Decoder d = decoderFromSettings(settings.value);
    const double w = 1.0 / std::sqrt(2.0);  // W carries the pressure with a 1/sqrt(2) weight
    for (int32_t i = 0; i < points; ++i) {
        // With 360 points, i = 0 is -180°, i = 180 is the front and i = 359 is 179°. The end at
        // +180° is left out because it is the same direction as the first point.
        const double azimuth = kTurn * i / points - kTurn / 2;
        double W = w, X = std::cos(radiansOf(azimuth)), Y = std::sin(radiansOf(azimuth)), Z = 0;
        // The one decoder serves all directions, so its outputs are cleared to keep the previous
        // direction's result out of this one.
        d.outputL = d.outputR = 0;
        d.stereoDecoder(W, X, Y, Z);
        curves.azimuth[static_cast<size_t>(i)] = azimuth;
        curves.left[static_cast<size_t>(i)] = d.outputL;
        curves.right[static_cast<size_t>(i)] = d.outputR;
    }
    // The recording's front, turned as the chain turns the field.
    double X = 1, Y = 0, Z = 0;
    // Each turn changes its two components in place and the next one works on what it left, so the
    // order of these three lines matters.
    if (d.Rotate != 0.0) d.rotateField(X, Y);
    if (d.Tilt != 0.0) d.tiltField(Y, Z);
    if (d.Tumble != 0.0) d.tumbleField(X, Z);
    // When X and Y are both nearly 0, atan2 would turn rounding noise into an azimuth, so 0 is
    // stored and the flag tells draw to leave the mark out. Otherwise X = 0, Y = 1 gives 90°, the
    // left.
    curves.frontOnPlane = std::hypot(X, Y) > 1e-6;
    curves.frontAzimuth = curves.frontOnPlane ? std::atan2(Y, X) * 180.0 / kPi : 0.0;
    return curves;
}

// The curves are kept by reference, so they must outlive the plot; the style is copied. The left
// and right curves need the same length, and the outer ring is fixed here for both, so they share
// one scale.
PolarPlot::PolarPlot(const ResponseCurves& curves, double cx, double cy, double radius, const PolarStyle& style)
    : curves_(curves), cx_(cx), cy_(cy), radius_(std::max(0.0, radius)), style_(style) {
    double largest = 0;
    for (size_t i = 0; i < curves_.left.size(); ++i)
        largest = std::max({largest, std::fabs(curves_.left[i]), std::fabs(curves_.right[i])});
    if (style_.scale == PolarStyle::Scale::Decibels) {
        // A largest amplitude of 2.5 is about 8 dB, so with 6 dB rings the outer one is at 12 dB.
        // The cap of 60 dB bounds the number of rings; louder levels are then held on the rim by
        // radiusOfRing.
        const double loudest = levelDb(largest);
        // The outer ring is 0 dB, or the next ring above the loudest level.
        outer_ = loudest > 0 && std::isfinite(loudest)
                     ? std::min(style_.ringDb * std::ceil(loudest / style_.ringDb), 60.0)
                     : 0.0;
    } else {
        // With a step of 0.25, 1.3 gives an outer ring of 1.5. The small subtraction keeps an
        // amplitude that sits on a ring from being pushed to the next one by rounding.
        outer_ = std::isfinite(largest) ? std::max(1.0, std::ceil(largest / style_.ringStep - 1e-9) * style_.ringStep)
                                        : 1.0;
    }
}

double PolarPlot::radiusOfRing(double ring) const {
    if (style_.scale == PolarStyle::Scale::Linear) return radius_ * ring / outer_;
    // Written as a negation so that NaN lands at the centre along with -infinity and everything at
    // or below the floor. With the floor at -30 and the outer ring at 0 dB, -6 dB lands at 24/30,
    // or 0.8 of the radius.
    if (!(ring > style_.floorDb)) return 0;
    return radius_ * std::min(1.0, (ring - style_.floorDb) / (outer_ - style_.floorDb));
}

double PolarPlot::radiusOf(double amplitude) const {
    // Polarity does not move a point; only the dashes in drawCurve show it.
    if (style_.scale == PolarStyle::Scale::Linear) return radius_ * std::min(1.0, std::fabs(amplitude) / outer_);
    return radiusOfRing(levelDb(amplitude));
}

// Screen y grows downwards, so both terms are subtracted: 0° lands at (cx, cy - r) and 90° at (cx
// - r, cy).
CPoint PolarPlot::at(double azimuthDegrees, double r) const {
    return CPoint(cx_ - r * std::sin(radiansOf(azimuthDegrees)), cy_ - r * std::cos(radiansOf(azimuthDegrees)));
}

void PolarPlot::place(double azimuthDegrees, double amplitude, double& x, double& y) const {
    const CPoint p = at(azimuthDegrees, radiusOf(amplitude));
    x = p.x;
    y = p.y;
}

void PolarPlot::text(VSTGUI::CDrawContext& context, const char* text, double x, double y, double alignX, double size,
                     const CColorF& color) {
    const VSTGUI::CFontDesc font("Arial", size);
    const VSTGUI::CTextExtents e = context.getTextExtents(text, font);
    context.drawText(text, CPoint(x - alignX * e.xAdvance, y), font, color);
}

void PolarPlot::drawCurve(VSTGUI::CDrawContext& context, const std::vector<double>& values, const CColor& color) const {
    const size_t n = values.size();
    if (n == 0) return;
    const CLineStyle solid(2.0 * style_.size, VSTGUI::CLineCap::Butt, VSTGUI::CLineJoin::Round);
    const CColorF ink(color, 0.95);
    // The index wraps, so point n is point 0 again. The values must match the azimuths in number
    // and order.
    auto point = [&](size_t i) { return at(curves_.azimuth[i % n], radiusOf(values[i % n])); };
    if (!style_.showPolarity) {
        CGraphicsPath path;
        path.moveTo(point(0));
        for (size_t i = 1; i < n; ++i) path.lineTo(point(i));
        path.closeSubpath();
        context.strokePath(path, ink, solid);
        return;
    }
    // Each stretch between two points is dashed where the response there is
    // reversed (the two points' sum below 0), the curve closing on itself.
    CLineStyle dashed = solid;
    dashed.dashes = {7 * style_.size, 5 * style_.size};
    size_t i = 0;
    while (i < n) {
        // Neighbours of 0.3 and -0.1 sum to 0.2 and stay solid; 0.1 and -0.3 sum to -0.2 and are
        // dashed.
        const bool reversed = values[i] + values[(i + 1) % n] < 0.0;
        CGraphicsPath path;
        path.moveTo(point(i));
        // The inner loop's test holds on its first pass, since j starts at i, so every run moves
        // on by at least one stretch and the outer loop ends. When j reaches n, the line goes back
        // to point 0 and closes the curve.
        size_t j = i;
        while (j < n && (values[j] + values[(j + 1) % n] < 0.0) == reversed) path.lineTo(point(++j));
        context.strokePath(path, ink, reversed ? dashed : solid);
        // The next run starts at the point where this one stopped, which leaves no gap between
        // solid and dashed.
        i = j;
    }
}

void PolarPlot::draw(VSTGUI::CDrawContext& context) const {
    // Also turns away a NaN radius, and keeps the divisions by R below valid.
    if (!(radius_ > 0)) return;
    const double s = style_.size, R = radius_;
    const CPoint c(cx_, cy_);
    const CLineStyle thin(1.0 * s);

    // The rings from the outer one inwards (labelled along the spoke at
    // -150°, lower right, clear of the curves' usual lobes), and spokes every 30°.
    std::vector<double> rings;
    if (style_.scale == PolarStyle::Scale::Decibels) {
        // The margin leaves out a ring at the floor itself, which would have no radius. From 0 dB
        // down to -30 in steps of 6, the rings are 0, -6, -12, -18 and -24.
        for (double db = outer_; db > style_.floorDb + 1e-9; db -= style_.ringDb) rings.push_back(db);
    } else {
        for (double a = outer_; a > 1e-9; a -= style_.ringStep) rings.push_back(a);
    }
    // The first entry is an unchanged copy of outer_, so the exact comparison finds the rim here
    // and in the labels.
    for (double ring : rings)
        context.strokePath(CGraphicsPath().addCircle(c, radiusOfRing(ring)), ring == outer_ ? kRim : kGrid, thin);
    CGraphicsPath spokes;
    for (int a = 0; a < 360; a += 30) spokes.moveTo(c).lineTo(at(a, R));
    context.strokePath(spokes, kGrid, thin);
    char label[32];
    // A second pass, so that the labels lie over all the circles and spokes.
    for (double ring : rings) {
        const CPoint p = at(-150, radiusOfRing(ring));
        // Only the outer ring carries the unit: +12 dB, +6, 0, -6. Zero has its own case because
        // the signed format would print it as +0.
        if (style_.scale == PolarStyle::Scale::Linear)
            std::snprintf(label, sizeof label, "%.2f", ring);
        else if (ring == 0)
            std::snprintf(label, sizeof label, ring == outer_ ? "0 dB" : "0");
        else
            std::snprintf(label, sizeof label, ring == outer_ ? "%+.0f dB" : "%+.0f", ring);
        text(context, label, p.x + 3 * s, p.y + 10 * s, 0.0, 8.5 * s, kLabel);
    }

    // The directions: front at the top, the sides, the back.
    text(context, "0\xC2\xB0 front", c.x, c.y - R - 16 * s, 0.5, 10 * s, kStrong);
    // The y given is the text's baseline, so the label below the plot needs a larger offset than
    // the one above. The space after the degree sign also ends the hex escape, which would
    // otherwise take in the b of "back".
    text(context, "180\xC2\xB0 back", c.x, c.y + R + 23 * s, 0.5, 10 * s, kLabel);
    // Aligned by its end, and the right label by its start, so both grow away from the plot.
    text(context, "L 90\xC2\xB0", c.x - R - 15 * s, c.y + 4 * s, 1.0, 10 * s, kStrong);
    text(context, "-90\xC2\xB0 R", c.x + R + 15 * s, c.y + 4 * s, 0.0, 10 * s, kStrong);

    // Where the recording's front points now.
    if (style_.showFront && curves_.frontOnPlane) {
        // The tip is on the rim whatever the front's elevation; only its azimuth is shown.
        const CPoint tip = at(curves_.frontAzimuth, R);
        const double ux = (tip.x - c.x) / R, uy = (tip.y - c.y) / R;  // outwards
        CLineStyle dashed(1.0 * s);
        dashed.dashes = {4.0 * s, 3.0 * s};
        context.strokePath(CGraphicsPath().moveTo(c).lineTo(tip), CColorF(kFrontColor, 0.8), dashed);
        // A triangle on the rim pointing inwards.
        const double px = -uy, py = ux;
        // The apex lies 2 units inside the rim and the base 10 outside it, 12 wide, all scaled by
        // the style's size.
        CGraphicsPath triangle;
        triangle.moveTo(CPoint(tip.x - 2 * s * ux, tip.y - 2 * s * uy))
            .lineTo(CPoint(tip.x + s * (10 * ux + 6 * px), tip.y + s * (10 * uy + 6 * py)))
            .lineTo(CPoint(tip.x + s * (10 * ux - 6 * px), tip.y + s * (10 * uy - 6 * py)))
            .closeSubpath();
        context.fillPath(triangle, kFrontColor);
    }

    // The two curves: the level at L and at R for each direction.
    drawCurve(context, curves_.left, kLeftColor);
    // Drawn last, so where the two curves coincide the right one's colour covers the left's.
    drawCurve(context, curves_.right, kRightColor);
}

}  // namespace brisomel

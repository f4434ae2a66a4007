// The response: a unit plane wave from each horizontal direction goes
// through the core's own chain; the view draws the two outputs' levels.
#include "ResponseView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Decoder.h"

using namespace VSTGUI;

namespace brisomel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 360;  // degrees in a full turn

double radiansOf(double degrees) { return degrees / 180.0 * kPi; }

Decoder decoderFor(const ResponseSettings& s) {
    Decoder d{};
    d.Mode = static_cast<int>(s.value[kMode]);
    d.Width = s.value[kWidth];
    d.Pattern = s.value[kPattern];
    d.Rotate = s.value[kRotate];
    d.Tilt = s.value[kTilt];
    d.Tumble = s.value[kTumble];
    d.Zoom = s.value[kZoom];
    d.ZoomMethod = static_cast<int>(s.value[kZoomMethod]);
    d.RearVerb = s.value[kRearVerb];
    d.HiVerb = s.value[kHiVerb];
    return d;
}

// A text from its baseline at x moved left by alignX (0 .. 1) of its advance.
void showText(CDrawContext& context, const char* text, double x, double y, double alignX, double size,
              const CColor& color) {
    const CFontDesc font("Arial", size);
    const CTextExtents e = context.getTextExtents(text, font);
    context.drawText(text, CPoint(x - alignX * e.xAdvance, y), font, color);
}

}  // namespace

bool ResponseSettings::operator==(const ResponseSettings& o) const {
    for (int32_t i = 0; i < kNumParams; ++i) {
        const double a = value[i], b = o.value[i];
        if (!(a == b) && !(std::isnan(a) && std::isnan(b))) return false;
    }
    return true;
}

ResponseSettings ResponseSettings::defaults() {
    ResponseSettings s{};
    for (int32_t i = 0; i < kNumParams; ++i) s.value[i] = parameterInfo(i).defaultValue;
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
    Decoder d = decoderFor(settings);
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

const CColor ResponseView::kLeftColor(218, 64, 52, 255);
const CColor ResponseView::kRightColor(50, 118, 218, 255);
const CColor ResponseView::kFrontColor(82, 116, 193, 255);

ResponseView::ResponseView(const CRect& size) : CView(size), settings_(ResponseSettings::defaults()) { compute(); }

bool ResponseView::setSettings(const ResponseSettings& settings) {
    if (settings == settings_) return false;
    settings_ = settings;
    compute();
    invalid();
    return true;
}

void ResponseView::compute() {
    curves_ = computeResponse(settings_, kPoints);
    double loudest = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < curves_.left.size(); ++i)
        loudest = std::max({loudest, levelDb(curves_.left[i]), levelDb(curves_.right[i])});
    // The outer ring is 0 dB, or the next ring above the loudest level.
    topDb_ = loudest > 0 && std::isfinite(loudest) ? std::min(kRingDb * std::ceil(loudest / kRingDb), 60.0) : 0.0;
    ++computeCount_;
}

CPoint ResponseView::centre() const {
    return CPoint((size_.left + size_.right) / 2, (size_.top + size_.bottom) / 2);
}

double ResponseView::radius() const { return std::max(0.0, std::min(size_.getWidth(), size_.getHeight()) / 2 - 28); }

CPoint ResponseView::pointAt(double azimuthDegrees, double db) const {
    double r = 0;
    if (db > kFloorDb) r = radius() * std::min(1.0, (db - kFloorDb) / (topDb_ - kFloorDb));
    // The front is at the top and the left (positive azimuth) on the left.
    const CPoint c = centre();
    return CPoint(c.x - r * std::sin(radiansOf(azimuthDegrees)), c.y - r * std::cos(radiansOf(azimuthDegrees)));
}

void ResponseView::draw(CDrawContext* context) {
    dirty_ = false;
    CDrawContext& dc = *context;
    const CPoint c = centre();
    const double R = radius();
    if (!(R > 0)) return;
    const CColor grid(206, 210, 216, 255), text(110, 116, 124, 255), rim(150, 156, 164, 255);
    const CLineStyle thin(1.0);

    // Rings every 6 dB from the outer ring down to the floor, and spokes every 30°.
    for (double db = topDb_; db > kFloorDb + 1e-9; db -= kRingDb) {
        const double r = pointAt(0, db).y;
        dc.strokePath(CGraphicsPath().addArc(c, c.y - r, 0, 2 * kPi), db == topDb_ ? rim : grid, thin);
    }
    CGraphicsPath spokes;
    for (int a = 0; a < 360; a += 30) spokes.moveTo(c).lineTo(pointAt(a, topDb_));
    dc.strokePath(spokes, grid, thin);
    // Ring levels along the spoke at -150° (lower right), clear of the curves' usual lobes.
    char label[32];
    for (double db = topDb_; db > kFloorDb + 1e-9; db -= kRingDb) {
        const CPoint p = pointAt(-150, db);
        std::snprintf(label, sizeof label, db == topDb_ ? "%+.0f dB" : "%+.0f", db);
        if (db == 0) std::snprintf(label, sizeof label, db == topDb_ ? "0 dB" : "0");
        showText(dc, label, p.x + 3, p.y + 10, 0.0, 8.5, text);
    }

    // The directions: front at the top, the sides, the back.
    const CColor strong(60, 66, 74, 255);
    showText(dc, "0° front", c.x, c.y - R - 16, 0.5, 10, strong);
    showText(dc, "180° back", c.x, c.y + R + 23, 0.5, 10, text);
    showText(dc, "L 90°", c.x - R - 15, c.y + 4, 1.0, 10, strong);
    showText(dc, "-90° R", c.x + R + 15, c.y + 4, 0.0, 10, strong);

    // Where the recording's front points now.
    if (curves_.frontOnPlane) {
        const double a = curves_.frontAzimuth;
        const CPoint tip = pointAt(a, topDb_);
        const double ux = (tip.x - c.x) / R, uy = (tip.y - c.y) / R;  // outwards
        CLineStyle dashed(1.0);
        dashed.dashes = {4.0, 3.0};
        dc.strokePath(CGraphicsPath().moveTo(c).lineTo(tip), CColorF(kFrontColor, 0.8), dashed);
        // A triangle on the rim pointing inwards.
        const double px = -uy, py = ux;
        CGraphicsPath triangle;
        triangle.moveTo(CPoint(tip.x - 2 * ux, tip.y - 2 * uy))
            .lineTo(CPoint(tip.x + 10 * ux + 6 * px, tip.y + 10 * uy + 6 * py))
            .lineTo(CPoint(tip.x + 10 * ux - 6 * px, tip.y + 10 * uy - 6 * py))
            .closeSubpath();
        dc.fillPath(triangle, kFrontColor);
    }

    // The two curves: the level at L and at R for each direction.
    const CLineStyle curve(2.0, CLineCap::Butt, CLineJoin::Round);
    for (int side = 0; side < 2; ++side) {
        const std::vector<double>& values = side == 0 ? curves_.left : curves_.right;
        CGraphicsPath path;
        for (size_t i = 0; i < values.size(); ++i) {
            const CPoint p = pointAt(curves_.azimuth[i], levelDb(values[i]));
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closeSubpath();
        dc.strokePath(path, CColorF(side == 0 ? kLeftColor : kRightColor, 0.95), curve);
    }

    // Legend and title in the upper left corner.
    const double x = size_.left + 4, y = size_.top + 14;
    showText(dc, "Horizontal response", x, y, 0.0, 11, kFrontColor);
    for (int side = 0; side < 2; ++side) {
        const double ly = y + 16 + 14 * side;
        dc.strokePath(CGraphicsPath().moveTo(CPoint(x, ly - 3.5)).lineTo(CPoint(x + 18, ly - 3.5)),
                      side == 0 ? kLeftColor : kRightColor, curve);
        showText(dc, side == 0 ? "left output" : "right output", x + 24, ly, 0.0, 9.5, strong);
    }
    if (curves_.frontOnPlane) {
        const double ly = y + 44;
        CGraphicsPath mark;
        mark.moveTo(CPoint(x + 9, ly - 8)).lineTo(CPoint(x + 14, ly)).lineTo(CPoint(x + 4, ly)).closeSubpath();
        dc.fillPath(mark, kFrontColor);
        showText(dc, "the recording's front, turned", x + 24, ly, 0.0, 9.5, strong);
    }
}

}  // namespace brisomel

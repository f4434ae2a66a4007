// The drawing context on GDI+: paths, arcs, gradients, line styles,
// transforms and clips in GDI+'s own terms, text through GDI+ in the
// font's pixel size.  Where GDI+ differs from the kit's model it is brought
// to it here: arcs as the kit measures them (radians, a line from the
// current point), gradients padded with their end colours, dashes in
// lengths rather than line widths, and the radial gradient from a focal
// point (the start circle's centre) to the end circle.  Arcs are flattened
// here into lines a tenth of a device pixel from the circle, as cairo does,
// so that no GDI+ flattens them more coarsely than that.
#include <cmath>
#include <memory>
#include <utility>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "GdiplusTypes.h"

namespace VSTGUI {

namespace {

constexpr double kPi = 3.14159265358979323846;

Gdiplus::REAL real(double v) { return static_cast<Gdiplus::REAL>(v); }

BYTE channel(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<BYTE>(std::lround(v * 255));
}

Gdiplus::Color colorOf(const CColorF& c) {
    return Gdiplus::Color(channel(c.alpha), channel(c.red), channel(c.green), channel(c.blue));
}

double degrees(double radians) { return radians * 180 / kPi; }

constexpr double kFlatness = 0.1;  // device pixels

// How many device pixels a unit of the graphics' coordinates spans at most.
double deviceScale(Gdiplus::Graphics& graphics) {
    Gdiplus::Matrix transform;
    graphics.GetTransform(&transform);
    Gdiplus::REAL m[6] = {};
    transform.GetElements(m);
    const double sx = std::hypot(m[0], m[1]), sy = std::hypot(m[2], m[3]);
    const double s = std::max(sx, sy);
    return s > 0 ? s : 1.0;
}

// The kit's path as a GDI+ path (winding fill, as the kit fills).
class PathBuilder {
public:
    PathBuilder(const CGraphicsPath& source, Gdiplus::Graphics& graphics)
        : path_(Gdiplus::FillModeWinding), scale_(deviceScale(graphics)) {
        for (const CGraphicsPath::Element& e : source.elements()) add(e);
    }
    Gdiplus::GraphicsPath* get() { return &path_; }

private:
    void add(const CGraphicsPath::Element& e) {
        switch (e.kind) {
            case CGraphicsPath::Kind::MoveTo:
                startFigure(e.point);
                break;
            case CGraphicsPath::Kind::LineTo:
                if (!hasCurrent_) {
                    startFigure(e.point);
                    break;
                }
                path_.AddLine(real(current_.x), real(current_.y), real(e.point.x), real(e.point.y));
                current_ = e.point;
                break;
            case CGraphicsPath::Kind::Arc: {
                // The end angle as the kit (and cairo) take it: past the start
                // for a growing angle, before it for a falling one.
                double end = e.endAngle;
                if (e.clockwise)
                    while (end < e.startAngle) end += 2 * kPi;
                else
                    while (end > e.startAngle) end -= 2 * kPi;
                double sweep = end - e.startAngle;
                sweep = std::max(-2 * kPi, std::min(2 * kPi, sweep));
                const CPoint start(e.point.x + e.radius * std::cos(e.startAngle),
                                   e.point.y + e.radius * std::sin(e.startAngle));
                if (hasCurrent_ && (start.x != current_.x || start.y != current_.y))
                    path_.AddLine(real(current_.x), real(current_.y), real(start.x), real(start.y));
                else if (!hasCurrent_)
                    startFigure(start);
                current_ = start;
                hasCurrent_ = true;
                if (e.radius > 0) addArc(e.point, e.radius, e.startAngle, sweep);
                break;
            }
            case CGraphicsPath::Kind::Rect:
                path_.StartFigure();
                path_.AddRectangle(Gdiplus::RectF(real(e.rect.left), real(e.rect.top), real(e.rect.getWidth()),
                                                  real(e.rect.getHeight())));
                figureStart_ = current_ = e.rect.getTopLeft();
                hasCurrent_ = true;
                path_.StartFigure();
                break;
            case CGraphicsPath::Kind::Close:
                path_.CloseFigure();
                current_ = figureStart_;
                break;
        }
    }

    // Lines whose middles stay within kFlatness device pixels of the circle.
    void addArc(const CPoint& centre, double radius, double start, double sweep) {
        const double r = radius * scale_;
        const double step = r > kFlatness ? 2 * std::acos(1 - kFlatness / r) : kPi / 2;
        const int segments = std::max(1, std::min(4096, static_cast<int>(std::ceil(std::fabs(sweep) / step))));
        std::vector<Gdiplus::PointF> points;
        points.reserve(static_cast<size_t>(segments) + 1);
        for (int i = 0; i <= segments; ++i) {
            const double a = start + sweep * i / segments;
            points.emplace_back(real(centre.x + radius * std::cos(a)), real(centre.y + radius * std::sin(a)));
        }
        path_.AddLines(points.data(), static_cast<INT>(points.size()));
        current_ = CPoint(centre.x + radius * std::cos(start + sweep), centre.y + radius * std::sin(start + sweep));
    }

    void startFigure(const CPoint& p) {
        path_.StartFigure();
        figureStart_ = current_ = p;
        hasCurrent_ = true;
    }

    Gdiplus::GraphicsPath path_;
    double scale_;
    CPoint current_;
    CPoint figureStart_;
    bool hasCurrent_ = false;
};

// A gradient's stops in order, and its colour at either end.
std::vector<std::pair<double, CColorF>> sortedStops(const CGradient& gradient) {
    auto stops = gradient.stops();
    std::stable_sort(stops.begin(), stops.end(),
                     [](const std::pair<double, CColorF>& a, const std::pair<double, CColorF>& b) { return a.first < b.first; });
    for (auto& stop : stops) stop.first = std::max(0.0, std::min(1.0, stop.first));
    return stops;
}

// The stops mapped onto 0..1 of a gradient that runs from `from` to `to` of
// the original's offsets, with the end colours at 0 and 1 (GDI+ wants both).
void presetColors(const std::vector<std::pair<double, CColorF>>& stops, double from, double to, bool reversed,
                  std::vector<Gdiplus::Color>& colors, std::vector<Gdiplus::REAL>& positions) {
    colors.clear();
    positions.clear();
    auto put = [&](double offset, const CColorF& color) {
        double p = (offset - from) / (to - from);
        if (reversed) p = 1 - p;
        colors.push_back(colorOf(color));
        positions.push_back(real(std::max(0.0, std::min(1.0, p))));
    };
    put(from, stops.front().second);
    for (const auto& stop : stops) put(stop.first, stop.second);
    put(to, stops.back().second);
    if (reversed) {
        std::reverse(colors.begin(), colors.end());
        std::reverse(positions.begin(), positions.end());
    }
    positions.front() = 0;
    positions.back() = 1;
}

}  // namespace

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& sourceOffset) {
    gdiplus::Image* image = bitmap.getSurface();
    if (!image || dest.isEmpty()) return;
    Gdiplus::Graphics& g = *context_->graphics;
    const Gdiplus::GraphicsState state = g.Save();
    g.IntersectClip(Gdiplus::RectF(real(dest.left), real(dest.top), real(dest.getWidth()), real(dest.getHeight())));
    // Pixels go onto the device one to one when the scales agree (no rotation):
    // then they are copied, else filtered.
    Gdiplus::Matrix transform;
    g.GetTransform(&transform);
    Gdiplus::REAL m[6] = {};
    transform.GetElements(m);
    const double s = bitmap.getScale();
    const bool oneToOne = std::fabs(m[0] - s) < 1e-6 && std::fabs(m[3] - s) < 1e-6 && m[1] == 0 && m[2] == 0;
    g.SetInterpolationMode(oneToOne ? Gdiplus::InterpolationModeNearestNeighbor
                                    : Gdiplus::InterpolationModeHighQualityBilinear);
    gdiplus::ImageBitmap source(*image);
    g.DrawImage(source.get(), Gdiplus::RectF(real(dest.left), real(dest.top), real(dest.getWidth()), real(dest.getHeight())),
                real(sourceOffset.x * s), real(sourceOffset.y * s), real(dest.getWidth() * s),
                real(dest.getHeight() * s), Gdiplus::UnitPixel);
    g.Restore(state);
}

void CDrawContext::saveState() { context_->saved.push_back(context_->graphics->Save()); }

void CDrawContext::restoreState() {
    if (context_->saved.empty()) return;
    context_->graphics->Restore(context_->saved.back());
    context_->saved.pop_back();
}

void CDrawContext::translate(double dx, double dy) { context_->graphics->TranslateTransform(real(dx), real(dy)); }

void CDrawContext::scale(double sx, double sy) { context_->graphics->ScaleTransform(real(sx), real(sy)); }

void CDrawContext::rotate(double radians) { context_->graphics->RotateTransform(real(degrees(radians))); }

void CDrawContext::clipRect(const CRect& rect) {
    context_->graphics->IntersectClip(
        Gdiplus::RectF(real(rect.left), real(rect.top), real(rect.getWidth()), real(rect.getHeight())));
}

CRect CDrawContext::getClipRect() const {
    Gdiplus::RectF r;
    context_->graphics->GetClipBounds(&r);
    return CRect(r.X, r.Y, r.X + r.Width, r.Y + r.Height);
}

void CDrawContext::fillPath(const CGraphicsPath& path, const CColorF& color) {
    if (path.empty()) return;
    PathBuilder p(path, *context_->graphics);
    Gdiplus::SolidBrush brush(colorOf(color));
    context_->graphics->FillPath(&brush, p.get());
}

void CDrawContext::strokePath(const CGraphicsPath& path, const CColorF& color, const CLineStyle& style) {
    if (path.empty() || !(style.width > 0)) return;
    PathBuilder p(path, *context_->graphics);
    Gdiplus::Pen pen(colorOf(color), real(style.width));
    const Gdiplus::LineCap cap = style.cap == CLineCap::Round    ? Gdiplus::LineCapRound
                                 : style.cap == CLineCap::Square ? Gdiplus::LineCapSquare
                                                                 : Gdiplus::LineCapFlat;
    pen.SetLineCap(cap, cap, style.cap == CLineCap::Round ? Gdiplus::DashCapRound : Gdiplus::DashCapFlat);
    pen.SetLineJoin(style.join == CLineJoin::Round   ? Gdiplus::LineJoinRound
                    : style.join == CLineJoin::Bevel ? Gdiplus::LineJoinBevel
                                                     : Gdiplus::LineJoinMiter);
    if (!style.dashes.empty()) {
        // GDI+ counts dashes in line widths.
        std::vector<Gdiplus::REAL> dashes;
        for (double d : style.dashes) dashes.push_back(real(std::max(d / style.width, 1e-3)));
        if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        pen.SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
    }
    context_->graphics->DrawPath(&pen, p.get());
}

void CDrawContext::fillLinearGradient(const CGraphicsPath& path, const CGradient& gradient, const CPoint& start,
                                      const CPoint& end) {
    if (path.empty() || gradient.stops().empty()) return;
    PathBuilder p(path, *context_->graphics);
    const auto stops = sortedStops(gradient);
    const double dx = end.x - start.x, dy = end.y - start.y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) {
        Gdiplus::SolidBrush brush(colorOf(stops.back().second));
        context_->graphics->FillPath(&brush, p.get());
        return;
    }
    // GDI+ repeats a linear gradient past its ends: stretch it over the
    // whole path (a pixel more), its end colours on either side.
    Gdiplus::RectF bounds;
    p.get()->GetBounds(&bounds);
    double from = 0, to = 1;
    const double xs[2] = {bounds.X - 1.0, bounds.X + bounds.Width + 1.0};
    const double ys[2] = {bounds.Y - 1.0, bounds.Y + bounds.Height + 1.0};
    for (double x : xs)
        for (double y : ys) {
            const double t = ((x - start.x) * dx + (y - start.y) * dy) / length2;
            from = std::min(from, t);
            to = std::max(to, t);
        }
    std::vector<Gdiplus::Color> colors;
    std::vector<Gdiplus::REAL> positions;
    presetColors(stops, from, to, false, colors, positions);
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(real(start.x + from * dx), real(start.y + from * dy)),
                                       Gdiplus::PointF(real(start.x + to * dx), real(start.y + to * dy)), colors.front(),
                                       colors.back());
    brush.SetInterpolationColors(colors.data(), positions.data(), static_cast<INT>(colors.size()));
    context_->graphics->FillPath(&brush, p.get());
}

void CDrawContext::fillRadialGradient(const CGraphicsPath& path, const CGradient& gradient,
                                      const CPoint& startCentre, double, const CPoint& endCentre,
                                      double endRadius) {
    if (path.empty() || gradient.stops().empty()) return;
    PathBuilder p(path, *context_->graphics);
    const auto stops = sortedStops(gradient);
    // Beyond the end circle, the end colour.
    Gdiplus::SolidBrush outside(colorOf(stops.back().second));
    context_->graphics->FillPath(&outside, p.get());
    if (!(endRadius > 0)) return;
    Gdiplus::GraphicsPath circle;
    circle.AddEllipse(real(endCentre.x - endRadius), real(endCentre.y - endRadius), real(2 * endRadius),
                      real(2 * endRadius));
    Gdiplus::PathGradientBrush brush(&circle);
    brush.SetCenterPoint(Gdiplus::PointF(real(startCentre.x), real(startCentre.y)));
    // The end colours as the brush's own two, beneath the stops.
    Gdiplus::Color surround = colorOf(stops.back().second);
    INT surroundCount = 1;
    brush.SetCenterColor(colorOf(stops.front().second));
    brush.SetSurroundColors(&surround, &surroundCount);
    // GDI+ counts from the boundary (0) to the centre (1).
    std::vector<Gdiplus::Color> colors;
    std::vector<Gdiplus::REAL> positions;
    presetColors(stops, 0, 1, true, colors, positions);
    brush.SetInterpolationColors(colors.data(), positions.data(), static_cast<INT>(colors.size()));
    context_->graphics->FillPath(&brush, p.get());
}

CFontExtents CDrawContext::getFontExtents(const CFontDesc& font) {
    CFontExtents extents;
    extents.ascent = gdiplus::fontAscent(font);
    extents.descent = gdiplus::fontDescent(font);
    return extents;
}

CTextExtents CDrawContext::getTextExtents(const std::string& text, const CFontDesc& font) {
    CTextExtents extents;
    Gdiplus::Font* f = gdiplus::font(font);
    const std::wstring units = gdiplus::wide(text);
    if (!f || units.empty()) return extents;
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    Gdiplus::RectF layout;
    context_->graphics->MeasureString(units.c_str(), static_cast<INT>(units.size()), f, Gdiplus::PointF(0, 0), &format,
                                      &layout);
    extents.xAdvance = layout.Width;
    // The ink: the outline's bounds, from a layout whose baseline is the ascent down.
    Gdiplus::FontFamily family;
    f->GetFamily(&family);
    Gdiplus::GraphicsPath outline;
    outline.AddString(units.c_str(), static_cast<INT>(units.size()), &family, f->GetStyle(), f->GetSize(),
                      Gdiplus::PointF(0, 0), &format);
    Gdiplus::RectF ink;
    if (outline.GetBounds(&ink) == Gdiplus::Ok && ink.Width > 0) {
        const double ascent = gdiplus::fontAscent(font);
        extents.xBearing = ink.X;
        extents.yBearing = ink.Y - ascent;
        extents.width = ink.Width;
        extents.height = ink.Height;
    }
    return extents;
}

void CDrawContext::drawText(const std::string& text, const CPoint& origin, const CFontDesc& font,
                            const CColorF& color) {
    if (text.empty() || !(color.alpha > 0)) return;
    Gdiplus::Font* f = gdiplus::font(font);
    const std::wstring units = gdiplus::wide(text);
    if (!f || units.empty()) return;
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    Gdiplus::SolidBrush brush(colorOf(color));
    // GDI+ places the layout's top at the point: the baseline is the ascent below it.
    context_->graphics->DrawString(units.c_str(), static_cast<INT>(units.size()), f,
                                   Gdiplus::PointF(real(origin.x), real(origin.y - gdiplus::fontAscent(font))),
                                   &format, &brush);
}

}  // namespace VSTGUI

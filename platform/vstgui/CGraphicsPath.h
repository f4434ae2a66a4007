// What vector drawing is made of, independent of any drawing library: a
// colour with fractional components, a path of lines and arcs, a gradient's
// colour stops, a line style, and the measure of a text.  CDrawContext draws
// them; each back end of the kit turns them into its own library's calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "VSTGUIBase.h"

namespace VSTGUI {

// Red, green, blue and alpha from 0 to 1, for shades that fall between the
// bytes of a CColor (a gradient's stops, a translucent shadow).
struct CColorF {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    CColorF() = default;
    constexpr CColorF(double r, double g, double b, double a = 1.0) : red(r), green(g), blue(b), alpha(a) {}
    // The colour's bytes over 255, its alpha times `alphaFactor`.
    CColorF(const CColor& c, double alphaFactor = 1.0)
        : red(c.red / 255.0), green(c.green / 255.0), blue(c.blue / 255.0), alpha(c.alpha / 255.0 * alphaFactor) {}
};

// Lines, arcs and rectangles in the coordinates of the context that draws
// it.  Angles are in radians from the +x axis; with y growing downwards a
// growing angle turns clockwise on the screen.
class CGraphicsPath {
public:
    enum class Kind : int32_t { MoveTo, LineTo, Arc, Rect, Close };
    struct Element {
        Kind kind;
        CPoint point;        // MoveTo, LineTo: the point; Arc: the centre
        double radius;       // Arc
        double startAngle;   // Arc
        double endAngle;     // Arc
        bool clockwise;      // Arc: the angle grows from start to end (false: it falls)
        CRect rect;          // Rect
    };

    CGraphicsPath& moveTo(const CPoint& p) { return add({Kind::MoveTo, p, 0, 0, 0, true, CRect()}); }
    CGraphicsPath& lineTo(const CPoint& p) { return add({Kind::LineTo, p, 0, 0, 0, true, CRect()}); }
    // An arc of a circle; from the current point, a line leads to its start.
    CGraphicsPath& addArc(const CPoint& centre, double radius, double startAngle, double endAngle,
                          bool clockwise = true) {
        return add({Kind::Arc, centre, radius, startAngle, endAngle, clockwise, CRect()});
    }
    // A whole circle, as one arc from angle 0 to a full turn.
    CGraphicsPath& addCircle(const CPoint& centre, double radius) {
        return addArc(centre, radius, 0, 2 * 3.14159265358979323846);
    }
    // A closed rectangle of its own.
    CGraphicsPath& addRect(const CRect& r) { return add({Kind::Rect, CPoint(), 0, 0, 0, true, r}); }
    CGraphicsPath& closeSubpath() { return add({Kind::Close, CPoint(), 0, 0, 0, true, CRect()}); }

    bool empty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }

private:
    CGraphicsPath& add(const Element& e) {
        elements_.push_back(e);
        return *this;
    }
    std::vector<Element> elements_;
};

// A gradient's colours at offsets from 0 (its start) to 1 (its end).
class CGradient {
public:
    CGradient& addColorStop(double offset, const CColorF& color) {
        stops_.emplace_back(offset, color);
        return *this;
    }
    const std::vector<std::pair<double, CColorF>>& stops() const { return stops_; }

private:
    std::vector<std::pair<double, CColorF>> stops_;
};

enum class CLineCap : int32_t { Butt, Round, Square };
enum class CLineJoin : int32_t { Miter, Round, Bevel };

struct CLineStyle {
    double width = 1.0;
    CLineCap cap = CLineCap::Butt;
    CLineJoin join = CLineJoin::Miter;
    // On and off lengths, repeated; empty for a solid line.
    std::vector<double> dashes;

    CLineStyle() = default;
    explicit CLineStyle(double w, CLineCap c = CLineCap::Butt, CLineJoin j = CLineJoin::Miter)
        : width(w), cap(c), join(j) {}
};

// A text's measure as drawn from its baseline origin: the ink's box
// (bearing from the origin, and size) and how far the origin advances.
struct CTextExtents {
    double xBearing = 0;
    double yBearing = 0;
    double width = 0;
    double height = 0;
    double xAdvance = 0;
};

}  // namespace VSTGUI

// The response view: the polar plot in its rectangle, with its legend.
#include "ResponseView.h"

#include <algorithm>

using namespace VSTGUI;

namespace brisomel {

namespace {

const CColor kStrong(60, 66, 74, 255);

}  // namespace

// The curves are computed here because setSettings() returns early for settings equal to the
// defaults, which would otherwise leave the first draw with nothing computed.
ResponseView::ResponseView(const CRect& size) : CView(size), settings_(ResponseSettings::defaults()) { compute(); }

bool ResponseView::setSettings(const ResponseSettings& settings) {
    if (settings == settings_) return false;
    settings_ = settings;
    // The curves must be new before the repaint is asked for, since draw() only plots what curves_
    // holds.
    compute();
    invalid();
    return true;
}

void ResponseView::compute() {
    curves_ = computeResponse(settings_, kPoints);
    ++computeCount_;
}

CPoint ResponseView::centre() const {
    return CPoint((size_.left + size_.right) / 2, (size_.top + size_.bottom) / 2);
}

// Half the shorter side less a margin of 28: a 300 by 200 view gives 100 - 28 = 72. A side of 56
// or less gives 0, never a negative radius.
double ResponseView::radius() const { return std::max(0.0, std::min(size_.getWidth(), size_.getHeight()) / 2 - 28); }

// Built afresh from the current rectangle at each call, so a moved or resized view needs no new
// curves.
PolarPlot ResponseView::plot() const {
    const CPoint c = centre();
    return PolarPlot(curves_, c.x, c.y, radius(), PolarStyle{});
}

double ResponseView::topDb() const { return plot().outer(); }

void ResponseView::draw(CDrawContext* context) {
    // Cleared before the size test, so a view too small to plot, which also gets no legend, does
    // not stay marked dirty.
    dirty_ = false;
    if (!(radius() > 0)) return;
    CDrawContext& dc = *context;
    plot().draw(dc);

    // Legend and title in the upper left corner.
    const double x = size_.left + 4, y = size_.top + 14;
    PolarPlot::text(dc, "Horizontal response", x, y, 0.0, 11, PolarPlot::kFrontColor);
    const CLineStyle line(2.0, CLineCap::Butt, CLineJoin::Round);
    for (int side = 0; side < 2; ++side) {
        const double ly = y + 16 + 14 * side;
        dc.strokePath(CGraphicsPath().moveTo(CPoint(x, ly - 3.5)).lineTo(CPoint(x + 18, ly - 3.5)),
                      side == 0 ? PolarPlot::kLeftColor : PolarPlot::kRightColor, line);
        PolarPlot::text(dc, side == 0 ? "left output" : "right output", x + 24, ly, 0.0, 9.5, kStrong);
    }
    if (curves_.frontOnPlane) {
        // Continues the legend's step of 14: the two outputs sit at y + 16 and y + 30, this row at
        // y + 44.
        const double ly = y + 44;
        CGraphicsPath mark;
        mark.moveTo(CPoint(x + 9, ly - 8)).lineTo(CPoint(x + 14, ly)).lineTo(CPoint(x + 4, ly)).closeSubpath();
        dc.fillPath(mark, PolarPlot::kFrontColor);
        PolarPlot::text(dc, "the recording's front, turned", x + 24, ly, 0.0, 9.5, kStrong);
    }
}

}  // namespace brisomel

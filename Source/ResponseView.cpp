// The response view: the polar plot in its rectangle, with its legend.
#include "ResponseView.h"

#include <cairo.h>

#include <algorithm>

using namespace VSTGUI;

namespace brisomel {

namespace {

const double kStrong[3] = {60 / 255.0, 66 / 255.0, 74 / 255.0};

void setColor(cairo_t* cr, const double* rgb) { cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]); }

}  // namespace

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
    ++computeCount_;
}

CPoint ResponseView::centre() const {
    return CPoint((size_.left + size_.right) / 2, (size_.top + size_.bottom) / 2);
}

double ResponseView::radius() const { return std::max(0.0, std::min(size_.getWidth(), size_.getHeight()) / 2 - 28); }

PolarPlot ResponseView::plot() const {
    const CPoint c = centre();
    return PolarPlot(curves_, c.x, c.y, radius(), PolarStyle{});
}

double ResponseView::topDb() const { return plot().outer(); }

void ResponseView::draw(CDrawContext* context) {
    dirty_ = false;
    cairo_t* cr = context->getCairo();
    if (!(radius() > 0)) return;
    plot().draw(cr);

    // Legend and title in the upper left corner.
    cairo_save(cr);
    const double x = size_.left + 4, y = size_.top + 14;
    setColor(cr, PolarPlot::kFrontColor);
    PolarPlot::text(cr, "Horizontal response", x, y, 0.0, 11);
    cairo_set_line_width(cr, 2.0);
    for (int side = 0; side < 2; ++side) {
        const double ly = y + 16 + 14 * side;
        cairo_move_to(cr, x, ly - 3.5);
        cairo_line_to(cr, x + 18, ly - 3.5);
        setColor(cr, side == 0 ? PolarPlot::kLeftColor : PolarPlot::kRightColor);
        cairo_stroke(cr);
        setColor(cr, kStrong);
        PolarPlot::text(cr, side == 0 ? "left output" : "right output", x + 24, ly, 0.0, 9.5);
    }
    if (curves_.frontOnPlane) {
        const double ly = y + 44;
        cairo_move_to(cr, x + 9, ly - 8);
        cairo_line_to(cr, x + 14, ly);
        cairo_line_to(cr, x + 4, ly);
        cairo_close_path(cr);
        setColor(cr, PolarPlot::kFrontColor);
        cairo_fill(cr);
        setColor(cr, kStrong);
        PolarPlot::text(cr, "the recording's front, turned", x + 24, ly, 0.0, 9.5);
    }
    cairo_restore(cr);
}

}  // namespace brisomel

// The knobs (ticks, a track ring with the value arc over it, a lit dome and
// its pointer) and the switches (a housing of buttons, the chosen one lit,
// each with a lamp and its word), in a 60 × 60 frame scaled to the rectangle.
#include "ControlArt.h"

#include <cmath>
#include <string>

#include "Parameters.h"

using namespace VSTGUI;

namespace brisomel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kKnobFrames = 101;

const CColor kTrack(58, 62, 68, 255);
const CColor kRed(218, 64, 52, 255);
const CColor kBlue(50, 118, 218, 255);
const CColor kTeal(32, 168, 150, 255);
const CColor kPointer(34, 38, 44, 255);
const CColor kCaption(82, 116, 193, 255);
const CColor kHousing(64, 70, 77, 255);
const CColor kHousingEdge(30, 33, 37, 255);

// How a knob spreads its values over the dial.
struct KnobStyle {
    double sweepDegrees;  // 270 for a pot, 360 for a full turn
    bool bipolar;         // the value arc grows from the top (value 0.5) both ways
    CColor low;           // arc colour below the middle (and for unipolar knobs)
    CColor high;          // arc colour above the middle
};

// Angle measured clockwise from twelve o'clock, in the context's convention (from +x, y down).
double dialAngle(double clockwiseFromTop) { return clockwiseFromTop - kPi / 2; }

CPoint onCircle(double cx, double cy, double radius, double angle) {
    return CPoint(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
}

// The frame's 60 × 60 units onto the rectangle.
void enterFrame(CDrawContext& context, const CRect& rect) {
    context.translate(rect.left, rect.top);
    context.scale(rect.getWidth() / kControlArtSize, rect.getHeight() / kControlArtSize);
}

void drawKnob(CDrawContext& context, const CRect& rect, double value, const KnobStyle& style) {
    CDrawContext::SavedState saved(context);
    enterFrame(context, rect);
    const double cx = kControlArtSize / 2, cy = kControlArtSize / 2;
    const double sweep = style.sweepDegrees * kPi / 180;
    const double start = -sweep / 2;
    const double pointer = start + sweep * value;
    const bool fullTurn = style.sweepDegrees >= 360;

    // Scale ticks: the ends, the middle, and the quarters of a full turn.
    const int ticks = fullTurn ? 8 : 11;
    for (int i = 0; i < ticks; ++i) {
        const double a = dialAngle(fullTurn ? i * 2 * kPi / ticks : start + sweep * i / (ticks - 1));
        const double inner = (i % (fullTurn ? 2 : 5) == 0) ? 26.6 : 27.6;
        CGraphicsPath tick;
        tick.moveTo(onCircle(cx, cy, inner, a)).lineTo(onCircle(cx, cy, 29.2, a));
        context.strokePath(tick, CColorF(kTrack, 0.55), CLineStyle(1.2, CLineCap::Round));
    }

    // The track ring and the value arc over it.
    const double ring = 24.0;
    CGraphicsPath track;
    if (fullTurn)
        track.addArc(CPoint(cx, cy), ring, 0, 2 * kPi);
    else
        track.addArc(CPoint(cx, cy), ring, dialAngle(start), dialAngle(start + sweep));
    context.strokePath(track, kTrack, CLineStyle(3.6));
    const double from = style.bipolar ? 0.0 : start;
    const CColor arc = (style.bipolar && value > 0.5) ? style.high : style.low;
    if (std::fabs(pointer - from) > 1e-9) {
        CGraphicsPath valueArc;
        valueArc.addArc(CPoint(cx, cy), ring, dialAngle(from), dialAngle(pointer), pointer > from);
        context.strokePath(valueArc, arc, CLineStyle(3.0));
    }

    // Shadow, then the body: a lit dome with a rim.
    const double body = 18.5;
    context.fillPath(CGraphicsPath().addArc(CPoint(cx + 0.8, cy + 1.6), body + 0.6, 0, 2 * kPi),
                     CColorF(0, 0, 0, 0.28));
    CGradient dome;
    dome.addColorStop(0.0, CColorF(0.97, 0.97, 0.98))
        .addColorStop(0.55, CColorF(0.80, 0.82, 0.85))
        .addColorStop(1.0, CColorF(0.52, 0.55, 0.60));
    CGraphicsPath bodyPath;
    bodyPath.addArc(CPoint(cx, cy), body, 0, 2 * kPi);
    context.fillRadialGradient(bodyPath, dome, CPoint(cx - 6, cy - 7), 1.5, CPoint(cx, cy), body);
    context.strokePath(bodyPath, CColorF(0.18, 0.20, 0.23, 1.0), CLineStyle(1.0));
    // An inner cap ring gives the body a machined look.
    context.strokePath(CGraphicsPath().addArc(CPoint(cx, cy), body - 4.5, 0, 2 * kPi), CColorF(1, 1, 1, 0.35),
                       CLineStyle(0.8));

    // The pointer: a dark line from near the centre to the rim, with a coloured tip.
    const double a = dialAngle(pointer);
    CGraphicsPath line;
    line.moveTo(onCircle(cx, cy, 5.0, a)).lineTo(onCircle(cx, cy, 16.0, a));
    context.strokePath(line, kPointer, CLineStyle(3.2, CLineCap::Round));
    context.fillPath(CGraphicsPath().addArc(onCircle(cx, cy, 14.5, a), 1.6, 0, 2 * kPi), arc);
}

// One switch frame: N buttons side by side, button `selected` lit; with
// `vertical` the words read from bottom to top.
void drawSwitch(CDrawContext& context, const CRect& rect, int positions, int selected, const char* const* labels,
                bool vertical) {
    CDrawContext::SavedState saved(context);
    enterFrame(context, rect);
    const double column = kControlArtSize / positions;
    // The housing.
    CGraphicsPath housing;
    housing.addRect(CRect(0.5, 0.5, kControlArtSize - 0.5, kControlArtSize - 0.5));
    context.fillPath(housing, kHousing);
    context.strokePath(housing, kHousingEdge, CLineStyle(1));
    const CColorF caption(kCaption);
    const CFontDesc font("Arial", vertical ? (positions > 2 ? 7.5 : 10.0) : 13, kBoldFace);
    for (int k = 0; k < positions; ++k) {
        const bool lit = k == selected;
        const double x = k * column + 2, y = 2, w = column - 4, h = kControlArtSize - 4;
        CGradient face;
        if (lit) {
            face.addColorStop(0, CColorF(caption.red * 1.15, caption.green * 1.15, std::fmin(1.0, caption.blue * 1.15)));
            face.addColorStop(1, CColorF(caption.red * 0.75, caption.green * 0.75, caption.blue * 0.75));
        } else {
            face.addColorStop(0, CColorF(0.70, 0.72, 0.75));
            face.addColorStop(1, CColorF(0.50, 0.53, 0.57));
        }
        context.fillLinearGradient(CGraphicsPath().addRect(CRect(x, y, x + w, y + h)), face, CPoint(0, y),
                                   CPoint(0, y + h));
        // A lamp at the top of each button.
        context.fillPath(CGraphicsPath().addArc(CPoint(x + w / 2, y + 5), vertical && positions > 2 ? 1.8 : 2.4, 0,
                                                2 * kPi),
                         lit ? CColorF(0.55, 1.0, 0.55) : CColorF(0.25, 0.28, 0.30));

        const std::string label = labels && labels[k] ? labels[k] : "";
        const CTextExtents ext = context.getTextExtents(label, font);
        const CColorF ink = lit ? CColorF(1, 1, 1) : CColorF(0.16, 0.18, 0.20);
        CDrawContext::SavedState word(context);
        if (vertical) {
            // Read from bottom to top, centred in the column below the lamp.
            context.translate(x + w / 2, y + 10 + (h - 10) / 2);
            context.rotate(-kPi / 2);
            context.drawText(label, CPoint(-ext.width / 2 - ext.xBearing, -ext.height / 2 - ext.yBearing), font, ink);
        } else {
            context.drawText(label,
                             CPoint(x + (w - ext.width) / 2 - ext.xBearing, y + 8 + (h - 8 - ext.height) / 2 - ext.yBearing),
                             font, ink);
        }
    }
}

const KnobStyle* knobStyle(ControlArt art) {
    static const KnobStyle turn{360, true, kTeal, kTeal};
    static const KnobStyle red{270, false, kRed, kRed};
    static const KnobStyle blue{270, false, kBlue, kBlue};
    static const KnobStyle redBlue{270, true, kBlue, kRed};
    switch (art) {
        case ControlArt::Turn: return &turn;
        case ControlArt::Red: return &red;
        case ControlArt::Blue: return &blue;
        case ControlArt::RedBlue: return &redBlue;
        default: return nullptr;
    }
}

// The switches' words are the parameter table's choices.
int32_t switchParameter(ControlArt art) {
    switch (art) {
        case ControlArt::Mode: return kMode;
        case ControlArt::ZoomMethod: return kZoomMethod;
        case ControlArt::Convention: return kInputConvention;
        default: return -1;
    }
}

const char* artName(ControlArt art) {
    switch (art) {
        case ControlArt::Turn: return "360 knob";
        case ControlArt::Red: return "red knob";
        case ControlArt::Blue: return "blue knob";
        case ControlArt::RedBlue: return "red-blue knob";
        case ControlArt::Mode: return "mode switch";
        case ControlArt::ZoomMethod: return "zoom method switch";
        case ControlArt::Convention: return "convention switch";
    }
    return "";
}

}  // namespace

int32_t controlArtFrames(ControlArt art) {
    if (knobStyle(art)) return kKnobFrames;
    const int32_t index = switchParameter(art);
    return index >= 0 ? parameterInfo(index).choiceCount : 0;
}

void drawControlArt(CDrawContext& context, ControlArt art, const CRect& rect, int32_t frame) {
    const int32_t frames = controlArtFrames(art);
    if (frames <= 0 || frame < 0 || frame >= frames) return;
    if (const KnobStyle* style = knobStyle(art)) {
        drawKnob(context, rect, static_cast<double>(frame) / (frames - 1), *style);
        return;
    }
    drawSwitch(context, rect, frames, frame, parameterInfo(switchParameter(art)).choices,
               art != ControlArt::Mode);
}

CBitmap* makeDrawnStrip(ControlArt art) {
    return new CDrawnStrip(CResourceDescription(artName(art)), kControlArtSize, kControlArtSize,
                           controlArtFrames(art), [art](CDrawContext& context, const CRect& rect, int32_t frame) {
                               drawControlArt(context, art, rect, frame);
                           });
}

}  // namespace brisomel

// The polar plot of what the decoder picks up: for each direction on the
// horizontal plane, the level at the left and right outputs for a unit plane
// wave from there, through the core's own chain with a set of settings, and
// where the recording's front points after the turns.  One plotter for the
// newer formats' editor (its response view) and for `brisomel-host polar`;
// each frames it in its own way (legend, title) around the same drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "CDrawContext.h"
#include "Parameters.h"

namespace brisomel {

// The settings that drive the decoder, in real units, by parameter index
// (the others are not looked at).
struct ResponseSettings {
    double value[kNumEngineParams];
    bool operator==(const ResponseSettings& o) const;  // over the settings that drive the decoder
    bool operator!=(const ResponseSettings& o) const { return !(*this == o); }
    static ResponseSettings defaults();
};

struct ResponseCurves {
    // Azimuth of each point in degrees, counted from the front towards the
    // left (-180 .. 180, the last point just short of +180).
    std::vector<double> azimuth;
    // What the left and right outputs give for a unit plane wave from there.
    std::vector<double> left;
    std::vector<double> right;
    // Where the recording's front (azimuth 0) points after the turns, on the
    // horizontal plane; frontOnPlane is false when it points (nearly) straight
    // up or down and has no azimuth to show.
    double frontAzimuth = 0;
    bool frontOnPlane = true;
};

// The chain's response at `points` evenly spaced azimuths (at least 180).
ResponseCurves computeResponse(const ResponseSettings& settings, int32_t points = 360);
// 20 log10 |amplitude|; -infinity for 0.
double levelDb(double amplitude);

struct PolarStyle {
    enum class Scale { Decibels, Linear };
    Scale scale = Scale::Decibels;
    // Decibels: rings every ringDb from the outer ring (0 dB, or the next
    // ring above the loudest level) down to the centre at floorDb.
    double floorDb = -30;
    double ringDb = 6;
    // Linear: rings every ringStep up to the outer ring (the first ring at
    // or above the largest amplitude, at least 1).
    double ringStep = 0.25;
    // Text sizes and line widths, as a factor of the plotter's own.
    double size = 1.0;
    // Stretches of reversed polarity dashed.
    bool showPolarity = false;
    // The mark of where the recording's front points.
    bool showFront = true;
};

// Drawn through the GUI kit's drawing context, which draws with cairo on
// a window, an offscreen frame, or any image a caller gives it.
class PolarPlot {
public:
    static const VSTGUI::CColor kLeftColor;   // the red of the Width and Rear Feed knobs
    static const VSTGUI::CColor kRightColor;  // the blue of the Pattern and High Feed knobs
    static const VSTGUI::CColor kFrontColor;

    // The plot of `curves` around (cx, cy) with the outer ring at `radius`.
    PolarPlot(const ResponseCurves& curves, double cx, double cy, double radius, const PolarStyle& style);

    // The outer ring: its level in dB, or its amplitude on a linear scale.
    double outer() const { return outer_; }
    double radius() const { return radius_; }
    // How far from the centre an amplitude lands.
    double radiusOf(double amplitude) const;
    // Where an amplitude at an azimuth lands: the front is up and the left
    // (positive azimuth) on the left.
    void place(double azimuthDegrees, double amplitude, double& x, double& y) const;

    // Rings, spokes and their labels, the front mark, then the two curves.
    void draw(VSTGUI::CDrawContext& context) const;

    // Text in the plotter's font at a size, from its baseline at y, moved
    // left by alignX (0 .. 1) of its advance from x.
    static void text(VSTGUI::CDrawContext& context, const char* text, double x, double y, double alignX, double size,
                     const VSTGUI::CColorF& color);

private:
    double radiusOfRing(double ring) const;
    VSTGUI::CPoint at(double azimuthDegrees, double radius) const;
    void drawCurve(VSTGUI::CDrawContext& context, const std::vector<double>& values, const VSTGUI::CColor& color) const;

    const ResponseCurves& curves_;
    double cx_, cy_, radius_;
    PolarStyle style_;
    double outer_ = 0;
};

}  // namespace brisomel

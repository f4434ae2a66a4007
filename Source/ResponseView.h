// The response view of the newer formats' editor: what the whole chain
// (rotate, tilt, tumble, zoom, the XY or MS pair and both feeds) picks up at
// the left and right outputs from every direction on the horizontal plane,
// drawn on a polar grid in dB, and where the recording's front now points.
// The curves come from the core itself (Decoder), on the UI thread, and only
// when a setting changed.
#pragma once

#include <cstdint>
#include <vector>

#include "Parameters.h"
#include "vstgui.h"

namespace brisomel {

// The ten settings in real units, by parameter index.
struct ResponseSettings {
    double value[kNumParams];
    bool operator==(const ResponseSettings& o) const;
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

class ResponseView : public VSTGUI::CView {
public:
    static constexpr int32_t kPoints = 360;  // one a degree
    static constexpr double kFloorDb = -30;  // the centre of the plot
    static constexpr double kRingDb = 6;     // one ring every 6 dB
    static const VSTGUI::CColor kLeftColor;   // the red of the Width and RearVerb knobs
    static const VSTGUI::CColor kRightColor;  // the blue of the Pattern and HiVerb knobs
    static const VSTGUI::CColor kFrontColor;

    explicit ResponseView(const VSTGUI::CRect& size);

    // Computes the curves again and repaints, only when the settings differ
    // from the ones shown.  Returns whether they did.
    bool setSettings(const ResponseSettings& settings);
    const ResponseSettings& settings() const { return settings_; }
    const ResponseCurves& curves() const { return curves_; }
    // How many times the curves were computed.
    uint64_t computeCount() const { return computeCount_; }

    void draw(VSTGUI::CDrawContext* context) override;

    // The plot's geometry, in view units: centre, radius of the outer ring,
    // the level of the outer ring (0 dB, or higher when a curve is louder),
    // and where a level at an azimuth lands.
    VSTGUI::CPoint centre() const;
    double radius() const;
    double topDb() const { return topDb_; }
    VSTGUI::CPoint pointAt(double azimuthDegrees, double db) const;

private:
    void compute();

    ResponseSettings settings_;
    ResponseCurves curves_;
    double topDb_ = 0;
    uint64_t computeCount_ = 0;
};

}  // namespace brisomel

// The response view of the newer formats' editor: the polar plot (PolarPlot)
// of what the whole chain (rotate, tilt, tumble, zoom, the XY or MS pair and
// both feeds) picks up at the left and right outputs from every direction on
// the horizontal plane, in dB, with where the recording's front now points.
// The curves come from the core itself, on the UI thread, and only when a
// setting changed.
#pragma once

#include <cstdint>

#include "PolarPlot.h"
#include "vstgui.h"

namespace brisomel {

class ResponseView : public VSTGUI::CView {
public:
    static constexpr int32_t kPoints = 360;  // one a degree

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
    // and the level of the outer ring (0 dB, or higher when a curve is louder).
    VSTGUI::CPoint centre() const;
    double radius() const;
    double topDb() const;

private:
    PolarPlot plot() const;
    void compute();

    ResponseSettings settings_;
    ResponseCurves curves_;
    uint64_t computeCount_ = 0;
};

}  // namespace brisomel

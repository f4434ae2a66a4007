// The decoder's operations.  Every formula lives in DecoderArithmetic.h; here
// each operation works out its coefficients from the current settings at the
// moment of the call, so a setting changed between calls applies at once.
#include "Decoder.h"

#include "DecoderArithmetic.h"

using namespace brisomel;

// Each stage rewrites the components in place, so the order matters: the zoom works on the turned
// field, and the decoder and both feeds on the zoomed one. The caller's variables come back
// changed.
void Decoder::stereoDecoder(double& W, double& X, double& Y, double& Z) {
    // Comparisons against 0.0: NaN counts as non-zero, -0.0 as zero.
    if (Rotate != 0.0) rotateField(X, Y);
    if (Tilt != 0.0) tiltField(Y, Z);
    if (Tumble != 0.0) tumbleField(X, Z);
    if (Zoom != 0.0) {
        switch (ZoomMethod) {
            case 0: dominanceZoom(W, X, Y, Z); break;
            case 1: pressZoom(W, X, Y, Z); break;
            case 2: pushZoom(W, X, Y, Z); break;
            case 3: focusZoom(W, X, Y, Z); break;
            default: break;
        }
    }
    switch (Mode) {
        case 0: xyDecode(W, X, Y, Z); break;
        case 1: msDecode(W, X, Y, Z); break;
        default: break;  // the outputs keep their previous values
    }
    // The feeds add to outputL and outputR, so they must follow the decoder that sets them. A
    // setting of 0 leaves a feed out, although feedGain(0) is a gain of 1; -20 gives 0.1.
    if (RearVerb != 0.0) rearVerb(W, X, Y, Z);
    if (HiVerb != 0.0) hiVerb(W, X, Y, Z);
}

double Decoder::degRad(double degrees) { return degreesToRadians(degrees); }

double Decoder::radDeg(double radians) { return radiansToDegrees(radians); }

// With Rotate at 90, X = 1 and Y = 0 become about 0 and 1: front moves to the left.
void Decoder::rotateField(double& a, double& b) { applyTurn(turnCoefficients(Rotate), a, b, temp); }

void Decoder::tiltField(double& a, double& b) { applyTurn(turnCoefficients(Tilt), a, b, temp); }

void Decoder::tumbleField(double& a, double& b) { applyTurn(turnCoefficients(Tumble), a, b, temp); }

namespace {
// The zoom kernels overwrite components that later formulas still need, so they read this copy,
// indexed in W, X, Y, Z order.
void keepInput(double (&copy)[4], double W, double X, double Y, double Z) {
    copy[0] = W;
    copy[1] = X;
    copy[2] = Y;
    copy[3] = Z;
}
}  // namespace

void Decoder::dominanceZoom(double& W, double& X, double& Y, double& Z) {
    keepInput(temp2, W, X, Y, Z);
    applyDominance(dominanceCoefficients(Zoom), temp2, W, X);
}

void Decoder::pressZoom(double& W, double& X, double& Y, double& Z) {
    keepInput(temp2, W, X, Y, Z);
    applyPress(zoomAngleCoefficients(Zoom), temp2, X, Y, Z);
}

// Y and Z shrink by the squared cosine: at Zoom 50 the angle is 45 degrees, so they keep 0.5 here
// but about 0.707 in pressZoom.
void Decoder::pushZoom(double& W, double& X, double& Y, double& Z) {
    keepInput(temp2, W, X, Y, Z);
    applyPush(zoomAngleCoefficients(Zoom), temp2, X, Y, Z);
}

void Decoder::focusZoom(double& W, double& X, double& Y, double& Z) {
    keepInput(temp2, W, X, Y, Z);
    applyFocus(zoomAngleCoefficients(Zoom), temp2, W, X, Y, Z);
}

void Decoder::xyDecode(double& W, double& X, double& Y, double& /*Z*/) {
    applyXY(microphoneCoefficients(Width), Pattern, W, X, Y, outputL, outputR);
}

// Pattern blends only the mid, so at Pattern 1 the Y term still separates the outputs, while
// xyDecode then gives both the same signal.
void Decoder::msDecode(double& W, double& X, double& Y, double& /*Z*/) {
    applyMS(microphoneCoefficients(Width), Pattern, W, X, Y, outputL, outputR);
}

// Tests Mode again so that the feed matches the decoder that ran; any other Mode adds nothing.
void Decoder::rearVerb(double& W, double& X, double& Y, double& /*Z*/) {
    if (Mode == 0) {
        addRearXY(feedCoefficients(RearVerb, kRearFeedDegrees), W, X, Y, outputL, outputR);
    } else if (Mode == 1) {
        addFeedMS(feedCoefficients(RearVerb, kRearFeedDegrees), W, X, Y, outputL, outputR);
    }
}

void Decoder::hiVerb(double& W, double& X, double& Y, double& Z) {
    if (Mode == 0) {
        addHighXY(feedCoefficients(HiVerb, kHighFeedDegrees), W, Y, Z, outputL, outputR);
    } else if (Mode == 1) {
        addFeedMS(feedCoefficients(HiVerb, kHighFeedDegrees), W, X, Y, outputL, outputR);
    }
}

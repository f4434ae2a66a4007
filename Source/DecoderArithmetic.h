// The sound-field formulas of the decoder, written once as inline kernels.
//
// Each kernel takes the coefficients a stage needs (sines, cosines, powers of
// a setting) and applies them to one sample in exactly the evaluation order
// that the reference chain uses.  The sample type T is double, or a vector of
// doubles whose every lane is one frame: each operation is then the same IEEE
// operation on every lane, so a lane's bits are those of the double form.  `Decoder` computes the coefficients afresh
// for every call; the plug-in's block processor computes them only when a
// setting changes.  Both end up in these functions, so their arithmetic cannot
// drift apart.
#pragma once

#include <cmath>

namespace brisomel {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kRoot2 = 1.4142135623730951;
// The quotient 1 / 1.4142135623730951, one unit in the last place below the
// double nearest to 1/sqrt(2); the feeds and focus use this exact value.
inline constexpr double kInvRoot2 = 0.7071067811865475;
inline constexpr double kRearFeedDegrees = 55.0;
inline constexpr double kHighFeedDegrees = 30.0;

// Division first: (d / 180) * pi, never (d * pi) / 180.
inline double degreesToRadians(double degrees) { return (degrees / 180.0) * kPi; }
inline double radiansToDegrees(double radians) { return (radians / kPi) * 180.0; }

// ---- Rotation, tilt and tumble -------------------------------------------

struct TurnCoefficients {
    double c;
    double s;
};

inline TurnCoefficients turnCoefficients(double degrees) {
    const double radians = degreesToRadians(degrees);
    return {std::cos(radians), std::sin(radians)};
}

// Turns (a, b) from +a towards +b.  The old a is kept in the caller's scratch
// slot, because a is overwritten before b needs it.
template <class T>
inline void applyTurn(const TurnCoefficients& k, T& a, T& b, T& saved) {
    saved = a;
    a = k.c * saved - b * k.s;
    b = saved * k.s + k.c * b;
}

// ---- Zooms ---------------------------------------------------------------

struct DominanceCoefficients {
    double a;         // (1/g + g) / 2
    double b;         // g - 1/g
    double invRoot8;  // 8^(-1/2), computed as a power
    double invRoot2;  // 2^(-1/2), computed as a power
};

inline DominanceCoefficients dominanceCoefficients(double zoom) {
    const double g = std::pow(10.0, (0.24 * zoom) / 20.0);
    return {0.5 * (1.0 / g + g), g - 1.0 / g, std::pow(8.0, -0.5), std::pow(2.0, -0.5)};
}

// Shared by press, push and focus: theta = 0.9 * zoom degrees.
struct ZoomAngleCoefficients {
    double c;          // cos theta
    double s;          // sin theta
    double absS;       // |sin theta|
    double cosSquared; // cos theta raised to the power 2
    double k;          // focus: 1 / (1 + |s|)
    double q;          // focus: s / (1 + |s|)
    double side;       // focus: sqrt((1 - |s|) / (1 + |s|))
};

inline ZoomAngleCoefficients zoomAngleCoefficients(double zoom) {
    const double theta = degreesToRadians(0.9 * zoom);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double absS = std::fabs(s);
    return {c, s, absS, std::pow(c, 2.0),
            1.0 / (1.0 + absS), s / (1.0 + absS), std::sqrt((1.0 - absS) / (1.0 + absS))};
}

// All zoom kernels read the input copy `in` (W0, X0, Y0, Z0) and write the
// components in W, X, Y, Z order, so aliased outputs see the later write win.
template <class T>
inline void applyDominance(const DominanceCoefficients& k, const T (&in)[4], T& W, T& X) {
    W = k.a * in[0] + k.invRoot8 * k.b * in[1];
    X = k.a * in[1] + k.invRoot2 * k.b * in[0];
}

template <class T>
inline void applyPress(const ZoomAngleCoefficients& k, const T (&in)[4], T& X, T& Y, T& Z) {
    X = k.cosSquared * in[1] + kRoot2 * k.absS * k.s * in[0];
    Y = k.c * in[2];
    Z = k.c * in[3];
}

template <class T>
inline void applyPush(const ZoomAngleCoefficients& k, const T (&in)[4], T& X, T& Y, T& Z) {
    X = k.cosSquared * in[1] + kRoot2 * k.absS * k.s * in[0];
    Y = k.cosSquared * in[2];
    Z = k.cosSquared * in[3];
}

template <class T>
inline void applyFocus(const ZoomAngleCoefficients& k, const T (&in)[4], T& W, T& X, T& Y, T& Z) {
    W = k.k * in[0] + k.q * kInvRoot2 * in[1];
    X = k.k * in[1] + k.q * kRoot2 * in[0];
    Y = k.side * in[2];
    Z = k.side * in[3];
}

// ---- Stereo decoders -----------------------------------------------------

struct MicrophoneCoefficients {
    double c;  // cos Width
    double s;  // sin Width
};

inline MicrophoneCoefficients microphoneCoefficients(double widthDegrees) {
    const double radians = degreesToRadians(widthDegrees);
    return {std::cos(radians), std::sin(radians)};
}

template <class T>
inline void applyXY(const MicrophoneCoefficients& k, double pattern, const T& W, const T& X, const T& Y, T& left,
                    T& right) {
    left = (k.c * X + k.s * Y) * (1.0 - pattern) + pattern * W * kRoot2;
    right = (k.c * X - k.s * Y) * (1.0 - pattern) + pattern * W * kRoot2;
}

// The XY pair at a cardioid pattern (exactly 0.5), in halved form.  The
// chain computes (c X + s Y) * 0.5 + (0.5 W) * sqrt2.  Both factors of one
// half are exact halvings whenever what they halve is not subnormal, so the
// chain's left output is round(round(cX + sY) / 2 + round(W sqrt2) / 2),
// which is round(cX/2 + sY/2) + round(W sqrt2/2) rounded once more: the
// halves moved into the coefficients (half.c = c / 2, half.s = s / 2 and
// sqrt2 / 2, all exact) give the same bits with three products per frame in
// place of seven.  The block processor takes this form only when its settings
// rule out subnormal and overflowing terms (StereoChain::halvedFormsExact);
// Decoder always takes the chain's.
inline constexpr double kHalfRoot2 = kRoot2 * 0.5;

template <class T>
inline void applyCardioidXY(const MicrophoneCoefficients& half, const T& W, const T& X, const T& Y, T& left,
                            T& right) {
    const T x = half.c * X;
    const T y = half.s * Y;
    const T w = W * kHalfRoot2;
    left = (x + y) + w;
    right = (x - y) + w;
}

template <class T>
inline void applyMS(const MicrophoneCoefficients& k, double pattern, const T& W, const T& X, const T& Y, T& left,
                    T& right) {
    const T mid = (1.0 - pattern) * X + pattern * W * kRoot2;
    left = k.c * mid + k.s * Y;
    right = k.c * mid - k.s * Y;
}

// ---- Reverb feeds --------------------------------------------------------

struct FeedCoefficients {
    double gain;      // 10^(dB / 20)
    double c;         // cosine of the feed's fixed angle
    double s;         // sine of the feed's fixed angle
    double halfGain;  // gain * 0.5
};

inline double feedGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

inline FeedCoefficients feedCoefficients(double decibels, double angleDegrees) {
    const TurnCoefficients angle = turnCoefficients(angleDegrees);
    const double gain = feedGain(decibels);
    return {gain, angle.c, angle.s, gain * 0.5};
}

// The XY feeds add gain * (v * 0.5) to each output, as the chain does.
// Halved: halfGain * v, one multiplication fewer per output.  The two agree
// bit for bit whenever v * 0.5 and gain * 0.5 are exact, that is whenever
// neither v nor gain is subnormal (halving a normal double only lowers its
// exponent), since both then round the same real product g * v / 2 once.  The
// block processor takes the halved form only when its settings rule out a
// subnormal v (StereoChain::halvedFormsExact); Decoder always takes the
// chain's.
template <bool Halved, class T>
inline void addScaledFeedXY(const FeedCoefficients& k, const T& v, const T& before, T& out) {
    if constexpr (Halved)
        out = k.halfGain * v + before;
    else
        out = k.gain * (v * 0.5) + before;
}

// Rear feed, XY form: a pair aimed backwards and outwards (azimuth +-125).
template <bool Halved = false, class T>
inline void addRearXY(const FeedCoefficients& k, const T& W, const T& X, const T& Y, T& left, T& right) {
    const T left0 = left;
    const T right0 = right;
    addScaledFeedXY<Halved>(k, kInvRoot2 * W + (k.s * Y - k.c * X), left0, left);
    addScaledFeedXY<Halved>(k, kInvRoot2 * W + (-k.c * X - k.s * Y), right0, right);
}

// High feed, XY form: a pair aimed upwards and outwards.
template <bool Halved = false, class T>
inline void addHighXY(const FeedCoefficients& k, const T& W, const T& Y, const T& Z, T& left, T& right) {
    const T left0 = left;
    const T right0 = right;
    addScaledFeedXY<Halved>(k, kInvRoot2 * W + (k.s * Y + k.c * Z), left0, left);
    addScaledFeedXY<Halved>(k, kInvRoot2 * W + (k.c * Z - k.s * Y), right0, right);
}

// Both feeds in MS form: a front cardioid mid at unit gain, the gain on the
// side term only.
template <class T>
inline void addFeedMS(const FeedCoefficients& k, const T& W, const T& X, const T& Y, T& left, T& right) {
    const T left0 = left;
    const T right0 = right;
    const T mid = k.c * (0.5 * X + 0.5 * W * kRoot2);
    left = k.gain * (k.s * Y) + mid + left0;
    right = mid - k.gain * (k.s * Y) + right0;
}

}  // namespace brisomel

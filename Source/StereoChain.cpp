// The block processor's kernels.  Each kernel is the chain specialised for one
// combination of stages, written as a plain loop over frames so the compiler
// can process several frames per instruction; the arithmetic of every frame
// is the shared kernels' own, in the chain's order, so the results are those
// of Decoder::stereoDecoder bit for bit.
#include "StereoChain.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace brisomel {
namespace {

uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Recompute when the bits moved, and always for NaN (whatever the bits), so
// a NaN setting never rides on coefficients made from another value.
bool stale(uint64_t& cached, double value) {
    const uint64_t bits = bitsOf(value);
    if (bits == cached && value == value) return false;
    cached = bits;
    return true;
}

// Stores a sine and cosine pair as two halves.  The library's sincos writes
// them one at a time, and a single wide load of both would have to wait for
// the two stores to retire; kept apart, each load takes its store's value.
void keep(TurnCoefficients& cached, TurnCoefficients fresh) {
    asm volatile("" : "+x"(fresh.c), "+x"(fresh.s));
    cached.c = fresh.c;
    cached.s = fresh.s;
}

constexpr uint64_t kNeverSeen = 0x7ff8dead0000beefULL;  // a NaN: always stale

// ---- Field stages: turns and zoom, float inputs to double components -----

template <bool Rotate, bool Tilt, bool Tumble, ZoomStage Zoom>
void fieldKernel(const ChainCoefficients& coefficients, const float* const* in, int begin, double* const* out,
                 int n) {
    const ChainCoefficients k = coefficients;
    const float* w = in[0] + begin;
    const float* x = in[1] + begin;
    const float* y = in[2] + begin;
    const float* z = in[3] + begin;
    double* W = out[0];
    double* X = out[1];
    double* Y = out[2];
    double* Z = out[3];
    for (int i = 0; i < n; ++i) {
        double w0 = w[i];
        double x0 = x[i];
        double y0 = y[i];
        double z0 = z[i];
        double saved;
        if constexpr (Rotate) applyTurn(k.rotate, x0, y0, saved);
        if constexpr (Tilt) applyTurn(k.tilt, y0, z0, saved);
        if constexpr (Tumble) applyTurn(k.tumble, x0, z0, saved);
        if constexpr (Zoom != ZoomStage::None) {
            const double copy[4] = {w0, x0, y0, z0};
            if constexpr (Zoom == ZoomStage::Dominance) applyDominance(k.dominance, copy, w0, x0);
            if constexpr (Zoom == ZoomStage::Press) applyPress(k.zoomAngle, copy, x0, y0, z0);
            if constexpr (Zoom == ZoomStage::Push) applyPush(k.zoomAngle, copy, x0, y0, z0);
            if constexpr (Zoom == ZoomStage::Focus) applyFocus(k.zoomAngle, copy, w0, x0, y0, z0);
        }
        W[i] = w0;
        X[i] = x0;
        Y[i] = y0;
        Z[i] = z0;
    }
}

// ---- Decoder and feeds: components to the two float outputs ----------------

template <class Sample, DecodeStage Mode, bool Rear, bool High>
void decodeKernel(const ChainCoefficients& coefficients, const Sample* const* in, int begin, float* left,
                  float* right, int n, double& lastL, double& lastR) {
    const ChainCoefficients k = coefficients;
    const Sample* w = in[0] + begin;
    const Sample* x = in[1] + begin;
    const Sample* y = in[2] + begin;
    const Sample* z = in[3] + begin;
    double l = lastL;
    double r = lastR;
    for (int i = 0; i < n; ++i) {
        const double W = w[i];
        const double X = x[i];
        const double Y = y[i];
        if constexpr (Mode == DecodeStage::XY) {
            applyXY(k.microphone, k.pattern, W, X, Y, l, r);
            if constexpr (Rear) addRearXY(k.rear, W, X, Y, l, r);
            if constexpr (High) addHighXY(k.high, W, Y, static_cast<double>(z[i]), l, r);
        } else {
            applyMS(k.microphone, k.pattern, W, X, Y, l, r);
            if constexpr (Rear) addFeedMS(k.rear, W, X, Y, l, r);
            if constexpr (High) addFeedMS(k.high, W, X, Y, l, r);
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }
    lastL = l;
    lastR = r;
}

// ---- Kernel tables, indexed by stage combination ---------------------------

using FieldFn = void (*)(const ChainCoefficients&, const float* const*, int, double* const*, int);
template <class Sample>
using DecodeFn = void (*)(const ChainCoefficients&, const Sample* const*, int, float*, float*, int, double&,
                          double&);

constexpr int kZoomStages = 5;

// Index: rotate + 2 tilt + 4 tumble + 8 zoom stage.
template <std::size_t... I>
constexpr std::array<FieldFn, sizeof...(I)> makeFieldTable(std::index_sequence<I...>) {
    return {{&fieldKernel<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, static_cast<ZoomStage>(I / 8)>...}};
}
constexpr auto kFieldKernels = makeFieldTable(std::make_index_sequence<8 * kZoomStages>{});

// Index: rear + 2 high + 4 (mode is MS).
template <class Sample, std::size_t... I>
constexpr std::array<DecodeFn<Sample>, sizeof...(I)> makeDecodeTable(std::index_sequence<I...>) {
    return {{&decodeKernel<Sample, (I & 4) != 0 ? DecodeStage::MS : DecodeStage::XY, (I & 1) != 0,
                           (I & 2) != 0>...}};
}
constexpr auto kFloatDecodeKernels = makeDecodeTable<float>(std::make_index_sequence<8>{});
constexpr auto kDoubleDecodeKernels = makeDecodeTable<double>(std::make_index_sequence<8>{});

// Frames per pass through the field stage's scratch components.
constexpr int kScratchFrames = 128;
// Runs shorter than this go frame by frame.
constexpr int kShortRun = 4;

}  // namespace

StereoChain::StereoChain()
    : rotateBits_(kNeverSeen),
      tiltBits_(kNeverSeen),
      tumbleBits_(kNeverSeen),
      dominanceBits_(kNeverSeen),
      zoomAngleBits_(kNeverSeen),
      widthBits_(kNeverSeen),
      rearBits_(kNeverSeen),
      highBits_(kNeverSeen) {
    k_.pattern = std::numeric_limits<double>::quiet_NaN();
}

void StereoChain::refresh(const Decoder& s) {
    // The same tests as the chain: NaN runs its stage, -0.0 does not.
    stages_.rotate = s.Rotate != 0.0;
    stages_.tilt = s.Tilt != 0.0;
    stages_.tumble = s.Tumble != 0.0;
    stages_.zoom = ZoomStage::None;
    if (s.Zoom != 0.0) {
        switch (s.ZoomMethod) {
            case 0: stages_.zoom = ZoomStage::Dominance; break;
            case 1: stages_.zoom = ZoomStage::Press; break;
            case 2: stages_.zoom = ZoomStage::Push; break;
            case 3: stages_.zoom = ZoomStage::Focus; break;
            default: break;
        }
    }
    switch (s.Mode) {
        case 0: stages_.decode = DecodeStage::XY; break;
        case 1: stages_.decode = DecodeStage::MS; break;
        default: stages_.decode = DecodeStage::None; break;
    }
    stages_.rear = s.RearVerb != 0.0;
    stages_.high = s.HiVerb != 0.0;

    // Only the stages that run need coefficients; the others keep theirs
    // (with the bits they were made from) until they run again.
    if (stages_.rotate && stale(rotateBits_, s.Rotate)) keep(k_.rotate, turnCoefficients(s.Rotate));
    if (stages_.tilt && stale(tiltBits_, s.Tilt)) keep(k_.tilt, turnCoefficients(s.Tilt));
    if (stages_.tumble && stale(tumbleBits_, s.Tumble)) keep(k_.tumble, turnCoefficients(s.Tumble));
    if (stages_.zoom == ZoomStage::Dominance) {
        if (stale(dominanceBits_, s.Zoom)) k_.dominance = dominanceCoefficients(s.Zoom);
    } else if (stages_.zoom != ZoomStage::None) {
        if (stale(zoomAngleBits_, s.Zoom)) k_.zoomAngle = zoomAngleCoefficients(s.Zoom);
    }
    if (stages_.decode != DecodeStage::None) {
        if (stale(widthBits_, s.Width)) k_.microphone = microphoneCoefficients(s.Width);
        k_.pattern = s.Pattern;
        if (stages_.rear && stale(rearBits_, s.RearVerb)) k_.rear = feedCoefficients(s.RearVerb, kRearFeedDegrees);
        if (stages_.high && stale(highBits_, s.HiVerb)) k_.high = feedCoefficients(s.HiVerb, kHighFeedDegrees);
    }
    selectKernels();
}

void StereoChain::selectKernels() {
    const int field = (stages_.rotate ? 1 : 0) + (stages_.tilt ? 2 : 0) + (stages_.tumble ? 4 : 0) +
                      8 * static_cast<int>(stages_.zoom);
    field_ = field == 0 ? nullptr : kFieldKernels[field];
    const int decode =
        (stages_.rear ? 1 : 0) + (stages_.high ? 2 : 0) + (stages_.decode == DecodeStage::MS ? 4 : 0);
    decodeFloat_ = kFloatDecodeKernels[decode];
    decodeDouble_ = kDoubleDecodeKernels[decode];
}

void StereoChain::process(const float* const* inputs, float* left, float* right, int begin, int end) {
    if (end <= begin) return;
    if (stages_.decode == DecodeStage::None) {
        // No decoder runs: every frame repeats the outputs the chain kept.
        const float l = static_cast<float>(outputL);
        const float r = static_cast<float>(outputR);
        for (int i = begin; i < end; ++i) {
            left[i] = l;
            right[i] = r;
        }
        return;
    }
    if (end - begin < kShortRun) {
        // Too few frames to repay a kernel's set-up: frame by frame.
        for (int i = begin; i < end; ++i) {
            processFrame(inputs[0][i], inputs[1][i], inputs[2][i], inputs[3][i]);
            left[i] = static_cast<float>(outputL);
            right[i] = static_cast<float>(outputR);
        }
        return;
    }
    if (field_ == nullptr) {
        decodeFloat_(k_, inputs, begin, left + begin, right + begin, end - begin, outputL, outputR);
        return;
    }
    alignas(64) double scratch[4][kScratchFrames];
    double* const components[4] = {scratch[0], scratch[1], scratch[2], scratch[3]};
    const double* const readBack[4] = {scratch[0], scratch[1], scratch[2], scratch[3]};
    for (int start = begin; start < end; start += kScratchFrames) {
        const int n = std::min(kScratchFrames, end - start);
        field_(k_, inputs, start, components, n);
        decodeDouble_(k_, readBack, 0, left + start, right + start, n, outputL, outputR);
    }
}

void StereoChain::processFrame(double W, double X, double Y, double Z) {
    double saved;
    if (stages_.rotate) applyTurn(k_.rotate, X, Y, saved);
    if (stages_.tilt) applyTurn(k_.tilt, Y, Z, saved);
    if (stages_.tumble) applyTurn(k_.tumble, X, Z, saved);
    if (stages_.zoom != ZoomStage::None) {
        const double copy[4] = {W, X, Y, Z};
        switch (stages_.zoom) {
            case ZoomStage::Dominance: applyDominance(k_.dominance, copy, W, X); break;
            case ZoomStage::Press: applyPress(k_.zoomAngle, copy, X, Y, Z); break;
            case ZoomStage::Push: applyPush(k_.zoomAngle, copy, X, Y, Z); break;
            case ZoomStage::Focus: applyFocus(k_.zoomAngle, copy, W, X, Y, Z); break;
            case ZoomStage::None: break;
        }
    }
    switch (stages_.decode) {
        case DecodeStage::XY:
            applyXY(k_.microphone, k_.pattern, W, X, Y, outputL, outputR);
            if (stages_.rear) addRearXY(k_.rear, W, X, Y, outputL, outputR);
            if (stages_.high) addHighXY(k_.high, W, Y, Z, outputL, outputR);
            break;
        case DecodeStage::MS:
            applyMS(k_.microphone, k_.pattern, W, X, Y, outputL, outputR);
            if (stages_.rear) addFeedMS(k_.rear, W, X, Y, outputL, outputR);
            if (stages_.high) addFeedMS(k_.high, W, X, Y, outputL, outputR);
            break;
        case DecodeStage::None: break;
    }
}

}  // namespace brisomel

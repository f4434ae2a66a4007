// The block processor: cached coefficients, the choice of kernel for the
// stages that run, and runs of frames.  The arithmetic of every frame is the
// shared kernels' own, in the chain's order, so the results are those of
// Decoder::stereoDecoder bit for bit.
#include "StereoChain.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "StereoChainKernelSet.h"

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

// 0, or between 2^-200 and 2^200 in size.
bool ordinary(double factor) {
    const double size = std::fabs(factor);
    return factor == 0.0 || (size >= 0x1p-200 && size <= 0x1p200);
}

constexpr uint64_t kNeverSeen = 0x7ff8dead0000beefULL;  // a NaN: always stale

// Runs shorter than this go frame by frame: too few frames to repay a
// kernel's call and set-up.
constexpr int kShortRun = 4;

}  // namespace

KernelInstructions StereoChain::fastestInstructions() {
    static const KernelInstructions fastest =
        supports(KernelInstructions::Avx2) ? KernelInstructions::Avx2 : KernelInstructions::Baseline;
    return fastest;
}

bool StereoChain::supports(KernelInstructions instructions) {
    switch (instructions) {
        case KernelInstructions::Baseline: return true;
        case KernelInstructions::Avx2:
            if (!kernels::avx2Kernels()) return false;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

StereoChain::StereoChain(KernelInstructions instructions)
    : instructions_(supports(instructions) ? instructions : KernelInstructions::Baseline),
      kernels_(instructions_ == KernelInstructions::Avx2 ? kernels::avx2Kernels() : kernels::baselineKernels()),
      rotateBits_(kNeverSeen),
      tiltBits_(kNeverSeen),
      tumbleBits_(kNeverSeen),
      dominanceBits_(kNeverSeen),
      zoomAngleBits_(kNeverSeen),
      widthBits_(kNeverSeen),
      rearBits_(kNeverSeen),
      highBits_(kNeverSeen) {
    k_.pattern = std::numeric_limits<double>::quiet_NaN();
}

void StereoChain::setInputScaling(InputScaling scaling) {
    scaling_ = scaling;
    k_.wScale = scaling == InputScaling::AmbixW ? kAmbixWScale : 1.0;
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
    stages_.cardioid = stages_.decode == DecodeStage::XY && s.Pattern == 0.5;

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
        if (stale(widthBits_, s.Width)) {
            k_.microphone = microphoneCoefficients(s.Width);
            k_.halfMicrophone = {k_.microphone.c * 0.5, k_.microphone.s * 0.5};
        }
        k_.pattern = s.Pattern;
        if (stages_.rear && stale(rearBits_, s.RearVerb)) k_.rear = feedCoefficients(s.RearVerb, kRearFeedDegrees);
        if (stages_.high && stale(highBits_, s.HiVerb)) k_.high = feedCoefficients(s.HiVerb, kHighFeedDegrees);
    }
    halvedFormsExact_ = halvedFormsExact();
    selectKernel();
}

// The kernels scale the XY feeds, and at a cardioid pattern the XY pair,
// in halved forms (DecoderArithmetic.h), which give the chain's bits unless
// a halved term is subnormal, or a sum the chain halves after it overflows.
// Every term is an input sample (a float: 0, or between 2^-149 and 2^128 in
// size) times the W scale, at most three turn and zoom factors and a feed or
// microphone constant.  With every factor 0 or between 2^-200 and 2^200 in
// size, each nonzero term, and so each nonzero sum of such terms (a multiple
// of their last places), stays far above 2^-1022 and far below 2^1024.  So
// the kernels run when every factor of the stages that run is ordinary, and
// the feeds' gains and the microphone's too; otherwise (a NaN, an infinity, a
// factor out of that range) the frames run one by one in the chain's own
// form.
bool StereoChain::halvedFormsExact() const {
    if (stages_.decode != DecodeStage::XY || !(stages_.rear || stages_.high || stages_.cardioid)) return true;
    bool fine = ordinary(k_.wScale);
    if (stages_.cardioid) fine = fine && ordinary(k_.microphone.c) && ordinary(k_.microphone.s);
    if (stages_.rear) fine = fine && ordinary(k_.rear.gain);
    if (stages_.high) fine = fine && ordinary(k_.high.gain);
    if (stages_.rotate) fine = fine && ordinary(k_.rotate.c) && ordinary(k_.rotate.s);
    if (stages_.tilt) fine = fine && ordinary(k_.tilt.c) && ordinary(k_.tilt.s);
    if (stages_.tumble) fine = fine && ordinary(k_.tumble.c) && ordinary(k_.tumble.s);
    // Each factor as the zoom formulas form it.
    const DominanceCoefficients& d = k_.dominance;
    const ZoomAngleCoefficients& z = k_.zoomAngle;
    switch (stages_.zoom) {
        case ZoomStage::Dominance:
            fine = fine && ordinary(d.a) && ordinary(d.invRoot8 * d.b) && ordinary(d.invRoot2 * d.b);
            break;
        case ZoomStage::Press:
        case ZoomStage::Push:
            fine = fine && ordinary(z.cosSquared) && ordinary(kRoot2 * z.absS * z.s) && ordinary(z.c);
            break;
        case ZoomStage::Focus:
            fine = fine && ordinary(z.k) && ordinary(z.q * kInvRoot2) && ordinary(z.q * kRoot2) && ordinary(z.side);
            break;
        case ZoomStage::None: break;
    }
    return fine;
}

void StereoChain::selectKernel() {
    kernel_ = stages_.decode == DecodeStage::None ? nullptr : kernels_[kernels::kernelIndex(stages_)];
}

// One frame with the cached coefficients; `left` and `right` come in as the
// kept outputs and leave as the frame's.
inline void StereoChain::runFrame(double W, double X, double Y, double Z, double& left, double& right) const {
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
            applyXY(k_.microphone, k_.pattern, W, X, Y, left, right);
            if (stages_.rear) addRearXY(k_.rear, W, X, Y, left, right);
            if (stages_.high) addHighXY(k_.high, W, Y, Z, left, right);
            break;
        case DecodeStage::MS:
            applyMS(k_.microphone, k_.pattern, W, X, Y, left, right);
            if (stages_.rear) addFeedMS(k_.rear, W, X, Y, left, right);
            if (stages_.high) addFeedMS(k_.high, W, X, Y, left, right);
            break;
        case DecodeStage::None: break;
    }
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
    if (end - begin < kShortRun || !halvedFormsExact_) {
        // Too few frames to repay a kernel's set-up, or settings the
        // kernels' feeds cannot take exactly: frame by frame.
        double l = outputL;
        double r = outputR;
        for (int i = begin; i < end; ++i) {
            const double W = static_cast<double>(inputs[0][i]) * k_.wScale;
            runFrame(W, inputs[1][i], inputs[2][i], inputs[3][i], l, r);
            left[i] = static_cast<float>(l);
            right[i] = static_cast<float>(r);
        }
        outputL = l;
        outputR = r;
        return;
    }
    kernel_(k_, inputs, begin, left + begin, right + begin, end - begin, outputL, outputR);
}

void StereoChain::processFrame(double W, double X, double Y, double Z) {
    runFrame(W * k_.wScale, X, Y, Z, outputL, outputR);
}

}  // namespace brisomel

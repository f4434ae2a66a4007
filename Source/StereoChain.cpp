// The block processor: cached coefficients, the choice of kernel for the
// stages that run, and runs of frames.  The arithmetic of every frame is the
// shared kernels' own, in the chain's order, so the results are those of
// Decoder::stereoDecoder bit for bit.
#include "StereoChain.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRISOMEL_HAS_AVX2_KERNELS 1
#else
#define BRISOMEL_HAS_AVX2_KERNELS 0
#endif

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

using FieldFn = void (*)(const ChainCoefficients&, const float* const*, int, double* const*, int);
template <class Sample>
using DecodeFn = void (*)(const ChainCoefficients&, const Sample* const*, int, float*, float*, int, double&,
                          double&);

constexpr int kZoomStages = 5;
constexpr std::size_t kFieldCombinations = 8 * kZoomStages;
constexpr std::size_t kDecodeCombinations = 8;

namespace baseline {
#define BRISOMEL_KERNEL_TARGET
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_TARGET
}  // namespace baseline

#if BRISOMEL_HAS_AVX2_KERNELS
// The same kernels for processors with AVX2: four doubles per register.  No
// fused multiply-add is enabled, so every product and sum rounds as before.
namespace avx2 {
#define BRISOMEL_KERNEL_TARGET __attribute__((target("avx2")))
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_TARGET
}  // namespace avx2
#endif

// Frames per pass through the field stage's scratch components.
constexpr int kScratchFrames = 128;
// Runs shorter than this go frame by frame.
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
#if BRISOMEL_HAS_AVX2_KERNELS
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
      fieldTable_(baseline::kFieldKernels.data()),
      floatDecodeTable_(baseline::kFloatDecodeKernels.data()),
      doubleDecodeTable_(baseline::kDoubleDecodeKernels.data()),
      rotateBits_(kNeverSeen),
      tiltBits_(kNeverSeen),
      tumbleBits_(kNeverSeen),
      dominanceBits_(kNeverSeen),
      zoomAngleBits_(kNeverSeen),
      widthBits_(kNeverSeen),
      rearBits_(kNeverSeen),
      highBits_(kNeverSeen) {
    k_.pattern = std::numeric_limits<double>::quiet_NaN();
#if BRISOMEL_HAS_AVX2_KERNELS
    if (instructions_ == KernelInstructions::Avx2) {
        fieldTable_ = avx2::kFieldKernels.data();
        floatDecodeTable_ = avx2::kFloatDecodeKernels.data();
        doubleDecodeTable_ = avx2::kDoubleDecodeKernels.data();
    }
#endif
}

void StereoChain::setInputScaling(InputScaling scaling) {
    scaling_ = scaling;
    selectKernels();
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
    const int scaled = scaling_ == InputScaling::AmbixW ? 1 : 0;
    field_ = field == 0 ? nullptr : fieldTable_[scaled * static_cast<int>(kFieldCombinations) + field];
    const int decode =
        (stages_.rear ? 1 : 0) + (stages_.high ? 2 : 0) + (stages_.decode == DecodeStage::MS ? 4 : 0);
    decodeFloat_ = floatDecodeTable_[scaled * static_cast<int>(kDecodeCombinations) + decode];
    decodeDouble_ = doubleDecodeTable_[decode];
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
    if (end - begin < kShortRun) {
        // Too few frames to repay a kernel's set-up: frame by frame.
        const bool scaled = scaling_ == InputScaling::AmbixW;
        double l = outputL;
        double r = outputR;
        for (int i = begin; i < end; ++i) {
            double W = inputs[0][i];
            if (scaled) W = W * kAmbixWScale;
            runFrame(W, inputs[1][i], inputs[2][i], inputs[3][i], l, r);
            left[i] = static_cast<float>(l);
            right[i] = static_cast<float>(r);
        }
        outputL = l;
        outputR = r;
        return;
    }
    if (field_ == nullptr) {
        decodeFloat_(k_, inputs, begin, left + begin, right + begin, end - begin, outputL, outputR);
        return;
    }
    processThroughScratch(inputs, left, right, begin, end);
}

// Kept out of process() so that short runs do not set up its scratch frame.
void StereoChain::processThroughScratch(const float* const* inputs, float* left, float* right, int begin,
                                        int end) {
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
    if (scaling_ == InputScaling::AmbixW) W = W * kAmbixWScale;
    runFrame(W, X, Y, Z, outputL, outputR);
}

}  // namespace brisomel

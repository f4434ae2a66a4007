// The decoder chain as the plug-in runs it over a block: the same stages, zero
// tests and kernels as Decoder::stereoDecoder, with every stage's
// coefficients worked out when its setting changes instead of at every frame.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Decoder.h"
#include "DecoderArithmetic.h"

namespace brisomel {

// Everything a frame needs that depends on the settings (and the input
// scaling) alone.
struct ChainCoefficients {
    TurnCoefficients rotate;
    TurnCoefficients tilt;
    TurnCoefficients tumble;
    DominanceCoefficients dominance;
    ZoomAngleCoefficients zoomAngle;
    MicrophoneCoefficients microphone;
    MicrophoneCoefficients halfMicrophone;  // c / 2 and s / 2, for the cardioid XY form
    double pattern;
    FeedCoefficients rear;
    FeedCoefficients high;
    // What each W sample is multiplied by as it enters the chain: 1.0 (an
    // exact multiplication, so W as it comes) or kAmbixWScale.
    double wScale = 1.0;
};

// Which stages run, as the chain's zero tests decide them.
enum class ZoomStage : int { None, Dominance, Press, Push, Focus };
enum class DecodeStage : int { None, XY, MS };

struct ChainStages {
    bool rotate = false;
    bool tilt = false;
    bool tumble = false;
    ZoomStage zoom = ZoomStage::None;
    DecodeStage decode = DecodeStage::None;
    bool rear = false;
    bool high = false;
    // XY at a pattern of exactly 0.5: the kernels take applyCardioidXY.
    bool cardioid = false;
};

// How the W input reaches the chain.  None: as it comes (W X Y Z with W at
// 1/sqrt(2), the chain's own convention).  AmbixW: W comes at full gain (SN3D)
// and each sample is widened to double and multiplied by kAmbixWScale, the
// product kept in double, so the chain sees what the W-at-1/sqrt(2) form of
// the same sound field gives it.  (The channel order is the caller's: it
// hands W, X, Y, Z whatever order the host's channels come in.)
enum class InputScaling : int { None, AmbixW };

// The double nearest to 1/sqrt(2).  Not kInvRoot2, which is the quotient
// 1 / 1.4142135623730951 that the formulas use, one unit in the last place
// lower.
inline constexpr double kAmbixWScale = 0.7071067811865476;

// Which instructions the kernels use.  Both sets give the same bits; the
// wider one carries more frames per instruction.
enum class KernelInstructions : int { Baseline, Avx2 };

class StereoChain {
public:
    // The widest set this processor runs, chosen once.
    static KernelInstructions fastestInstructions();
    static bool supports(KernelInstructions instructions);

    // The first refresh computes every stage.  A set the processor does not
    // support falls back to the baseline.
    explicit StereoChain(KernelInstructions instructions = fastestInstructions());

    KernelInstructions instructions() const { return instructions_; }

    // Applies from the next frame processed (process, processBlock and
    // processFrame alike).  None until set.
    void setInputScaling(InputScaling scaling);
    InputScaling inputScaling() const { return scaling_; }

    // Takes the settings of `settings` (only its ten settings are read).  A
    // stage's coefficients are recomputed when the bits of its setting differ
    // from those last seen, and always for a NaN setting.
    void refresh(const Decoder& settings);

    // Frames [begin, end) of four input channels (W, X, Y, Z) into two output
    // channels, all with the current coefficients.  An output channel may be
    // the same buffer as an input channel.
    void process(const float* const* inputs, float* left, float* right, int begin, int end);

    // One frame in double precision; leaves its result in outputL/outputR.
    // With AmbixW, W is multiplied by kAmbixWScale first.
    void processFrame(double W, double X, double Y, double Z);

    // A whole block.  `version(i)` is read before frame i runs for i = 0 and
    // every kPollFrames frames after it; when it differs from the version
    // last seen, `reload()` must bring the settings up to date and return
    // them, and frames from i on run with them.  So settings changed between
    // two calls apply from the first frame of the next call, and settings
    // changed (on another thread) during a call apply at the latest
    // kPollFrames frames after the change is made.
    static constexpr int kPollFrames = 256;
    template <class Version, class Reload>
    void processBlock(const float* const* inputs, float* left, float* right, int frames, Version&& version,
                      Reload&& reload);

    const ChainStages& stages() const { return stages_; }
    // True when the current settings send the frames one by one in the
    // chain's own form rather than through a kernel (see halvedFormsExact()).
    bool framesOneByOne() const { return !halvedFormsExact_; }

    // The stereo frame of the latest frame that ran a decoder; a frame whose
    // Mode selects none repeats it, as the chain keeps its outputs.
    double outputL = 0.0;
    double outputR = 0.0;

private:
    using Kernel = void (*)(const ChainCoefficients&, const float* const*, int, float*, float*, int, double&,
                            double&);

    void selectKernel();
    bool halvedFormsExact() const;
    void runFrame(double W, double X, double Y, double Z, double& left, double& right) const;

    KernelInstructions instructions_;
    InputScaling scaling_ = InputScaling::None;
    // The instruction set's kernels, one per stage combination with a
    // decoder; kernel_ is the one the current stages select.
    const Kernel* kernels_;
    Kernel kernel_ = nullptr;

    ChainCoefficients k_{};
    ChainStages stages_;

    // Bit patterns of the settings the cached coefficients were made from.
    uint64_t rotateBits_;
    uint64_t tiltBits_;
    uint64_t tumbleBits_;
    uint64_t dominanceBits_;
    uint64_t zoomAngleBits_;
    uint64_t widthBits_;
    uint64_t rearBits_;
    uint64_t highBits_;

    // False when the settings could give a halved form (an XY feed, the
    // cardioid XY pair) a subnormal or overflowing term, which the kernels
    // would round differently: the frames then run one by one (see
    // halvedFormsExact()).
    bool halvedFormsExact_ = true;

    uint64_t seenVersion_ = ~uint64_t{0};
    bool primed_ = false;
};

template <class Version, class Reload>
void StereoChain::processBlock(const float* const* inputs, float* left, float* right, int frames,
                               Version&& version, Reload&& reload) {
    for (int i = 0; i < frames; i += kPollFrames) {
        const uint64_t now = static_cast<uint64_t>(version(i));
        if (!primed_ || now != seenVersion_) {
            seenVersion_ = now;
            primed_ = true;
            refresh(reload());
        }
        process(inputs, left, right, i, std::min(frames, i + kPollFrames));
    }
}

}  // namespace brisomel

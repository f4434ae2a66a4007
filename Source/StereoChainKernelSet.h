// What the block processor and its kernel files share: the index of each
// stage combination's kernel, and the tables the kernel files define.
#pragma once

#include <cstddef>

#include "StereoChain.h"

namespace brisomel {
namespace kernels {

// The stages one kernel runs, all fixed when it is compiled.  Only the
// combinations with a decoder have a kernel.
struct StageSet {
    bool rotate;
    bool tilt;
    bool tumble;
    ZoomStage zoom;
    DecodeStage decode;
    bool rear;
    bool high;
    bool cardioid;  // XY at pattern 0.5, in the halved form
    // Z is read when a stage moves it or a feed takes it.
    constexpr bool readsZ() const {
        return tilt || tumble || zoom != ZoomStage::None || (high && decode == DecodeStage::XY);
    }
};

constexpr int kZoomStages = 5;
constexpr int kFieldCombinations = 8 * kZoomStages;  // rotate + 2 tilt + 4 tumble + 8 zoom
// rear + 2 high + 4 MS, and 8 + (rear + 2 high) for the cardioid XY pair
constexpr int kDecodeCombinations = 12;
constexpr std::size_t kChainKernelCount = kFieldCombinations * kDecodeCombinations;

// index = field + 40 decode.
constexpr StageSet stageSetOf(std::size_t index) {
    const int field = static_cast<int>(index % kFieldCombinations);
    const int decode = static_cast<int>(index / kFieldCombinations);
    const bool cardioid = decode >= 8;
    return StageSet{(field & 1) != 0,
                    (field & 2) != 0,
                    (field & 4) != 0,
                    static_cast<ZoomStage>(field / 8),
                    !cardioid && (decode & 4) != 0 ? DecodeStage::MS : DecodeStage::XY,
                    (decode & 1) != 0,
                    (decode & 2) != 0,
                    cardioid};
}

// The kernel of stages that include a decoder.
inline std::size_t kernelIndex(const ChainStages& s) {
    const int field = (s.rotate ? 1 : 0) + (s.tilt ? 2 : 0) + (s.tumble ? 4 : 0) + 8 * static_cast<int>(s.zoom);
    const int feeds = (s.rear ? 1 : 0) + (s.high ? 2 : 0);
    const int decode = s.cardioid ? 8 + feeds : feeds + (s.decode == DecodeStage::MS ? 4 : 0);
    return static_cast<std::size_t>(field + kFieldCombinations * decode);
}

// Frames [begin, begin + n) of four inputs into left[0, n) and right[0, n);
// lastL and lastR leave as the last frame's outputs (kept when n is 0).
using ChainKernelFn = void (*)(const ChainCoefficients&, const float* const*, int, float*, float*, int, double&,
                               double&);

// kChainKernelCount kernels each, by index.  avx2Kernels() is null where the
// build has no AVX2 kernels.
const ChainKernelFn* baselineKernels();
const ChainKernelFn* avx2Kernels();

}  // namespace kernels
}  // namespace brisomel

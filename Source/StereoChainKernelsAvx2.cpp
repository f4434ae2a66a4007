// The block processor's kernels for processors with AVX2: four doubles per
// register, carried as vectors of eight frames.  No fused multiply-add is
// enabled, so every product and sum rounds as in the baseline kernels.  Only
// the kernels carry the target: the rest of the program runs anywhere.
#include <array>
#include <cstring>
#include <utility>

#include "StereoChainKernelSet.h"

namespace brisomel {
namespace kernels {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {
#define BRISOMEL_KERNEL_TARGET __attribute__((target("avx2")))
#define BRISOMEL_KERNEL_LANES 8
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_LANES
#undef BRISOMEL_KERNEL_TARGET
}  // namespace

const ChainKernelFn* avx2Kernels() { return kChainKernels.data(); }
#else
const ChainKernelFn* avx2Kernels() { return nullptr; }
#endif

}  // namespace kernels
}  // namespace brisomel

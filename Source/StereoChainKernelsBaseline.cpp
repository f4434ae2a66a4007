// The block processor's kernels for any x86-64 (or other) processor: two
// doubles per SSE2 register, carried as vectors of four frames.
#include <array>
#include <cstring>
#include <utility>

#include "StereoChainKernelSet.h"

namespace brisomel {
namespace kernels {
namespace {
#define BRISOMEL_KERNEL_TARGET
#define BRISOMEL_KERNEL_LANES 4
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_LANES
#undef BRISOMEL_KERNEL_TARGET
}  // namespace

const ChainKernelFn* baselineKernels() { return kChainKernels.data(); }

}  // namespace kernels
}  // namespace brisomel

// The block processor's kernels for processors with AVX2: four frames per
// register.  No fused multiply-add is enabled, so every product and sum
// rounds as in the baseline kernels.  Only the kernels carry the target: the
// rest of the program runs anywhere.
#include <array>
#include <cstring>
#include <utility>

#include "StereoChainKernelSet.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace brisomel {
namespace kernels {
namespace {

constexpr int kLanes = 4;
typedef double Doubles __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline __attribute__((always_inline)) Doubles loadLanes(const float* from) {
    return _mm256_cvtps_pd(_mm_loadu_ps(from));
}
__attribute__((target("avx2"))) inline __attribute__((always_inline)) void storeLanes(const Doubles& from,
                                                                                      float* to) {
    _mm_storeu_ps(to, _mm256_cvtpd_ps(from));
}

#define BRISOMEL_KERNEL_TARGET __attribute__((target("avx2")))
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_TARGET
}  // namespace

const ChainKernelFn* avx2Kernels() { return kChainKernels.data(); }

}  // namespace kernels
}  // namespace brisomel

#else

namespace brisomel {
namespace kernels {
const ChainKernelFn* avx2Kernels() { return nullptr; }
}  // namespace kernels
}  // namespace brisomel

#endif

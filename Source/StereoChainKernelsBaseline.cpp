// The block processor's kernels for any processor: on x86-64, two frames
// per SSE2 register; elsewhere the compiler's own lowering of the vectors.
#include <array>
#include <cstring>
#include <utility>

#include "StereoChainKernelSet.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisomel {
namespace kernels {
namespace {

constexpr int kLanes = 2;
typedef double Doubles __attribute__((vector_size(16)));

#if defined(__SSE2__)
// Two floats as one unaligned 64-bit load and store.
inline __attribute__((always_inline)) Doubles loadLanes(const float* from) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(from))));
}
inline __attribute__((always_inline)) void storeLanes(const Doubles& from, float* to) {
    _mm_storel_epi64(reinterpret_cast<__m128i_u*>(to), _mm_castps_si128(_mm_cvtpd_ps(from)));
}
#else
typedef float Floats __attribute__((vector_size(8)));
inline __attribute__((always_inline)) Doubles loadLanes(const float* from) {
    Floats samples;
    std::memcpy(&samples, from, sizeof samples);
    return __builtin_convertvector(samples, Doubles);
}
inline __attribute__((always_inline)) void storeLanes(const Doubles& from, float* to) {
    const Floats samples = __builtin_convertvector(from, Floats);
    std::memcpy(to, &samples, sizeof samples);
}
#endif

#define BRISOMEL_KERNEL_TARGET
#include "StereoChainKernels.h"
#undef BRISOMEL_KERNEL_TARGET
}  // namespace

const ChainKernelFn* baselineKernels() { return kChainKernels.data(); }

}  // namespace kernels
}  // namespace brisomel

// The double floor and the memory pass, built -O3 whatever the build type
// (bench/CMakeLists.txt), each for the baseline instructions and for AVX2.
#include "Floors.h"

namespace floors {
namespace {

// Forced inlining puts this loop inside each caller, where it is compiled for that caller's
// instruction set, so one source serves both builds. The restrict pointers promise that the
// outputs overlap neither each other nor the inputs.
inline __attribute__((always_inline)) void matrixFrames(const double (&m)[2][4], const float* __restrict w,
                                                        const float* __restrict x, const float* __restrict y,
                                                        const float* __restrict z, float* __restrict left,
                                                        float* __restrict right, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Widening first keeps the products and sums in double, so each output is rounded to float
        // just once, at the store.
        const double W = w[i], X = x[i], Y = y[i], Z = z[i];
        left[i] = static_cast<float>(m[0][0] * W + m[0][1] * X + m[0][2] * Y + m[0][3] * Z);
        right[i] = static_cast<float>(m[1][0] * W + m[1][1] * X + m[1][2] * Y + m[1][3] * Z);
    }
}

// Each input is read once per frame: 1, 2, 3, 4 in w, x, y, z gives 4 on the left and 6 on the
// right.
inline __attribute__((always_inline)) void passFrames(const float* __restrict w, const float* __restrict x,
                                                      const float* __restrict y, const float* __restrict z,
                                                      float* __restrict left, float* __restrict right, int frames) {
    for (int i = 0; i < frames; ++i) {
        left[i] = w[i] + y[i];
        right[i] = x[i] + z[i];
    }
}

}  // namespace

void doubleMatrixBaseline(const double (&m)[2][4], const float* const* in, float* l, float* r, int n) {
    matrixFrames(m, in[0], in[1], in[2], in[3], l, r, n);
}

// The target names avx2 but not fma, so products and sums stay separate instructions. Call it only
// where the processor has AVX2.
__attribute__((target("avx2"))) void doubleMatrixAvx2(const double (&m)[2][4], const float* const* in, float* l,
                                                      float* r, int n) {
    matrixFrames(m, in[0], in[1], in[2], in[3], l, r, n);
}

void memoryPassBaseline(const float* const* in, float* l, float* r, int n) {
    passFrames(in[0], in[1], in[2], in[3], l, r, n);
}

__attribute__((target("avx2"))) void memoryPassAvx2(const float* const* in, float* l, float* r, int n) {
    passFrames(in[0], in[1], in[2], in[3], l, r, n);
}

bool avx2AndFma() {
    __builtin_cpu_init();
    // FMA is reported separately from AVX2, so both are asked for.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace floors

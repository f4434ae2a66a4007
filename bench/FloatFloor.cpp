// The float floor: a 2x4 matrix in float, built -O3 -mavx2 -mfma with
// contraction on (bench/CMakeLists.txt), so every output is two products and
// six fused multiply-adds over eight frames per instruction.  The file
// includes nothing, so no code built for AVX2 here can stand in for a
// header's inline function elsewhere.
#include "Floors.h"

namespace floors {

void floatMatrixAvx2Fma(const float (&m)[2][4], const float* const* in, float* __restrict left,
                        float* __restrict right, int n) {
    const float* __restrict w = in[0];
    const float* __restrict x = in[1];
    const float* __restrict y = in[2];
    const float* __restrict z = in[3];
    const float a0 = m[0][0], a1 = m[0][1], a2 = m[0][2], a3 = m[0][3];
    const float b0 = m[1][0], b1 = m[1][1], b2 = m[1][2], b3 = m[1][3];
    for (int i = 0; i < n; ++i) {
        left[i] = a0 * w[i] + a1 * x[i] + a2 * y[i] + a3 * z[i];
        right[i] = b0 * w[i] + b1 * x[i] + b2 * y[i] + b3 * z[i];
    }
}

}  // namespace floors

// The references the bench sets the plug-in beside, each compiled with its
// own flags (bench/CMakeLists.txt) so they do not depend on the build type:
//   - the double floor: the default settings' chain collapsed into one 2x4
//     matrix in double, no fused multiply-add (the arithmetic the plug-in is
//     held to), -O3, for the baseline instructions and for AVX2;
//   - the float floor: the same matrix in float with AVX2 and FMA, -O3
//     -mavx2 -mfma: what the processor does at best for a 4-to-2 mix;
//   - the memory pass: four channels read, two written, one float sum each.
#pragma once

namespace floors {

void doubleMatrixBaseline(const double (&m)[2][4], const float* const* in, float* left, float* right, int n);
void doubleMatrixAvx2(const double (&m)[2][4], const float* const* in, float* left, float* right, int n);
void memoryPassAvx2(const float* const* in, float* left, float* right, int n);
void memoryPassBaseline(const float* const* in, float* left, float* right, int n);

// Only where avx2AndFma() says so.
bool avx2AndFma();
void floatMatrixAvx2Fma(const float (&m)[2][4], const float* const* in, float* left, float* right, int n);

}  // namespace floors

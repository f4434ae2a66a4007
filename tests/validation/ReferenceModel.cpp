// The reference model and the exact sample comparisons.
#include "ReferenceModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace validation {

// ------------------------------------------------------------ reference model

ReferenceModel::ReferenceModel() : decoder_{} {
    // Raw values and decoder settings are filled in separately here, so they must agree with the
    // mapping in set(): 0.5 gives Rotate 180 - 180 = 0, Zoom 100 - 100 = 0 and Width 45.
    for (auto& v : stored_) v = 0.5f;
    stored_[0] = stored_[7] = stored_[8] = stored_[9] = 0.0f;
    decoder_.Rotate = decoder_.Tilt = decoder_.Tumble = decoder_.Zoom = 0.0;
    decoder_.ZoomMethod = 0;
    decoder_.Width = 45.0;
    decoder_.Pattern = 0.5;
    decoder_.Mode = 0;
    decoder_.RearVerb = decoder_.HiVerb = 0.0;
}

void ReferenceModel::set(int32_t index, float value) {
    if (index < 0 || index >= kFullParams) return;
    // Kept exactly as given, without clamping, even when NaN or outside 0..1, so stored() returns
    // the same bits.
    stored_[index] = value;
    const double v = value;
    switch (index) {
        // NaN fails this comparison and so selects Mode 1.
        case 0: decoder_.Mode = value <= 0.5f ? 0 : 1; break;
        case 1: decoder_.Width = 90.0 * v; break;
        case 2: decoder_.Pattern = v; break;
        case 3: decoder_.Rotate = 180.0 + (-360.0 * v); break;
        // The direction is reversed: 0 gives 180, 0.75 gives -90 and 1 gives -180.
        case 4: decoder_.Tilt = 180.0 + (-360.0 * v); break;
        case 5: decoder_.Tumble = 180.0 + (-360.0 * v); break;
        case 6: decoder_.Zoom = 200.0 * v - 100.0; break;
        case 7:
            // Each upper bound belongs to the lower method, so 0.2f itself gives 0 and 0.45f gives
            // 1; negative values also give 0.
            if (value <= 0.2f)
                decoder_.ZoomMethod = 0;
            else if (value <= 0.5f)
                decoder_.ZoomMethod = 1;
            else if (value <= 0.8f)
                decoder_.ZoomMethod = 2;
            else if (value <= 1.0f)
                decoder_.ZoomMethod = 3;
            break;  // above 1 or NaN: the method stays
        case 8: decoder_.RearVerb = 24.0 * v; break;
        case 9: decoder_.HiVerb = 24.0 * v; break;
        default: break;
    }
}

void ReferenceModel::render(const float* const* inputs, float* left, float* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        // All four inputs are read before either output is written, so left and right may be the
        // input buffers themselves.
        double W = inputs[0][i];
        double X = inputs[1][i];
        double Y = inputs[2][i];
        double Z = inputs[3][i];
        decoder_.stereoDecoder(W, X, Y, Z);
        left[i] = static_cast<float>(decoder_.outputL);
        right[i] = static_cast<float>(decoder_.outputR);
    }
}

// ------------------------------------------------------------ comparisons

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool sameSample(float a, float b) {
    // Must come before the bit test, since NaNs can differ in payload. That test then tells 0.0f
    // from -0.0f, which == would not.
    if (std::isnan(a) && std::isnan(b)) return true;
    return bitsOf(a) == bitsOf(b);
}

long firstDifference(const float* a, const float* b, std::size_t count, std::string* why) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!sameSample(a[i], b[i])) {
            // `why` is written only on a difference; after a match it keeps its earlier text.
            if (why) {
                char text[160];
                std::snprintf(text, sizeof text, "frame %zu: %.9g (0x%08x) vs %.9g (0x%08x)", i,
                              static_cast<double>(a[i]), bitsOf(a[i]), static_cast<double>(b[i]), bitsOf(b[i]));
                *why = text;
            }
            return static_cast<long>(i);
        }
    }
    return -1;
}

float canary() { return floatFromBits(kCanaryBits); }
bool isCanary(float value) { return bitsOf(value) == kCanaryBits; }

}  // namespace validation

// The reference model: the tests' own mapping of the ten parameters.
#include "ReferenceModel.h"

#include <cctype>

namespace brisomel_test {

// Maps normalised values to decoder settings and runs the decoder frame by frame to give the
// expected samples. ReferenceModel::set stores a value and has applyParameter write the matching
// decoder field; render then passes the same decoder to referenceFrame for each frame, so a
// setting counts from the next render on. decoderWithSettings skips the normalised mapping and
// fills the fields straight from values in their own units.
ReferenceModel::ReferenceModel() : decoder_{} {
    // These values and the settings below are written separately and must agree with
    // applyParameter: 0.5 gives width 90 x 0.5 = 45, angles 180 - 360 x 0.5 = 0 and zoom 200 x 0.5
    // - 100 = 0.
    for (auto& v : stored_) v = 0.5f;
    stored_[0] = stored_[7] = stored_[8] = stored_[9] = 0.0f;
    decoder_.Rotate = decoder_.Tilt = decoder_.Tumble = decoder_.Zoom = 0.0;
    decoder_.ZoomMethod = 0;
    decoder_.Width = 45.0;
    decoder_.Pattern = 0.5;
    decoder_.Mode = 0;
    decoder_.RearVerb = decoder_.HiVerb = 0.0;
}

void referenceFrame(Decoder& decoder, Convention convention, const float* const* inputs, std::size_t i, float& left,
                    float& right) {
    double W, X, Y, Z;
    if (convention == Convention::Ambix) {
        // W is widened before the multiplication, so the scaled value keeps double precision.
        W = static_cast<double>(inputs[0][i]) * kOneOverRoot2;
        Y = inputs[1][i];
        Z = inputs[2][i];
        X = inputs[3][i];
    } else {
        W = inputs[0][i];
        X = inputs[1][i];
        Y = inputs[2][i];
        Z = inputs[3][i];
    }
    // The decoder leaves its result in outputL and outputR; narrowing to float happens only after
    // the chain has run.
    decoder.stereoDecoder(W, X, Y, Z);
    left = static_cast<float>(decoder.outputL);
    right = static_cast<float>(decoder.outputR);
}

Decoder decoderWithSettings(const double (&settings)[kFullParams]) {
    Decoder d{};
    d.Mode = static_cast<int>(settings[0]);
    d.Width = settings[1];
    d.Pattern = settings[2];
    d.Rotate = settings[3];
    d.Tilt = settings[4];
    d.Tumble = settings[5];
    d.Zoom = settings[6];
    d.ZoomMethod = static_cast<int>(settings[7]);
    d.RearVerb = settings[8];
    d.HiVerb = settings[9];
    return d;
}

const std::vector<NamedSettings>& stagedSettings() {
    static const std::vector<NamedSettings> table = {
        {"defaults", {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0}},
        {"rotated", {0, 45, 0.5, 90, 0, 0, 0, 0, 0, 0}},
        {"all stages, dominance", {0, 30, 0.3, 37, -12, 5, 40, 0, 6, 3}},
        {"all stages, press, MS", {1, 60, 0.7, -120, 20, -8, -35, 1, 12, 2}},
        {"push, wide", {0, 90, 0, 10, 0, 0, 75, 2, 0, 0}},
        {"focus, rear feed", {1, 15, 1, 0, 33, 0, -90, 3, 24, 0}},
    };
    return table;
}

void PrintTo(const NamedSettings& settings, std::ostream* out) { *out << settings.what; }

std::string caseName(const NamedSettings& settings) {
    std::string name;
    // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
    for (const char* c = settings.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

void applyParameter(Decoder& decoder, int32_t index, float value) {
    // Widening comes before the arithmetic, so float rounding carries through: 0.2f is about
    // 0.200000003 here, and a width from it is slightly above 18.
    const double v = value;
    switch (index) {
        // Exactly 0.5 still gives mode 0, while a NaN fails the comparison and gives mode 1.
        case 0: decoder.Mode = value <= 0.5f ? 0 : 1; break;
        case 1: decoder.Width = 90.0 * v; break;
        case 2: decoder.Pattern = v; break;
        // The angle falls as the value rises: 0 gives 180, 0.25 gives 90, 0.5 gives 0 and 1 gives
        // -180. Nothing is clamped, so 1.5 gives -360.
        case 3: decoder.Rotate = 180.0 + (-360.0 * v); break;
        case 4: decoder.Tilt = 180.0 + (-360.0 * v); break;
        case 5: decoder.Tumble = 180.0 + (-360.0 * v); break;
        case 6: decoder.Zoom = 200.0 * v - 100.0; break;
        case 7:
            // Each limit belongs to the lower method: 0.2f gives 0, 0.5f gives 1 and 0.8f gives 2.
            // Negative values give 0 as well.
            if (value <= 0.2f)
                decoder.ZoomMethod = 0;
            else if (value <= 0.5f)
                decoder.ZoomMethod = 1;
            else if (value <= 0.8f)
                decoder.ZoomMethod = 2;
            else if (value <= 1.0f)
                decoder.ZoomMethod = 3;
            break;  // above 1 or NaN: the method stays
        case 8: decoder.RearVerb = 24.0 * v; break;
        case 9: decoder.HiVerb = 24.0 * v; break;
        default: break;
    }
}

void ReferenceModel::set(int32_t index, float value) {
    // Returns before stored_ is indexed, so an index outside the range changes neither the stored
    // values nor the decoder.
    if (index < 0 || index >= kFullParams) return;
    stored_[index] = value;
    applyParameter(decoder_, index, value);
}

void ReferenceModel::render(const float* const* inputs, float* left, float* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        referenceFrame(decoder_, Convention::Wxyz, inputs, static_cast<std::size_t>(i), left[i], right[i]);
}

}  // namespace brisomel_test

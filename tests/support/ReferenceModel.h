// The full plug-in's output as its parameters define it, computed with the
// core's own chain: the tests' one statement of how a normalised value maps
// to a decoder setting, written out here on its own so that a comparison
// checks the whole path from setParameter to the sample.  Used by the tests
// and by the fuzz targets alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Decoder.h"
#include "ExactFloat.h"
#include "PluginShape.h"

namespace brisomel_test {

// The two input conventions hosts hand over: W X Y Z with W at 1/sqrt2 (the
// VST 2.4 plug-in's), and ambiX (ACN order W Y Z X, SN3D: W at full gain).
enum class Convention { Wxyz, Ambix };

// The double nearest to 1/sqrt(2): ambiX's W times this, in double, is the chain's W.
constexpr double kOneOverRoot2 = 0.70710678118654752440;

// What the chain gives for frame `i` of the four `inputs` in `convention`,
// rounded to float: for ambiX, (W x 1/sqrt2 in double, X, Y, Z).
void referenceFrame(Decoder& decoder, Convention convention, const float* const* inputs, std::size_t i, float& left,
                    float& right);

// A decoder with the ten settings in their own units, in parameter order
// (Mode, Width, Pattern, Rotate, Tilt, Tumble, Zoom, ZoomMethod, RearVerb, HiVerb).
Decoder decoderWithSettings(const double (&settings)[kFullParams]);

// Settings in their own units, in parameter order, that switch the chain's
// stages on in turn, each with a name for messages and case names.
struct NamedSettings {
    const char* what;
    double values[kFullParams];
};
const std::vector<NamedSettings>& stagedSettings();
void PrintTo(const NamedSettings& settings, std::ostream* out);
// The name as gtest takes it: "all stages, press, MS" -> "all_stages__press__MS".
std::string caseName(const NamedSettings& settings);

// The setting parameter `index` (0..9; others change nothing) takes for the
// normalised `value`.
void applyParameter(Decoder& decoder, int32_t index, float value);

// The full plug-in as its parameters define it: the stored values and the
// decoder settings they map to, and the core's chain run sample by sample
// on values widened to double, rounded back to float.
class ReferenceModel {
public:
    ReferenceModel();  // a fresh instance's values
    // Stores `value` for parameter `index` (ignored outside 0..9) and maps it.
    void set(int32_t index, float value);
    float stored(int32_t index) const { return stored_[index]; }
    // Renders `frames` samples of inputs 0..3 (W X Y Z, W at 1/sqrt2) into left and right.
    void render(const float* const* inputs, float* left, float* right, int32_t frames);
    const Decoder& decoder() const { return decoder_; }

private:
    Decoder decoder_;
    float stored_[kFullParams];
};

}  // namespace brisomel_test

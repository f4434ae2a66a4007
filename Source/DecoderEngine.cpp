// The engine: settings in atomics with a version, the input convention, and
// the block processor run over each call.
#include "DecoderEngine.h"

#include <cstring>

namespace brisomel {

DecoderEngine::DecoderEngine(InputConvention convention) : convention_(static_cast<int32_t>(convention)) {
    for (int32_t i = 0; i < kNumParams; ++i)
        settings_[i].store(parameterInfo(i).defaultValue, std::memory_order_relaxed);
    loadSettings();
}

bool DecoderEngine::acceptsChoice(int32_t index, double value) {
    const double last = parameterInfo(index).choiceCount - 1;
    return value >= 0.0 && value <= last && value == static_cast<int32_t>(value);
}

void DecoderEngine::setOtherSetting(int32_t index, double value) {
    if (index == kInputConvention) {
        if (value == 0.0 || value == 1.0) setInputConvention(value == 0.0 ? InputConvention::Ambix : InputConvention::Fuma);
    }
}

double DecoderEngine::setting(int32_t index) const {
    if (index == kInputConvention) return static_cast<double>(convention_.load(std::memory_order_relaxed));
    if (index < 0 || index >= kNumParams) return 0.0;
    return settings_[index].load(std::memory_order_relaxed);
}

void DecoderEngine::setInputConvention(InputConvention convention) {
    if (convention_.load(std::memory_order_relaxed) == static_cast<int32_t>(convention)) return;
    convention_.store(static_cast<int32_t>(convention), std::memory_order_relaxed);
    version_.fetch_add(1, std::memory_order_release);
}

InputConvention DecoderEngine::inputConvention() const {
    return static_cast<InputConvention>(convention_.load(std::memory_order_relaxed));
}

void DecoderEngine::loadSettings() {
    // One plain load and store per field, in a straight line.
    Decoder& d = decoder_;
    d.Mode = static_cast<int>(settings_[kMode].load(std::memory_order_relaxed));
    d.Width = settings_[kWidth].load(std::memory_order_relaxed);
    d.Pattern = settings_[kPattern].load(std::memory_order_relaxed);
    d.Rotate = settings_[kRotate].load(std::memory_order_relaxed);
    d.Tilt = settings_[kTilt].load(std::memory_order_relaxed);
    d.Tumble = settings_[kTumble].load(std::memory_order_relaxed);
    d.Zoom = settings_[kZoom].load(std::memory_order_relaxed);
    d.ZoomMethod = static_cast<int>(settings_[kZoomMethod].load(std::memory_order_relaxed));
    d.RearVerb = settings_[kRearVerb].load(std::memory_order_relaxed);
    d.HiVerb = settings_[kHiVerb].load(std::memory_order_relaxed);
}

void DecoderEngine::process(const float* const* inputs, float* left, float* right, int32_t frames) {
    if (frames <= 0 || !inputs || !left || !right) return;
    if (!inputs[0] || !inputs[1] || !inputs[2] || !inputs[3]) return;

    // ambiX carries W Y Z X with W at full gain: the channels are taken in
    // the core's order, and the block processor scales W by 1/sqrt(2) in
    // double on every frame, so the chain sees what a W X Y Z input of the
    // same sound field gives it.
    const bool ambix = convention_.load(std::memory_order_relaxed) == static_cast<int32_t>(InputConvention::Ambix);
    const float* const channels[4] = {inputs[0], ambix ? inputs[3] : inputs[1], ambix ? inputs[1] : inputs[2],
                                      ambix ? inputs[2] : inputs[3]};
    chain_.setInputScaling(ambix ? InputScaling::AmbixW : InputScaling::None);

    // All four inputs of a frame are read before either output is written,
    // so an output may be an input's buffer.
    chain_.processBlock(
        channels, left, right, frames, [this](int) { return version_.load(std::memory_order_acquire); },
        [this]() -> const Decoder& {
            loadSettings();
            return decoder_;
        });
}

}  // namespace brisomel

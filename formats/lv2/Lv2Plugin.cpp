// The LV2 plug-in: the host's ports mapped onto the decoder engine.  Control
// ports carry settings in real units; run() hands the ones that changed to
// the engine and processes the block through it.
#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "DecoderEngine.h"
#include "Lv2Layout.h"
#include "Parameters.h"

namespace brisomel::lv2 {
namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class Plugin {
public:
    explicit Plugin(double rate) : engine_(static_cast<InputConvention>(parameterInfo(kInputConvention).defaultValue)) {
        engine_.setSampleRate(rate);  // the bypass's fade
        engine_.setFlushSubnormals(true);
    }

    void connect(uint32_t port, void* data) {
        if (port < kNumAudioInputs) inputs_[port] = static_cast<const float*>(data);
        else if (port == kOutputLeft) left_ = static_cast<float*>(data);
        else if (port == kOutputRight) right_ = static_cast<float*>(data);
        else if (isControlPort(port)) controls_[parameterOfPort(port)] = static_cast<const float*>(data);
    }

    // The next run() hands every control to the engine again.
    void activate() { seen_ = false; }

    void run(uint32_t frames) {
        takeControls();
        if (frames == 0 || !left_ || !right_) return;
        for (const float* input : inputs_)
            if (!input) return;
        // A host's block may be longer than the engine's frame count can say.
        uint32_t done = 0;
        while (done < frames) {
            const uint32_t piece = frames - done > kMaxPiece ? kMaxPiece : frames - done;
            const float* const channels[kNumAudioInputs] = {inputs_[0] + done, inputs_[1] + done, inputs_[2] + done,
                                                            inputs_[3] + done};
            engine_.process(channels, left_ + done, right_ + done, static_cast<int32_t>(piece));
            done += piece;
        }
    }

private:
    static constexpr uint32_t kMaxPiece = 1u << 30;

    // A control whose bits differ from those last taken goes to the engine,
    // by the newer formats' one rule for a value in real units: NaN changes
    // nothing, anything else is held to the port's range (infinities and
    // huge values included), and a choice takes its nearest index.  LV2 asks
    // a plug-in to take any value of a port's type; none reaches the audio
    // as NaN or infinity.
    void takeControls() {
        for (int32_t i = 0; i < kNumEngineParams; ++i) {
            if (!controls_[i]) continue;
            const float value = *controls_[i];
            const uint32_t bits = bitsOf(value);
            if (seen_ && bits == seenBits_[i]) continue;
            seenBits_[i] = bits;
            double setting = 0.0;
            if (settingFromPort(i, static_cast<double>(value), setting)) engine_.setSetting(i, setting);
        }
        seen_ = true;
    }

    DecoderEngine engine_;
    const float* inputs_[kNumAudioInputs] = {};
    float* left_ = nullptr;
    float* right_ = nullptr;
    const float* controls_[kNumEngineParams] = {};
    uint32_t seenBits_[kNumEngineParams] = {};
    bool seen_ = false;
};

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    return new (std::nothrow) Plugin(rate);
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) { static_cast<Plugin*>(instance)->connect(port, data); }

void activate(LV2_Handle instance) { static_cast<Plugin*>(instance)->activate(); }

void run(LV2_Handle instance, uint32_t frames) { static_cast<Plugin*>(instance)->run(frames); }

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle instance) { delete static_cast<Plugin*>(instance); }

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup,
                                    extensionData};

}  // namespace
}  // namespace brisomel::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &brisomel::lv2::kDescriptor : nullptr;
}

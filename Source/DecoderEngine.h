// The decoder as every plug-in format wraps it: the settings, which any
// thread may write while the audio thread runs, the input convention, and one
// processing entry from four input channels to two output channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Decoder.h"
#include "Parameters.h"
#include "StereoChain.h"

namespace brisomel {

enum class InputConvention : int32_t {
    Ambix = 0,  // ACN order W Y Z X, SN3D: W at full gain
    Fuma = 1,   // W X Y Z with W at 1/sqrt(2), as the core expects it
};

class DecoderEngine {
public:
    // Every setting at the parameter table's default.
    explicit DecoderEngine(InputConvention convention);
    DecoderEngine(const DecoderEngine&) = delete;
    DecoderEngine& operator=(const DecoderEngine&) = delete;

    // Any thread, never blocks.  A setting in real units for index 0 .. 9, or
    // the input convention for kInputConvention (0 ambiX, 1 FuMa).  A choice
    // that is not one of its indices is ignored.  The change applies from the
    // first frame of the next process() call at the latest.
    void setSetting(int32_t index, double value);
    double setting(int32_t index) const;
    void setInputConvention(InputConvention convention);
    InputConvention inputConvention() const;

    // Audio thread.  `frames` frames of four input channels in the
    // convention's order (ambiX: W Y Z X; FuMa: W X Y Z) into left and right.
    // An output may be the same buffer as an input.  Allocates nothing and
    // takes no lock.
    void process(const float* const* inputs, float* left, float* right, int32_t frames);

private:
    static bool acceptsChoice(int32_t index, double value);
    void setOtherSetting(int32_t index, double value);
    void loadSettings();

    // The crossing: a writer stores a setting and then bumps the version
    // (release); the audio thread sees the bump (acquire) and copies them all.
    std::atomic<double> settings_[kNumParams];
    std::atomic<int32_t> convention_;
    std::atomic<uint32_t> version_{0};

    // The audio thread's own.
    Decoder decoder_{};
    StereoChain chain_;
};

// Inline: hosts call it for every parameter before every block, most often
// with the value it already has.
inline void DecoderEngine::setSetting(int32_t index, double value) {
    if (index < 0 || index >= kNumParams) {
        setOtherSetting(index, value);
        return;
    }
    if ((index == kMode || index == kZoomMethod) && !acceptsChoice(index, value)) return;
    // The same bits again change nothing: the audio thread is not asked to
    // reload for them.
    const double current = settings_[index].load(std::memory_order_relaxed);
    if (std::memcmp(&current, &value, sizeof value) == 0) return;
    settings_[index].store(value, std::memory_order_relaxed);
    version_.fetch_add(1, std::memory_order_release);
}

}  // namespace brisomel

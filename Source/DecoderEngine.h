// The decoder as every plug-in format wraps it: the settings, which any
// thread may write while the audio thread runs, the input convention, whole
// sets of settings (a loaded state) that apply as one, the bypass with its
// crossfade, and one processing entry from four input channels to two
// output channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Decoder.h"
#include "Parameters.h"
#include "StateCodec.h"
#include "StereoChain.h"

namespace brisomel {

enum class InputConvention : int32_t {
    Ambix = 0,  // ACN order W Y Z X, SN3D: W at full gain
    Fuma = 1,   // W X Y Z with W at 1/sqrt(2), as the core expects it
};

class DecoderEngine {
public:
    // Every setting at the parameter table's default, the input convention
    // as given.
    explicit DecoderEngine(InputConvention convention);
    DecoderEngine(const DecoderEngine&) = delete;
    DecoderEngine& operator=(const DecoderEngine&) = delete;

    // Any thread, never blocks.  A setting in real units for any parameter
    // of the table (the input convention: 0 ambiX, 1 FuMa).  A choice that
    // is not one of its indices is ignored.  The change applies from the
    // first frame of the next process() call at the latest.
    void setSetting(int32_t index, double value);
    // The setting as it stands, or as a staged set will make it.
    double setting(int32_t index) const;
    void setInputConvention(InputConvention convention);
    InputConvention inputConvention() const;

    // The bypass (the kBypass setting, 1 bypassed) gives the neutral decode:
    // the decoder at every setting's default, the input convention kept, so
    // that a recordist hears their settings against a plain XY cardioid pair
    // at the same level (a host's own bypass would put W and one of the
    // other components on the two outputs).  Switching either way crossfades
    // over kBypassFadeSeconds with a raised cosine, both decodes running
    // meanwhile; once the fade back is done the output is the decode's own,
    // bit for bit.  The rate sets how many frames the fade takes: tell it
    // while no block runs (48 kHz until told).  A bypass that no block has
    // heard yet applies without a fade: at the first block, after a new
    // rate, and with a whole set of settings (a loaded state, whose other
    // settings change at once too).
    static constexpr double kBypassFadeSeconds = 0.01;

    // The newer formats' outputs carry no subnormal sample (hosts and the
    // plug-ins after this one slow down on them, and their validators refuse
    // them): one is written as 0.  The VST 2.4 build keeps the chain's.
    void setFlushSubnormals(bool flush) { flushSubnormals_.store(flush, std::memory_order_relaxed); }
    void setSampleRate(double rate);
    int32_t bypassFadeFrames() const { return fadeFrames_.load(std::memory_order_relaxed); }

    // Any thread, never blocks.  A whole set of settings (every parameter,
    // by index: a loaded state) that applies as one.  It waits until
    // applyStagedSettings() takes it: the audio thread calls that before each
    // block, so the set applies at a block boundary; an adapter calls it
    // itself where no block runs.  A later set replaces one still waiting.
    void stageSettings(const StateSettings& settings);
    // Applies the set waiting, if any, as a whole: a block that runs
    // meanwhile keeps the settings it has until the set is complete.
    // Any thread; allocates nothing, takes no lock.  Returns whether a set
    // was applied.
    bool applyStagedSettings();
    bool hasStagedSettings() const;

    // Audio thread.  `frames` frames of four input channels in the
    // convention's order (ambiX: W Y Z X; FuMa: W X Y Z) into left and right.
    // An output may be the same buffer as an input.  Allocates nothing and
    // takes no lock.
    void process(const float* const* inputs, float* left, float* right, int32_t frames);

private:
    static bool acceptsChoice(int32_t index, double value);
    void runChain(const float* const* channels, float* left, float* right, int32_t frames);
    void runNeutral(const float* const* channels, float* left, float* right, int32_t frames);
    void processFaded(const float* const* channels, float* left, float* right, int32_t frames, bool bypassed,
                      uint32_t jumps, bool ambix);
    void processBypassing(const float* const* channels, float* left, float* right, int32_t frames, bool bypassed);
    bool applyWaitingSettings();
    const Decoder& loadSettings();
    bool readStaged(StateSettings& settings, uint32_t& sequence) const;

    // The crossing: a writer stores a setting and then bumps the version
    // (release); the audio thread sees the bump (acquire) and copies them
    // all.  A whole set is written between two steps of writeSequence_ (odd
    // while writing), and a copy that overlapped one is not taken.
    std::atomic<double> settings_[kNumEngineParams];
    std::atomic<uint32_t> version_{0};
    std::atomic<uint32_t> writeSequence_{0};

    // A staged set: its sequence (odd while being staged), the values, the
    // sequence last applied, and whether a thread is applying one now.
    std::atomic<uint32_t> stagedSequence_{0};
    std::atomic<double> staged_[kNumEngineParams] = {};
    std::atomic<uint32_t> appliedSequence_{0};
    std::atomic<bool> applying_{false};

    // The audio thread's own.
    Decoder decoder_{};
    StereoChain chain_;

    // The bypass: the neutral decode's chain, and how far the fade has gone
    // (0 the decode, fadeLength_ the neutral decode).  Another thread sets
    // the fade's length and counts the jumps (a new rate, a whole set
    // applied); the audio thread takes both at a block's start.
    std::atomic<int32_t> fadeFrames_;
    std::atomic<uint32_t> jumps_{1};
    std::atomic<bool> flushSubnormals_{false};
    Decoder neutral_{};
    StereoChain neutralChain_;
    int32_t fadeLength_;
    int32_t fadePosition_ = 0;
    uint32_t seenJumps_ = 0;
    // Both decodes of a piece of the fade, before they are mixed.
    static constexpr int32_t kFadePiece = 256;
    float pieceDecode_[2][kFadePiece];
    float pieceNeutral_[2][kFadePiece];
};

// Inline: hosts call it for every parameter before every block, most often
// with the value it already has.
inline void DecoderEngine::setSetting(int32_t index, double value) {
    if (!isParameterIndex(index)) return;
    if (((kChoiceRows >> index) & 1u) != 0 && !acceptsChoice(index, value)) return;
    // The same bits again change nothing: the audio thread is not asked to
    // reload for them.
    const double current = settings_[index].load(std::memory_order_relaxed);
    if (std::memcmp(&current, &value, sizeof value) == 0) return;
    settings_[index].store(value, std::memory_order_release);
    version_.fetch_add(1, std::memory_order_release);
}

// Inline: the audio thread asks before every block, and almost always
// nothing waits.
inline bool DecoderEngine::applyStagedSettings() {
    if (stagedSequence_.load(std::memory_order_acquire) == appliedSequence_.load(std::memory_order_acquire))
        return false;
    return applyWaitingSettings();
}

}  // namespace brisomel

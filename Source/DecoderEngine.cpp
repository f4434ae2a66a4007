// The engine: settings in atomics with a version, whole sets that apply as
// one, the input convention, the bypass's crossfade, and the block processor
// run over each call.
#include "DecoderEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brisomel {

namespace {

constexpr double kDefaultRate = 48000.0;

// Subnormal samples as a zero of their sign, in one pass the compiler vectorises.
void flushSubnormals(float* samples, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        const float x = samples[i];
        samples[i] = std::fabs(x) < std::numeric_limits<float>::min() ? x * 0.0f : x;  // the sign kept
    }
}

int32_t fadeFramesAt(double rate) {
    if (!(rate > 0.0)) rate = kDefaultRate;
    const double frames = std::round(rate * DecoderEngine::kBypassFadeSeconds);
    return static_cast<int32_t>(std::clamp(frames, 16.0, 65536.0));
}

// The bits of a setting: a choice holds exactly 0 or 1 here.
bool isSet(double setting) {
    uint64_t bits = 0;
    std::memcpy(&bits, &setting, sizeof setting);
    return bits != 0;
}

}  // namespace

DecoderEngine::DecoderEngine(InputConvention convention)
    : fadeFrames_(fadeFramesAt(kDefaultRate)), fadeLength_(fadeFramesAt(kDefaultRate)) {
    double defaults[kNumEngineParams];
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        defaults[i] = parameterInfo(i).defaultValue;
        settings_[i].store(defaults[i], std::memory_order_relaxed);
    }
    settings_[kInputConvention].store(static_cast<double>(convention), std::memory_order_relaxed);
    neutral_ = decoderFromSettings(defaults);
    loadSettings();
}

void DecoderEngine::setSampleRate(double rate) {
    fadeFrames_.store(fadeFramesAt(rate), std::memory_order_relaxed);
    jumps_.fetch_add(1, std::memory_order_release);
}

bool DecoderEngine::acceptsChoice(int32_t index, double value) {
    const double last = parameterInfo(index).choiceCount - 1;
    return value >= 0.0 && value <= last && value == static_cast<int32_t>(value);
}

double DecoderEngine::setting(int32_t index) const {
    if (!isParameterIndex(index)) return 0.0;
    // A staged set that has not been applied yet is what the settings are
    // about to be: hosts that ask right after a load hear of it.
    const uint32_t sequence = stagedSequence_.load();
    if ((sequence & 1u) == 0 && sequence != appliedSequence_.load()) {
        const double value = staged_[index].load();
        if (stagedSequence_.load() == sequence) return value;
    }
    return settings_[index].load(std::memory_order_relaxed);
}

void DecoderEngine::setInputConvention(InputConvention convention) {
    setSetting(kInputConvention, static_cast<double>(convention));
}

InputConvention DecoderEngine::inputConvention() const {
    return setting(kInputConvention) == 0.0 ? InputConvention::Ambix : InputConvention::Fuma;
}

// The staged set's own crossing, a sequence lock in sequentially consistent
// operations only (no fences, so ThreadSanitizer follows it): a reader that
// sees the same even count before and after its reads has read one
// writer's set whole.
void DecoderEngine::stageSettings(const StateSettings& settings) {
    const uint32_t start = (stagedSequence_.load() | 1u) + 2u;  // odd: being written
    stagedSequence_.store(start);
    for (int32_t i = 0; i < kNumEngineParams; ++i) staged_[i].store(settings[i]);
    stagedSequence_.store(start + 1u);
}

bool DecoderEngine::hasStagedSettings() const {
    const uint32_t sequence = stagedSequence_.load();
    return sequence != appliedSequence_.load();
}

bool DecoderEngine::readStaged(StateSettings& settings, uint32_t& sequence) const {
    sequence = stagedSequence_.load();
    if ((sequence & 1u) != 0 || sequence == appliedSequence_.load()) return false;
    for (int32_t i = 0; i < kNumEngineParams; ++i) settings[i] = staged_[i].load();
    return stagedSequence_.load() == sequence;
}

bool DecoderEngine::applyWaitingSettings() {
    if (applying_.exchange(true)) return false;  // another thread applies it now
    StateSettings settings;
    uint32_t sequence = 0;
    bool applied = false;
    if (readStaged(settings, sequence)) {
        // The whole set between two steps of writeSequence_: a block running
        // meanwhile keeps the settings it has, and the version bumped after
        // makes it copy the complete set.
        writeSequence_.fetch_add(1);
        for (int32_t i = 0; i < kNumEngineParams; ++i) {
            const double value = settings[i];
            if (kParameterTable[i].kind == ParameterKind::Choice && !acceptsChoice(i, value)) continue;
            settings_[i].store(value, std::memory_order_release);
        }
        writeSequence_.fetch_add(1);
        version_.fetch_add(1, std::memory_order_release);
        jumps_.fetch_add(1, std::memory_order_release);  // its bypass too applies at once
        appliedSequence_.store(sequence);
        applied = true;
    }
    applying_.store(false);
    return applied;
}

const Decoder& DecoderEngine::loadSettings() {
    // One plain load and store per field, in a straight line.  A copy is not
    // taken while a whole set is being written: the block keeps what it has,
    // and the set's own version bump brings the next copy.  (A set is
    // written there only by a thread other than the audio thread, where the
    // adapters know no block runs; the audio thread applies one itself
    // before a block.  A copy that overlaps the first stores of such a write
    // is replaced by the next, kPollFrames frames later at most.)
    if ((writeSequence_.load(std::memory_order_acquire) & 1u) == 0)
        loadDecoder(decoder_, [this](int32_t index) { return settings_[index].load(std::memory_order_acquire); });
    return decoder_;
}

void DecoderEngine::runChain(const float* const* channels, float* left, float* right, int32_t frames) {
    chain_.processBlock(
        channels, left, right, frames, [this](int) { return version_.load(std::memory_order_acquire); },
        [this]() -> const Decoder& { return loadSettings(); });
}

void DecoderEngine::runNeutral(const float* const* channels, float* left, float* right, int32_t frames) {
    neutralChain_.processBlock(
        channels, left, right, frames, [](int) { return 0; }, [this]() -> const Decoder& { return neutral_; });
}

// While bypassed, only the neutral decode runs; while the fade runs, both
// do, a piece at a time (every input of a piece is read before any output of
// it is written, so an output may still be an input's buffer), and frame n of
// the fade takes g = (1 - cos(pi n / N)) / 2 of the neutral decode and 1 - g
// of the decode.  The fade's last frame takes one of the two whole.
void DecoderEngine::processBypassing(const float* const* channels, float* left, float* right, int32_t frames,
                                     bool bypassed) {
    const int32_t target = bypassed ? fadeLength_ : 0;
    int32_t done = 0;
    while (done < frames) {
        const float* const piece[4] = {channels[0] + done, channels[1] + done, channels[2] + done,
                                       channels[3] + done};
        if (fadePosition_ == target) {
            if (bypassed)
                runNeutral(piece, left + done, right + done, frames - done);
            else
                runChain(piece, left + done, right + done, frames - done);
            return;
        }
        const int32_t n = std::min({frames - done, kFadePiece, std::abs(target - fadePosition_)});
        runChain(piece, pieceDecode_[0], pieceDecode_[1], n);
        runNeutral(piece, pieceNeutral_[0], pieceNeutral_[1], n);
        const int32_t step = bypassed ? 1 : -1;
        const double pi = 3.14159265358979323846;
        for (int32_t i = 0; i < n; ++i) {
            fadePosition_ += step;
            const double g = 0.5 - 0.5 * std::cos(pi * fadePosition_ / fadeLength_);
            for (int c = 0; c < 2; ++c) {
                const double a = pieceDecode_[c][i];
                const double b = pieceNeutral_[c][i];
                (c == 0 ? left : right)[done + i] = static_cast<float>(a * (1.0 - g) + b * g);
            }
        }
        done += n;
    }
}

void DecoderEngine::process(const float* const* inputs, float* left, float* right, int32_t frames) {
    if (frames <= 0 || !inputs || !left || !right) return;
    if (!inputs[0] || !inputs[1] || !inputs[2] || !inputs[3]) return;

    // ambiX carries W Y Z X with W at full gain: the channels are taken in
    // the core's order, and the block processor scales W by 1/sqrt(2) in
    // double on every frame, so the chain sees what a W X Y Z input of the
    // same sound field gives it.
    // The convention holds exactly 0 (ambiX) or 1 (FuMa): its bits say which.
    const double convention = settings_[kInputConvention].load(std::memory_order_relaxed);
    uint64_t conventionBits = 0;
    std::memcpy(&conventionBits, &convention, sizeof convention);
    const bool ambix = conventionBits == 0;
    const float* const channels[4] = {inputs[0], ambix ? inputs[3] : inputs[1], ambix ? inputs[1] : inputs[2],
                                      ambix ? inputs[2] : inputs[3]};
    chain_.setInputScaling(ambix ? InputScaling::AmbixW : InputScaling::None);

    // Not bypassed and no fade under way: the decode alone, as if there were
    // no bypass.
    const bool bypassed = isSet(settings_[kBypass].load(std::memory_order_relaxed));
    const uint32_t jumps = jumps_.load(std::memory_order_acquire);
    if (!bypassed && fadePosition_ == 0) {
        seenJumps_ = jumps;  // nothing to jump over
        // All four inputs of a frame are read before either output is
        // written, so an output may be an input's buffer.
        runChain(channels, left, right, frames);
    } else {
        processFaded(channels, left, right, frames, bypassed, jumps, ambix);
    }
    if (flushSubnormals_.load(std::memory_order_relaxed)) {
        flushSubnormals(left, frames);
        flushSubnormals(right, frames);
    }
}

void DecoderEngine::processFaded(const float* const* channels, float* left, float* right, int32_t frames,
                                 bool bypassed, uint32_t jumps, bool ambix) {
    if (jumps != seenJumps_) {
        seenJumps_ = jumps;
        fadeLength_ = fadeFrames_.load(std::memory_order_relaxed);
        fadePosition_ = bypassed ? fadeLength_ : 0;
    }
    neutralChain_.setInputScaling(ambix ? InputScaling::AmbixW : InputScaling::None);
    processBypassing(channels, left, right, frames, bypassed);
}

}  // namespace brisomel

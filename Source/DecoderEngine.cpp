// The engine: settings in atomics with a version, whole sets that apply as
// one, the input convention, and the block processor run over each call.
#include "DecoderEngine.h"

#include <cstring>

namespace brisomel {

DecoderEngine::DecoderEngine(InputConvention convention) {
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        settings_[i].store(parameterInfo(i).defaultValue, std::memory_order_relaxed);
    settings_[kInputConvention].store(static_cast<double>(convention), std::memory_order_relaxed);
    loadSettings();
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

    // All four inputs of a frame are read before either output is written,
    // so an output may be an input's buffer.
    chain_.processBlock(
        channels, left, right, frames, [this](int) { return version_.load(std::memory_order_acquire); },
        [this]() -> const Decoder& { return loadSettings(); });
}

}  // namespace brisomel

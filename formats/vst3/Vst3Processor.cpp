// The processor.  Every method may arrive on the audio thread (hosts
// deactivate from there, and restore state while processing runs), so
// nothing here allocates or locks: the engine's settings are atomics.
#include "Vst3Processor.h"

#include <algorithm>
#include <cstring>

#include "BlockEvents.h"
#include "Vst3Factory.h"
#include "Vst3Identity.h"
#include "Vst3Parameters.h"
#include "Vst3State.h"

namespace brisomel::vst3format {

namespace {

// Queues of a block that are looked at; a host sends one per parameter, so
// this is far above what a sane host sends, and the rest is ignored.
constexpr int32_t kMaxQueues = 64;

struct QueueCursor {
    vst3::IParamValueQueue* queue;
    vst3::ParamID id;
    int32_t count;
    int32_t next;
};

}  // namespace

Processor::Processor() : engine_(InputConvention::Ambix) {}

vst3::FUnknown* Processor::create() { return static_cast<vst3::IComponent*>(new Processor()); }

vst3::tresult Processor::queryInterface(const char* iid, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    if (vst3::offerInterface<vst3::IComponent>(iid, this, obj) ||
        vst3::offerInterface<vst3::IAudioProcessor>(iid, this, obj) ||
        vst3::offerInterface<vst3::IProcessContextRequirements>(iid, this, obj) ||
        vst3::offerInterface<vst3::IConnectionPoint>(iid, this, obj))
        return vst3::kResultOk;
    // FUnknown and IPluginBase are the object's identity: IComponent's base.
    if (vst3::sameTuid(iid, vst3::FUnknown::kIid) || vst3::sameTuid(iid, vst3::IPluginBase::kIid)) {
        vst3::IComponent* identity = this;
        identity->addRef();
        *obj = identity;
        return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

uint32_t Processor::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t Processor::release() {
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

vst3::tresult Processor::initialize(vst3::FUnknown*) { return vst3::kResultOk; }

vst3::tresult Processor::terminate() {
    connection_.drop();  // a host that never disconnected
    return vst3::kResultOk;
}

vst3::tresult Processor::getControllerClassId(char* cid) {
    if (!cid) return vst3::kInvalidArgument;
    std::memcpy(cid, kControllerClassId.bytes, 16);
    return vst3::kResultOk;
}

vst3::tresult Processor::setIoMode(vst3::IoMode) { return vst3::kNotImplemented; }

int32_t Processor::getBusCount(vst3::MediaType type, vst3::BusDirection direction) {
    if (type != vst3::kAudio) return 0;
    return direction == vst3::kInput || direction == vst3::kOutput ? 1 : 0;
}

vst3::tresult Processor::getBusInfo(vst3::MediaType type, vst3::BusDirection direction, int32_t index,
                                    vst3::BusInfo& info) {
    if (type != vst3::kAudio || index != 0 || (direction != vst3::kInput && direction != vst3::kOutput))
        return vst3::kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.mediaType = vst3::kAudio;
    info.direction = direction;
    info.channelCount = direction == vst3::kInput ? 4 : 2;
    vst3::copyUtf8ToUtf16(info.name, 128, direction == vst3::kInput ? "B-Format In" : "Stereo Out");
    info.busType = vst3::kMain;
    info.flags = vst3::BusInfo::kDefaultActive;
    return vst3::kResultOk;
}

vst3::tresult Processor::getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) { return vst3::kNotImplemented; }

vst3::tresult Processor::activateBus(vst3::MediaType type, vst3::BusDirection direction, int32_t index,
                                     vst3::TBool) {
    // Both buses are needed for any output; switching one off changes nothing here.
    if (type != vst3::kAudio || index != 0 || (direction != vst3::kInput && direction != vst3::kOutput))
        return vst3::kInvalidArgument;
    return vst3::kResultOk;
}

vst3::tresult Processor::setActive(vst3::TBool state) {
    active_.store(state != 0, std::memory_order_relaxed);
    return vst3::kResultOk;
}

// Hosts restore state while processing runs (Ardour does after activating),
// and one setting at a time would let a block start half-way through a
// state.  So a state is handed to the audio thread, which applies it whole
// before its next block; while not processing it applies at once.
vst3::tresult Processor::setState(vst3::IBStream* state) {
    StateSettings settings;
    if (!readState(state, settings)) return vst3::kResultFalse;
    engine_.stageSettings(settings);
    if (!processing_.load()) engine_.applyStagedSettings();
    return vst3::kResultOk;
}

vst3::tresult Processor::getState(vst3::IBStream* state) {
    StateSettings settings;
    for (int32_t i = 0; i < kNumEngineParams; ++i) settings[i] = engine_.setting(i);
    return writeState(state, settings) ? vst3::kResultOk : vst3::kResultFalse;
}

// The input takes any four-channel arrangement: hosts offer a plain
// four-channel mask for a four-channel track, and the channels are read in
// the input convention's order whatever the mask says.  The output takes
// any two-channel one, read as left and right.  Anything else is refused
// and nothing changes (the buses have only these shapes).
vst3::tresult Processor::setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                            vst3::SpeakerArrangement* outputs, int32_t numOuts) {
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return vst3::kResultFalse;
    if (vst3::channelCount(inputs[0]) != 4 || vst3::channelCount(outputs[0]) != 2) return vst3::kResultFalse;
    return vst3::kResultTrue;
}

// The input reports what the channels are: first-order ambisonic ACN/SN3D
// for ambiX; for W X Y Z (FuMa), which no VST 3 arrangement names, the
// plain four-channel mask.
vst3::tresult Processor::getBusArrangement(vst3::BusDirection direction, int32_t index,
                                           vst3::SpeakerArrangement& arrangement) {
    if (index != 0) return vst3::kInvalidArgument;
    if (direction == vst3::kInput) {
        arrangement = engine_.inputConvention() == InputConvention::Ambix ? vst3::speaker::kAmbi1stOrderACN
                                                                          : vst3::speaker::kLowestFour;
        return vst3::kResultOk;
    }
    if (direction == vst3::kOutput) {
        arrangement = vst3::speaker::kStereo;
        return vst3::kResultOk;
    }
    return vst3::kInvalidArgument;
}

vst3::tresult Processor::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == vst3::kSample32 ? vst3::kResultTrue : vst3::kResultFalse;
}

uint32_t Processor::getLatencySamples() { return 0; }

uint32_t Processor::getTailSamples() { return 0; }

vst3::tresult Processor::setupProcessing(vst3::ProcessSetup& setup) {
    if (setup.symbolicSampleSize != vst3::kSample32 || setup.maxSamplesPerBlock < 0 || !(setup.sampleRate > 0.0))
        return vst3::kResultFalse;
    engine_.setSampleRate(setup.sampleRate);  // the bypass's fade
    engine_.setFlushSubnormals(true);
    return vst3::kResultOk;
}

vst3::tresult Processor::setProcessing(vst3::TBool state) {
    processing_.store(state != 0);
    if (!state) engine_.applyStagedSettings();  // a state that came too late for a block
    return vst3::kResultOk;
}

inline void Processor::applyPoint(vst3::ParamID id, double normalised) {
    double setting = 0.0;
    const auto index = static_cast<int32_t>(id);
    if (settingFromLinear(index, normalised, setting)) engine_.setSetting(index, setting);
}

// Each queue's points are steps at their frames: the block is cut at every
// frame that carries a point, the points at that frame are applied, and the
// piece up to the next such frame runs with them.  Offsets outside the
// block are taken as its first or last frame; a queue whose offsets go
// backwards has those points applied where the cut already is.
void Processor::applyChangesAndProcess(vst3::ProcessData& data, const float* const* inputs, float* left,
                                       float* right) {
    const int32_t frames = data.numSamples;
    QueueCursor cursors[kMaxQueues];
    int32_t queues = 0;
    if (vst3::IParameterChanges* changes = data.inputParameterChanges) {
        const int32_t n = std::min(changes->getParameterCount(), kMaxQueues);
        for (int32_t q = 0; q < n; ++q) {
            vst3::IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue) continue;
            const vst3::ParamID id = queue->getParameterId();
            const int32_t count = queue->getPointCount();
            if (!isParamId(id) || count <= 0) continue;
            cursors[queues++] = QueueCursor{queue, id, count, 0};
        }
    }

    auto pointOffset = [frames](QueueCursor& c, double& value) {
        int32_t offset = 0;
        value = 0.0;
        if (c.queue->getPoint(c.next, offset, value) != vst3::kResultOk) return -1;
        return std::clamp(offset, 0, std::max(frames - 1, 0));
    };

    auto run = [&](uint32_t begin, uint32_t end) {
        if (!inputs) return;
        const float* const piece[4] = {inputs[0] + begin, inputs[1] + begin, inputs[2] + begin, inputs[3] + begin};
        engine_.process(piece, left + begin, right + begin, static_cast<int32_t>(end - begin));
    };
    if (queues == 0) {
        if (frames > 0) run(0, static_cast<uint32_t>(frames));  // most blocks: one piece
        return;
    }
    runBetweenEvents(
        static_cast<uint32_t>(frames),
        // Every point due at or before `done`, and the frame of the next one.
        [&](uint32_t done) {
            uint32_t cut = kNoMoreEvents;
            for (int32_t q = 0; q < queues; ++q) {
                QueueCursor& c = cursors[q];
                while (c.next < c.count) {
                    double value = 0.0;
                    const int32_t offset = pointOffset(c, value);
                    if (offset < 0) {  // an unreadable point: skip it
                        ++c.next;
                        continue;
                    }
                    if (offset > static_cast<int32_t>(done)) {
                        cut = std::min(cut, static_cast<uint32_t>(offset));
                        break;
                    }
                    applyPoint(c.id, value);
                    ++c.next;
                }
            }
            return cut;
        },
        run);
}

vst3::tresult Processor::process(vst3::ProcessData& data) {
    if (data.symbolicSampleSize != vst3::kSample32) return vst3::kInvalidArgument;
    engine_.applyStagedSettings();
    const int32_t frames = data.numSamples;
    if (frames < 0) return vst3::kInvalidArgument;

    float* left = nullptr;
    float* right = nullptr;
    if (data.numOutputs >= 1 && data.outputs && data.outputs[0].numChannels >= 2 &&
        data.outputs[0].channelBuffers32) {
        left = data.outputs[0].channelBuffers32[0];
        right = data.outputs[0].channelBuffers32[1];
        data.outputs[0].silenceFlags = 0;
    }
    const float* inputs[4] = {nullptr, nullptr, nullptr, nullptr};
    bool haveInputs = false;
    if (data.numInputs >= 1 && data.inputs && data.inputs[0].numChannels >= 4 && data.inputs[0].channelBuffers32) {
        haveInputs = true;
        for (int c = 0; c < 4; ++c) {
            inputs[c] = data.inputs[0].channelBuffers32[c];
            haveInputs = haveInputs && inputs[c];
        }
    }

    if (!left || !right || frames == 0) {
        // No audio to make (a parameter flush): the changes still apply.
        applyChangesAndProcess(data, nullptr, nullptr, nullptr);
        return vst3::kResultOk;
    }
    if (!haveInputs) {
        applyChangesAndProcess(data, nullptr, nullptr, nullptr);
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        data.outputs[0].silenceFlags = 0x3;
        return vst3::kResultOk;
    }
    applyChangesAndProcess(data, inputs, left, right);
    return vst3::kResultOk;
}

}  // namespace brisomel::vst3format

// A VST 3 plug-in that misbehaves as BRISOMEL_FAKE_FAULT asks (see Faults.h):
//
//   bus-counts-change   every getBusInfo answers one channel fewer than the
//                       one before (12, 11, ... down to 4), on both sides
//   process-hangs       the third process call never returns
//   result-77           process answers 77 from its second call on
//
// Built on the plug-in side's own reading of VST 3 (platform/vst3): one
// object that is component, processor and controller.  Four inputs, two
// outputs, no parameters; output k = input k for the channels the host
// hands it (it reads what the host says, never its own answers).
#include "Faults.h"
#include "Vst3Factory.h"

#include <atomic>

namespace {

using namespace vst3;

// The factory's class table leads the host to create, and the one object made there answers for
// component, processor and controller under a single reference count. Faults act in getBusInfo and
// process, whose progress is kept in the object, so a new instance starts again from 12 channels
// and call 0. Processing takes its channel counts and buffers from ProcessData alone, so the
// sinking counts that getBusInfo announces never decide how much is copied.
constexpr Tuid kClassId = makeTuid(0x6661756C, 0x74790001, 0x42524953, 0x4F4D454C);

class Faulty final : public IComponent, public IAudioProcessor, public IEditController {
public:
    // The object holds several FUnknown bases, and the cast through IComponent picks one of them.
    // The count already starts at 1, so the caller owns that reference and no addRef is needed
    // here.
    static FUnknown* create() { return static_cast<IComponent*>(new Faulty); }

    // FUnknown
    tresult queryInterface(const char* iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        // IPluginBase is reached through both IComponent and IEditController, so a bare this would
        // be ambiguous; the cast settles on the component's.
        if (offerInterface<IComponent>(iid, this, obj) || offerInterface<IPluginBase>(iid, static_cast<IComponent*>(this), obj) ||
            offerInterface<IAudioProcessor>(iid, this, obj) || offerInterface<IEditController>(iid, this, obj))
            return kResultOk;
        // FUnknown stands for the object's identity, so each request must give the same pointer;
        // it is the one create returns.
        if (sameTuid(iid, FUnknown::kIid)) {
            addRef();
            *obj = static_cast<IComponent*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++references_; }
    uint32_t release() override {
        // The result of the decrement is kept in a local: only one thread can get 0, and the
        // member must not be read after the delete.
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IPluginBase
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    // IComponent
    tresult getControllerClassId(char*) override { return kResultFalse; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32_t getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
    tresult getBusInfo(MediaType type, BusDirection direction, int32_t index, BusInfo& info) override {
        // A refused request leaves the caller's info untouched.
        if (type != kAudio || index != 0) return kInvalidArgument;
        info = BusInfo{};
        info.mediaType = kAudio;
        info.direction = direction;
        int32_t channels = direction == kInput ? int32_t(faulty::kInputs) : int32_t(faulty::kOutputs);
        if (faulty::fault("bus-counts-change")) {
            // Each direction has its own counter, so asking about inputs does not lower the
            // outputs. The first answer is 12, the ninth is 4, and later ones stay at 4.
            int32_t& next = direction == kInput ? nextInputs_ : nextOutputs_;
            channels = next;
            if (next > 4) --next;
        }
        info.channelCount = channels;
        copyUtf8ToUtf16(info.name, 128, direction == kInput ? "In" : "Out");
        info.busType = kMain;
        info.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(MediaType, BusDirection, int32_t, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement*, int32_t, SpeakerArrangement*, int32_t) override { return kResultFalse; }
    // Refused like setBusArrangements, which leaves getBusInfo as the one place that states
    // channel counts.
    tresult getBusArrangement(BusDirection, int32_t, SpeakerArrangement&) override { return kResultFalse; }
    // process reads and writes the 32-bit buffers only, so 64-bit samples have to be refused.
    tresult canProcessSampleSize(int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32_t getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override {
        ++processCalls_;
        if (faulty::fault("process-hangs") && processCalls_ == faulty::kHangingCall) faulty::hang();
        // Call 1 passes audio; from call 2 on this returns before the outputs are written.
        if (processCalls_ >= 2 && faulty::fault("result-77")) return 77;
        // A call without an output bus has nothing to fill and succeeds, but it has been counted
        // towards the third call.
        if (data.numOutputs < 1 || !data.outputs) return kResultOk;
        const bool hasIn = data.numInputs > 0 && data.inputs;
        // With 4 input and 2 output channels, outputs 0 and 1 copy inputs 0 and 1; with 4 and 12,
        // outputs 4 to 11 are silent.
        faulty::passThrough(hasIn ? data.inputs[0].channelBuffers32 : nullptr,
                            hasIn ? uint32_t(data.inputs[0].numChannels) : 0, data.outputs[0].channelBuffers32,
                            uint32_t(data.outputs[0].numChannels), uint32_t(data.numSamples));
        return kResultOk;
    }
    uint32_t getTailSamples() override { return 0; }

    // IEditController: no parameters, no editor
    tresult setComponentState(IBStream*) override { return kResultOk; }
    int32_t getParameterCount() override { return 0; }
    tresult getParameterInfo(int32_t, ParameterInfo&) override { return kInvalidArgument; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kInvalidArgument; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kInvalidArgument; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue getParamNormalized(ParamID) override { return 0.0; }
    tresult setParamNormalized(ParamID, ParamValue) override { return kInvalidArgument; }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    // Private, so that create is the only way to make one and it lives on the heap, as the delete
    // in release requires.
    Faulty() = default;
    std::atomic<uint32_t> references_{1};
    int32_t nextInputs_ = 12, nextOutputs_ = 12;
    int processCalls_ = 0;
};

}  // namespace

namespace vst3 {

const FactoryDescription& moduleFactoryDescription() {
    // Static, like the description built on it, so that the table outlives the call.
    static const ClassDescription classes[] = {
        {kClassId, kAudioModuleClass, "Faulty", "Fx", 0, &Faulty::create},
    };
    static const FactoryDescription description{"Brisomel tests", "", "", "1.0.0", classes, 1};
    return description;
}

}  // namespace vst3

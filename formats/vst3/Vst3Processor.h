// The audio processor ("Audio Module Class"): buses, arrangements, the
// engine run over each block with the host's parameter changes applied at
// their frames, and the component state.
#pragma once

#include <atomic>

#include "DecoderEngine.h"
#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

class Processor final : public vst3::IComponent,
                        public vst3::IAudioProcessor,
                        public vst3::IProcessContextRequirements,
                        public vst3::IConnectionPoint {
public:
    Processor();
    static vst3::FUnknown* create();

    // FUnknown
    vst3::tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IComponent
    vst3::tresult getControllerClassId(char* cid) override;
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    int32_t getBusCount(vst3::MediaType type, vst3::BusDirection direction) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection direction, int32_t index,
                             vst3::BusInfo& info) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& in, vst3::RoutingInfo& out) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection direction, int32_t index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection direction, int32_t index,
                                    vst3::SpeakerArrangement& arrangement) override;
    vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // IProcessContextRequirements: the decoder reads nothing of the context.
    uint32_t getProcessContextRequirements() override { return 0; }

    // IConnectionPoint: hosts built on the SDK's hosting code refuse a
    // separate controller without one.  The processor owns every setting and
    // the host hands its state to the controller, so no message is needed
    // either way: one that comes is answered as not understood.
    vst3::tresult connect(vst3::IConnectionPoint* other) override { return connection_.connect(other); }
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override { return connection_.disconnect(other); }
    vst3::tresult notify(vst3::IMessage* message) override {
        return message ? vst3::kResultFalse : vst3::kInvalidArgument;
    }

private:
    ~Processor() = default;
    void applyChangesAndProcess(vst3::ProcessData& data, const float* const* inputs, float* left, float* right);
    void applyPoint(vst3::ParamID id, double normalised);

    std::atomic<uint32_t> references_{1};
    DecoderEngine engine_;
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    vst3::PeerConnection connection_;
};

}  // namespace brisomel::vst3format

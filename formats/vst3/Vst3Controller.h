// The edit controller ("Component Controller Class"): the parameters as the
// host lists, names and converts them, their current normalised values, the
// component state taken over from the processor, and the editor view.
#pragma once

#include <atomic>

#include "Parameters.h"
#include "SettingsController.h"
#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

class Controller final : public vst3::IEditController, public vst3::IConnectionPoint, public SettingsController {
public:
    Controller();
    static vst3::FUnknown* create();

    // FUnknown
    vst3::tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IEditController
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;
    int32_t getParameterCount() override;
    vst3::tresult getParameterInfo(int32_t index, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized,
                                        vst3::String128 text) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* text, vst3::ParamValue& normalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue normalized) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // IConnectionPoint, as the processor's: connected, and no message needed.
    vst3::tresult connect(vst3::IConnectionPoint* other) override { return connection_.connect(other); }
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override { return connection_.disconnect(other); }
    vst3::tresult notify(vst3::IMessage* message) override {
        return message ? vst3::kResultFalse : vst3::kInvalidArgument;
    }

    // SettingsController, for the editor: a user's edits are stored and
    // told to the host's handler as normalised values; settings are read
    // from the controller's own values.
    void beginEdit(int32_t index) override;
    void edit(int32_t index, double setting) override;
    void endEdit(int32_t index) override;
    double setting(int32_t index) override;
    // The host context given to initialize (null before or after), for the
    // view's run loop where the frame has none.
    vst3::FUnknown* hostContext() const { return context_; }

private:
    ~Controller();
    void releaseHost();

    std::atomic<uint32_t> references_{1};
    // Normalised values; hosts read some controller methods from their
    // audio thread too, so each is atomic.
    std::atomic<double> values_[kNumEngineParams];
    vst3::IComponentHandler* handler_ = nullptr;
    vst3::FUnknown* context_ = nullptr;
    vst3::PeerConnection connection_;
};

}  // namespace brisomel::vst3format

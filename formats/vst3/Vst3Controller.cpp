// The controller.  Its methods run on the host's UI thread, except the
// conversions, which are pure.
#include "Vst3Controller.h"

#include <cmath>
#include <cstring>

#include "Vst3Factory.h"
#include "Vst3Parameters.h"
#include "Vst3State.h"
#include "Vst3EditorView.h"

namespace brisomel::vst3format {

// Keeps one normalised value per table entry and serves it to two sides. The host reads and writes
// it through getParamNormalized and setParamNormalized; the editor works in real units, reading
// through setting() and writing through edit(), which also informs the host's handler.
// setComponentState replaces the whole set from the processor's state, and the constructor stores
// the defaults so that reads are meaningful before any state arrives. The handler and the context
// are counted references, given up together in releaseHost.
Controller::Controller() {
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        values_[i].store(linearFromSetting(i, parameterInfo(i).defaultValue), std::memory_order_relaxed);
}

// Covers a host that never called terminate. After terminate the handler and context are already
// null, so neither is released twice.
Controller::~Controller() { releaseHost(); }

// The object starts with a count of one, which passes to the caller. The cast picks one base
// because FUnknown is reached through both VST 3 interfaces, and a direct conversion would be
// ambiguous.
vst3::FUnknown* Controller::create() { return static_cast<vst3::IEditController*>(new Controller()); }

vst3::tresult Controller::queryInterface(const char* iid, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    if (vst3::offerInterface<vst3::IEditController>(iid, this, obj) ||
        vst3::offerInterface<vst3::IConnectionPoint>(iid, this, obj))
        return vst3::kResultOk;
    // FUnknown and IPluginBase are the object's identity: IEditController's base.
    if (vst3::sameTuid(iid, vst3::FUnknown::kIid) || vst3::sameTuid(iid, vst3::IPluginBase::kIid)) {
        // Both ids must yield the same pointer on every query, since COM-style hosts compare
        // FUnknown pointers to tell whether two interfaces belong to one object.
        vst3::IEditController* identity = this;
        identity->addRef();
        *obj = identity;
        return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

uint32_t Controller::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t Controller::release() {
    // fetch_sub returns the count before the decrement, so an old value of 1 means this was the
    // last reference. The acquire-release order makes other threads' earlier writes visible before
    // the delete. `left` is a local, so returning it afterwards touches no member.
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

void Controller::releaseHost() {
    connection_.drop();
    if (handler_) handler_->release();
    handler_ = nullptr;
    if (context_) context_->release();
    context_ = nullptr;
}

vst3::tresult Controller::initialize(vst3::FUnknown* context) {
    // A repeated call with the same context takes no second reference, so the single release in
    // releaseHost stays balanced.
    if (context_ == context) return vst3::kResultOk;
    if (context_) context_->release();
    context_ = context;
    if (context_) context_->addRef();
    return vst3::kResultOk;
}

vst3::tresult Controller::terminate() {
    releaseHost();
    return vst3::kResultOk;
}

vst3::tresult Controller::setComponentState(vst3::IBStream* state) {
    StateSettings settings;
    // The state is read into a local first, so a failed read leaves the current values as they
    // were.
    if (!readState(state, settings)) return vst3::kResultFalse;
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        values_[i].store(linearFromSetting(i, settings[i]), std::memory_order_relaxed);
    return vst3::kResultOk;
}

// Every setting lives in the component state; the controller keeps nothing
// of its own, so its state is empty.
vst3::tresult Controller::setState(vst3::IBStream*) { return vst3::kResultOk; }

vst3::tresult Controller::getState(vst3::IBStream*) { return vst3::kResultOk; }

int32_t Controller::getParameterCount() { return kParameterCount; }

vst3::tresult Controller::getParameterInfo(int32_t index, vst3::ParameterInfo& info) {
    if (!isParameterIndex(index)) return vst3::kInvalidArgument;
    describeParameter(index, info);
    return vst3::kResultOk;
}

vst3::tresult Controller::getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized,
                                                vst3::String128 text) {
    if (!isParamId(id) || !text) return vst3::kInvalidArgument;
    return textFromNormalised(static_cast<int32_t>(id), normalized, text, 128) ? vst3::kResultOk
                                                                                : vst3::kResultFalse;
}

vst3::tresult Controller::getParamValueByString(vst3::ParamID id, vst3::TChar* text,
                                                vst3::ParamValue& normalized) {
    if (!isParamId(id) || !text) return vst3::kInvalidArgument;
    return normalisedFromText(static_cast<int32_t>(id), text, normalized) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::ParamValue Controller::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) {
    if (!isParamId(id)) return 0.0;
    return plainFromNormalised(static_cast<int32_t>(id), normalized);
}

vst3::ParamValue Controller::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) {
    if (!isParamId(id)) return 0.0;
    return normalisedFromPlain(static_cast<int32_t>(id), plain);
}

vst3::ParamValue Controller::getParamNormalized(vst3::ParamID id) {
    if (!isParamId(id)) return 0.0;
    return values_[id].load(std::memory_order_relaxed);
}

vst3::tresult Controller::setParamNormalized(vst3::ParamID id, vst3::ParamValue normalized) {
    // NaN has to be refused here: both comparisons in the clamp below are false for it, so it
    // would be stored unchanged. Other values are clamped, so 1.3 becomes 1.0. The handler is not
    // called, so a host's own change is not echoed back as a user's edit.
    if (!isParamId(id) || std::isnan(normalized)) return vst3::kInvalidArgument;
    values_[id].store(normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized), std::memory_order_relaxed);
    return vst3::kResultOk;
}

vst3::tresult Controller::setComponentHandler(vst3::IComponentHandler* handler) {
    if (handler == handler_) return vst3::kResultOk;
    // The new handler is retained before the old one is let go. Null is accepted and leaves the
    // controller without a handler.
    if (handler) handler->addRef();
    if (handler_) handler_->release();
    handler_ = handler;
    return vst3::kResultOk;
}

vst3::IPlugView* Controller::createView(vst3::FIDString name) {
    if (!name || std::strcmp(name, vst3::kEditorViewName) != 0) return nullptr;
    return createEditorView(*this);
}

void Controller::beginEdit(int32_t index) {
    if (isParameterIndex(index) && handler_) handler_->beginEdit(static_cast<vst3::ParamID>(index));
}

void Controller::edit(int32_t index, double setting) {
    if (!isParameterIndex(index) || std::isnan(setting)) return;
    const double v = linearFromSetting(index, setting);
    // Stored before performEdit, so a host that reads the parameter back during that call gets the
    // new value. Without a handler the edit still shows in the editor.
    values_[index].store(v, std::memory_order_relaxed);
    if (handler_) handler_->performEdit(static_cast<vst3::ParamID>(index), v);
}

void Controller::endEdit(int32_t index) {
    if (isParameterIndex(index) && handler_) handler_->endEdit(static_cast<vst3::ParamID>(index));
}

double Controller::setting(int32_t index) {
    return isParameterIndex(index) ? plainFromNormalised(index, values_[index].load(std::memory_order_relaxed)) : 0.0;
}

}  // namespace brisomel::vst3format

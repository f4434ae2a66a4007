// The smallest VST 3 plug-in of Brisomel's shape, the scanning bench's
// reference: the same three entry points and factory, a processor with four
// inputs and two outputs and a separate controller with one parameter, no
// editor.  Its output is the first input, scaled by the parameter.
#include <atomic>
#include <cstring>

#include "Vst3Factory.h"
#include "Vst3Interfaces.h"

namespace {

using namespace vst3;

// These ids key the class table at the end of the file. The controller's is also what
// getControllerClassId hands out, and the two uses must agree for a host to find the controller
// that belongs to the processor.
constexpr Tuid kProcessorId = makeTuid(0x6D696E69, 0x6D616C50, 0x726F6365, 0x73736F72);
constexpr Tuid kControllerId = makeTuid(0x6D696E69, 0x6D616C43, 0x6F6E7472, 0x6F6C6C72);


// Reference counted, with two interface bases that each lead to FUnknown. The private destructor
// leaves release as the way to end an object's life, so it can't be put on the stack or deleted
// from outside.
class Processor final : public IComponent, public IAudioProcessor {
public:
    // The cast goes through IComponent because a direct conversion to FUnknown would be ambiguous
    // between the two bases. The new object already carries one reference, which passes to the
    // caller.
    static FUnknown* create() { return static_cast<IComponent*>(new Processor()); }
    tresult queryInterface(const char* iid, void** obj) override {
        if (offerInterface<IComponent>(iid, this, obj) || offerInterface<IAudioProcessor>(iid, this, obj))
            return kResultOk;
        // Both bases contain these two interfaces, so one path has to be chosen. Taking the
        // IComponent side each time gives a host the same pointer for every FUnknown query, which
        // is how it tells whether two interfaces belong to one object.
        if (sameTuid(iid, FUnknown::kIid) || sameTuid(iid, IPluginBase::kIid)) {
            IComponent* identity = this;
            identity->addRef();
            *obj = identity;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // fetch_add returns the count before the addition, hence the + 1: the first call on a new
    // object returns 2.
    uint32_t addRef() override { return references_.fetch_add(1) + 1; }
    uint32_t release() override {
        // The result comes from the atomic step itself, not from a second read. If two threads
        // release the last two references, one gets 1 and the other 0, so the delete runs once.
        const uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        // Returns the local copy, since the object may be gone by now.
        return left;
    }
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult getControllerClassId(char* cid) override {
        std::memcpy(cid, kControllerId.bytes, 16);
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kResultOk; }
    // Media type 0 is audio, with one bus in each direction; for events the answer is none.
    int32_t getBusCount(MediaType type, BusDirection) override { return type == 0 ? 1 : 0; }
    tresult getBusInfo(MediaType type, BusDirection direction, int32_t index, BusInfo& info) override {
        if (type != 0 || index != 0) return kInvalidArgument;
        std::memset(&info, 0, sizeof info);
        info.mediaType = 0;
        info.direction = direction;
        // Must agree with getBusArrangement, which reports four speakers for the input and stereo
        // for the output.
        info.channelCount = direction == 0 ? 4 : 2;
        copyUtf8ToUtf16(info.name, 128, direction == 0 ? "In" : "Out");
        info.busType = 0;
        info.flags = 1;  // default active
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection, int32_t, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }
    tresult setBusArrangements(SpeakerArrangement*, int32_t, SpeakerArrangement*, int32_t) override {
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection direction, int32_t index, SpeakerArrangement& arrangement) override {
        if (index != 0) return kInvalidArgument;
        arrangement = direction == 0 ? speaker::kLowestFour : speaker::kStereo;
        return kResultOk;
    }
    // process reads and writes the 32-bit buffers only, so the 64-bit sample size has to be
    // refused here.
    tresult canProcessSampleSize(int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32_t getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override {
        // A host may call with no buses at all, for instance to pass parameter changes alone, and
        // then there are no buffer lists to index. With buses but 0 samples, the loops below
        // simply do nothing.
        if (data.numInputs < 1 || data.numOutputs < 1) return kResultOk;
        const float* in = data.inputs[0].channelBuffers32[0];
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < data.numSamples; ++i) data.outputs[0].channelBuffers32[c][i] = in[i];
        return kResultOk;
    }
    uint32_t getTailSamples() override { return 0; }

private:
    ~Processor() = default;
    // Starts at 1 for the reference that create hands over; starting at 0 would make the first
    // release wrap round and never delete.
    std::atomic<uint32_t> references_{1};
};

// A separate object from Processor, with its own count and lifetime under the same rules. It has a
// single interface base, so its conversion to FUnknown is unambiguous.
class Controller final : public IEditController {
public:
    static FUnknown* create() { return static_cast<IEditController*>(new Controller()); }
    tresult queryInterface(const char* iid, void** obj) override {
        if (offerInterface<IEditController>(iid, this, obj)) return kResultOk;
        if (sameTuid(iid, FUnknown::kIid) || sameTuid(iid, IPluginBase::kIid)) {
            // The reference is taken before the pointer is handed out, and the caller must release
            // it. The cast below matters because obj is untyped: the address stored has to be that
            // of the interface itself.
            addRef();
            *obj = static_cast<IEditController*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return references_.fetch_add(1) + 1; }
    uint32_t release() override {
        const uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult setComponentState(IBStream*) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }
    int32_t getParameterCount() override { return 1; }
    tresult getParameterInfo(int32_t index, ParameterInfo& info) override {
        if (index != 0) return kInvalidArgument;
        // The zero fill also gives the parameter id 0 and a step count of 0, which in VST 3 means
        // a continuous range.
        std::memset(&info, 0, sizeof info);
        copyUtf8ToUtf16(info.title, 128, "Gain");
        copyUtf8ToUtf16(info.shortTitle, 128, "Gain");
        info.defaultNormalizedValue = 1.0;
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128 text) override {
        text[0] = 0;
        return kResultOk;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    // The plain range is the normalised one, so both conversions return their input: 0.25 stays
    // 0.25.
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue getParamNormalized(ParamID) override { return value_; }
    tresult setParamNormalized(ParamID, ParamValue v) override {
        value_ = v;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    ~Controller() = default;
    std::atomic<uint32_t> references_{1};
    // Matches the defaultNormalizedValue given by getParameterInfo, so a fresh controller reports
    // its default.
    double value_ = 1.0;
};

}  // namespace

namespace vst3 {

// Defined outside the unnamed namespace so that the factory code can link to it. Both tables are
// static locals: they are built on the first call and remain valid for the references returned.
const FactoryDescription& moduleFactoryDescription() {
    static const ClassDescription classes[] = {
        {kProcessorId, kAudioModuleClass, "Minimal", "Fx", 0, &Processor::create},
        {kControllerId, kComponentControllerClass, "Minimal Controller", "", 0, &Controller::create},
    };
    // The 2 is the number of entries in classes and has to change with the table.
    static const FactoryDescription description{"bench", "", "", "1.0.0", classes, 2};
    return description;
}

}  // namespace vst3

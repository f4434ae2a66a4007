// VST 2.4 plug-ins behind HostedPlugin, over the vsthost loader library.
// The format of last resort: any path no other format claims is tried as a
// VST 2.4 binary or bundle.
#include "HostedPlugin.h"
#include "PluginHost.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace hostplug {

namespace {

namespace abi = vsthost::abi;

// Answers the plug-in's calls as vsthost's HostCallback does, and keeps what
// the commands need: that the pins changed, and the editor's gestures.
class Vst2Callback : public vsthost::HostCallback {
public:
    // Once the list holds this many gestures, note() drops later ones and keeps the earliest, so a
    // plug-in that automates without end cannot use up memory.
    static constexpr std::size_t kMaxEdits = 100000;

    // Gestures are recorded here and then still passed to the base class, whose answer the plug-in
    // receives. audioMasterIOChanged is the exception: it is answered with 1 here and never
    // reaches the base.
    intptr_t handle(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                    float opt) override {
        switch (opcode) {
            case abi::audioMasterIOChanged:
                // Only the flag is set, because the plug-in may be inside a process call that is
                // using the buffers. process() reads the pins again and resizes at the start of
                // its next block.
                ioChanged.store(true);
                return 1;
            case abi::audioMasterBeginEdit:
                note(EditEvent::Kind::Begin, index, 0.0);
                break;
            case abi::audioMasterEndEdit:
                note(EditEvent::Kind::End, index, 0.0);
                break;
            case abi::audioMasterAutomate:
                // The new value arrives in opt; the Begin and End gestures have none and carry
                // 0.0.
                note(EditEvent::Kind::Change, index, static_cast<double>(opt));
                break;
            default:
                break;
        }
        return HostCallback::handle(effect, opcode, index, value, ptr, opt);
    }

    // Returns a copy taken under the lock and leaves the list as it is, so a second call gives the
    // earlier gestures again along with the newer ones.
    std::vector<EditEvent> edits() {
        std::lock_guard<std::mutex> lock(editMutex_);
        return edits_;
    }

    // Atomic, since the plug-in may announce a change from another thread than the one in
    // process().
    std::atomic<bool> ioChanged{false};

private:
    void note(EditEvent::Kind kind, int32_t index, double value) {
        std::lock_guard<std::mutex> lock(editMutex_);
        if (edits_.size() < kMaxEdits) edits_.push_back(EditEvent{kind, index, value});
    }

    std::mutex editMutex_;
    std::vector<EditEvent> edits_;
};

std::string number(long long v) { return std::to_string(v); }

class Vst2Plugin final : public HostedPlugin {
public:
    // Builds step by step on a half-made object. Any early return destroys it through the
    // unique_ptr, which also unloads what was loaded so far, and the caller gets null.
    static std::unique_ptr<HostedPlugin> create(const std::string& path, std::string& error) {
        std::unique_ptr<Vst2Plugin> p(new Vst2Plugin);
        p->module_ = vsthost::PluginModule::load(path, error);
        if (!p->module_) return nullptr;
        p->host_.setLogLimit(0);  // the edits are kept apart; memory stays flat in long renders
        p->plugin_ = vsthost::PluginInstance::create(*p->module_, p->host_, error);
        if (!p->plugin_) return nullptr;
        // Open, and a rate and block size, as a host does before it reads or
        // sets parameters; start() tells the real ones.
        p->plugin_->prepare(48000.0, 512);
        // Drops a change announced while opening. Nothing is lost, because readPins() below asks
        // for the current counts anyway.
        p->host_.ioChanged.store(false);
        const int32_t params = p->plugin_->numParams();
        const int32_t programs = p->plugin_->numPrograms();
        // The counts come from foreign code and later serve as loop and index limits, so a
        // negative or huge one refuses the plug-in. They reach params_ and programs_ only after
        // all checks pass.
        if (params < 0 || params > kMaxParameters) {
            error = "the plug-in reports " + number(params) + " parameters; this host accepts 0 to " +
                    number(kMaxParameters);
            return nullptr;
        }
        if (programs < 0 || programs > kMaxPrograms) {
            error = "the plug-in reports " + number(programs) + " programs; this host accepts 0 to " +
                    number(kMaxPrograms);
            return nullptr;
        }
        if (!p->readPins(error)) return nullptr;
        p->params_ = params;
        p->programs_ = programs;
        return p;
    }

    const char* formatName() const override { return "VST 2.4"; }
    std::string name() override { return plugin_->effectName(); }
    std::string vendor() override { return plugin_->vendorString(); }
    std::string modulePath() const override { return module_->binaryPath(); }
    std::string bundlePath() const override { return module_->bundlePath(); }

    std::vector<std::pair<std::string, std::string>> details() override {
        const int32_t id = plugin_->uniqueID();
        const int32_t category = plugin_->category();
        const int32_t flags = plugin_->flags();
        char hex[32];
        // The cast to unsigned keeps an id with its top bit set from being formatted as a negative
        // number. Ids are padded to eight digits, so 0x41 prints as 0x00000041, while flags below
        // are not padded.
        std::snprintf(hex, sizeof hex, "0x%08" PRIx32, static_cast<uint32_t>(id));
        char flagHex[32];
        std::snprintf(flagHex, sizeof flagHex, "0x%" PRIx32, static_cast<uint32_t>(flags));
        return {
            {"entry", module_->entryName()},
            {"effect name", plugin_->effectName()},
            {"product", plugin_->productString()},
            {"unique id", "'" + vsthost::fourCC(id) + "' " + hex},
            {"version", number(plugin_->version())},
            {"vendor version", number(plugin_->vendorVersion())},
            {"vst version", number(plugin_->vstVersion())},
            {"category", number(category) + " " + vsthost::categoryName(category)},
            {"flags", std::string(flagHex) + " " + vsthost::flagNames(flags)},
            {"initial delay", number(plugin_->initialDelay())},
        };
    }

    // VST 2.4 has no way to say which B-format a plug-in takes; W X Y Z with
    // W at 1/sqrt2 is what decoders of this format take.
    std::string bFormatBasis() override { return "VST 2.4 cannot say otherwise; decoders of this format take it"; }

    int32_t inputChannels() override { return pinsIn_; }
    int32_t outputChannels() override { return pinsOut_; }
    // A negative delay is reported as 0, so callers can subtract the latency without checking its
    // sign.
    int64_t latency() override { return std::max<int32_t>(0, plugin_->initialDelay()); }
    int64_t tail() override {
        // 0: the plug-in does not say (taken as none); 1: no tail.
        const intptr_t t = plugin_->dispatch(abi::effGetTailSize);
        if (t <= 1) return 0;
        // The reply is pointer-sized and may exceed 32 bits. A reply of 48000 is returned as 48000
        // samples, while INT32_MAX or more counts as a tail that does not end.
        if (t >= INT32_MAX) return kInfiniteTail;
        return static_cast<int64_t>(t);
    }

    int32_t parameterCount() override { return params_; }
    // An index outside the count read at opening gives an empty string without calling the
    // plug-in, which may not check indices itself. The other parameter methods guard in the same
    // way.
    std::string parameterName(int32_t i) override { return valid(i) ? plugin_->paramName(i) : std::string(); }
    std::string parameterUnit(int32_t i) override { return valid(i) ? plugin_->paramLabel(i) : std::string(); }
    std::string parameterDisplay(int32_t i) override {
        return valid(i) ? plugin_->paramDisplay(i) : std::string();
    }
    double parameterValue(int32_t i) override {
        return valid(i) ? static_cast<double>(plugin_->getParameter(i)) : 0.0;
    }
    bool setParameter(int32_t i, double normalised) override {
        // Written as a negated range test so that NaN is refused too, as every comparison with NaN
        // is false. Values such as 1.5 are refused rather than clamped.
        if (!valid(i) || !(normalised >= 0.0 && normalised <= 1.0)) return false;
        plugin_->setParameter(i, static_cast<float>(normalised));
        return true;
    }
    bool setParameterText(int32_t i, const std::string& text) override {
        return valid(i) && plugin_->stringToParameter(i, text);
    }

    int32_t programCount() override { return programs_; }
    int32_t currentProgram() override { return plugin_->getProgram(); }
    // Tries the indexed name first and accepts text even when the call reports failure. Failing
    // that, only the current program can be named, through the call that takes no index; other
    // programs give an empty string.
    std::string programName(int32_t i) override {
        std::string name;
        if (plugin_->programNameIndexed(i, name) || !name.empty()) return name;
        return i == plugin_->getProgram() ? plugin_->programName() : std::string();
    }

    void setOffline(bool offline) override {
        host_.setProcessLevel(offline ? abi::kLevelOffline : abi::kLevelUnknown);
    }

    // Starts the plug-in, then settles the channel counts and buffers from the pins it has
    // afterwards. The caller's arrays must match the counts as they stand after this returns,
    // which may differ from those before it.
    bool start(double rate, int32_t maxBlock, std::string& error) override {
        // Both the flag and the routine's pointer are required, as one may be present without the
        // other.
        if ((plugin_->flags() & abi::kFlagCanReplacing) == 0 || !plugin_->effect()->processReplacing) {
            error = "the plug-in offers no replacing process routine";
            return false;
        }
        if (!plugin_->start(rate, maxBlock)) {
            error = "the plug-in could not be started";
            return false;
        }
        // Must be set before sizeBuffers(), which takes the buffer length from it.
        maxBlock_ = maxBlock;
        // Pins may change at resume (with or without IOChanged): read them again.
        host_.ioChanged.store(false);
        if (!readPins(error)) {
            // The plug-in is already running here, so it is stopped again before failure is
            // reported.
            plugin_->stop();
            return false;
        }
        // From here process() reads and writes this many caller channels, even if the pins change,
        // until channelsChanged() adopts new counts.
        callerIn_ = pinsIn_;
        callerOut_ = pinsOut_;
        sizeBuffers();
        position_ = 0.0;
        return true;
    }

    // Audio passes through the object's own buffers rather than straight from the caller's arrays,
    // so the pin count and the caller's channel count can differ for a while without either side
    // running past its arrays.
    bool process(const float* const* inputs, float* const* outputs, int32_t frames) override {
        // Zero frames are allowed. More than maxBlock_ would run past the buffers, which are sized
        // for exactly that many.
        if (!plugin_->isRunning() || frames < 0 || frames > maxBlock_) return false;
        // Tests and clears in one step before the pins are read, so a change announced after this
        // point stays set for the next block.
        if (host_.ioChanged.exchange(false)) {
            std::string error;
            if (!readPins(error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
            sizeBuffers();
            // The block still runs with the caller's old channel counts; the flag only lets
            // channelsChanged() tell the caller afterwards.
            if (pinsIn_ != callerIn_ || pinsOut_ != callerOut_) changed_ = true;
        }
        const auto n = static_cast<std::size_t>(frames);
        for (int32_t c = 0; c < pinsIn_; ++c) {
            float* to = inBuffers_[static_cast<std::size_t>(c)].data();
            // If the inputs grew from 2 to 4, channels 0 and 1 are copied and 2 and 3 get silence,
            // as the caller has no data for them yet.
            if (c < callerIn_) std::memcpy(to, inputs[c], n * sizeof(float));
            else std::fill(to, to + n, 0.0f);
        }
        // Leaves silence rather than the previous block's audio in any output the plug-in does not
        // write.
        for (auto& b : outBuffers_) std::fill(b.begin(), b.begin() + static_cast<long>(n), 0.0f);
        std::fill(spareIn_.begin(), spareIn_.end(), 0.0f);
        // Set before the call, so it stands for the block's first sample, and advanced only on
        // success: after three blocks of 512 it is 1536.
        host_.setSamplePosition(position_);
        if (!plugin_->processReplacing(inPtrs_.data(), outPtrs_.data(), frames)) return false;
        position_ += frames;
        // Runs over the caller's channels, not the pins. Surplus pins are dropped, and caller
        // channels that no longer have a pin are filled with silence.
        for (int32_t c = 0; c < callerOut_; ++c) {
            if (c < pinsOut_) std::memcpy(outputs[c], outBuffers_[static_cast<std::size_t>(c)].data(), n * sizeof(float));
            else std::fill(outputs[c], outputs[c] + n, 0.0f);
        }
        return true;
    }

    void stop() override { plugin_->stop(); }

    // Reports a change once and adopts the new counts at the same moment. After true, the caller
    // must supply arrays for the new inputChannels() and outputChannels() before the next
    // process().
    bool channelsChanged() override {
        if (!changed_) return false;
        changed_ = false;
        callerIn_ = pinsIn_;
        callerOut_ = pinsOut_;
        return true;
    }

    bool hasEditor() override { return plugin_->hasEditor(); }
    bool openEditor(unsigned long parent) override { return plugin_->editorOpen(parent); }
    bool editorSize(int& width, int& height) override { return plugin_->editorRect(width, height); }
    void idleEditor() override { plugin_->editorIdle(); }
    void closeEditor() override { plugin_->editorClose(); }
    std::vector<EditEvent> editEvents() override { return host_.edits(); }

private:
    Vst2Plugin() = default;

    bool valid(int32_t i) const { return i >= 0 && i < params_; }

    bool readPins(std::string& error) {
        const int32_t in = plugin_->numInputs(), out = plugin_->numOutputs();
        if (in < 0 || in > kMaxChannels || out < 0 || out > kMaxChannels) {
            error = "the plug-in reports " + number(in) + " inputs and " + number(out) +
                    " outputs; this host accepts 0 to " + number(kMaxChannels) + " of each";
            return false;
        }
        // Stored only when both counts are in range, so a refused reading leaves the last accepted
        // pair. The limit also guarantees that each pin has a slot in the pointer arrays.
        pinsIn_ = in;
        pinsOut_ = out;
        return true;
    }

    // One buffer per pin; the pointer arrays have room for the most pins a
    // plug-in may have, the spare entries on scratch buffers, so that a
    // plug-in that grows its pins inside a call still reads valid pointers.
    void sizeBuffers() {
        // At least one sample, so that data() of the scratch buffers is a real address even for a
        // block size of 0.
        const auto block = static_cast<std::size_t>(std::max(maxBlock_, 1));
        inBuffers_.resize(static_cast<std::size_t>(pinsIn_));
        outBuffers_.resize(static_cast<std::size_t>(pinsOut_));
        for (auto& b : inBuffers_) b.assign(block, 0.0f);
        for (auto& b : outBuffers_) b.assign(block, 0.0f);
        spareIn_.assign(block, 0.0f);
        spareOut_.assign(block, 0.0f);
        // Pointers are collected only after all buffers have their final size, since assigning may
        // move storage. With 2 pins, entries 0 and 1 are replaced below by the pins' own buffers
        // and the rest share the scratch buffer.
        inPtrs_.assign(static_cast<std::size_t>(kMaxChannels), spareIn_.data());
        outPtrs_.assign(static_cast<std::size_t>(kMaxChannels), spareOut_.data());
        for (std::size_t c = 0; c < inBuffers_.size(); ++c) inPtrs_[c] = inBuffers_[c].data();
        for (std::size_t c = 0; c < outBuffers_.size(); ++c) outPtrs_[c] = outBuffers_[c].data();
    }

    // Declared in the order they must be built; destroyed in reverse: the
    // instance before the callback it calls and the module its code is in.
    std::unique_ptr<vsthost::PluginModule> module_;
    Vst2Callback host_;
    std::unique_ptr<vsthost::PluginInstance> plugin_;

    int32_t params_ = 0, programs_ = 0;
    int32_t pinsIn_ = 0, pinsOut_ = 0;      // the plug-in's pins, as last read
    int32_t callerIn_ = 0, callerOut_ = 0;  // what the caller's arrays hold
    bool changed_ = false;
    int32_t maxBlock_ = 0;
    double position_ = 0.0;
    std::vector<std::vector<float>> inBuffers_, outBuffers_;
    std::vector<float> spareIn_, spareOut_;
    std::vector<float*> inPtrs_, outPtrs_;
};

// The path is not examined; whether it holds a usable plug-in only shows when openVst2 loads it.
int claimVst2(const std::string&) { return 1; }

std::unique_ptr<HostedPlugin> openVst2(const std::string& path, std::string& error) {
    return Vst2Plugin::create(path, error);
}

}  // namespace

}  // namespace hostplug

BRISOMEL_PLUGIN_FORMAT(vst2, "VST 2.4", hostplug::claimVst2, hostplug::openVst2);

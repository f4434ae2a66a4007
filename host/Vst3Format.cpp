// VST 3 for brisomel-host's commands: a .vst3 bundle (or the .so inside one)
// behind HostedPlugin, driven by the host's own VST 3 loader (Vst3Plugin).
#include "HostedPlugin.h"
#include "Vst3Plugin.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace hostplug {

namespace {

namespace fs = std::filesystem;

// Bits 20 to 23, one for each of the four components. It is compared for exact equality, so a mask
// with one speaker more or fewer counts as W X Y Z input.
constexpr uint64_t kAmbiFirstOrderAcn = 0xF00000;  // speakers ACN 0..3

// Prints without padding: kAmbiFirstOrderAcn reads "0xF00000". The longest result is "0x" with
// sixteen digits, 19 bytes with the terminator, so 32 are enough.
std::string hexMask(uint64_t mask) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIX64, mask);
    return text;
}

// Adapts one Vst3Plugin, which it owns, to the HostedPlugin interface. Many calls pass straight
// through; the rest translate: masks into a B-format choice, the unsigned tail into a signed one,
// recorded edits with parameter ids into events with indices, and result codes into text.
class Vst3Hosted final : public HostedPlugin {
public:
    explicit Vst3Hosted(std::unique_ptr<vst3host::Vst3Plugin> plugin) : plugin_(std::move(plugin)) {}
    // The editor closes before processing stops, the same order as in Vst3Plugin's own destructor.
    // Both calls return at once when there is nothing to close or stop, so that destructor can
    // repeat them.
    ~Vst3Hosted() override {
        plugin_->closeEditor();
        plugin_->stop();
    }

    const char* formatName() const override { return "VST 3"; }
    std::string name() override { return plugin_->processorClass().name; }
    // The class's own vendor comes from the extended class record, which a factory need not offer;
    // the vendor of the whole factory fills in then.
    std::string vendor() override {
        const std::string& v = plugin_->processorClass().vendor;
        return v.empty() ? plugin_->factoryVendor() : v;
    }
    std::string modulePath() const override { return plugin_->binaryPath(); }
    std::string bundlePath() const override { return plugin_->bundlePath(); }

    std::vector<std::pair<std::string, std::string>> details() override {
        std::vector<std::pair<std::string, std::string>> d;
        const auto& c = plugin_->processorClass();
        d.emplace_back("class id", vst3host::hexId(c.cid));
        d.emplace_back("category", c.category);
        d.emplace_back("subcategories", c.subCategories);
        d.emplace_back("version", c.version);
        d.emplace_back("controller", plugin_->separateController() ? "separate" : "in the component");
        // Direction 0 is input and 1 is output, the same numbers that buses() and arrangement()
        // take.
        for (int32_t dir = 0; dir < 2; ++dir) {
            const auto buses = plugin_->buses(dir);
            for (size_t i = 0; i < buses.size(); ++i) {
                uint64_t mask = 0;
                std::string text = buses[i].name + ", " + std::to_string(buses[i].channels) + " channels, " +
                                   (buses[i].busType == 0 ? "main" : "aux");
                // A bus that gives no arrangement is still listed, just without the mask.
                if (plugin_->arrangement(dir, int32_t(i), mask)) text += ", arrangement " + hexMask(mask);
                d.emplace_back(std::string(dir == 0 ? "input bus " : "output bus ") + std::to_string(i), text);
            }
        }
        return d;
    }

    // A four-channel input whose arrangement is first-order ambisonic ACN
    // (ACN/SN3D by definition) takes ambiX; anything else is fed W X Y Z.
    // Changes queued since the last block may move the arrangement, so they
    // reach the processor first.
    BFormat bFormatInput() override {
        uint64_t mask = 0;
        return inputArrangement(mask) && mask == kAmbiFirstOrderAcn ? BFormat::Ambix : BFormat::Wxyz;
    }
    // Explains the choice made by bFormatInput(), so both must keep the same tests. Two different
    // cases lead to W X Y Z: no arrangement for a four-channel input, and an arrangement other
    // than the ambisonic one.
    std::string bFormatBasis() override {
        uint64_t mask = 0;
        if (!inputArrangement(mask)) return "it gives no arrangement for a four-channel input; W X Y Z is assumed";
        if (mask == kAmbiFirstOrderAcn) return "its input arrangement is first-order ambisonic ACN";
        return "its input arrangement " + hexMask(mask) + " is no ambisonic one; W X Y Z is assumed";
    }

    int32_t inputChannels() override { return plugin_->inputChannels(); }
    int32_t outputChannels() override { return plugin_->outputChannels(); }
    int64_t latency() override { return plugin_->latency(); }
    // All bits set is VST 3's value for an endless tail and becomes kInfiniteTail. Other values
    // widen to 64 bits, so 3000000000 samples stay positive.
    int64_t tail() override {
        const uint32_t t = plugin_->tail();
        return t == 0xFFFFFFFFu ? kInfiniteTail : int64_t(t);
    }

    int32_t parameterCount() override { return plugin_->parameterCount(); }
    std::string parameterName(int32_t index) override { return plugin_->parameter(index).title; }
    std::string parameterUnit(int32_t index) override { return plugin_->parameter(index).units; }
    std::string parameterDisplay(int32_t index) override { return plugin_->parameterDisplay(index); }
    std::string parameterDisplayAt(int32_t index, double normalised) override {
        bool ok = false;
        return plugin_->parameterText(index, normalised, ok);
    }
    double parameterValue(int32_t index) override { return plugin_->parameterValue(index); }
    bool setParameter(int32_t index, double normalised) override { return plugin_->setParameter(index, normalised); }
    // Read by the plug-in's controller (getParamValueByString) and sent to
    // the processor through the next block's change list at frame 0.
    bool setParameterText(int32_t index, const std::string& text) override {
        return plugin_->setParameterText(index, text);
    }

    bool start(double rate, int32_t maxBlock, std::string& error) override {
        return plugin_->start(rate, maxBlock, error);
    }
    bool process(const float* const* inputs, float* const* outputs, int32_t frames) override {
        return plugin_->process(inputs, outputs, frames);
    }
    // lastResult() holds the plug-in's answer to the latest block, so ask before another block
    // replaces it.
    std::string processProblem() override {
        return "the plug-in's process answered result " + std::to_string(plugin_->lastResult()) + ", not kResultOk";
    }
    void stop() override { plugin_->stop(); }

    bool hasEditor() override { return plugin_->hasEditor(); }
    // The interface reports failure as a plain false, so the reason is printed here or lost.
    bool openEditor(unsigned long parent) override {
        std::string error;
        if (plugin_->openEditor(parent, error)) return true;
        std::fprintf(stderr, "VST 3: %s\n", error.c_str());
        return false;
    }
    bool editorSize(int& width, int& height) override { return plugin_->editorSize(width, height); }
    void idleEditor() override { plugin_->idleEditor(); }
    void closeEditor() override { plugin_->closeEditor(); }

    // Converts the whole edit record and leaves it uncleared, so a later call returns the earlier
    // edits again ahead of the new ones.
    std::vector<EditEvent> editEvents() override {
        std::vector<EditEvent> out;
        for (const auto& e : plugin_->edits()) {
            EditEvent x;
            // A Restart record carries flags in its id field, not a parameter id, so it must be
            // left out before indexOf() sees it.
            if (e.kind == vst3host::EditRecord::Kind::Restart) continue;
            x.kind = e.kind == vst3host::EditRecord::Kind::Begin   ? EditEvent::Kind::Begin
                     : e.kind == vst3host::EditRecord::Kind::End ? EditEvent::Kind::End
                                                                  : EditEvent::Kind::Change;
            // This is -1 when the controller lists no parameter with that id.
            x.index = indexOf(e.id);
            x.value = e.value;
            out.push_back(x);
        }
        return out;
    }

private:
    // The arrangement of a four-channel first input.  Changes queued since
    // the last block may move it, so they reach the processor first.
    bool inputArrangement(uint64_t& mask) {
        plugin_->flushChanges();
        // The channel test comes first: with any other count the plug-in is not asked for an
        // arrangement and mask keeps the caller's value.
        return plugin_->inputChannels() == 4 && plugin_->arrangement(0, 0, mask);
    }

    // A linear search that asks the controller for every description up to the match, so the cost
    // grows with the parameter count. The first match wins.
    int32_t indexOf(uint32_t id) {
        for (int32_t i = 0; i < plugin_->parameterCount(); ++i)
            if (plugin_->parameter(i).id == id) return i;
        return -1;
    }
    std::unique_ptr<vst3host::Vst3Plugin> plugin_;
};

// A .vst3 bundle or file, or the binary inside a bundle's Contents/x86_64-linux/.
int claimVst3(const std::string& path) {
    // Judges the path's text alone and opens nothing. /p/Foo.vst3 matches by its extension, and
    // /p/Foo.vst3/Contents/x86_64-linux/Foo.so by the three folders above it; both answer 10, and
    // a path that fits neither answers 0.
    const fs::path p(path);
    if (p.extension() == ".vst3") return 10;
    const fs::path arch = p.parent_path();
    if (arch.filename() == "x86_64-linux" && arch.parent_path().filename() == "Contents" &&
        arch.parent_path().parent_path().extension() == ".vst3")
        return 10;
    return 0;
}

std::unique_ptr<HostedPlugin> openVst3(const std::string& path, std::string& error) {
    auto plugin = vst3host::Vst3Plugin::open(path, error);
    if (!plugin) return nullptr;
    // The counts come from the plug-in, so they are checked once here, before callers see the
    // object. Returning null destroys the local plugin, which terminates it and lets go of its
    // module.
    if (plugin->inputChannels() > kMaxChannels || plugin->outputChannels() > kMaxChannels ||
        plugin->parameterCount() > kMaxParameters) {
        error = "the plug-in reports implausible channel or parameter counts";
        return nullptr;
    }
    return std::make_unique<Vst3Hosted>(std::move(plugin));
}

}  // namespace

}  // namespace hostplug

// The two functions sit in an unnamed namespace inside hostplug; qualified names still find them
// from this file.
BRISOMEL_PLUGIN_FORMAT(vst3, "VST 3", hostplug::claimVst3, hostplug::openVst3);

// CLAP plug-ins behind HostedPlugin, over the host's own CLAP loader
// (ClapLoader, ClapWire.h).  Claims files ending in .clap, and bundle folders
// laid out as <folder>/Contents/<arch>-linux/<name>.clap.
//
// The commands speak normalised values; CLAP speaks real units and lets a
// plug-in describe its ambisonic input.  So: a normalised value v becomes
// min + v (max - min) (rounded for stepped parameters) and goes to the
// plug-in as a value event at frame 0 of the next block (or through flush
// when an editor opens on an inactive plug-in); and the B-format it takes is
// what its ambisonic input port says (FuMa maxN is W X Y Z with W at
// 1/sqrt2, ACN SN3D is ambiX).  It is asked to take another form only when
// render asks for one (configurable-audio-ports), never behind --raw's back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "ClapLoader.h"
#include "HostedPlugin.h"

namespace hostplug {

namespace {

namespace fs = std::filesystem;

// Translates the host's format-neutral calls into calls on one loaded CLAP plug-in. claimClap
// decides whether a path is taken; openClap resolves it to a binary, loads it and returns a
// ClapHosted that owns the plug-in. Parameter calls come with an index and a value from 0 to 1,
// which is converted to the parameter's own range and queued, so reads look in that queue before
// they ask the plug-in. start must succeed before process accepts a block of one or more frames,
// since the block limit is 0 until then.
bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The .clap file inside a bundle folder, or empty.
std::string bundleBinary(const std::string& folder) {
    std::error_code ec;
    const fs::path contents = fs::path(folder) / "Contents";
    // With an error_code, a missing or unreadable path counts as no directory instead of throwing.
    if (!fs::is_directory(contents, ec)) return {};
    const fs::path arch = contents / "x86_64-linux";
    for (const fs::path& dir : {arch}) {
        if (!fs::is_directory(dir, ec)) continue;
        // Directory order is unspecified, so with two .clap files in the folder either may be the
        // one returned.
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file(ec) && endsWith(entry.path().filename().string(), ".clap"))
                return entry.path().string();
    }
    return {};
}

std::string versionText(const clapwire::version_t& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

const char* orderingName(uint32_t o) { return o == 0 ? "FuMa" : o == 1 ? "ACN" : "unknown"; }

const char* normalisationName(uint32_t n) {
    switch (n) {
        case 0: return "maxN";
        case 1: return "SN3D";
        case 2: return "N3D";
        case 3: return "SN2D";
        case 4: return "N2D";
        default: return "unknown";
    }
}

class ClapHosted final : public HostedPlugin {
public:
    static std::unique_ptr<HostedPlugin> create(const std::string& path, std::string& error) {
        std::string binary = path;
        std::string bundle;
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            binary = bundleBinary(path);
            if (binary.empty()) {
                error = printable(path) + " is a folder with no Contents/x86_64-linux/*.clap";
                return nullptr;
            }
            bundle = path;
        } else {
            // <bundle>/Contents/<arch>/<name>.clap
            const fs::path p(path);
            // For /x/Foo.clap/Contents/x86_64-linux/Foo.clap the second parent is named Contents,
            // so the bundle is the third, /x/Foo.clap. Any other layout leaves the bundle empty
            // and the file is loaded on its own.
            if (p.parent_path().parent_path().filename() == "Contents")
                bundle = p.parent_path().parent_path().parent_path().string();
        }
        // The constructor is private, so std::make_unique could not reach it. Each early return
        // below drops h, and with it whatever it has loaded.
        std::unique_ptr<ClapHosted> h(new ClapHosted);
        h->plugin_ = claphost::ClapPlugin::load(binary, error);
        if (!h->plugin_) return nullptr;
        h->binary_ = binary;
        h->bundle_ = bundle;
        if (h->plugin_->params().size() > static_cast<std::size_t>(kMaxParameters)) {
            error = "the plug-in reports too many parameters";
            return nullptr;
        }
        return h;
    }

    const char* formatName() const override { return "CLAP"; }
    std::string name() override { return plugin_->name(); }
    std::string vendor() override { return plugin_->vendor(); }
    std::string modulePath() const override { return binary_; }
    std::string bundlePath() const override { return bundle_; }

    std::vector<std::pair<std::string, std::string>> details() override {
        std::vector<std::pair<std::string, std::string>> d;
        d.push_back({"id", plugin_->id()});
        d.push_back({"version", plugin_->version()});
        d.push_back({"clap version", versionText(plugin_->descriptorVersion())});
        std::string features;
        for (const std::string& f : plugin_->features()) features += (features.empty() ? "" : " ") + f;
        d.push_back({"features", features});
        for (const auto* list : {&plugin_->inputPorts(), &plugin_->outputPorts()}) {
            // One loop serves both lists; comparing addresses tells which one is being walked, so
            // that the label matches.
            const bool input = list == &plugin_->inputPorts();
            for (std::size_t i = 0; i < list->size(); ++i) {
                const claphost::PortDesc& port = (*list)[i];
                // A main port of four channels, type ambisonic and name In reads: 4 channels,
                // ambisonic, main "In". An empty type leaves out its comma too.
                std::string text = std::to_string(port.channels) + " channels" +
                                   (port.type.empty() ? std::string() : ", " + port.type) +
                                   ((port.flags & clapwire::kPortMain) ? ", main" : "") + " \"" + port.name + "\"";
                d.push_back({std::string(input ? "input port " : "output port ") + std::to_string(i), text});
            }
        }
        // Asked without the four-channel test of ambisonicInput, so a description is listed
        // whatever the port's channel count.
        clapwire::ambisonic_config_t config{};
        if (plugin_->inputAmbisonic(config))
            d.push_back({"input ambisonic", std::string(orderingName(config.ordering)) + " " +
                                                normalisationName(config.normalization)});
        d.push_back({"state", plugin_->hasExtension("clap.state") ? "yes" : "no"});
        d.push_back({"gui", plugin_->hasGui() ? "x11 embedded" : "none"});
        return d;
    }

    int32_t inputChannels() override { return static_cast<int32_t>(plugin_->mainInputChannels()); }
    int32_t outputChannels() override { return static_cast<int32_t>(plugin_->mainOutputChannels()); }
    int64_t latency() override {
        uint32_t frames = 0;
        return plugin_->latency(frames) ? frames : 0;
    }
    int64_t tail() override {
        uint32_t frames = 0;
        if (!plugin_->tail(frames)) return 0;
        // Counts from 0x7FFFFFFF up mean an endless tail; 0x7FFFFFFE is still returned as a plain
        // number of frames.
        return frames >= 0x7FFFFFFFu ? kInfiniteTail : frames;
    }

    int32_t parameterCount() override { return static_cast<int32_t>(plugin_->params().size()); }
    std::string parameterName(int32_t i) override { return valid(i) ? plugin_->params()[i].name : std::string(); }
    std::string parameterDisplay(int32_t i) override {
        std::string text;
        // Goes through current, so a value that was set but has not reached the plug-in yet is
        // already the one shown.
        if (valid(i)) plugin_->valueText(i, current(i), text);
        return text;
    }
    double parameterValue(int32_t i) override { return valid(i) ? normalised(i, current(i)) : 0.0; }
    std::string parameterDisplayAt(int32_t i, double v) override {
        std::string text;
        if (valid(i) && v >= 0.0 && v <= 1.0) plugin_->valueText(i, plainOf(i, v), text);
        return text;
    }
    bool setParameter(int32_t i, double v) override {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // with the values outside 0 to 1.
        if (!valid(i) || !(v >= 0.0 && v <= 1.0)) return false;
        return send(i, plainOf(i, v));
    }
    bool setParameterText(int32_t i, const std::string& text) override {
        double plain = 0.0;
        // The plug-in's parser already gives the parameter's own units, so plainOf is not
        // involved. The order matters: nothing is queued for a bad index or for text the plug-in
        // does not accept.
        return valid(i) && plugin_->textValue(i, text, plain) && send(i, plain);
    }

    BFormat bFormatInput() override {
        clapwire::ambisonic_config_t config{};
        // No usable description is treated as W X Y Z, the same assumption that bFormatBasis puts
        // into words. The two must change together.
        if (!ambisonicInput(config)) return BFormat::Wxyz;
        if (config.ordering == 0 && config.normalization == 0) return BFormat::Wxyz;
        if (config.ordering == 1 && config.normalization == 1) return BFormat::Ambix;
        // Both fields have to match a known pair: ACN with N3D (1 and 2), for example, ends here,
        // as its gains differ from ambiX.
        return BFormat::Other;
    }
    std::string bFormatBasis() override {
        clapwire::ambisonic_config_t config{};
        if (!ambisonicInput(config)) return "its input port describes no ambisonic order; W X Y Z is assumed";
        return std::string("its ambisonic input port says ") + orderingName(config.ordering) + " " +
               normalisationName(config.normalization);
    }
    bool requestBFormatInput(BFormat format) override {
        // Nothing is asked of the plug-in when the form already fits. That includes a plug-in
        // without a description asked for Wxyz, because bFormatInput falls back to it.
        if (format == bFormatInput()) return true;
        // Other stands for no particular ordering and normalisation, so there is nothing to
        // request.
        if (format == BFormat::Other) return false;
        const clapwire::ambisonic_config_t wanted =
            format == BFormat::Ambix ? clapwire::ambisonic_config_t{1, 1} : clapwire::ambisonic_config_t{0, 0};
        // An accepted request is not enough: the port is read again, and success means that it now
        // reports the wanted form.
        return plugin_->requestAmbisonicInput(wanted) && bFormatInput() == format;
    }

    bool start(double rate, int32_t maxBlock, std::string& error) override {
        if (maxBlock < 1) {
            error = "a block of at least one frame is needed";
            return false;
        }
        if (!plugin_->activate(rate, static_cast<uint32_t>(maxBlock), error)) return false;
        // Stored only after activation succeeds, so a failed start leaves the earlier limit in
        // place.
        maxBlock_ = maxBlock;
        return true;
    }

    bool process(const float* const* inputs, float* const* outputs, int32_t frames) override {
        // A negative count has to be stopped before the cast below, where -1 would become
        // 4294967295. Zero frames are passed on.
        if (frames < 0 || frames > maxBlock_) return false;
        return plugin_->process(inputs, outputs, static_cast<uint32_t>(frames));
    }
    std::string processProblem() override {
        // The last status is explained only while the plug-in is active; otherwise the text is
        // empty, meaning no problem to report.
        return plugin_->isActive() ? claphost::statusProblem(plugin_->lastStatus()) : std::string();
    }
    void stop() override { plugin_->deactivate(); }

    bool hasEditor() override { return plugin_->hasGui(); }
    bool openEditor(unsigned long parent) override {
        // Values set before, with no block to carry them, go through flush
        // so the editor opens on them.
        if (!plugin_->isActive()) plugin_->flush();
        std::string error;
        if (plugin_->openGui(parent, 1.0, error)) return true;
        lastError_ = error;
        return false;
    }
    bool editorSize(int& width, int& height) override {
        uint32_t w = 0, h = 0;
        // A failed query or a side above 16384 returns before the outputs are written, so the
        // caller's width and height keep their values.
        if (!plugin_->guiSize(w, h) || w > 16384 || h > 16384) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    void idleEditor() override { plugin_->idle(0); }
    void closeEditor() override { plugin_->closeGui(); }
    std::vector<EditEvent> editEvents() override {
        std::vector<EditEvent> out;
        for (const claphost::Edit& e : plugin_->edits()) {
            // Edits name a parameter by the plug-in's id, while callers work with list positions.
            // An id that is not in the list has no position to report, so its edit is skipped.
            const int32_t index = plugin_->indexOf(e.param);
            if (index < 0) continue;
            EditEvent event;
            event.index = index;
            if (e.kind == claphost::Edit::Kind::Begin) event.kind = EditEvent::Kind::Begin;
            else if (e.kind == claphost::Edit::Kind::End) event.kind = EditEvent::Kind::End;
            else {
                event.kind = EditEvent::Kind::Change;
                // Only a change carries a value, brought back to 0 to 1 as parameterValue does;
                // begin and end just mark the gesture.
                event.value = normalised(index, e.value);
            }
            out.push_back(event);
        }
        return out;
    }

private:
    ClapHosted() = default;

    // current, plainOf and normalised index the parameter list unchecked, so callers test the
    // index here first.
    bool valid(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(plugin_->params().size()); }

    // The value the plug-in will have: the last one queued, else its own.
    double current(int32_t i) {
        double v = 0.0;
        if (plugin_->queuedValue(i, v)) return v;
        // When the plug-in cannot tell its value, the declared default stands in.
        if (!plugin_->value(i, v)) v = plugin_->params()[i].defaultValue;
        return v;
    }

    // The ambisonic description of a four-channel ambisonic main input, if it gives one.
    bool ambisonicInput(clapwire::ambisonic_config_t& config) const {
        // The emptiness test must come before the element access, and the plug-in is asked for its
        // description only once port 0 is known to be ambisonic.
        return plugin_->mainInputChannels() == 4 && !plugin_->inputPorts().empty() &&
               plugin_->inputPorts()[0].type == "ambisonic" && plugin_->inputAmbisonic(config);
    }

    // A normalised value in the parameter's own units: its range, whole steps for a stepped one.
    double plainOf(int32_t i, double v) const {
        const claphost::ParamDesc& p = plugin_->params()[i];
        // With a range of -24 to 24, 0.75 gives -24 + 0.75 * 48 = 12. A stepped range of 0 to 5 at
        // 0.5 gives 2.5, which rounds away from zero to 3.
        double plain = p.min + v * (p.max - p.min);
        if (p.flags & clapwire::kStepped) plain = std::round(plain);
        // Rounding can step past a fractional bound: with a maximum of 2.6, the value 1 rounds to
        // 3 and is brought back to 2.6.
        return std::min(std::max(plain, p.min), p.max);
    }

    double normalised(int32_t i, double plain) const {
        const claphost::ParamDesc& p = plugin_->params()[i];
        // An empty or reversed range would divide by zero or flip the scale, so it reads as 0.
        if (!(p.max > p.min)) return 0.0;
        // The inverse of plainOf: 12 in -24 to 24 is 36 / 48 = 0.75. The clamp below holds plug-in
        // values outside their declared range to 0 or 1.
        const double v = (plain - p.min) / (p.max - p.min);
        return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }

    // As an event at frame 0 of the next block.
    bool send(int32_t i, double plain) { return plugin_->queueValue(i, plain, 0); }

    // create returns an object only after this has loaded, so the methods use it without a null
    // check.
    std::unique_ptr<claphost::ClapPlugin> plugin_;
    std::string binary_, bundle_, lastError_;
    int32_t maxBlock_ = 0;
};

int claimClap(const std::string& path) {
    std::error_code ec;
    // For anything but a folder the name alone decides, even if no such file exists; loading is
    // left to find that out. A folder named .clap falls to the next test.
    if (endsWith(path, ".clap") && !fs::is_directory(path, ec)) return 10;
    // The same search that create runs later, so a folder is claimed only if there is a binary in
    // it to load.
    if (fs::is_directory(path, ec) && !bundleBinary(path).empty()) return 10;
    return 0;
}

std::unique_ptr<HostedPlugin> openClap(const std::string& path, std::string& error) {
    return ClapHosted::create(path, error);
}

}  // namespace

}  // namespace hostplug

// Everything above has internal linkage, so this line is what makes the format reachable from the
// rest of the host.
BRISOMEL_PLUGIN_FORMAT(clap, "CLAP", hostplug::claimClap, hostplug::openClap);

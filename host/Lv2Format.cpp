// LV2 plug-ins behind HostedPlugin, read and instantiated through lilv (the
// library LV2 hosts use), with the X11 UI hosted here: ui:X11UI, given the
// host's window through ui:parent and idled through the idle interface.
// Claims a bundle folder (one holding manifest.ttl) and a plug-in URI, which
// is looked up on LV2_PATH as lv2apply and jalv look it up.
//
// The commands speak normalised values; an LV2 control port holds its value
// in its own units, from lv2:minimum to lv2:maximum.  So a normalised value
// v is min + v (max - min) (logarithmic ports: min (max/min)^v), rounded for
// integer, enumeration and toggled ports; text is a scale point's label or a
// number with the port's unit.  The port values live here, in the buffers
// the instance reads at every run.
#include "HostedPlugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hostplug {

namespace {

namespace fs = std::filesystem;

// The error_code overloads turn a missing or unreadable path into false instead of an exception.
// claimLv2() and load() both ask here, so a path claimed as a bundle is also loaded as one.
bool isBundleFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::is_regular_file(fs::path(path) / "manifest.ttl", ec);
}

// Empty for a null or for a URI that is not a file: one. lilv allocates the parsed path, so it is
// copied and then given back with lilv_free().
std::string pathOfUri(const char* uri) {
    if (!uri) return {};
    char* path = lilv_file_uri_parse(uri, nullptr);
    if (!path) return {};
    std::string out = path;
    lilv_free(path);
    return out;
}

// Stops at one character, so "/" stays "/".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The symbols of the units LV2's units extension defines, for when its
// Turtle is not among the bundles lilv has read (a bundle loaded on its
// own, an LV2_PATH without /usr/lib/lv2).
struct UnitSymbol {
    const char* name;  // after LV2_UNITS_PREFIX
    const char* symbol;
};
// An empty symbol, as for "coef", means a known unit that shows nothing after the number. That
// differs from a unit missing here, for which the lookup answers null.
constexpr UnitSymbol kStandardUnits[] = {
    {"s", "s"},       {"ms", "ms"},       {"min", "min"},   {"bar", "bars"},  {"beat", "beats"}, {"frame", "frames"},
    {"m", "m"},       {"cm", "cm"},       {"mm", "mm"},     {"km", "km"},     {"inch", "in"},    {"mile", "mi"},
    {"db", "dB"},     {"pc", "%"},        {"coef", ""},     {"hz", "Hz"},     {"khz", "kHz"},    {"mhz", "MHz"},
    {"bpm", "BPM"},   {"oct", "oct"},     {"cent", "ct"},   {"semitone12TET", "semi"},           {"degree", "deg"},
    {"midiNote", "note"},
};

// Expects the unit's full URI: the prefix followed by "db" gives "dB". Null means the URI lies
// outside the units vocabulary or its name is not in the table.
const char* standardUnitSymbol(const std::string& uri) {
    const std::string prefix = LV2_UNITS_PREFIX;
    if (uri.compare(0, prefix.size(), prefix) != 0) return nullptr;
    // The whole rest of the URI is compared, so "mm" does not stop at the entry for "m".
    for (const UnitSymbol& u : kStandardUnits)
        if (uri.compare(prefix.size(), std::string::npos, u.name) == 0) return u.symbol;
    return nullptr;
}

// The first of `required` (features) that is not among `offered`, or empty.
template <std::size_t N>
std::string firstNotOffered(const LilvNodes* required, const char* const (&offered)[N]) {
    LILV_FOREACH (nodes, i, required) {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(required, i));
        bool found = false;
        for (const char* o : offered) found = found || (uri && std::strcmp(uri, o) == 0);
        // The URI is copied into the returned string, so the caller may free the node list
        // straight afterwards.
        if (!found) return uri ? uri : "(a feature with no URI)";
    }
    return {};
}

// Owns a LilvNode (or nothing).
struct Node {
    LilvNode* node = nullptr;
    Node() = default;
    explicit Node(LilvNode* n) : node(n) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The source is emptied, or both destructors would free the same node.
    Node(Node&& other) noexcept : node(other.node) { other.node = nullptr; }
    // Swapping hands the old node to `other`, whose destructor frees it.
    Node& operator=(Node&& other) noexcept {
        std::swap(node, other.node);
        return *this;
    }
    ~Node() {
        if (node) lilv_node_free(node);
    }
    explicit operator bool() const { return node != nullptr; }
    // No node reads as empty text, so callers can look up optional facts without a test of their
    // own.
    std::string text() const { return node ? std::string(lilv_node_as_string(node)) : std::string(); }
};

// The numbers LV2 URIs are mapped to, for the plug-in and its UI.
class UridMap {
public:
    // Both feature structs point back at this object, so it has to stay at one address for as long
    // as a plug-in or UI holds them. The mutex member already rules out copying and moving.
    UridMap() {
        map_.handle = this;
        map_.map = &UridMap::mapUri;
        unmap_.handle = this;
        unmap_.unmap = &UridMap::unmapUrid;
    }
    // Numbers start at 1 because 0 means "no URID" in LV2. The first URI gets 1, the second 2, and
    // asking for the first again gives 1. The lock is there because plug-ins may map URIs from
    // threads of their own.
    LV2_URID map(const char* uri) {
        if (!uri) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = ids_.find(uri);
        if (it != ids_.end()) return it->second;
        // Each string has its own allocation, so a pointer handed out by unmapUrid() survives the
        // growth of the vector.
        uris_.push_back(std::make_unique<std::string>(uri));
        const auto id = static_cast<LV2_URID>(uris_.size());
        ids_.emplace(*uris_.back(), id);
        return id;
    }
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->map(uri); }
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID id) {
        auto* self = static_cast<UridMap*>(handle);
        std::lock_guard<std::mutex> lock(self->mutex_);
        // URID n sits at position n - 1. Zero and numbers not handed out yet answer null.
        return id >= 1 && id <= self->uris_.size() ? self->uris_[id - 1]->c_str() : nullptr;
    }
    std::mutex mutex_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::unique_ptr<std::string>> uris_;  // stable storage for unmap's answers
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

struct ScalePoint {
    float value;
    std::string label;
};

struct Port {
    // Unconnected is for a port of some other class that the plug-in marks as optional. It is
    // connected to null instead of stopping the load.
    enum class Kind { AudioIn, AudioOut, ControlIn, ControlOut, CvIn, CvOut, AtomIn, AtomOut, Unconnected };
    Kind kind = Kind::Unconnected;
    uint32_t index = 0;
    std::string symbol, name;
    float min = 0.0f, max = 1.0f, defaultValue = 0.0f;
    bool integer = false, toggled = false, enumeration = false, logarithmic = false;
    std::string unitSymbol;              // "dB", "deg", "%"; empty for none
    std::vector<std::string> unitWords;  // what text may follow a number: the symbol, the rendering, "°" for degrees
    std::vector<ScalePoint> scalePoints;  // by value
    float value = 0.0f;                   // the control's buffer
};

// In bytes. Each atom port gets one buffer of this size, and resetAtoms() announces the same
// figure to output ports.
constexpr std::size_t kAtomCapacity = 8192;

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A number as the displays show it: up to six significant digits, no "-0".
std::string numberText(double v) {
    // This looks idle but is not: -0.0 compares equal to 0.0, so negative zero is replaced by the
    // positive one and prints as "0".
    if (v == 0.0) v = 0.0;
    char text[64];
    // Six digits hide the float's conversion error: 0.1f shows as 0.1, not 0.10000000149.
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

class Lv2Hosted final : public HostedPlugin {
public:
    // A failed load may leave a world, a UI list or ports behind. The unique_ptr then runs the
    // destructor, which has to cope with members that are still null.
    static std::unique_ptr<HostedPlugin> create(const std::string& path, std::string& error) {
        std::unique_ptr<Lv2Hosted> h(new Lv2Hosted);
        if (!h->load(path, error)) return nullptr;
        return h;
    }

    // The order matters. The UI is cleaned up while its library is still open, and the instance,
    // the UI list and plugin_ all depend on the world, which therefore goes last.
    ~Lv2Hosted() override {
        closeEditor();
        freeInstance();
        for (void* library : uiLibraries_) dlclose(library);
        if (uis_) lilv_uis_free(uis_);
        if (world_) lilv_world_free(world_);
    }

    const char* formatName() const override { return "LV2"; }
    std::string name() override {
        Node n(lilv_plugin_get_name(plugin_));
        return n.text();
    }
    // The author's name is tried first, then the foaf:name of the first maintainer listed. The
    // answer is empty when neither is given.
    std::string vendor() override {
        Node n(lilv_plugin_get_author_name(plugin_));
        if (n) return n.text();
        // doap:maintainer [ foaf:name ... ], as many bundles give it.
        Node maintainer(lilv_new_uri(world_, "http://usefulinc.com/ns/doap#maintainer"));
        Node foafName(lilv_new_uri(world_, "http://xmlns.com/foaf/0.1/name"));
        LilvNodes* people = lilv_plugin_get_value(plugin_, maintainer.node);
        std::string out;
        if (people && lilv_nodes_size(people) > 0) {
            // The first person is borrowed from `people`, so the list is freed after this lookup
            // and not before.
            Node who(lilv_world_get(world_, lilv_nodes_get_first(people), foafName.node, nullptr));
            out = who.text();
        }
        if (people) lilv_nodes_free(people);
        return out;
    }
    std::string modulePath() const override { return binary_; }
    std::string bundlePath() const override { return bundle_; }

    std::vector<std::pair<std::string, std::string>> details() override {
        std::vector<std::pair<std::string, std::string>> d;
        d.emplace_back("uri", lilv_node_as_uri(lilv_plugin_get_uri(plugin_)));
        if (const LilvPluginClass* c = lilv_plugin_get_class(plugin_))
            d.emplace_back("class", lilv_node_as_string(lilv_plugin_class_get_label(c)));
        std::string features;
        if (LilvNodes* required = lilv_plugin_get_required_features(plugin_)) {
            LILV_FOREACH (nodes, i, required)
                features += (features.empty() ? "" : " ") + std::string(lilv_node_as_uri(lilv_nodes_get(required, i)));
            lilv_nodes_free(required);
        }
        d.emplace_back("required features", features.empty() ? "none" : features);
        for (const Port& p : ports_) {
            // Control ports are left out here, as control inputs are already reachable as
            // parameters.
            if (p.kind != Port::Kind::AudioIn && p.kind != Port::Kind::AudioOut) continue;
            d.emplace_back(std::string(p.kind == Port::Kind::AudioIn ? "audio input " : "audio output ") +
                               std::to_string(p.index),
                           p.symbol + " \"" + p.name + "\"");
        }
        d.emplace_back("ui", ui_ ? std::string(lilv_node_as_uri(lilv_ui_get_uri(ui_))) + " (X11)" : "none this host shows");
        return d;
    }

    int32_t inputChannels() override { return static_cast<int32_t>(audioIn_.size()); }
    int32_t outputChannels() override { return static_cast<int32_t>(audioOut_.size()); }
    // The plug-in writes its latency into this port when it runs. Before the first run the value
    // is the port's default.
    int64_t latency() override {
        if (latencyPort_ < 0) return 0;
        const float v = ports_[static_cast<std::size_t>(latencyPort_)].value;
        // The port is a float, so it is rounded to whole frames: 127.6 gives 128. A NaN, infinite
        // or negative value counts as no latency.
        return std::isfinite(v) && v > 0.0f ? static_cast<int64_t>(std::llround(v)) : 0;
    }
    int64_t tail() override { return 0; }

    // An enumeration port whose scale points are "ambiX" and "FuMa" says
    // which B-format the inputs take (as Brisomel's Input Convention does);
    // LV2 has no other way to say it.
    BFormat bFormatInput() override {
        if (conventionPort_ < 0) return BFormat::Wxyz;
        const std::string label = scaleLabel(ports_[static_cast<std::size_t>(conventionPort_)]);
        // The label at the port's present value decides, so setting that parameter changes the
        // answer. A value that is on neither label counts as W X Y Z.
        return sameIgnoringCase(label, "ambiX") ? BFormat::Ambix : BFormat::Wxyz;
    }
    std::string bFormatBasis() override {
        if (conventionPort_ < 0) return "its ports say nothing of it; W X Y Z is assumed";
        const Port& p = ports_[static_cast<std::size_t>(conventionPort_)];
        return "its " + p.name + " port is at " + scaleLabel(p);
    }

    int32_t parameterCount() override { return static_cast<int32_t>(controls_.size()); }
    std::string parameterName(int32_t i) override { return valid(i) ? control(i).name : std::string(); }
    std::string parameterSymbol(int32_t i) override { return valid(i) ? control(i).symbol : std::string(); }
    std::string parameterUnit(int32_t i) override { return valid(i) ? control(i).unitSymbol : std::string(); }
    std::string parameterDisplay(int32_t i) override { return valid(i) ? display(control(i), control(i).value) : std::string(); }
    // Works out the text from the port's description alone. The base class would set the value and
    // put it back; here the live port value is not touched.
    std::string parameterDisplayAt(int32_t i, double normalised) override {
        return valid(i) ? display(control(i), plainOf(control(i), normalised)) : std::string();
    }
    double parameterValue(int32_t i) override { return valid(i) ? normalisedOf(control(i), control(i).value) : 0.0; }
    // Out-of-range values are refused, not clamped. The test is written as a negation so that NaN,
    // which fails both comparisons, is refused too.
    bool setParameter(int32_t i, double normalised) override {
        if (!valid(i) || !(normalised >= 0.0 && normalised <= 1.0)) return false;
        // The port is connected to this very field, so the plug-in reads the new value at its next
        // run without a further call.
        control(i).value = plainOf(control(i), normalised);
        return true;
    }
    // The plain value is stored directly, without a trip through the normalised form, so "90" on a
    // degree port is exactly 90.
    bool setParameterText(int32_t i, const std::string& text) override {
        float v = 0.0f;
        if (!valid(i) || !fromText(control(i), text, v)) return false;
        control(i).value = v;
        return true;
    }

    // ---- processing

    bool start(double rate, int32_t maxBlock, std::string& error) override {
        // The negated test also refuses a NaN rate.
        if (maxBlock < 1 || !(rate > 0.0)) {
            error = "bad sample rate or block size";
            return false;
        }
        // An instance still active from an earlier start() is deactivated first, so activate and
        // deactivate stay paired.
        stop();
        // LV2 fixes the sample rate when the instance is made, and the block limits were handed
        // over then as options. A change in either needs a new instance. load() makes one for
        // 48000 Hz and 4096 frames, so start(48000, 512) replaces it, while start(48000, 4096)
        // keeps it.
        if (!instance_ || rate != instanceRate_ || maxBlock != maxBlock_) {
            freeInstance();
            // Set before instantiate(), which sizes the buffers and the block-length options from
            // it.
            maxBlock_ = maxBlock;
            if (!instantiate(rate, error)) return false;
        }
        silence_.assign(static_cast<std::size_t>(maxBlock), 0.0f);
        // The buffers already have this size after instantiate(), so they are cleared in place and
        // the addresses given to the CV ports stay good.
        for (auto& b : cvBuffers_) b.assign(static_cast<std::size_t>(maxBlock), 0.0f);
        lilv_instance_activate(instance_);
        active_ = true;
        return true;
    }

    bool process(const float* const* inputs, float* const* outputs, int32_t frames) override {
        // More than maxBlock_ frames would run past the CV, silence and scratch buffers and break
        // the bounded block length promised to the plug-in. Zero frames are accepted: ports are
        // connected, but nothing runs.
        if (!active_ || frames < 0 || frames > maxBlock_) return false;
        // Audio ports are connected again for every block because the caller's buffers may move
        // between calls. Null `inputs` gives every input the same block of zeros; null `outputs`
        // sends each output to its own scratch buffer.
        for (std::size_t k = 0; k < audioIn_.size(); ++k)
            lilv_instance_connect_port(instance_, ports_[audioIn_[k]].index,
                                       const_cast<float*>(inputs ? inputs[k] : silence_.data()));
        for (std::size_t k = 0; k < audioOut_.size(); ++k)
            lilv_instance_connect_port(instance_, ports_[audioOut_[k]].index, outputs ? outputs[k] : scratchOut(k));
        // The previous run may have overwritten the atom headers, above all an output's announced
        // room, so they are renewed before each run.
        resetAtoms();
        if (frames > 0) lilv_instance_run(instance_, static_cast<uint32_t>(frames));
        return true;
    }

    // Does nothing when the plug-in is not active, so start() and freeInstance() can call it
    // without checking.
    void stop() override {
        if (!active_) return;
        lilv_instance_deactivate(instance_);
        active_ = false;
    }

    // ---- editor

    bool hasEditor() override { return ui_ != nullptr; }

    bool openEditor(unsigned long parent) override {
        // One editor at a time: an open one is cleaned up before its descriptor and handle are
        // replaced.
        closeEditor();
        if (!ui_) return false;
        const std::string binary = pathOfUri(lilv_node_as_uri(lilv_ui_get_binary_uri(ui_)));
        // LV2 passes bundle paths with a closing slash. Stripping first and adding one gives
        // exactly one, however the URI was written.
        const std::string bundle = withoutTrailingSlash(pathOfUri(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui_)))) + "/";
        // RTLD_NODELETE: a UI may leave threads or handlers behind that still point into its code.
        void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library) {
            const char* why = dlerror();
            std::fprintf(stderr, "LV2: cannot load the UI %s: %s\n", binary.c_str(), why ? why : "unknown error");
            return false;
        }
        // Recorded before the next steps can fail, so the destructor closes the library on every
        // path. Each opening adds a handle, which matches dlopen's reference count.
        uiLibraries_.push_back(library);
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        const char* uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui_));
        // A UI binary may hold several UIs, so the descriptor is picked by URI. A missing entry
        // point skips the loop, and the limit of 1024 ends it should the entry never answer null.
        for (uint32_t i = 0; entry && i < 1024 && !uiDescriptor_; ++i) {
            const LV2UI_Descriptor* d = entry(i);
            if (!d) break;
            if (d->URI && std::strcmp(d->URI, uiUri) == 0) uiDescriptor_ = d;
        }
        if (!uiDescriptor_ || !uiDescriptor_->instantiate) {
            std::fprintf(stderr, "LV2: %s has no UI %s\n", binary.c_str(), uiUri);
            uiDescriptor_ = nullptr;
            return false;
        }
        // Reset before instantiate() below, because a UI may call uiResize() from inside it;
        // clearing afterwards would lose that size.
        requestedWidth_ = requestedHeight_ = 0;
        uiClosed_ = false;
        // ui:parent carries the window id itself as the pointer's value, not the address of a
        // variable. These feature structs live on the stack for the length of the call, while the
        // resize, touch, URID and option data they point to are members and outlive it.
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch_};
        const LV2_Feature mapFeature{LV2_URID__map, urids_.mapFeature()};
        const LV2_Feature unmapFeature{LV2_URID__unmap, urids_.unmapFeature()};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, uiOptions_.data()};
        const LV2_Feature* features[] = {&parentFeature, &idleFeature,  &resizeFeature,  &touchFeature,
                                         &mapFeature,    &unmapFeature, &optionsFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        // `this` comes back as the controller in uiWrite(), possibly before this call returns and
        // uiHandle_ is set.
        uiHandle_ = uiDescriptor_->instantiate(uiDescriptor_, lilv_node_as_uri(lilv_plugin_get_uri(plugin_)),
                                               bundle.c_str(), &Lv2Hosted::uiWrite, this, &widget, features);
        if (!uiHandle_) {
            // The search loop above runs only while this is null, so it is cleared for the next
            // attempt.
            uiDescriptor_ = nullptr;
            return false;
        }
        // Both extension_data and the idle interface are optional. With idle_ null, idleEditor()
        // does nothing.
        idle_ = uiDescriptor_->extension_data
                    ? static_cast<const LV2UI_Idle_Interface*>(uiDescriptor_->extension_data(LV2_UI__idleInterface))
                    : nullptr;
        // The UI learns every control's value, as hosts tell it after instantiation.
        if (uiDescriptor_->port_event)
            for (const Port& p : ports_)
                if (p.kind == Port::Kind::ControlIn || p.kind == Port::Kind::ControlOut)
                    uiDescriptor_->port_event(uiHandle_, p.index, sizeof(float), 0, &p.value);
        return true;
    }

    // False until the UI has asked for a size through uiResize(); the host does not measure the
    // window itself.
    bool editorSize(int& width, int& height) override {
        if (!uiHandle_ || requestedWidth_ <= 0 || requestedHeight_ <= 0) return false;
        width = requestedWidth_;
        height = requestedHeight_;
        return true;
    }

    void idleEditor() override {
        if (!uiHandle_ || uiClosed_) return;
        // A result other than zero means the UI has closed. It is not idled again, but its handle
        // stays until closeEditor() cleans it up.
        if (idle_ && idle_->idle && idle_->idle(uiHandle_) != 0) uiClosed_ = true;
    }

    // Harmless when nothing is open, so openEditor() and the destructor call it freely. The
    // library stays open until the destructor, and the recorded edits are kept.
    void closeEditor() override {
        if (!uiHandle_) return;
        if (uiDescriptor_->cleanup) uiDescriptor_->cleanup(uiHandle_);
        uiHandle_ = nullptr;
        uiDescriptor_ = nullptr;
        idle_ = nullptr;
    }

    // Returns a copy of the whole log and does not clear it, so a later call repeats the earlier
    // events.
    std::vector<EditEvent> editEvents() override { return edits_; }

private:
    // The UI gets pointers to these two structs, and they point back here, so the object must not
    // move. create() keeps it on the heap.
    Lv2Hosted() {
        resize_.handle = this;
        resize_.ui_resize = &Lv2Hosted::uiResize;
        touch_.handle = this;
        touch_.touch = &Lv2Hosted::uiTouch;
    }

    // Picks the plug-in, checks it and makes a first instance. The order counts: features and
    // ports are judged from the description before the plug-in's own code runs, and instantiate()
    // needs the port list and buffers that readPorts() builds.
    bool load(const std::string& path, std::string& error) {
        world_ = lilv_world_new();
        if (!world_) {
            error = "lilv could not start";
            return false;
        }
        if (isBundleFolder(path)) {
            // This bundle, with the LV2 extensions' descriptions lilv knows of.
            lilv_world_load_specifications(world_);
            lilv_world_load_plugin_classes(world_);
            // The added slash is needed because lilv's bundle URIs end with one. Without it the
            // comparison below would match nothing.
            Node bundle(lilv_new_file_uri(world_, nullptr, (path + "/").c_str()));
            lilv_world_load_bundle(world_, bundle.node);
            const LilvPlugins* all = lilv_world_get_all_plugins(world_);
            std::vector<const LilvPlugin*> found;
            LILV_FOREACH (plugins, i, all) {
                const LilvPlugin* p = lilv_plugins_get(all, i);
                // Loading the specifications can bring in other bundles, so plug-ins are filtered
                // by the bundle they came from.
                if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle.node)) found.push_back(p);
            }
            if (found.empty()) {
                error = printable(path) + " is an LV2 bundle that describes no plug-in";
                return false;
            }
            // Picking one silently would be a guess, so the user is asked for a URI. At most 20
            // are listed to keep the message bounded.
            if (found.size() > 1) {
                error = printable(path) + " describes " + std::to_string(found.size()) + " plug-ins; give the URI of one:";
                for (std::size_t k = 0; k < found.size() && k < 20; ++k)
                    error += " " + std::string(lilv_node_as_uri(lilv_plugin_get_uri(found[k])));
                return false;
            }
            plugin_ = found[0];
        } else {
            // Reads the bundles on LV2_PATH, or in lilv's default folders when it is not set,
            // which is why the error below names whichever applied.
            lilv_world_load_all(world_);
            Node uri(lilv_new_uri(world_, path.c_str()));
            // lilv gives no node for text it does not accept as a URI, and that ends in the same
            // "no LV2 plug-in" message.
            plugin_ = uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri.node) : nullptr;
            if (!plugin_) {
                const char* lv2Path = std::getenv("LV2_PATH");
                error = "no LV2 plug-in " + printable(path) + " in " +
                        (lv2Path ? "LV2_PATH (" + printable(lv2Path) + ")"
                                 : std::string("the default LV2 folders (~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2)"));
                return false;
            }
        }
        // Done before the library, bundle and port lookups below, which rely on those facts being
        // present.
        if (!lilv_plugin_verify(plugin_)) {
            error = "the LV2 description of " + std::string(lilv_node_as_uri(lilv_plugin_get_uri(plugin_))) +
                    " is incomplete (a port, its binary or its name is missing)";
            return false;
        }
        binary_ = pathOfUri(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin_)));
        bundle_ = withoutTrailingSlash(pathOfUri(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin_))));
        if (!checkFeatures(error) || !readPorts(error)) return false;
        // Cannot fail the load: a plug-in without a usable UI just answers false to hasEditor().
        findUi();
        // The module is loaded once now, so a binary that cannot load is
        // reported here; start() makes the instance at the real rate.
        maxBlock_ = 4096;
        if (!instantiate(48000.0, error)) return false;
        return true;
    }

    bool checkFeatures(std::string& error) {
        // Keep this list in step with the features instantiate() passes. A name added here alone
        // would let in a plug-in that then does not get what it requires.
        static const char* const kOffered[] = {LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options,
                                               LV2_BUF_SIZE__boundedBlockLength};
        LilvNodes* required = lilv_plugin_get_required_features(plugin_);
        const std::string missing = required ? firstNotOffered(required, kOffered) : std::string();
        if (required) lilv_nodes_free(required);
        if (missing.empty()) return true;
        error = "the plug-in requires the LV2 feature " + printable(missing) + ", which this host does not offer";
        return false;
    }

    bool readPorts(std::string& error) {
        const uint32_t count = lilv_plugin_get_num_ports(plugin_);
        // Checked before three arrays of this size are allocated.
        if (count > 65536) {
            error = "the plug-in describes " + std::to_string(count) + " ports";
            return false;
        }
        // lilv fills in NaN where the description gives no minimum, maximum or default; the
        // isfinite() tests below replace those.
        std::vector<float> mins(count), maxs(count), defaults(count);
        lilv_plugin_get_port_ranges_float(plugin_, mins.data(), maxs.data(), defaults.data());
        Node audio(lilv_new_uri(world_, LV2_CORE__AudioPort)), controlClass(lilv_new_uri(world_, LV2_CORE__ControlPort));
        Node cv(lilv_new_uri(world_, LV2_CORE__CVPort)), atom(lilv_new_uri(world_, LV2_ATOM__AtomPort));
        Node input(lilv_new_uri(world_, LV2_CORE__InputPort)), output(lilv_new_uri(world_, LV2_CORE__OutputPort));
        Node optional(lilv_new_uri(world_, LV2_CORE__connectionOptional));
        Node integer(lilv_new_uri(world_, LV2_CORE__integer)), toggled(lilv_new_uri(world_, LV2_CORE__toggled));
        Node enumeration(lilv_new_uri(world_, LV2_CORE__enumeration));
        Node logarithmic(lilv_new_uri(world_, LV2_PORT_PROPS__logarithmic));
        Node unitProperty(lilv_new_uri(world_, LV2_UNITS__unit)), unitSymbol(lilv_new_uri(world_, LV2_UNITS__symbol));
        Node unitRender(lilv_new_uri(world_, LV2_UNITS__render));
        // Held in 64 bits so that -1 for "none" cannot collide with any port index.
        const int64_t latencyIndex =
            lilv_plugin_has_latency(plugin_) ? static_cast<int64_t>(lilv_plugin_get_latency_port_index(plugin_)) : -1;
        for (uint32_t index = 0; index < count; ++index) {
            const LilvPort* lp = lilv_plugin_get_port_by_index(plugin_, index);
            Port p;
            p.index = index;
            p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, lp));
            Node portName(lilv_port_get_name(plugin_, lp));
            p.name = portName ? portName.text() : p.symbol;
            const bool in = lilv_port_is_a(plugin_, lp, input.node);
            const bool out = lilv_port_is_a(plugin_, lp, output.node);
            // A port that is not an input is taken as an output for now. The check after this
            // chain refuses one that is neither, before its kind is used.
            if (lilv_port_is_a(plugin_, lp, audio.node)) p.kind = in ? Port::Kind::AudioIn : Port::Kind::AudioOut;
            else if (lilv_port_is_a(plugin_, lp, controlClass.node)) p.kind = in ? Port::Kind::ControlIn : Port::Kind::ControlOut;
            else if (lilv_port_is_a(plugin_, lp, cv.node)) p.kind = in ? Port::Kind::CvIn : Port::Kind::CvOut;
            else if (lilv_port_is_a(plugin_, lp, atom.node)) p.kind = in ? Port::Kind::AtomIn : Port::Kind::AtomOut;
            else if (!lilv_port_has_property(plugin_, lp, optional.node)) {
                error = "port " + std::to_string(index) + " (" + printable(p.symbol) +
                        ") is of a kind this host cannot connect";
                return false;
            }
            if (!in && !out && p.kind != Port::Kind::Unconnected) {
                error = "port " + std::to_string(index) + " (" + printable(p.symbol) + ") is neither input nor output";
                return false;
            }
            // A port without limits gets 0 to 1.
            p.min = std::isfinite(mins[index]) ? mins[index] : 0.0f;
            p.max = std::isfinite(maxs[index]) ? maxs[index] : 1.0f;
            // Without a default, the value in range nearest to zero is taken: 20 for 20 to 20000,
            // -10 for -60 to -10, 0 for -1 to 1.
            p.defaultValue = std::isfinite(defaults[index]) ? defaults[index] : std::min(std::max(0.0f, p.min), p.max);
            p.value = p.defaultValue;
            p.integer = lilv_port_has_property(plugin_, lp, integer.node);
            p.toggled = lilv_port_has_property(plugin_, lp, toggled.node);
            p.enumeration = lilv_port_has_property(plugin_, lp, enumeration.node);
            // The logarithmic scale divides by the minimum and takes the logarithm of max/min, so
            // it needs a positive minimum and a real range. A port marked logarithmic without
            // these is treated as linear.
            p.logarithmic = lilv_port_has_property(plugin_, lp, logarithmic.node) && p.min > 0.0f && p.max > p.min;
            if (LilvScalePoints* points = lilv_port_get_scale_points(plugin_, lp)) {
                LILV_FOREACH (scale_points, i, points) {
                    const LilvScalePoint* sp = lilv_scale_points_get(points, i);
                    const LilvNode* v = lilv_scale_point_get_value(sp);
                    // A scale point whose value is not a number cannot be matched to a port value,
                    // so it is left out.
                    if (!lilv_node_is_float(v) && !lilv_node_is_int(v)) continue;
                    p.scalePoints.push_back({lilv_node_as_float(v), lilv_node_as_string(lilv_scale_point_get_label(sp))});
                }
                lilv_scale_points_free(points);
                std::sort(p.scalePoints.begin(), p.scalePoints.end(),
                          [](const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
            }
            // A port names either a standard unit or describes one of its own. The symbol found in
            // the loaded data wins, then the built-in table, and if both fail the number is shown
            // bare.
            if (Node unit{lilv_port_get(plugin_, lp, unitProperty.node)}) {
                Node symbol(lilv_world_get(world_, unit.node, unitSymbol.node, nullptr));
                const char* standard = standardUnitSymbol(unit.text());
                p.unitSymbol = symbol ? symbol.text() : standard ? standard : std::string();
                if (!p.unitSymbol.empty()) p.unitWords.push_back(p.unitSymbol);
                // The words after the number in the unit's rendering ("%f dB", "%f%%").
                Node render(lilv_world_get(world_, unit.node, unitRender.node, nullptr));
                const std::string r = render.text();
                // The rendering is a printf-like pattern, and what follows the number becomes
                // another accepted word: "%f dB" gives "dB", and "%f%%" gives "%%", which is
                // reduced to "%".
                const std::size_t at = r.find("%f");
                if (at != std::string::npos) {
                    std::string after = trimmed(r.substr(at + 2));
                    for (std::size_t k = after.find("%%"); k != std::string::npos; k = after.find("%%")) after.replace(k, 2, "%");
                    if (!after.empty()) p.unitWords.push_back(after);
                }
                // The degree sign in UTF-8, so "90°" is taken as well as the unit's symbol.
                if (unit.text() == LV2_UNITS__degree) p.unitWords.push_back("\xC2\xB0");
            }
            const std::size_t at = ports_.size();
            // Control outputs stay in ports_ but are not parameters. CV and atom buffers are added
            // in port order, and instantiate() and resetAtoms() rely on that to pair the nth such
            // port with the nth buffer.
            switch (p.kind) {
                case Port::Kind::AudioIn: audioIn_.push_back(at); break;
                case Port::Kind::AudioOut: audioOut_.push_back(at); break;
                case Port::Kind::ControlIn: controls_.push_back(at); break;
                case Port::Kind::CvIn:
                case Port::Kind::CvOut: cvBuffers_.emplace_back(); break;
                case Port::Kind::AtomIn:
                // Counted in 8-byte words: 8192 / 8 = 1024.
                case Port::Kind::AtomOut: atomBuffers_.emplace_back(kAtomCapacity / sizeof(uint64_t), 0); break;
                default: break;
            }
            // The latency port counts only if it is a control output; otherwise latency() answers
            // 0.
            if (static_cast<int64_t>(index) == latencyIndex && p.kind == Port::Kind::ControlOut)
                latencyPort_ = static_cast<int32_t>(at);
            ports_.push_back(std::move(p));
        }
        for (std::size_t k = 0; k < controls_.size(); ++k) {
            const Port& p = ports_[controls_[k]];
            bool ambix = false, fuma = false;
            for (const ScalePoint& s : p.scalePoints) {
                ambix = ambix || sameIgnoringCase(s.label, "ambiX");
                fuma = fuma || sameIgnoringCase(s.label, "FuMa");
            }
            // Both labels are required, so a port that merely mentions one of them is not taken.
            // If several ports qualify, the last one wins.
            if (p.enumeration && ambix && fuma) conventionPort_ = static_cast<int32_t>(controls_[k]);
        }
        return true;
    }

    // The first X11 UI whose needs this host meets.
    void findUi() {
        Node x11(lilv_new_uri(world_, LV2_UI__X11UI));
        Node requiredFeature(lilv_new_uri(world_, LV2_CORE__requiredFeature));
        static const char* const kOffered[] = {LV2_UI__parent, LV2_UI__idleInterface, LV2_UI__resize,  LV2_UI__touch,
                                               LV2_URID__map,  LV2_URID__unmap,       LV2_OPTIONS__options,
                                               LV2_UI__noUserResize};
        LilvUIs* uis = lilv_plugin_get_uis(plugin_);
        LILV_FOREACH (uis, i, uis) {
            const LilvUI* ui = lilv_uis_get(uis, i);
            if (!lilv_ui_is_a(ui, x11.node)) continue;
            std::error_code ec;
            // A description can name a UI binary that is not on disk. Skipping it lets a later UI
            // be chosen and keeps hasEditor() honest.
            if (!fs::is_regular_file(pathOfUri(lilv_node_as_uri(lilv_ui_get_binary_uri(ui))), ec)) continue;
            // These are the UI's own required features, apart from the plug-in's. One that this
            // host does not offer rules out this UI but not the plug-in.
            LilvNodes* needs = lilv_world_find_nodes(world_, lilv_ui_get_uri(ui), requiredFeature.node, nullptr);
            const bool met = !needs || firstNotOffered(needs, kOffered).empty();
            if (needs) lilv_nodes_free(needs);
            if (met) {
                ui_ = ui;
                break;
            }
        }
        // Kept even when no UI was chosen, so the destructor frees the list either way.
        uis_ = uis;  // the UI records live as long as this list
    }

    // Overwrites instance_, so an old instance has to be freed first, as start() does. maxBlock_
    // must be set already: it sizes the buffers and is announced as the largest block.
    bool instantiate(double rate, std::string& error) {
        // The options hold addresses, not values, so what they point to is kept in members that
        // outlive this call. The UI's options use the same sample rate field.
        sampleRate_ = static_cast<float>(rate);
        minBlock_ = 1;
        maxBlockOption_ = maxBlock_;
        const LV2_URID atomFloat = urids_.map(LV2_ATOM__Float), atomInt = urids_.map(LV2_ATOM__Int);
        // The entry with key 0 and no value ends the array, as LV2 readers expect. The nominal
        // length is given as the maximum.
        options_ = {
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat, &sampleRate_},
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &minBlock_},
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &maxBlockOption_},
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt,
             &maxBlockOption_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        uiOptions_ = {
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat, &sampleRate_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature mapFeature{LV2_URID__map, urids_.mapFeature()};
        const LV2_Feature unmapFeature{LV2_URID__unmap, urids_.unmapFeature()};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, options_.data()};
        const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
        // Ended by a null pointer. These are the four features checkFeatures() accepts.
        const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
        instance_ = lilv_plugin_instantiate(plugin_, rate, features);
        if (!instance_) {
            error = "the LV2 plug-in " + std::string(lilv_node_as_uri(lilv_plugin_get_uri(plugin_))) +
                    " could not be instantiated from " + binary_;
            return false;
        }
        instanceRate_ = rate;
        // Every port but the audio ones once, to buffers that stay put.
        std::size_t cv = 0, atomIndex = 0;
        for (Port& p : ports_) {
            switch (p.kind) {
                case Port::Kind::ControlIn:
                case Port::Kind::ControlOut: lilv_instance_connect_port(instance_, p.index, &p.value); break;
                case Port::Kind::CvIn:
                case Port::Kind::CvOut:
                    // Resized before data() is taken, since a resize may move the storage. The
                    // counter advances once per CV port, in the order readPorts() added the
                    // buffers.
                    cvBuffers_[cv].assign(static_cast<std::size_t>(maxBlock_), 0.0f);
                    lilv_instance_connect_port(instance_, p.index, cvBuffers_[cv++].data());
                    break;
                case Port::Kind::AtomIn:
                case Port::Kind::AtomOut: lilv_instance_connect_port(instance_, p.index, atomBuffers_[atomIndex++].data()); break;
                case Port::Kind::Unconnected: lilv_instance_connect_port(instance_, p.index, nullptr); break;
                default: break;
            }
        }
        // One buffer per output, so channels do not overwrite each other when process() gets no
        // outputs.
        scratch_.assign(audioOut_.size(), std::vector<float>(static_cast<std::size_t>(maxBlock_), 0.0f));
        silence_.assign(static_cast<std::size_t>(maxBlock_), 0.0f);
        resetAtoms();
        return true;
    }

    // Deactivates before freeing, as LV2 requires, and leaves null behind so that a second call
    // does nothing.
    void freeInstance() {
        stop();
        if (instance_) lilv_instance_free(instance_);
        instance_ = nullptr;
    }

    // Input sequences empty, output sequences with their whole room, before every run.
    void resetAtoms() {
        const LV2_URID sequence = urids_.map(LV2_ATOM__Sequence), chunk = urids_.map(LV2_ATOM__Chunk);
        std::size_t atomIndex = 0;
        for (const Port& p : ports_) {
            if (p.kind != Port::Kind::AtomIn && p.kind != Port::Kind::AtomOut) continue;
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atomBuffers_[atomIndex++].data());
            if (p.kind == Port::Kind::AtomIn) {
                // An empty sequence is not size 0. The size leaves out the atom header but counts
                // the sequence's own body header, the unit and pad fields.
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequence;
                seq->body.unit = 0;
                seq->body.pad = 0;
            } else {
                // For an output, the size tells the plug-in how much it may write after the 8-byte
                // atom header: 8192 - 8 = 8184. The chunk type marks the space as not yet holding
                // a sequence.
                seq->atom.size = static_cast<uint32_t>(kAtomCapacity - sizeof(LV2_Atom));
                seq->atom.type = chunk;
            }
        }
    }

    float* scratchOut(std::size_t k) { return scratch_[k].data(); }

    bool valid(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(controls_.size()); }
    // Does not check the index, so valid() comes first. The reference is to the live port, and
    // writing its value changes what the plug-in reads.
    Port& control(int32_t i) { return ports_[controls_[static_cast<std::size_t>(i)]]; }

    static bool stepped(const Port& p) { return p.integer || p.enumeration || p.toggled; }

    // From 0..1 to the port's units. Linear from -60 to 0, 0.25 gives -45. Logarithmic from 20 to
    // 20000, 0.5 gives 20 * 1000^0.5, about 632.46. An integer port from 0 to 3 at 0.5 gives 1.5,
    // rounded to 2.
    static float plainOf(const Port& p, double normalised) {
        const double v = std::min(std::max(normalised, 0.0), 1.0);
        if (p.toggled) return v >= 0.5 ? p.max : p.min;
        double plain = p.logarithmic ? p.min * std::pow(static_cast<double>(p.max) / p.min, v)
                                     : p.min + v * (static_cast<double>(p.max) - p.min);
        if (stepped(p)) plain = std::round(plain);
        // Clamped once more because rounding, or the last digits of pow(), can step just past a
        // limit.
        return static_cast<float>(std::min(std::max(plain, static_cast<double>(p.min)), static_cast<double>(p.max)));
    }

    // The inverse of plainOf(): 632.46 between 20 and 20000 on a logarithmic port gives back 0.5.
    // A stepped port returns the step it landed on, so 0.5 on 0 to 3 became 2 and reads as 0.667.
    static double normalisedOf(const Port& p, float value) {
        // A port whose limits are equal would divide by zero, so it reads as 0.
        if (!(p.max > p.min) || !std::isfinite(value)) return 0.0;
        // Zero or less has no logarithm. The linear formula then gives a negative number, since
        // such a port's minimum is positive, and the clamp makes it 0.
        const double v = p.logarithmic && value > 0.0f
                             ? std::log(static_cast<double>(value) / p.min) / std::log(static_cast<double>(p.max) / p.min)
                             : (static_cast<double>(value) - p.min) / (static_cast<double>(p.max) - p.min);
        return std::min(std::max(v, 0.0), 1.0);
    }

    // Like display() for the current value, but without on/off or a unit when no label matches.
    static std::string scaleLabel(const Port& p) {
        for (const ScalePoint& s : p.scalePoints)
            if (s.value == p.value) return s.label;
        return numberText(p.value);
    }

    static std::string display(const Port& p, float value) {
        // An exact comparison, so a value between two points is shown as a number and not as the
        // nearest label.
        for (const ScalePoint& s : p.scalePoints)
            if (s.value == value) return s.label;
        if (p.toggled) return value > 0.0f ? "on" : "off";
        std::string text = numberText(value);
        if (!p.unitSymbol.empty()) {
            // A unit that starts with a letter is set apart by a space and a sign is not: "6 dB"
            // but "50%".
            const bool word = std::isalpha(static_cast<unsigned char>(p.unitSymbol[0])) != 0;
            text += (word ? " " : "") + p.unitSymbol;
        }
        return text;
    }

    // A scale point's label, on/off for a toggle, or a number followed by
    // nothing or by the port's unit; within the port's range.
    static bool fromText(const Port& p, const std::string& typed, float& out) {
        const std::string text = trimmed(typed);
        // Labels are tried before numbers, so a label that looks like a number means its own
        // point's value.
        for (const ScalePoint& s : p.scalePoints)
            if (sameIgnoringCase(s.label, text)) {
                out = s.value;
                return true;
            }
        if (p.toggled) {
            for (const char* on : {"on", "true", "yes"})
                if (sameIgnoringCase(text, on)) return out = p.max, true;
            for (const char* off : {"off", "false", "no"})
                if (sameIgnoringCase(text, off)) return out = p.min, true;
        }
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // Refuses text that does not start with a number, a number out of double's range, and
        // "inf" or "nan", which strtod() accepts.
        if (end == text.c_str() || errno != 0 || !std::isfinite(v)) return false;
        // For "6 dB" the number is 6 and the rest is "dB", which must be one of the port's unit
        // words. "6 Hz" on that port is refused, not read as 6.
        const std::string rest = trimmed(end);
        bool unitOk = rest.empty();
        for (const std::string& w : p.unitWords) unitOk = unitOk || sameIgnoringCase(rest, w);
        if (!unitOk) return false;
        // Typed values outside the range are refused where plainOf() would clamp, so a typing
        // mistake is reported and not bent into a limit.
        if (v < p.min || v > p.max) return false;
        // 2.5 on an integer port is refused, not rounded.
        if (stepped(p) && v != std::round(v)) return false;
        out = static_cast<float>(v);
        return true;
    }

    // ---- the UI's calls into the host

    static void uiWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        auto* self = static_cast<Lv2Hosted*>(controller);
        // Protocol 0 means one plain float. Messages in other protocols, such as atom events, are
        // dropped.
        if (protocol != 0 || size != sizeof(float) || !buffer) return;
        // The UI speaks in port indices and the host in parameter indices, so the position in
        // controls_ is looked up: if ports 0 to 3 are audio and port 4 is the first control, port
        // 4 is parameter 0. Writes to anything but a control input find no match and are ignored.
        for (std::size_t k = 0; k < self->controls_.size(); ++k) {
            Port& p = self->ports_[self->controls_[k]];
            if (p.index != port) continue;
            // Stored in the connected buffer, so the plug-in sees the edit at its next run. memcpy
            // is used because the UI's pointer need not be aligned for a float.
            std::memcpy(&p.value, buffer, sizeof(float));
            self->note(EditEvent::Kind::Change, static_cast<int32_t>(k), normalisedOf(p, p.value));
            return;
        }
    }

    // Just notes the wish and answers 0 for success. The window is not resized here; the size is
    // read later through editorSize().
    static int uiResize(LV2UI_Feature_Handle handle, int width, int height) {
        auto* self = static_cast<Lv2Hosted*>(handle);
        self->requestedWidth_ = width;
        self->requestedHeight_ = height;
        return 0;
    }

    // Marks the start or end of a drag. The 0.0 is a filler, since the value has meaning for
    // Change events alone.
    static void uiTouch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        auto* self = static_cast<Lv2Hosted*>(handle);
        for (std::size_t k = 0; k < self->controls_.size(); ++k)
            if (self->ports_[self->controls_[k]].index == port)
                self->note(grabbed ? EditEvent::Kind::Begin : EditEvent::Kind::End, static_cast<int32_t>(k), 0.0);
    }

    void note(EditEvent::Kind kind, int32_t index, double value) {
        // Bounds the log's memory in a long session: once it is full, new events are dropped and
        // the earliest are kept.
        if (edits_.size() < 100000) edits_.push_back(EditEvent{kind, index, value});
    }

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvUIs* uis_ = nullptr;
    const LilvUI* ui_ = nullptr;
    LilvInstance* instance_ = nullptr;
    // The rate the present instance was made for, which start() compares with the one asked for.
    double instanceRate_ = 0.0;
    bool active_ = false;
    std::string binary_, bundle_;
    UridMap urids_;

    // Must not grow or move after instantiate(): the plug-in holds the address of each control
    // port's value field.
    std::vector<Port> ports_;
    std::vector<std::size_t> audioIn_, audioOut_, controls_;  // into ports_
    // -1 means the plug-in has no such port.
    int32_t latencyPort_ = -1, conventionPort_ = -1;          // into ports_
    std::vector<std::vector<float>> cvBuffers_, scratch_;
    std::vector<std::vector<uint64_t>> atomBuffers_;  // 8-byte aligned, as atoms are
    std::vector<float> silence_;
    int32_t maxBlock_ = 0;

    float sampleRate_ = 48000.0f;
    int32_t minBlock_ = 1, maxBlockOption_ = 0;
    std::vector<LV2_Options_Option> options_, uiOptions_;

    std::vector<void*> uiLibraries_;
    const LV2UI_Descriptor* uiDescriptor_ = nullptr;
    LV2UI_Handle uiHandle_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    int requestedWidth_ = 0, requestedHeight_ = 0;
    bool uiClosed_ = false;
    std::vector<EditEvent> edits_;
};

// A URI is claimed by its form alone, and whether such a plug-in exists is found out in load().
// The claim of 10 beats a format of last resort, which answers 1.
int claimLv2(const std::string& path) { return isBundleFolder(path) || (path[0] != '/' && isUri(path)) ? 10 : 0; }

std::unique_ptr<HostedPlugin> openLv2(const std::string& path, std::string& error) {
    return Lv2Hosted::create(path, error);
}

}  // namespace

}  // namespace hostplug

// Runs while statics are initialised, before main(), so the format is in the registry by the time
// a command calls open(). The two functions sit in an unnamed namespace, so they can be named
// through hostplug:: in this source alone.
BRISOMEL_PLUGIN_FORMAT(lv2, "LV2", hostplug::claimLv2, hostplug::openLv2);

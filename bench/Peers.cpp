// Loading and running the LADSPA peers for the benchmarks.
#include "Peers.h"

#include <dlfcn.h>

namespace peers {

// Each early return destroys the half-built object, and the destructor releases whatever had been
// obtained by then.
std::unique_ptr<LadspaPlugin> LadspaPlugin::load(const std::string& library, const std::string& label, double rate,
                                                 std::string& error) {
    std::unique_ptr<LadspaPlugin> plugin(new LadspaPlugin);
    // RTLD_NOW resolves functions at load, so a missing symbol fails here and not in the middle of
    // a run. RTLD_LOCAL keeps the libraries' identically named entry points apart.
    plugin->library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin->library_) {
        error = dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(plugin->library_, "ladspa_descriptor"));
    if (!entry) {
        error = library + ": no ladspa_descriptor";
        return nullptr;
    }
    // A library numbers its descriptors from zero and ends the list with null, so the search needs
    // no count.
    for (unsigned long i = 0;; ++i) {
        const LADSPA_Descriptor* d = entry(i);
        if (!d) break;
        if (label == d->Label) {
            plugin->descriptor_ = d;
            break;
        }
    }
    if (!plugin->descriptor_) {
        error = library + ": no plug-in labelled " + label;
        return nullptr;
    }
    plugin->handle_ = plugin->descriptor_->instantiate(plugin->descriptor_, static_cast<unsigned long>(rate));
    if (!plugin->handle_) {
        error = label + ": instantiate failed";
        return nullptr;
    }
    // There is a slot for every port, audio ones included, so a port number indexes the array
    // directly. The plug-in keeps the addresses connected below, so the array must not be resized
    // afterwards. Controls start at 0, not at any default the descriptor hints at.
    plugin->controls_.assign(plugin->descriptor_->PortCount, 0.0f);
    // Every control port starts connected to its own slot.
    for (unsigned long p = 0; p < plugin->descriptor_->PortCount; ++p)
        if (LADSPA_IS_PORT_CONTROL(plugin->descriptor_->PortDescriptors[p]))
            plugin->descriptor_->connect_port(plugin->handle_, p, &plugin->controls_[p]);
    return plugin;
}

// The order matters: deactivate comes before cleanup, and the library is closed last because the
// descriptor and its functions live in it.
LadspaPlugin::~LadspaPlugin() {
    if (descriptor_ && handle_) {
        if (active_ && descriptor_->deactivate) descriptor_->deactivate(handle_);
        descriptor_->cleanup(handle_);
    }
    if (library_) dlclose(library_);
}

// The name must match exactly; -1 means that no port has it.
int LadspaPlugin::portIndex(const std::string& port) const {
    for (unsigned long p = 0; p < descriptor_->PortCount; ++p)
        if (port == descriptor_->PortNames[p]) return static_cast<int>(p);
    return -1;
}

// The plug-in keeps the pointer, so the buffer must stay valid for every run until the port is
// connected elsewhere. Connecting a control port here detaches it from its slot, and setControl
// then no longer reaches it.
bool LadspaPlugin::connect(const std::string& port, LADSPA_Data* buffer) {
    const int p = portIndex(port);
    if (p < 0) return false;
    descriptor_->connect_port(handle_, static_cast<unsigned long>(p), buffer);
    return true;
}

bool LadspaPlugin::setControl(const std::string& port, LADSPA_Data value) {
    const int p = portIndex(port);
    if (p < 0 || !LADSPA_IS_PORT_CONTROL(descriptor_->PortDescriptors[p])) return false;
    // No reconnection is needed: the port already points at this slot, and the plug-in reads the
    // new value when it next runs.
    controls_[p] = value;
    return true;
}

void LadspaPlugin::activate() {
    // LADSPA lets a plug-in leave activate null; it still counts as active, and the destructor
    // tests deactivate separately.
    if (descriptor_->activate) descriptor_->activate(handle_);
    active_ = true;
}

std::unique_ptr<AmbChain> AmbChain::create(const std::string& ladspaDir, int maxFrames, double rotateDegrees,
                                           std::string& error) {
    std::unique_ptr<AmbChain> chain(new AmbChain);
    chain->rotator_ = LadspaPlugin::load(ladspaDir + "/ambisonic1.so", "Ambisonics-11-rotator", 48000.0, error);
    if (!chain->rotator_) return nullptr;
    chain->microphone_ = LadspaPlugin::load(ladspaDir + "/ambisonic0.so", "Virtualmic", 48000.0, error);
    if (!chain->microphone_) return nullptr;
    // These buffers hold maxFrames samples per channel, so process must not be given more frames
    // than that.
    for (auto& channel : chain->turned_) channel.assign(maxFrames, 0.0f);
    // The same picture as Brisomel's rotate row: the field turned, then a
    // cardioid pair at +-45 degrees (90 degrees between the microphones).
    bool ok = chain->rotator_->setControl("Angle", static_cast<LADSPA_Data>(rotateDegrees));
    // Once one control fails, the rest are skipped, and a single message covers them all.
    ok = ok && chain->microphone_->setControl("Elevation", 0.0f);
    ok = ok && chain->microphone_->setControl("Azimuth", 0.0f);
    ok = ok && chain->microphone_->setControl("Angle", 90.0f);
    ok = ok && chain->microphone_->setControl("Polar", 0.5f);
    if (!ok) {
        error = "amb-plugins: a control port is missing";
        return nullptr;
    }
    chain->rotator_->activate();
    chain->microphone_->activate();
    return chain;
}

void AmbChain::process(float* const* inputs, float* left, float* right, int frames) {
    // Ports are connected again only when the host's buffers move, as a
    // LADSPA host does; the intermediate field stays connected.
    static const char* const in[4] = {"In-W", "In-X", "In-Y", "In-Z"};
    static const char* const out[4] = {"Out-W", "Out-X", "Out-Y", "Out-Z"};
    if (!connected_) {
        for (int c = 0; c < 4; ++c) {
            // The same buffer is the rotator's output and the microphone's input, so the field
            // passes between them without a copy.
            rotator_->connect(out[c], turned_[c].data());
            microphone_->connect(in[c], turned_[c].data());
        }
        connected_ = true;
    }
    for (int c = 0; c < 4; ++c) {
        // Only addresses are compared. A host that reuses its buffers causes no reconnection after
        // the first block, though their contents change.
        if (inputs[c] != lastInputs_[c]) {
            rotator_->connect(in[c], inputs[c]);
            lastInputs_[c] = inputs[c];
        }
    }
    if (left != lastLeft_ || right != lastRight_) {
        microphone_->connect("Out-L", left);
        microphone_->connect("Out-R", right);
        lastLeft_ = left;
        lastRight_ = right;
    }
    // The rotator must run first, since the microphone reads the field it has just written; the
    // other way round it would hear the previous block.
    rotator_->run(static_cast<unsigned long>(frames));
    microphone_->run(static_cast<unsigned long>(frames));
}

}  // namespace peers

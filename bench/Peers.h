// The peers the benchmarks set beside Brisomel: amb-plugins' first-order
// rotator followed by its virtual stereo microphone (LADSPA), and the IEM
// SceneRotator at first order (VST 2.4, through vsthost).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ladspa.h>

#include "PluginHost.h"

namespace peers {

// One LADSPA plug-in instance, its ports found by name.
class LadspaPlugin {
public:
    // Loads `library` and instantiates the plug-in labelled `label`; on
    // failure returns null and says why.
    static std::unique_ptr<LadspaPlugin> load(const std::string& library, const std::string& label, double rate,
                                              std::string& error);
    ~LadspaPlugin();
    LadspaPlugin(const LadspaPlugin&) = delete;
    LadspaPlugin& operator=(const LadspaPlugin&) = delete;

    // Connects an audio port, or sets a control port to a value the
    // instance keeps.  False if no port has that name.
    bool connect(const std::string& port, LADSPA_Data* buffer);
    bool setControl(const std::string& port, LADSPA_Data value);
    void activate();
    void run(unsigned long frames) { descriptor_->run(handle_, frames); }

private:
    LadspaPlugin() = default;
    int portIndex(const std::string& port) const;

    void* library_ = nullptr;
    const LADSPA_Descriptor* descriptor_ = nullptr;
    LADSPA_Handle handle_ = nullptr;
    bool active_ = false;
    std::vector<LADSPA_Data> controls_;  // one slot per port
};

// amb-plugins: "AMB order 1,1 rotator" into "Virtual stereo microphone".
class AmbChain {
public:
    static std::unique_ptr<AmbChain> create(const std::string& ladspaDir, int maxFrames, double rotateDegrees,
                                            std::string& error);
    // Four B-format inputs (W, X, Y, Z) to left and right.
    void process(float* const* inputs, float* left, float* right, int frames);

private:
    std::unique_ptr<LadspaPlugin> rotator_;
    std::unique_ptr<LadspaPlugin> microphone_;
    std::vector<float> turned_[4];
    bool connected_ = false;
    const float* lastInputs_[4] = {};
    const float* lastLeft_ = nullptr;
    const float* lastRight_ = nullptr;
};

}  // namespace peers

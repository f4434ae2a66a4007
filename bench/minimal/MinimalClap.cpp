// The smallest CLAP plug-in of Brisomel's shape, the scanning bench's
// reference: clap_entry, one plug-in with four inputs and two outputs, one
// parameter, no editor.  Its output is the first input times the parameter.
#include <cstring>

#include "ClapAbi.h"

namespace {

using namespace clapabi;

// One allocation holds both the struct the host sees and the plug-in's own state. create makes it
// and destroy deletes it, so the host's Plugin pointer is valid just between those two calls.
struct Instance {
    Plugin plugin;
    double gain = 1.0;
};

// The closing null marks the end of the list, since no count travels with it.
const char* const kFeatures[] = {kFeatureAudioEffect, nullptr};
const PluginDescriptor kDescriptor = {{1, 2, 0}, "bench.minimal", "Minimal", "bench", "", "", "", "1.0.0", "",
                                      kFeatures};

// Works only on a Plugin filled in by create, which stores the Instance's address in plugin_data.
Instance* self(const Plugin* p) { return static_cast<Instance*>(p->plugin_data); }

uint32_t portCount(const Plugin*, bool) { return 1; }
// One port per direction, so any index above 0 is refused. The two ids differ (0 in, 1 out), and
// the channel counts must cover what process touches.
bool portGet(const Plugin*, uint32_t index, bool input, AudioPortInfo* info) {
    if (index != 0) return false;
    std::memset(info, 0, sizeof *info);
    info->id = input ? 0 : 1;
    std::strcpy(info->name, input ? "in" : "out");
    info->flags = kAudioPortIsMain;
    info->channel_count = input ? 4 : 2;
    info->port_type = nullptr;
    // Declares that input and output do not share buffers. process finishes output 0 before it
    // starts output 1, both from the same input channel: with a shared buffer and a gain of 0.5,
    // output 1 would come out at 0.25.
    info->in_place_pair = kInvalidId;
    return true;
}
const PluginAudioPorts kPorts = {portCount, portGet};

uint32_t paramCount(const Plugin*) { return 1; }
bool paramInfo(const Plugin*, uint32_t index, ParamInfo* info) {
    if (index != 0) return false;
    // The zero fill also supplies the id 0, which paramValue checks for, and the minimum of 0.0.
    std::memset(info, 0, sizeof *info);
    info->flags = kParamIsAutomatable;
    std::strcpy(info->name, "Gain");
    info->max_value = 1.0;
    info->default_value = 1.0;
    return true;
}
bool paramValue(const Plugin* p, Id id, double* value) {
    if (id != 0) return false;
    *value = self(p)->gain;
    return true;
}
bool paramText(const Plugin*, Id, double, char* out, uint32_t size) {
    // With a size of 0 there is no room even for the terminator, so nothing is written.
    if (size) out[0] = '\0';
    return true;
}
bool paramParse(const Plugin*, Id, const char*, double*) { return false; }
void paramFlush(const Plugin*, const InputEvents*, const OutputEvents*) {}
const PluginParams kParams = {paramCount, paramInfo, paramValue, paramText, paramParse, paramFlush};

bool init(const Plugin*) { return true; }
void destroy(const Plugin* p) { delete self(p); }
bool activate(const Plugin*, double, uint32_t, uint32_t) { return true; }
void deactivate(const Plugin*) {}
bool start(const Plugin*) { return true; }
void stop(const Plugin*) {}
void reset(const Plugin*) {}
int32_t process(const Plugin* p, const Process* process) {
    const float* in = process->audio_inputs[0].data32[0];
    // Read once, so the whole block uses one gain.
    const float g = static_cast<float>(self(p)->gain);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < process->frames_count; ++i) process->audio_outputs[0].data32[c][i] = g * in[i];
    return 1;  // continue
}
const void* extension(const Plugin*, const char* id) {
    if (std::strcmp(id, kExtAudioPorts) == 0) return &kPorts;
    if (std::strcmp(id, kExtParams) == 0) return &kParams;
    return nullptr;
}
void onMainThread(const Plugin*) {}

uint32_t count(const PluginFactory*) { return 1; }
const PluginDescriptor* descriptor(const PluginFactory*, uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }
const Plugin* create(const PluginFactory*, const Host*, const char* id) {
    if (std::strcmp(id, kDescriptor.id) != 0) return nullptr;
    Instance* instance = new Instance();
    // The second field is plugin_data: self and destroy get back to the Instance through it. The
    // functions follow in the order of the ABI struct.
    instance->plugin = {&kDescriptor, instance, init, destroy, activate, deactivate, start, stop, reset, process,
                        extension, onMainThread};
    return &instance->plugin;
}
const PluginFactory kFactory = {count, descriptor, create};

bool entryInit(const char*) { return true; }
void entryDeinit() {}
const void* factory(const char* id) { return std::strcmp(id, kPluginFactoryId) == 0 ? &kFactory : nullptr; }

}  // namespace

// A const at namespace scope would have internal linkage by default; extern "C" makes it external
// and unmangled, and the visibility attribute keeps it exported so that a host can look it up by
// name.
extern "C" __attribute__((visibility("default"))) const PluginEntry clap_entry = {{1, 2, 0}, entryInit, entryDeinit,
                                                                                  factory};

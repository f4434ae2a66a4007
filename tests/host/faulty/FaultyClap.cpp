// A CLAP plug-in that misbehaves as BRISOMEL_FAKE_FAULT asks (see Faults.h):
//
//   start-fails-no-deactivate      start_processing answers false; deactivate is NULL
//   no-start-processing-no-deactivate   start_processing and deactivate are NULL
//   plugin-count-max               the factory claims 2^32 - 1 plug-ins, every descriptor NULL
//   activate-hangs                 activate never returns
//   process-hangs                  the third process call never returns
//   status-77                      process answers 77 from its second call on
//   status-error                   process answers CLAP_PROCESS_ERROR from its second call on
//
// Built on the plug-in side's own reading of CLAP (platform/clap).  Four
// inputs, two outputs, no parameters; output k = input k.
#include "ClapAbi.h"
#include "Faults.h"

#include <cstring>

namespace {

using namespace clapabi;

// The host reads clap_entry, asks getFactory for the factory, and create hands out the one static
// gPlugin, whose table of functions the host calls from then on. Faults act in three places: the
// factory's answers, the table entries create sets to null, and the bodies of activate,
// startProcessing and process. Each of these asks the environment again when it is called. The
// object, its table and the call count belong to the module, so a second create returns the same
// object with its count carried on.
const char* const kFeatures[] = {"audio-effect", nullptr};
const PluginDescriptor kDescriptor = {{kVersionMajor, kVersionMinor, kVersionRevision},
                                      "org.brisomel.test.faulty",
                                      "Faulty",
                                      "Brisomel tests",
                                      "",
                                      "",
                                      "",
                                      "1.0.0",
                                      "misbehaves on request",
                                      kFeatures};

// Neither activate, reset nor create sets this back, so calls are counted from the loading of the
// module.
int gProcessCalls = 0;

bool init(const Plugin*) { return true; }
void destroy(const Plugin*) {}
bool activate(const Plugin*, double, uint32_t, uint32_t) {
    if (faulty::fault("activate-hangs")) faulty::hang();
    return true;
}
void deactivate(const Plugin*) {}
bool startProcessing(const Plugin*) { return !faulty::fault("start-fails-no-deactivate"); }
void stopProcessing(const Plugin*) {}
void reset(const Plugin*) {}

int32_t process(const Plugin*, const Process* p) {
    ++gProcessCalls;
    if (faulty::fault("process-hangs") && gProcessCalls == faulty::kHangingCall) faulty::hang();
    // The count has already gone up, so call 1 passes audio, and calls from 2 on return here
    // before the outputs are written.
    if (gProcessCalls >= 2 && faulty::fault("status-77")) return 77;
    if (gProcessCalls >= 2 && faulty::fault("status-error")) return kProcessError;
    // Without an input port passThrough gets null and 0 channels, and fills the outputs with
    // silence.
    const bool hasIn = p->audio_inputs_count > 0 && p->audio_inputs;
    const bool hasOut = p->audio_outputs_count > 0 && p->audio_outputs;
    if (hasOut)
        faulty::passThrough(hasIn ? p->audio_inputs[0].data32 : nullptr, hasIn ? p->audio_inputs[0].channel_count : 0,
                            p->audio_outputs[0].data32, p->audio_outputs[0].channel_count, p->frames_count);
    return kProcessContinue;
}

uint32_t portCount(const Plugin*, bool) { return 1; }
bool portGet(const Plugin*, uint32_t index, bool input, AudioPortInfo* info) {
    if (index != 0 || !info) return false;
    std::memset(info, 0, sizeof *info);
    info->id = input ? 0 : 1;
    std::strcpy(info->name, input ? "In" : "Out");
    info->flags = kAudioPortIsMain;
    info->channel_count = input ? faulty::kInputs : faulty::kOutputs;
    info->port_type = nullptr;
    // Neither port is offered as the in-place partner of the other.
    info->in_place_pair = kInvalidId;
    return true;
}
const PluginAudioPorts kPorts = {portCount, portGet};

const void* extension(const Plugin*, const char* id) {
    if (id && std::strcmp(id, kExtAudioPorts) == 0) return &kPorts;
    return nullptr;
}
void onMainThread(const Plugin*) {}

// Not const, because create removes entries from it.
Plugin gPlugin = {&kDescriptor, nullptr, init, destroy, activate, deactivate, startProcessing,
                  stopProcessing, reset, process, extension, onMainThread};

// Only count and descriptor obey this fault: create, asked for the right id, still returns the
// plug-in.
uint32_t count(const PluginFactory*) { return faulty::fault("plugin-count-max") ? 0xFFFFFFFFu : 1u; }
const PluginDescriptor* descriptor(const PluginFactory*, uint32_t index) {
    if (faulty::fault("plugin-count-max")) return nullptr;
    return index == 0 ? &kDescriptor : nullptr;
}
const Plugin* create(const PluginFactory*, const Host*, const char* id) {
    if (!id || std::strcmp(id, kDescriptor.id) != 0) return nullptr;
    const bool noStart = faulty::fault("no-start-processing-no-deactivate");
    if (noStart) gPlugin.start_processing = nullptr;
    // Under start-fails-no-deactivate only this entry goes; start_processing has to stay to answer
    // false.
    if (noStart || faulty::fault("start-fails-no-deactivate")) gPlugin.deactivate = nullptr;
    return &gPlugin;
}
const PluginFactory kFactory = {count, descriptor, create};

bool entryInit(const char*) { return true; }
void entryDeinit() {}
const void* getFactory(const char* id) {
    return id && std::strcmp(id, kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace

// The host looks this symbol up by name, so it needs C linkage and must stay visible when a build
// hides symbols by default.
extern "C" __attribute__((visibility("default"))) const clapabi::PluginEntry clap_entry = {
    {clapabi::kVersionMajor, clapabi::kVersionMinor, clapabi::kVersionRevision}, entryInit, entryDeinit, getFactory};

// An LV2 plug-in that misbehaves as BRISOMEL_FAKE_FAULT asks (see Faults.h):
//
//   process-hangs   the third run call never returns
//
// Four audio inputs (ports 0-3), two audio outputs (4, 5); output k = input k.
// Its bundle, FaultyLv2.lv2/, is written by tests/host/CMakeLists.txt.
#include "Faults.h"

#include <lv2/core/lv2.h>

#include <new>

namespace {

constexpr const char* kUri = "urn:brisomel:test:faulty";

struct Instance {
    const float* in[faulty::kInputs] = {};
    float* out[faulty::kOutputs] = {};
    int runCalls = 0;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
    return new (std::nothrow) Instance;
}

void connect(LV2_Handle handle, uint32_t port, void* data) {
    auto* self = static_cast<Instance*>(handle);
    if (port < faulty::kInputs) self->in[port] = static_cast<const float*>(data);
    else if (port < faulty::kInputs + faulty::kOutputs) self->out[port - faulty::kInputs] = static_cast<float*>(data);
}

void activate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t frames) {
    auto* self = static_cast<Instance*>(handle);
    ++self->runCalls;
    if (faulty::fault("process-hangs") && self->runCalls == faulty::kHangingCall) faulty::hang();
    faulty::passThrough(self->in, faulty::kInputs, self->out, faulty::kOutputs, frames);
}

void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kUri, instantiate, connect, activate, run, deactivate, cleanup, extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }

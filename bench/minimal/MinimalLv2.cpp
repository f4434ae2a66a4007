// The smallest LV2 plug-in of Brisomel's shape, the scanning bench's
// reference: four audio inputs, two outputs, one control, no UI.
#include <lv2/core/lv2.h>

#include <new>

namespace {

// Holds the host's buffer addresses without owning them. connect fills them in, one port per call,
// and the audio pointers must be set before run handles any frames.
struct Instance {
    const float* in[4] = {};
    float* out[2] = {};
    const float* gain = nullptr;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
    // A failed allocation comes back as null, which tells the host that instantiation failed,
    // instead of an exception crossing the C interface.
    return new (std::nothrow) Instance();
}
void connect(LV2_Handle h, uint32_t port, void* data) {
    Instance* s = static_cast<Instance*>(h);
    // Ports 0 to 3 are inputs, 4 and 5 outputs, 6 the control: port 5 lands in out[1]. Higher
    // numbers are ignored.
    if (port < 4) s->in[port] = static_cast<const float*>(data);
    else if (port < 6) s->out[port - 4] = static_cast<float*>(data);
    else if (port == 6) s->gain = static_cast<const float*>(data);
}
void activate(LV2_Handle) {}
void run(LV2_Handle h, uint32_t frames) {
    Instance* s = static_cast<Instance*>(h);
    // An unconnected control counts as unity gain.
    const float g = s->gain ? *s->gain : 1.0f;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i) s->out[c][i] = g * s->in[0][i];
}
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete static_cast<Instance*>(h); }
const void* extension(const char*) { return nullptr; }
const LV2_Descriptor kDescriptor = {"urn:bench:minimal", instantiate, connect, activate, run, deactivate, cleanup,
                                    extension};

}  // namespace

// The host counts up from 0 until it gets null, so index 1 ends the list.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }

// A VST 2.4 plug-in that misbehaves as BRISOMEL_FAKE_FAULT asks (see Faults.h):
//
//   process-hangs   the third processReplacing call never returns
//   slow-process    every processReplacing call takes 5 ms
//
// Built on the plug-in side's own records (platform/vst2).  Four inputs, two
// outputs, no parameters; output k = input k.
#include "Faults.h"
#include "Vst2Abi.h"

#include <cstring>

namespace {

AEffect gEffect;
int gProcessCalls = 0;

intptr_t dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
        case vst2::kEffGetVstVersion: return vst2::kInterfaceVersion;
        case vst2::kEffGetEffectName:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "Faulty");
            return 1;
        default: return 0;
    }
}

void processReplacing(AEffect*, float** inputs, float** outputs, int32_t frames) {
    ++gProcessCalls;
    if (faulty::fault("process-hangs") && gProcessCalls == faulty::kHangingCall) faulty::hang();
    if (faulty::fault("slow-process")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    faulty::passThrough(inputs, faulty::kInputs, outputs, faulty::kOutputs, static_cast<uint32_t>(frames));
}

void setParameter(AEffect*, int32_t, float) {}
float getParameter(AEffect*, int32_t) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    std::memset(&gEffect, 0, sizeof gEffect);
    gEffect.magic = vst2::kEffectMagic;
    gEffect.dispatcher = dispatcher;
    gEffect.setParameter = setParameter;
    gEffect.getParameter = getParameter;
    gEffect.numPrograms = 0;
    gEffect.numParams = 0;
    gEffect.numInputs = static_cast<int32_t>(faulty::kInputs);
    gEffect.numOutputs = static_cast<int32_t>(faulty::kOutputs);
    gEffect.flags = vst2::kFlagCanReplacing;
    gEffect.uniqueID = vst2::fourCharCode('F', 'l', 't', 'y');
    gEffect.version = 1;
    gEffect.processReplacing = processReplacing;
    return &gEffect;
}

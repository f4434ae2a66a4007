// The module's exported entry, under both names hosts look for.  It checks
// that a host is there, lets the plug-in create its effect and hands the
// host the effect's AEffect record.
#include <new>

#include "AudioEffectX.h"

namespace vst2 {

AEffect* createEffectForHost(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    // A host that answers 0 to the version question is not one we can serve.
    if (audioMaster(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    // No exception may cross into the host, which may not even be C++.
    try {
        AudioEffect* effect = createEffectInstance(audioMaster);
        if (!effect) return nullptr;
        AEffect* record = effect->getAeffect();
        // The record's version field mirrors the vendor version, as hosts
        // that show it expect.
        record->version =
            static_cast<int32_t>(record->dispatcher(record, vst2::kEffGetVendorVersion, 0, 0, nullptr, 0.0f));
        return record;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vst2

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return vst2::createEffectForHost(audioMaster);
}

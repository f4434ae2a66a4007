// A deliberately minimal plug-in binary for the loader's own cases: built in
// three variants that export only the old entry name "main", return a record
// with a wrong magic number, or return no record at all.
#include "VstAbi.h"

#include <cstring>

namespace {

#if !defined(TEST_MODULE_NULL)
intptr_t dispatcher(vsthost::abi::Effect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vsthost::abi::effGetEffectName && ptr) {
        std::strcpy(static_cast<char*>(ptr), "MainOnly");
        return 1;
    }
    return 0;
}

vsthost::abi::Effect gEffect;
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) vsthost::abi::Effect* oldEntry(vsthost::abi::HostCallbackProc host)
    __asm__("main");

vsthost::abi::Effect* oldEntry(vsthost::abi::HostCallbackProc host) {
    if (host(nullptr, vsthost::abi::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
#if defined(TEST_MODULE_NULL)
    return nullptr;
#else
    std::memset(&gEffect, 0, sizeof gEffect);
#if defined(TEST_MODULE_BAD_MAGIC)
    gEffect.magic = 0x12345678;
#else
    gEffect.magic = vsthost::abi::kEffectMagic;
#endif
    gEffect.dispatcher = dispatcher;
    gEffect.flags = vsthost::abi::kFlagCanReplacing;
    gEffect.uniqueID = 0x4d4f6e6c;  // 'MOnl'
    return &gEffect;
#endif
}

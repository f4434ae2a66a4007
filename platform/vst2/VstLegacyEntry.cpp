// The older entry name, which some hosts still look for.  Kept in a file of
// its own: a program that links the plug-in's code (a fuzzer, whose runtime
// owns `main`) takes VstEntry.cpp alone.
#include "AudioEffectX.h"

// The older entry name.  `main` cannot be declared as a C++ function of this
// type, so the symbol name is given to the assembler directly.
extern "C" __attribute__((visibility("default"))) AEffect* vst2LegacyMain(audioMasterCallback audioMaster) __asm__(
    "main");
extern "C" AEffect* vst2LegacyMain(audioMasterCallback audioMaster) { return vst2::createEffectForHost(audioMaster); }

// The factory every VST 3 host looks up in a module.  Linked into each
// plug-in module as an object of its own, with the operating system's load
// and unload entries (linux/ or windows/Vst3ModuleEntry.cpp); the rest
// stays hidden.
#include "Vst3Factory.h"

namespace {
vst3::Factory& moduleFactory() {
    static vst3::Factory factory(vst3::moduleFactoryDescription());
    return factory;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    vst3::Factory& factory = moduleFactory();
    factory.addRef();  // the caller owns one reference
    return &factory;
}

// The three functions a Linux VST 3 host looks up in a module.  Linked into
// each plug-in module as an object of its own; the rest stays hidden.
#include "Vst3Factory.h"

namespace {
vst3::Factory& moduleFactory() {
    static vst3::Factory factory(vst3::moduleFactoryDescription());
    return factory;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    vst3::Factory& factory = moduleFactory();
    factory.addRef();  // the caller owns one reference
    return &factory;
}

// The host passes the dlopen handle of this module; nothing here needs it
// (images are found from the module's own address).
__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }

__attribute__((visibility("default"))) bool ModuleExit() { return true; }

}  // extern "C"

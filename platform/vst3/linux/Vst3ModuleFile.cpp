// Opening a VST 3 module on Linux: dlopen, ModuleEntry with the handle,
// ModuleExit before dlclose.
#include <dlfcn.h>

#include "Vst3ModuleFile.h"

namespace vst3 {

ModuleFile::~ModuleFile() {
    if (!handle_) return;
    // The lookup and call come before dlclose, which may unmap the module's code. A module without
    // ModuleExit is simply closed.
    if (auto exit = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))) exit();
    dlclose(handle_);
}

bool ModuleFile::open(const std::string& binary, std::string& error) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the module's symbols from satisfying other libraries.
    handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error = why ? why : "cannot be loaded";
        return false;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    if (!entry || !entry(handle_)) {
        error = entry ? "ModuleEntry failed" : "no ModuleEntry";
        dlclose(handle_);
        // With the handle null, the destructor neither calls ModuleExit nor closes the module
        // again.
        handle_ = nullptr;
        return false;
    }
    return true;
}

IPluginFactory* ModuleFile::factory() {
    auto get = handle_ ? reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory")) : nullptr;
    return get ? get() : nullptr;
}

}  // namespace vst3

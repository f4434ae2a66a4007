// A VST 3 module file opened as a host opens it: the operating system's
// loader, the module's load entry, its factory, and on close its unload
// entry.  For the build's own tools (the bundle's moduleinfo.json); each
// operating system's loader is in its folder (linux/, windows/).
#pragma once

#include <string>

#include "Vst3Interfaces.h"

namespace vst3 {

class ModuleFile {
public:
    ModuleFile() = default;
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;
    // Calls the unload entry and closes the file, if open.
    ~ModuleFile();

    // Opens `binary` (the file inside a bundle's Contents/<arch>/) and calls
    // its load entry; false, with the reason in `error`, when either fails.
    bool open(const std::string& binary, std::string& error);
    // The module's factory, one reference the caller's; null when the
    // module has none.
    IPluginFactory* factory();

private:
    void* handle_ = nullptr;
};

}  // namespace vst3

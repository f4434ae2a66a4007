// A small module that asks the module-resources seam what it finds for
// itself: the tests copy it elsewhere under another name and ask it there.
// On Linux they lay a bundle out around it; on Windows it carries the VST
// 2.4 effect's strips inside it as the effect does (module_resources_embed,
// its exports listed in tests/windows/resource-probe.def).
#include <cstring>
#include <string>
#include <vector>

#include "ModuleResources.h"

// The bytes of resource `name` into out[capacity]; their count, or -1 when
// the module has no such resource (or they do not fit).
extern "C" __attribute__((visibility("default"))) int brisomel_probe_resource(const char* name, unsigned char* out, int capacity) {
    std::vector<unsigned char> bytes;
    if (!moduleresources::read(name, bytes) || bytes.size() > static_cast<size_t>(capacity)) return -1;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

// Where the seam says it looks (the module's own file), terminated.
extern "C" __attribute__((visibility("default"))) void brisomel_probe_location(char* out, int capacity) {
    const std::string location = moduleresources::location();
    std::strncpy(out, location.c_str(), static_cast<size_t>(capacity) - 1);
    out[capacity - 1] = '\0';
}

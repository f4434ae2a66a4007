// Module resources on Linux: files in the bundle's Contents/Resources/, the
// bundle found from this module's own file (dladdr), never from install paths.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ModuleResources.h"

namespace moduleresources {

namespace {

// Gives an empty string both for a path without a slash and for a file directly under the root, so
// a path that is too short fails the folder check in location() instead of crashing.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Passes dladdr the address of this very function, so the answer is the file that contains this
// code, not the host program. realpath then follows symbolic links, so a linked module leads to
// the bundle it really sits in.
std::string modulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname) return std::string();
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return std::string();
    return resolved;
}

std::string location() {
    const std::string module = modulePath();
    if (module.empty()) return std::string();
    // <bundle>/Contents/<architecture>/<module>: the files sit in <bundle>/Contents/Resources.
    const std::string contents = parentOf(parentOf(module));
    // For /p/A/Contents/arch/m.so, two steps up give /p/A/Contents, which passes; /usr/lib/m.so
    // gives /usr, which does not.
    if (baseNameOf(contents) != "Contents") return std::string();
    return contents + "/Resources";
}

bool read(const std::string& name, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const std::string folder = location();
    if (folder.empty() || !isPlainName(name)) return false;
    std::FILE* file = std::fopen((folder + "/" + name).c_str(), "rb");
    if (!file) return false;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end and on an error alike, so the stream is asked before fclose ends
    // it.
    const bool complete = !std::ferror(file);
    std::fclose(file);
    if (!complete) bytes.clear();
    return complete;
}

}  // namespace moduleresources

// Module resources on Windows: RCDATA resources linked into the DLL (or
// program) that contains this code, named by their file names, so they go
// wherever the file goes.  module_resources_embed() in CMakeLists.txt puts
// them there.
#include <windows.h>

#include "ModuleResources.h"

namespace moduleresources {

namespace {

// Any object of this module: its address names the module.
const char anchor = 0;

// Finds the module through the address of anchor. The unchanged-refcount flag means the handle
// adds no reference, so callers must not free it.
HMODULE thisModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &module))
        return nullptr;
    return module;
}

// Converts in two calls: the first only counts the units, the second fills the string. Invalid
// UTF-8 or empty text gives an empty string, which read() refuses.
std::wstring wide(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &out[0], units);
    return out;
}

std::string narrow(const std::wstring& text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace

std::string modulePath() {
    HMODULE module = thisModule();
    if (!module) return std::string();
    // A full buffer means the path was cut off, so only a length below the buffer size is
    // accepted. The size doubles from 260 to 520 and so on up to 33280, where a path that still
    // does not fit gives an empty string.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            return narrow(path);
        }
        if (path.size() >= 32768) return std::string();
        path.resize(path.size() * 2);
    }
}

std::string location() { return modulePath(); }

// Looks the name up in this module's own resources, not those of the host program, and clears
// bytes first so that each failure leaves them empty.
bool read(const std::string& name, std::vector<unsigned char>& bytes) {
    bytes.clear();
    HMODULE module = thisModule();
    const std::wstring resourceName = wide(name);
    if (!module || !isPlainName(name) || resourceName.empty()) return false;
    HRSRC found = FindResourceW(module, resourceName.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    // LockResource returns a pointer into the loaded module, with nothing to unlock or free. The
    // bytes are copied out, so the caller's vector does not depend on the module staying loaded.
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    const auto* first = static_cast<const unsigned char*>(data);
    bytes.assign(first, first + size);
    return true;
}

}  // namespace moduleresources

// Opening a VST 3 module on Windows: LoadLibraryW, InitDll, ExitDll before
// FreeLibrary.
#include <windows.h>

#include <cstdio>

#include "Vst3ModuleFile.h"

namespace vst3 {

namespace {

std::wstring widePath(const std::string& path) {
    std::string native = path;
    for (char& c : native)
        if (c == '/') c = '\\';
    // Length -1 makes the count include the terminating null: "a.dll" gives 6 units, and the
    // resize below trims the string to 5.
    const int units = MultiByteToWideChar(CP_UTF8, 0, native.c_str(), -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, native.c_str(), -1, &out[0], units);
    out.resize(static_cast<size_t>(units - 1));
    return out;
}

template <class Function>
Function entryOf(void* handle, const char* name) {
    // Function must match the export's real signature, since nothing checks it; a missing export
    // comes back as null.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(handle), name)));
}

}  // namespace

ModuleFile::~ModuleFile() {
    if (!handle_) return;
    // ExitDll is optional too, and has to run while the module is still loaded.
    if (auto exit = entryOf<bool (*)()>(handle_, "ExitDll")) exit();
    FreeLibrary(static_cast<HMODULE>(handle_));
}

bool ModuleFile::open(const std::string& binary, std::string& error) {
    handle_ = LoadLibraryW(widePath(binary).c_str());
    if (!handle_) {
        char text[64];
        // The longest message fits: 24 characters, up to 10 digits, the bracket and the null make
        // 36 of 64.
        std::snprintf(text, sizeof text, "cannot be loaded (error %lu)", static_cast<unsigned long>(GetLastError()));
        error = text;
        return false;
    }
    // InitDll is optional on Windows; a module that has one must agree.
    if (auto init = entryOf<bool (*)()>(handle_, "InitDll"); init && !init()) {
        error = "InitDll failed";
        FreeLibrary(static_cast<HMODULE>(handle_));
        // A null handle stops the destructor from calling ExitDll on a module that refused to
        // start, or freeing it twice.
        handle_ = nullptr;
        return false;
    }
    return true;
}

IPluginFactory* ModuleFile::factory() {
    // Null covers both a module that is not open and one without the export.
    auto get = handle_ ? entryOf<IPluginFactory* (*)()>(handle_, "GetPluginFactory") : nullptr;
    return get ? get() : nullptr;
}

}  // namespace vst3

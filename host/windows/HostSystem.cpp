// The loaders' operating system on Windows: LoadLibraryW, InitDll/ExitDll.
// Windows plug-ins have no descriptors for a host to watch.
#include <windows.h>

#include <cstdio>

#include "HostSystem.h"

namespace hostsys {

// Gives the loaders the same set of calls over the Windows module functions. A UTF-8 path becomes
// a wide one, the module is loaded from it, and the handle then serves symbol lookup, InitDll,
// ExitDll and the final release; ExitDll has to run before the release because its code lives in
// the module. Waiting for descriptors comes down to a sleep.
const char* const kVst3ArchitectureFolder = "x86_64-win";
const char* const kVst3BinarySuffix = ".vst3";
const char* const kClapGuiApi = "win32";
const char* const kVst3PlatformType = "HWND";
const bool kClapParentIsPointer = true;

namespace {

std::wstring widePath(const std::string& path) {
    std::string native = path;
    // LoadLibraryExW expects backslashes. Replacing single bytes is enough in UTF-8, where the
    // code of '/' does not occur inside a multi-byte character.
    for (char& c : native)
        if (c == '/') c = '\\';
    // With a length of -1 the count includes the terminating null: "a.b" gives 4 units, and the
    // last resize leaves 3.
    const int units = MultiByteToWideChar(CP_UTF8, 0, native.c_str(), -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, native.c_str(), -1, &out[0], units);
    out.resize(static_cast<size_t>(units - 1));
    return out;
}

}  // namespace

void* openLibrary(const std::string& path, bool keepMapped, std::string& error) {
    // The binary's own folder first for what it loads in turn, as hosts do.
    HMODULE library = LoadLibraryExW(widePath(path).c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!library) {
        char text[64];
        std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(GetLastError()));
        error = text;
        return nullptr;
    }
    // Pinned: it stays mapped after FreeLibrary, whatever it left behind.
    HMODULE pinned = nullptr;
    // FROM_ADDRESS makes the second argument an address inside the module instead of a name; the
    // handle is the module's base address, so it qualifies.
    if (keepMapped)
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(library), &pinned);
    return library;
}

void* librarySymbol(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

bool enterVst3Module(void* library) {
    using EntryFn = bool (*)();
    auto entry = reinterpret_cast<EntryFn>(librarySymbol(library, "InitDll"));
    return !entry || entry();
}

void exitVst3Module(void* library) {
    using ExitFn = bool (*)();
    if (auto exitFn = reinterpret_cast<ExitFn>(librarySymbol(library, "ExitDll"))) exitFn();
}

int waitForDescriptors(std::vector<Watch>& watches, int timeoutMs) {
    for (Watch& w : watches) w.ready = 0;
    // A negative value cast to DWORD would become a huge wait, -1 even INFINITE, so only positive
    // timeouts sleep.
    if (timeoutMs > 0) Sleep(static_cast<DWORD>(timeoutMs));
    return 0;
}

}  // namespace hostsys

// What the loaders need of the operating system, behind one small interface
// with an implementation per system in a folder of its own (linux/,
// windows/): loading a plug-in's binary and finding its entries, a VST 3
// module's load and unload entries and where its bundle keeps the binary,
// and waiting on a plug-in's descriptors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsys {

// Loads the binary at `path` (absolute); null, with the reason in `error`,
// when it does not load.  With `keepMapped` the binary stays mapped after
// closeLibrary(): plug-ins leave threads, exit handlers and static objects
// behind that still point into their code.
void* openLibrary(const std::string& path, bool keepMapped, std::string& error);
// An exported entry of the library, or null.
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

// The folder of a VST 3 bundle's Contents/ that holds the binary, and the
// binary's suffix: x86_64-linux and .so, or x86_64-win and .vst3.
extern const char* const kVst3ArchitectureFolder;
extern const char* const kVst3BinarySuffix;
// How plug-in editors are embedded in this system's windows: a CLAP gui api
// ("x11", "win32") and a VST 3 platform type ("X11EmbedWindowID", "HWND").
// The parent window is an X11 window id or an HWND's value.
extern const char* const kClapGuiApi;
extern const char* const kVst3PlatformType;
// True where a CLAP window's parent is a pointer (an HWND), not an X11 id.
extern const bool kClapParentIsPointer;

// A VST 3 module's load entry where it has one (ModuleEntry with the
// library on Linux, InitDll on Windows): false when it refuses.
bool enterVst3Module(void* library);
// Its unload entry (ModuleExit, ExitDll), where it has one.
void exitVst3Module(void* library);

// A descriptor a plug-in asked to be told about: `events` 1 readable, 2
// writable; `ready` gets 1 readable, 2 writable, 4 error or hang-up.
struct Watch {
    int fd;
    uint32_t events;
    uint32_t ready;
};
// Waits at most `timeoutMs` for any of `watches`; the number ready (0 where
// the system has no such descriptors).
int waitForDescriptors(std::vector<Watch>& watches, int timeoutMs);

}  // namespace hostsys

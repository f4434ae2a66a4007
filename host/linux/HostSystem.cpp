// The loaders' operating system on Linux: dlopen, ModuleEntry/ModuleExit,
// poll.
#include <dlfcn.h>
#include <poll.h>

#include "HostSystem.h"

namespace hostsys {

// Gives the plug-in loaders one set of calls over the Linux dynamic linker and poll. The handle
// from opening a library serves symbol lookup, the VST 3 entry and exit calls and finally the
// close; exit has to come before the close because it runs code inside the library. Waiting on
// descriptors stands apart and shares no state with the rest.
const char* const kVst3ArchitectureFolder = "x86_64-linux";
const char* const kVst3BinarySuffix = ".so";
const char* const kClapGuiApi = "x11";
const char* const kVst3PlatformType = "X11EmbedWindowID";
const bool kClapParentIsPointer = false;

void* openLibrary(const std::string& path, bool keepMapped, std::string& error) {
    // Clears older error text, so that dlerror after a failed dlopen reports this failure.
    dlerror();
    // RTLD_NODELETE: the binary stays mapped after dlclose (and a leak
    // checker keeps sight of its globals).
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "unknown dlopen failure";
    }
    return library;
}

void* librarySymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void closeLibrary(void* library) {
    if (library) dlclose(library);
}

bool enterVst3Module(void* library) {
    using EntryFn = bool (*)(void*);
    auto entry = reinterpret_cast<EntryFn>(librarySymbol(library, "ModuleEntry"));
    // A library without ModuleEntry counts as entered; one that has it decides by its return
    // value.
    return !entry || entry(library);
}

void exitVst3Module(void* library) {
    using ExitFn = bool (*)();
    if (auto exitFn = reinterpret_cast<ExitFn>(librarySymbol(library, "ModuleExit"))) exitFn();
}

int waitForDescriptors(std::vector<Watch>& watches, int timeoutMs) {
    std::vector<pollfd> polled;
    for (const Watch& w : watches) {
        short events = 0;
        if (w.events & 1u) events |= POLLIN;
        if (w.events & 2u) events |= POLLOUT;
        polled.push_back(pollfd{w.fd, events, 0});
    }
    // A negative timeout would make poll block without end, so it becomes 0, an immediate check.
    const int ready = poll(polled.data(), polled.size(), timeoutMs < 0 ? 0 : timeoutMs);
    for (size_t i = 0; i < watches.size(); ++i) {
        uint32_t flags = 0;
        // After a timeout or a failed poll the flags stay 0, which also wipes the results of an
        // earlier call.
        if (ready > 0) {
            if (polled[i].revents & POLLIN) flags |= 1u;
            if (polled[i].revents & POLLOUT) flags |= 2u;
            if (polled[i].revents & (POLLERR | POLLHUP)) flags |= 4u;
        }
        watches[i].ready = flags;
    }
    return ready > 0 ? ready : 0;
}

}  // namespace hostsys

// libFuzzer target: one host-call script per input against a plug-in whose
// sources are compiled into this program, entered through VSTPluginMain.
#include <cstdio>
#include <cstdlib>

#include "DispatcherScript.h"

extern "C" vsthost::abi::Effect* VSTPluginMain(vsthost::abi::HostCallbackProc host);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The editor opens with parent 0 and no display, as on a headless host.
    unsetenv("DISPLAY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = validation::runDispatcherScript(&VSTPluginMain, BRISOMEL_FUZZ_TARGET, data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "rule broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

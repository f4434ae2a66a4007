// brisomel-host inspect: prints what a plug-in says about itself, one fact
// per line as "key: value" (parameters and programs one per line), so the
// output is stable and easy to grep.
#include "Command.h"
#include "PluginHost.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

int runInspect(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: brisomel-host inspect <plugin.so | plugin bundle folder>\n");
        return 2;
    }
    std::string error;
    auto module = vsthost::PluginModule::load(argv[0], error);
    if (!module) {
        std::fprintf(stderr, "inspect: %s\n", error.c_str());
        return 1;
    }
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    if (!plugin) {
        std::fprintf(stderr, "inspect: %s\n", error.c_str());
        return 1;
    }
    plugin->open();
    plugin->setSampleRate(48000.0);
    plugin->setBlockSize(512);

    const int32_t id = plugin->uniqueID();
    const int32_t category = plugin->category();
    const int32_t flags = plugin->flags();
    std::printf("binary: %s\n", module->binaryPath().c_str());
    std::printf("entry: %s\n", module->entryName().c_str());
    std::printf("effect name: %s\n", plugin->effectName().c_str());
    std::printf("vendor: %s\n", plugin->vendorString().c_str());
    std::printf("product: %s\n", plugin->productString().c_str());
    std::printf("unique id: '%s' 0x%08" PRIx32 "\n", vsthost::fourCC(id).c_str(), static_cast<uint32_t>(id));
    std::printf("version: %" PRId32 "\n", plugin->version());
    std::printf("vendor version: %" PRId32 "\n", plugin->vendorVersion());
    std::printf("vst version: %" PRId32 "\n", plugin->vstVersion());
    std::printf("category: %" PRId32 " %s\n", category, vsthost::categoryName(category));
    std::printf("flags: 0x%" PRIx32 " %s\n", static_cast<uint32_t>(flags), vsthost::flagNames(flags).c_str());
    std::printf("inputs: %" PRId32 "\n", plugin->numInputs());
    std::printf("outputs: %" PRId32 "\n", plugin->numOutputs());
    std::printf("initial delay: %" PRId32 "\n", plugin->initialDelay());
    const int32_t params = plugin->numParams();
    std::printf("parameters: %" PRId32 "\n", params);
    for (int32_t i = 0; i < params; ++i) {
        std::printf("parameter %" PRId32 ": name \"%s\" label \"%s\" display \"%s\" value %.6g\n", i,
                    plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(), plugin->paramDisplay(i).c_str(),
                    static_cast<double>(plugin->getParameter(i)));
    }
    const int32_t programs = plugin->numPrograms();
    std::printf("programs: %" PRId32 "\n", programs);
    std::printf("current program: %" PRId32 " \"%s\"\n", plugin->getProgram(), plugin->programName().c_str());
    for (int32_t i = 0; i < programs; ++i) {
        std::string name;
        plugin->programNameIndexed(i, name);
        std::printf("program %" PRId32 ": \"%s\"\n", i, name.c_str());
    }
    plugin->close();
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("inspect", "<plugin>  print identity, flags, channels, parameters and programs", runInspect);

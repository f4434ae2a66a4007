// brisomel-host inspect: prints what a plug-in says about itself, one fact
// per line as "key: value" (parameters and programs one per line), so the
// output is stable and easy to grep.  Every text the plug-in supplies is
// printed with its control characters escaped.
#include "Command.h"
#include "HostedPlugin.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

using hostplug::printable;

const char kInspectUsage[] =
    "usage: brisomel-host inspect <plugin>\n"
    "Prints what a plug-in (a .so file, a bundle folder or an LV2 plug-in's URI) says about itself, one\n"
    "\"key: value\" line per fact: format, binary, name, vendor, channels, the B-format its inputs take,\n"
    "latency, tail, parameters and programs.\n"
    "Exit status: 0 done, 1 the plug-in cannot be loaded, 2 a usage error.\n";

// Escaping happens here, so a line break inside a plug-in's own text comes out as \n and cannot
// start a second, false fact line. The key is printed as given.
void line(const char* key, const std::string& value) {
    std::printf("%s: %s\n", key, printable(value).c_str());
}

// argc and argv hold just what follows the command's name, so the plug-in is argv[0].
int runInspect(int argc, char** argv) {
    if (argc != 1)
        return hostcmd::usageError("inspect", "expected one argument, the plug-in, got " + std::to_string(argc) +
                                                  "; usage: brisomel-host inspect <plugin.so | plugin bundle folder>");
    // A lone "-" passes as a path, since an option needs a character after the dash. An empty
    // argument passes too and is refused by open() with its own message.
    if (argv[0][0] == '-' && argv[0][1] != '\0')
        return hostcmd::usageError("inspect", "unknown option '" + printable(argv[0]) + "'");
    std::string error;
    // The plug-in is loaded but start() is not called, so channels, latency and tail are what it
    // reports before activation.
    auto plugin = hostplug::HostedPlugin::open(argv[0], error);
    if (!plugin) {
        std::fprintf(stderr, "inspect: %s\n", printable(error).c_str());
        return 1;
    }
    line("format", plugin->formatName());
    line("binary", plugin->modulePath());
    if (!plugin->bundlePath().empty()) line("bundle", plugin->bundlePath());
    line("name", plugin->name());
    line("vendor", plugin->vendor());
    for (const auto& [key, value] : plugin->details()) line(key.c_str(), value);
    std::printf("inputs: %" PRId32 "\n", plugin->inputChannels());
    std::printf("outputs: %" PRId32 "\n", plugin->outputChannels());
    // Which first-order B-format its first four inputs take, and how that is known.
    if (plugin->inputChannels() >= 4) {
        using BFormat = hostplug::HostedPlugin::BFormat;
        // With fewer than four inputs there is no room for a first-order signal, so the whole line
        // is left out.
        const BFormat takes = plugin->bFormatInput();
        const std::string basis = plugin->bFormatBasis();
        std::string text = std::string(hostplug::bFormatName(takes)) + (basis.empty() ? "" : " (" + basis + ")");
        if (takes == BFormat::Wxyz) text += "; an ambiX file is converted by render, not by --raw or by other hosts";
        if (takes == BFormat::Ambix) text += "; a W X Y Z file is converted by render, not by --raw or by other hosts";
        line("b-format input", text);
    }
    std::printf("latency: %" PRId64 " frames\n", plugin->latency());
    // The infinite tail is INT64_MAX, which would otherwise print as a 19-digit frame count.
    const int64_t tail = plugin->tail();
    if (tail == hostplug::HostedPlugin::kInfiniteTail)
        std::printf("tail: infinite\n");
    else
        std::printf("tail: %" PRId64 " frames\n", tail);
    std::printf("editor: %s\n", plugin->hasEditor() ? "yes" : "no");
    const int32_t params = plugin->parameterCount();
    std::printf("parameters: %" PRId32 "\n", params);
    for (int32_t i = 0; i < params; ++i) {
        // Formats without symbols answer empty, and the line then ends after the value.
        const std::string symbol = plugin->parameterSymbol(i);
        // The strings made by printable() are temporaries that live until this whole call ends, so
        // their c_str() pointers stay good while printf reads them.
        std::printf("parameter %" PRId32 ": name \"%s\" label \"%s\" display \"%s\" value %.6g%s\n", i,
                    printable(plugin->parameterName(i)).c_str(), printable(plugin->parameterUnit(i)).c_str(),
                    printable(plugin->parameterDisplay(i)).c_str(), plugin->parameterValue(i),
                    symbol.empty() ? "" : (" symbol \"" + printable(symbol) + "\"").c_str());
    }
    const int32_t programs = plugin->programCount();
    std::printf("programs: %" PRId32 "\n", programs);
    // currentProgram() answers 0 by default even where there are no programs, so without this test
    // a program 0 that does not exist would be printed.
    if (programs > 0) {
        const int32_t current = plugin->currentProgram();
        std::printf("current program: %" PRId32 " \"%s\"\n", current, printable(plugin->programName(current)).c_str());
    }
    for (int32_t i = 0; i < programs; ++i)
        std::printf("program %" PRId32 ": \"%s\"\n", i, printable(plugin->programName(i)).c_str());
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("inspect", "<plugin>  print identity, channels, latency, parameters and programs", kInspectUsage,
                      runInspect);

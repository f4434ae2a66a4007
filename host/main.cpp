// brisomel-host: a command-line host for any VST 2.4 plug-in.
//
//   brisomel-host <command> [arguments...]
//
// Each command is a file host/<Name>Command.cpp that registers itself with
// BRISOMEL_HOST_COMMAND (see Command.h); this file only finds the command by
// name and hands it the remaining arguments.
#include "Command.h"

#include <cstdio>
#include <cstring>

namespace {

void usage(std::FILE* out) {
    std::fprintf(out, "usage: brisomel-host <command> [arguments...]\n\ncommands:\n");
    for (const auto& c : hostcmd::commands()) std::fprintf(out, "  %-9s %s\n", c.name.c_str(), c.summary.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "help") == 0 || std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        usage(stdout);
        return 0;
    }
    for (const auto& c : hostcmd::commands())
        if (c.name == name) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "brisomel-host: unknown command '%s'\n\n", name);
    usage(stderr);
    return 2;
}

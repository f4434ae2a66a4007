// brisomel-host: a command-line host for audio plug-ins.
//
//   brisomel-host <command> [arguments...]
//   brisomel-host help [command]        brisomel-host <command> --help
//
// Each command is a file host/<Name>Command.cpp that registers itself with
// BRISOMEL_HOST_COMMAND (see Command.h); this file only finds the command by
// name, answers help, and hands the command the remaining arguments.
#include "Command.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns the command line into one call of a registered command, or into help text. Names are
// looked up in the list from hostcmd::commands(), which also feeds the help page and the error
// messages, so a newly registered command appears in all of them. Requested help goes to standard
// output with status 0; usage errors go to standard error.
void overview(std::FILE* out) {
    std::fprintf(out,
                 "usage: brisomel-host <command> [arguments...]\n"
                 "       brisomel-host help <command>   (or <command> --help): the command's usage\n\ncommands:\n");
    for (const auto& c : hostcmd::commands()) std::fprintf(out, "  %-9s %s\n", c.name.c_str(), c.summary.c_str());
    std::fprintf(out,
                 "\nexit status: 0 done, 1 a failure while running, 2 a usage error (one line on standard error)\n");
}

const hostcmd::Command* find(const char* name) {
    // Static because the result points into this vector: a local one would be gone on return. It
    // is filled on the first call, so commands registered later are not found.
    static std::vector<hostcmd::Command> all = hostcmd::commands();
    for (const auto& c : all)
        if (c.name == name) return &c;
    return nullptr;
}

std::string names() {
    std::string list;
    for (const auto& c : hostcmd::commands()) list += (list.empty() ? "" : ", ") + c.name;
    return list;
}

bool isHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "brisomel-host: no command given (commands: %s; brisomel-host help)\n", names().c_str());
        return hostcmd::kUsageError;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "help") == 0 || isHelp(name)) {
        if (argc == 2) {
            overview(stdout);
            return 0;
        }
        // Null both for an unknown name and for too many arguments; argc then picks the message.
        const hostcmd::Command* c = argc == 3 ? find(argv[2]) : nullptr;
        if (!c) {
            if (argc == 3)
                std::fprintf(stderr, "brisomel-host: no command '%s' to help with (commands: %s)\n", argv[2],
                             names().c_str());
            else
                std::fprintf(stderr, "brisomel-host: help takes one command name (commands: %s)\n", names().c_str());
            return hostcmd::kUsageError;
        }
        std::fputs(c->usage.c_str(), stdout);
        return 0;
    }
    const hostcmd::Command* c = find(name);
    if (!c) {
        std::fprintf(stderr, "brisomel-host: unknown command '%s' (commands: %s; brisomel-host help)\n", name,
                     names().c_str());
        return hostcmd::kUsageError;
    }
    // Scans every remaining argument, so --help or -h wins even after other options, and the
    // command does not run.
    for (int i = 2; i < argc; ++i) {
        if (isHelp(argv[i])) {
            std::fputs(c->usage.c_str(), stdout);
            return 0;
        }
    }
    // The command's argv[0] is its first argument, not its name: with argc 5 it receives 3
    // arguments, starting at argv[2]. Its result becomes the exit status.
    return c->run(argc - 2, argv + 2);
}

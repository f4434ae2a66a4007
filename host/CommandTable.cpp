// The command table: filled by static initialisers in the command files.
#include "Command.h"

#include <algorithm>
#include <cstdio>

namespace hostcmd {

namespace {
// A function-local static, so registration order across files does not matter.
std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}
}  // namespace

bool registerCommand(const char* name, const char* summary, const char* usage, CommandFunction run) {
    table().push_back(Command{name, summary, usage, run});
    return true;
}

std::vector<Command> commands() {
    std::vector<Command> sorted = table();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

int usageError(const char* command, const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "%s: %s (brisomel-host help %s)\n", command, line.c_str(), command);
    return kUsageError;
}

}  // namespace hostcmd

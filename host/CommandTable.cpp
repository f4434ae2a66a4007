// The command table: filled by static initialisers in the command files.
#include "Command.h"

#include <algorithm>

namespace hostcmd {

namespace {
// A function-local static, so registration order across files does not matter.
std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}
}  // namespace

bool registerCommand(const char* name, const char* summary, CommandFunction run) {
    table().push_back(Command{name, summary, run});
    return true;
}

std::vector<Command> commands() {
    std::vector<Command> sorted = table();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

}  // namespace hostcmd

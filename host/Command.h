// The command table of brisomel-host.  A command lives in a file of its own
// (host/<Name>Command.cpp, picked up by host/CMakeLists.txt) and registers
// itself with one line at file scope:
//
//   BRISOMEL_HOST_COMMAND("inspect", "<plugin>  print identity, parameters and programs", runInspect);
//
// where `int runInspect(int argc, char** argv)` receives the arguments after
// the command's name and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace hostcmd {

using CommandFunction = int (*)(int argc, char** argv);

struct Command {
    std::string name;
    std::string summary;  // one line: arguments, two spaces, what it does
    CommandFunction run;
};

// Adds a command; always returns true so it can initialise a static.
bool registerCommand(const char* name, const char* summary, CommandFunction run);
// All registered commands, sorted by name.
std::vector<Command> commands();

}  // namespace hostcmd

#define BRISOMEL_HOST_COMMAND(name, summary, function) \
    static const bool brisomelHostCommand_##function [[maybe_unused]] = ::hostcmd::registerCommand(name, summary, function)

// The command table of brisomel-host.  A command lives in a file of its own
// (host/<Name>Command.cpp, picked up by host/CMakeLists.txt) and registers
// itself with one line at file scope:
//
//   BRISOMEL_HOST_COMMAND("inspect", "<plugin>  print identity, parameters and programs", kInspectUsage, runInspect);
//
// where `int runInspect(int argc, char** argv)` receives the arguments after
// the command's name and returns the process exit status, and the usage text
// is what `brisomel-host help inspect` and `brisomel-host inspect --help` print.
//
// Exit statuses, the same for every command: 0 done; 1 a failure while
// running (a file, the plug-in, the disk); 2 a usage error, reported in one
// line naming the problem (see usageError()).
#pragma once

#include <string>
#include <vector>

namespace hostcmd {

using CommandFunction = int (*)(int argc, char** argv);

struct Command {
    std::string name;
    std::string summary;  // one line: arguments, two spaces, what it does
    std::string usage;    // the full usage, starting "usage: brisomel-host <name> ..."
    CommandFunction run;
};

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// Adds a command; always returns true so it can initialise a static.
bool registerCommand(const char* name, const char* summary, const char* usage, CommandFunction run);
// All registered commands, sorted by name.
std::vector<Command> commands();

// Prints "<command>: <message> (brisomel-host help <command>)" as one line on
// standard error and returns kUsageError.
int usageError(const char* command, const std::string& message);

}  // namespace hostcmd

#define BRISOMEL_HOST_COMMAND(name, summary, usage, function) \
    static const bool brisomelHostCommand_##function [[maybe_unused]] = \
        ::hostcmd::registerCommand(name, summary, usage, function)

// Writing an output file so that it is never lost: every command of
// brisomel-host that writes a file goes through SafeOutput.
//
//   std::string error;
//   auto out = hostout::SafeOutput::create(path, {{input, "the input"},
//                                                  {module, "the plug-in's module"},
//                                                  {bundle, "a file of the plug-in's bundle", true}}, error);
//   if (!out) { report(error); return 1; }
//   write into out->fd() ...                    // a temporary file in the destination's folder
//   if (!out->commit(error)) { report(error); return 1; }   // flushed, closed, renamed over the destination
//
// The destination is replaced only by commit(), after a complete, flushed
// and closed write.  Any failure, a destroyed SafeOutput that was not
// committed, or a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the crashes
// SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) removes the temporary file and
// leaves the destination byte for byte as it was.
//
// Refused destinations: an existing file that is one of the guards (by
// device and inode, whatever name it is reached by), a path inside a guarded
// folder, this program's executable, the file standard input, output or
// error is (so /dev/stdout and "> same-file" are caught), and anything that
// is not a regular file (FIFOs, devices, sockets, folders).  The single
// path "-" means standard output: the file is made in the temporary folder
// and copied to standard output once complete; the command then writes all
// its messages to standard error (see messages()).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hostout {

struct Guard {
    std::string path;
    std::string what;     // "the input", "the plug-in's module", ...
    bool folder = false;  // the output may not be anywhere inside this folder either
};

class SafeOutput {
public:
    static std::unique_ptr<SafeOutput> create(const std::string& destination, const std::vector<Guard>& guards,
                                              std::string& error);
    ~SafeOutput();  // not committed: the temporary file is removed
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    int fd() const { return fd_; }  // the temporary file, open for reading and writing
    bool toStandardOutput() const { return stdout_; }
    const std::string& destination() const { return destination_; }
    const std::string& temporaryPath() const;

    // Syncs and closes the temporary file, then renames it over the
    // destination (or copies it to standard output).  On failure the
    // destination is unchanged, the temporary file is gone and `error` says why.
    bool commit(std::string& error);

private:
    SafeOutput() = default;
    int fd_ = -1;
    int slot_ = -1;
    bool stdout_ = false;
    bool committed_ = false;
    int mode_ = 0644;
    std::string destination_;  // the file to replace (symbolic links followed)
};

// Removes every temporary file not yet committed and ends the process at
// once with `status`, from any thread: the way out when another thread is
// stuck where it cannot be unwound (a plug-in call that never returns).
[[noreturn]] void abandonAndExit(int status);

// Writes all of `data` to `fd`, retrying short writes; false (errno set) on failure.
bool writeAllTo(int fd, const void* data, std::size_t size);

// True when `path` is the documented name of standard output.
inline bool isStandardOutput(const std::string& path) { return path == "-"; }

// For a command whose output is standard output: from now on anything
// written to stdout (by this program or a plug-in it loads) goes to stderr,
// and only SafeOutput writes to the real standard output.  Call it before
// loading a plug-in.
void reserveStandardOutput();

// Where a command's messages go: stdout normally, stderr once standard
// output is reserved for the data.
std::FILE* messages();

}  // namespace hostout

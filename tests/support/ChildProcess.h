// Runs a built program as a child process: feeds its standard input (from
// text, /dev/null or a closed descriptor), collects standard output and
// standard error, and waits for its exit with a time limit, so that a
// program that hangs or loops fails the test instead of blocking it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace brisomel_test {

enum class ChildStdin { pipe, devNull, closed };

struct ChildResult {
    std::string out;
    std::string err;
    bool exited = false;    // ended by exit, not by a signal or the time limit
    int status = -1;        // exit status when `exited`
    bool timedOut = false;  // killed after the time limit
    int signal = 0;         // the signal that ended it, if any
    long maxRssKiB = 0;     // the child's peak resident memory
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // argv[0] is the program's path.
    explicit ChildProcess(const std::vector<std::string>& argv, ChildStdin mode = ChildStdin::pipe,
                          std::chrono::seconds limit = std::chrono::seconds(10));
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Queues text for standard input; it is written while output is read.
    void send(const std::string& text);
    // Reads output until standard output ends with `suffix`; false if the
    // program ended or the time limit passed first.
    bool waitForOutputEnding(const std::string& suffix);
    // Closes standard input and waits for the program to end (or kills it
    // at the time limit).
    ChildResult finish();

    const std::string& outputSoFar() const { return result_.out; }

private:
    bool pump(bool (*done)(const ChildProcess&, const std::string&), const std::string& arg);
    void closeInput();

    int pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string pending_;
    bool closeWhenSent_ = false;
    Clock::time_point deadline_;
    ChildResult result_;
};

// Runs `argv` on `input` (closed after it) and returns what it did.
ChildResult runChild(const std::vector<std::string>& argv, const std::string& input = "",
                     ChildStdin mode = ChildStdin::pipe, std::chrono::seconds limit = std::chrono::seconds(10));

// Runs a shell command line (/bin/sh -c) with /dev/null for standard input.
ChildResult runShell(const std::string& commandLine, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace brisomel_test

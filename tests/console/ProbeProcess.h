// Runs the built BrisomelProbe as a child process: feeds its standard input
// (from text, /dev/null or a closed descriptor), collects standard output and
// standard error, and waits for its exit with a time limit, so that a probe
// that hangs or loops fails the test instead of blocking it.
#pragma once

#include <chrono>
#include <string>

namespace brisomel_test {

enum class ProbeStdin { pipe, devNull, closed };

struct ProbeResult {
    std::string out;
    std::string err;
    bool exited = false;    // ended by exit, not by a signal or the time limit
    int status = -1;        // exit status when `exited`
    bool timedOut = false;  // killed after the time limit
    int signal = 0;         // the signal that ended it, if any
};

class ProbeProcess {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProbeProcess(ProbeStdin mode = ProbeStdin::pipe, bool withArguments = false,
                          std::chrono::seconds limit = std::chrono::seconds(10));
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // Queues text for standard input; it is written while output is read.
    void send(const std::string& text);
    // Reads output until standard output ends with `suffix`; false if the
    // probe ended or the time limit passed first.
    bool waitForOutputEnding(const std::string& suffix);
    // Closes standard input and waits for the probe to end (or kills it at
    // the time limit).
    ProbeResult finish();

    const std::string& outputSoFar() const { return result_.out; }

private:
    bool pump(bool (*done)(const ProbeProcess&, const std::string&), const std::string& arg);
    void closeInput();

    int pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string pending_;
    bool closeWhenSent_ = false;
    Clock::time_point deadline_;
    ProbeResult result_;
};

// Runs the probe on `input` (closed after it) and returns what it did.
ProbeResult runProbe(const std::string& input, ProbeStdin mode = ProbeStdin::pipe, bool withArguments = false);

}  // namespace brisomel_test

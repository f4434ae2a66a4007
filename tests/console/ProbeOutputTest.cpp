// BrisomelProbe when its output cannot be written: a full disk (/dev/full),
// a reader that went away, standard output closed.  It says so on standard
// error, exits with status 3, and stops reading at once, also when its input never ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

enum class Out { file, devFull, closed, brokenPipe, brokenPipeIgnored };

struct Ran {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    std::string err, out;
    long long inputBytesTaken = 0;  // how much of the endless input the probe read before it stopped
};

// One pass of the dialogue, answered "y" so that it would go on for ever.
const std::string kPass = "30 0\n1\n15\ny\n";
// One pass answered "n": the dialogue's normal end.
const std::string kLastPass = "30 0\n1\n15\nn\n";

Ran runProbe(Out out, bool endless) {
    char errPath[] = "/tmp/brisomel-probe-err-XXXXXX";
    char outPath[] = "/tmp/brisomel-probe-out-XXXXXX";
    const int errFd = mkstemp(errPath);
    const int outFd = mkstemp(outPath);
    if (errFd < 0 || outFd < 0) throw std::runtime_error("mkstemp failed");
    int input[2], reader[2] = {-1, -1};
    if (pipe(input) != 0) throw std::runtime_error("pipe failed");
    if ((out == Out::brokenPipe || out == Out::brokenPipeIgnored) && pipe(reader) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[1]);
        switch (out) {
            case Out::file: dup2(outFd, 1); break;
            case Out::devFull: {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, 1);
                break;
            }
            case Out::closed: close(1); break;
            case Out::brokenPipe:
            case Out::brokenPipeIgnored:
                dup2(reader[1], 1);
                close(reader[0]);  // nobody reads: the first write fails with EPIPE
                close(reader[1]);
                break;
        }
        signal(SIGPIPE, out == Out::brokenPipeIgnored ? SIG_IGN : SIG_DFL);
        dup2(errFd, 2);
        execl(BRISOMEL_PROBE_PATH, BRISOMEL_PROBE_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    if (reader[0] >= 0) {
        close(reader[0]);
        close(reader[1]);
    }
    // Feed the input from a thread: endless, or one pass; stop when the probe no longer reads.
    signal(SIGPIPE, SIG_IGN);
    std::atomic<long long> taken{0};
    std::thread feeder([&] {
        std::string chunk;
        for (int i = 0; i < 64; ++i) chunk += kPass;
        if (!endless) chunk = kLastPass;
        do {
            const ssize_t n = write(input[1], chunk.data(), chunk.size());
            if (n <= 0) break;
            taken += n;
        } while (endless);
        close(input[1]);
    });
    Ran r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    feeder.join();
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.inputBytesTaken = taken.load();
    std::ifstream e(errPath), o(outPath);
    std::ostringstream es, os;
    es << e.rdbuf();
    os << o.rdbuf();
    r.err = es.str();
    r.out = os.str();
    close(errFd);
    close(outFd);
    unlink(errPath);
    unlink(outPath);
    return r;
}

struct OutputCase {
    const char* name;
    Out out;
    bool endless;
    int status;        // exit status; -1: ended by SIGPIPE
    const char* says;  // on standard error
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ProbeOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ProbeOutput, LostOutputIsAFailureAndEndsTheProbe) {
    const OutputCase& c = GetParam();
    const Ran r = runProbe(c.out, c.endless);
    ASSERT_FALSE(r.timedOut) << "the probe never stopped";
    if (c.status < 0) {
        EXPECT_EQ(r.signal, SIGPIPE);
    } else {
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, c.status) << r.err;
    }
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.out == Out::file) {
        EXPECT_NE(r.out.find("Calculate azimuth = 45"), std::string::npos) << r.out;
    } else if (c.endless) {
        // It stopped at the first prompt it could not deliver, not after the pipe's worth of passes.
        EXPECT_LT(r.inputBytesTaken, 4 << 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeOutput,
    ::testing::Values(OutputCase{"AFileIsFine", Out::file, false, 0, ""},
                      OutputCase{"FullDisk", Out::devFull, false, 3,
                                 "BrisomelProbe: cannot write to standard output: No space left on device"},
                      OutputCase{"FullDiskEndlessInput", Out::devFull, true, 3, "No space left on device"},
                      OutputCase{"ClosedEndlessInput", Out::closed, true, 3,
                                 "BrisomelProbe: cannot write to standard output: Bad file descriptor"},
                      OutputCase{"ReaderGoneIgnoringSigpipe", Out::brokenPipeIgnored, true, 3,
                                 "cannot write to standard output: Broken pipe"},
                      OutputCase{"ReaderGone", Out::brokenPipe, true, -1, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

// Child processes for the host tests.
#include "HostTestSupport.h"

#include "ChildProcess.h"
#include "ReferenceModel.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hosttest {

// Starts the host as a child process and turns its end into a RunResult. runHost hands the work to
// the shared runChild; runHostIn and HostProcess go through spawn, which sends output to files,
// and waitFor, which reaps the child and reads those files back; runHostOnTerminal reads a
// pseudo-terminal itself. In each of them a child ended by a signal gets status 128 plus the
// signal number. encodeSource stands apart and makes four-channel test signals.
std::string hostProgram() { return BRISOMEL_HOST_PROGRAM; }
std::string bundleDir() { return BRISOMEL_TEST_BUNDLE_DIR; }
std::string iemPlugin(const std::string& name) { return std::string(IEM_VST_DIR) + "/lib" + name + ".so"; }

namespace {
// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

namespace {

// Returns at once with the child's pid, which the caller has to reap. Failures after the fork show
// up as exit status: 126 for the standard streams, 125 for the working folder, 127 for execv.
pid_t spawn(const std::vector<std::string>& args, const std::string& cwd, const std::string& outPath,
            const std::string& errPath, const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    std::vector<std::string> argv{hostProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers reach into argv's strings, so argv must not change between here and execv.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before the chdir below, so a relative output path still means the caller's
        // folder.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nul = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || nul < 0) _exit(126);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
        // Set after the fork, so the test process keeps its own environment; the 1 replaces a
        // variable that is already there.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        dup2(nul, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(cargv[0], cargv.data());
        // Reached when execv fails. _exit skips the exit handlers and the buffered output that the
        // child inherited from the test process.
        _exit(127);
    }
    return pid;
}

// Polls every 5 ms until the child ends or the time is up. A child killed here reports 128 + 9 =
// 137, the same as one killed by SIGKILL from elsewhere.
RunResult waitFor(pid_t pid, int timeoutSeconds, const std::string& outPath, const std::string& errPath) {
    RunResult r;
    int status = 0;
    struct rusage usage {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG this time: the killed child must be reaped, and its status and
            // usage are filled in here.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.maxRssKiB = usage.ru_maxrss;
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

}  // namespace

RunResult runHost(const std::vector<std::string>& args, int timeoutSeconds) {
    std::vector<std::string> argv{hostProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    const brisomel_test::ChildResult c =
        brisomel_test::runChild(argv, "", brisomel_test::ChildStdin::devNull, std::chrono::seconds(timeoutSeconds));
    RunResult r;
    r.status = c.exited ? c.status : 128 + c.signal;
    r.out = c.out;
    r.err = c.err;
    r.maxRssKiB = c.maxRssKiB;
    return r;
}

RunResult runHostIn(const std::string& cwd, const std::vector<std::string>& args, int timeoutSeconds) {
    ScratchDir io;
    const std::string outPath = io.path("stdout"), errPath = io.path("stderr");
    return waitFor(spawn(args, cwd, outPath, errPath), timeoutSeconds, outPath, errPath);
}

HostProcess::HostProcess(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
    outPath_ = io_.path("stdout");
    errPath_ = io_.path("stderr");
    pid_ = spawn(args, "", outPath_, errPath_, environment);
}

// Runs before io_ is destroyed, so the child is dead and reaped by the time its output folder
// goes.
HostProcess::~HostProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

RunResult HostProcess::wait(int timeoutSeconds) {
    RunResult r = waitFor(pid_, timeoutSeconds, outPath_, errPath_);
    // The child is reaped and the system may give its number to another process; -1 keeps the
    // destructor from killing that one. Call wait once per object.
    pid_ = -1;
    return r;
}

RunResult runHostOnTerminal(const std::vector<std::string>& args, int timeoutSeconds) {
    std::vector<std::string> argv{hostProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int master = -1;
    // The terminal becomes the child's standard input, output and error, so all its text arrives
    // in r.out and r.err stays empty.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The 50 ms limit brings the loop round to the deadline check even when the child prints
        // nothing. Reading while the child runs also keeps a full terminal buffer from blocking
        // it.
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO once the child has closed the terminal
            r.out.append(buffer, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.maxRssKiB = usage.ru_maxrss;
    return r;
}

std::vector<float> encodeSource(double azimuthDeg, double elevationDeg, std::size_t frames,
                                const std::function<double(std::size_t)>& signal) {
    // Azimuth turns from X towards Y and elevation lifts towards Z. With a signal of 1, azimuth 90
    // and elevation 0 give about W 0.707, X 0, Y 1, Z 0. The result is interleaved, four values
    // per frame.
    const double a = azimuthDeg * M_PI / 180.0, e = elevationDeg * M_PI / 180.0;
    std::vector<float> out(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = signal(i);
        out[i * 4 + 0] = static_cast<float>(s * brisomel_test::kOneOverRoot2);
        out[i * 4 + 1] = static_cast<float>(std::cos(a) * std::cos(e) * s);
        out[i * 4 + 2] = static_cast<float>(std::sin(a) * std::cos(e) * s);
        out[i * 4 + 3] = static_cast<float>(std::sin(e) * s);
    }
    return out;
}

}  // namespace hosttest

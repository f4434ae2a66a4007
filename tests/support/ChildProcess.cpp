// Child processes for the tests (see ChildProcess.h).
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brisomel_test {

namespace {

// A child that ends before reading all its input must not kill the test
// with SIGPIPE; the write then fails with EPIPE, which is fine.
const bool kIgnoreSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// The deadline is fixed here and covers the child's whole life: time spent in waitForOutputEnding
// is no longer available to finish. With an empty argv, pid_ stays -1 and finish returns a default
// result.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, ChildStdin mode, std::chrono::seconds limit)
    : deadline_(Clock::now() + limit) {
    (void)kIgnoreSigpipe;
    if (argv.empty()) return;
    // Built before the fork: the child only calls what is safe there.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int inPipe[2] = {-1, -1}, outPipe[2], errPipe[2];
    if (mode == ChildStdin::pipe && pipe(inPipe) != 0) return;
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        if (mode == ChildStdin::pipe) {
            dup2(inPipe[0], 0);
        } else if (mode == ChildStdin::devNull) {
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, 0);
            close(devNull);
        } else {
            close(0);
        }
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child's copy of inPipe[1] must go, or it would never see end of input after the
        // parent closes its own. The test on 2 spares the standard descriptors and skips the -1
        // entries of an unused inPipe.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            if (fd > 2) close(fd);
        }
        execv(cargv[0], cargv.data());
        // Reached only if execv fails, so a path that cannot be run shows up as exit status 127.
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    if (mode == ChildStdin::pipe) {
        close(inPipe[0]);
        in_ = inPipe[1];
        setNonBlocking(in_);
    }
    // While the parent held these write ends, reading would never reach end of file, and pump
    // would run on to the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
    setNonBlocking(out_);
    setNonBlocking(err_);
}

ChildProcess::~ChildProcess() {
    // finish sets pid_ to -1 once it has reaped the child, so this kills and reaps only a child
    // that was never finished.
    if (pid_ > 0 && !result_.exited && result_.signal == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

void ChildProcess::send(const std::string& text) { pending_ += text; }

void ChildProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    pending_.clear();
}

// Writing and reading share one poll loop, so a child that blocks on a full output pipe while
// input is still queued cannot deadlock with the test. `done` is tested before any waiting, so a
// condition already met returns true even past the deadline.
bool ChildProcess::pump(bool (*done)(const ChildProcess&, const std::string&), const std::string& arg) {
    while (!done(*this, arg)) {
        if (out_ < 0 && err_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left.count() <= 0) return false;
        if (closeWhenSent_ && pending_.empty()) closeInput();
        pollfd fds[3];
        int n = 0;
        int outSlot = -1, errSlot = -1, inSlot = -1;
        if (out_ >= 0) { fds[n] = {out_, POLLIN, 0}; outSlot = n++; }
        if (err_ >= 0) { fds[n] = {err_, POLLIN, 0}; errSlot = n++; }
        // Input is polled only while text is queued: an idle pipe is nearly always writable and
        // would make poll return at once, over and over.
        if (in_ >= 0 && !pending_.empty()) { fds[n] = {in_, POLLOUT, 0}; inSlot = n++; }
        const int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (inSlot >= 0 && fds[inSlot].revents) {
            const ssize_t written = write(in_, pending_.data(), pending_.size());
            // A write may take only part of the text; the rest stays queued for the next round.
            if (written > 0) pending_.erase(0, static_cast<std::size_t>(written));
            else if (written < 0 && errno != EAGAIN && errno != EINTR) closeInput();  // EPIPE: the child has gone
        }
        for (auto [slot, fd, text] : {std::tuple<int, int*, std::string*>{outSlot, &out_, &result_.out},
                                      std::tuple<int, int*, std::string*>{errSlot, &err_, &result_.err}}) {
            // Any event bit counts, because a hang-up can arrive without POLLIN and the read must
            // still happen to find the end of file.
            if (slot < 0 || !fds[slot].revents) continue;
            char buffer[65536];
            const ssize_t got = read(*fd, buffer, sizeof buffer);
            if (got > 0) {
                text->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(*fd);
                *fd = -1;
            }
        }
    }
    return true;
}

bool ChildProcess::waitForOutputEnding(const std::string& suffix) {
    if (pid_ <= 0) return false;
    return pump(
        [](const ChildProcess& self, const std::string& end) {
            const std::string& out = self.result_.out;
            // The size test comes first because the subtraction would wrap for output shorter than
            // the suffix. With 8 characters of output and a suffix of 2, the comparison starts at
            // position 6.
            return out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0;
        },
        suffix);
}

ChildResult ChildProcess::finish() {
    if (pid_ <= 0) return result_;
    closeWhenSent_ = true;
    if (pending_.empty()) closeInput();
    pump([](const ChildProcess& self, const std::string&) { return self.out_ < 0 && self.err_ < 0; }, "");
    closeInput();
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // Closed outputs do not prove that the child has ended, so its exit is polled until the
        // same deadline. Reaping is tried before the clock is checked, so a child that has already
        // exited keeps its real status even if pump used up the time.
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) break;
        if (Clock::now() >= deadline_) {
            kill(pid_, SIGKILL);
            wait4(pid_, &status, 0, &usage);
            result_.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!result_.timedOut && WIFEXITED(status)) {
        result_.exited = true;
        result_.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
    result_.maxRssKiB = usage.ru_maxrss;
    pid_ = -1;
    return result_;
}

ChildResult runChild(const std::vector<std::string>& argv, const std::string& input, ChildStdin mode,
                     std::chrono::seconds limit) {
    ChildProcess child(argv, mode, limit);
    child.send(input);
    return child.finish();
}

ChildResult runShell(const std::string& commandLine, std::chrono::seconds limit) {
    return runChild({"/bin/sh", "-c", commandLine}, "", ChildStdin::devNull, limit);
}

}  // namespace brisomel_test

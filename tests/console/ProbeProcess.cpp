// Child-process harness for the probe tests (see ProbeProcess.h).
#include "ProbeProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef BRISOMEL_PROBE_PATH
#error "BRISOMEL_PROBE_PATH must name the built BrisomelProbe"
#endif

namespace brisomel_test {

namespace {

// A probe that ends before reading all its input must not kill the test
// with SIGPIPE; the write then fails with EPIPE, which is fine.
const bool kIgnoreSigpipe = [] {
    // An ignored signal stays ignored across exec, so the probe started below inherits this.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// The deadline is set once, here, and covers the whole life of the probe: time spent in one wait
// is gone for the next.
ProbeProcess::ProbeProcess(ProbeStdin mode, bool withArguments, std::chrono::seconds limit)
    : deadline_(Clock::now() + limit) {
    (void)kIgnoreSigpipe;
    int inPipe[2] = {-1, -1}, outPipe[2], errPipe[2];
    if (mode == ProbeStdin::pipe && pipe(inPipe) != 0) return;
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        if (mode == ProbeStdin::pipe) {
            dup2(inPipe[0], 0);
        } else if (mode == ProbeStdin::devNull) {
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, 0);
            close(devNull);
        } else {
            close(0);
        }
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // A write end left open in the child would keep its own standard input from ever reaching
        // the end. The test skips the -1 entries of the modes without a pipe, and the standard
        // descriptors.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            if (fd > 2) close(fd);
        }
        char path[] = BRISOMEL_PROBE_PATH;
        char extra1[] = "--help";
        char extra2[] = "y";
        char* argvPlain[] = {path, nullptr};
        char* argvExtra[] = {path, extra1, extra2, nullptr};
        execv(path, withArguments ? argvExtra : argvPlain);
        // _exit leaves without flushing stdio buffers copied from the test or running its exit
        // handlers.
        _exit(127);
    }
    if (mode == ProbeStdin::pipe) {
        close(inPipe[0]);
        in_ = inPipe[1];
        setNonBlocking(in_);
    }
    // While the parent held these write ends, reading the output would never report its end.
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
    setNonBlocking(out_);
    setNonBlocking(err_);
}

// Kills and reaps a probe that finish() has not collected, so none is left running or as a zombie.
ProbeProcess::~ProbeProcess() {
    if (pid_ > 0 && !result_.exited && result_.signal == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

// Only queues the text; pump() writes it, so nothing reaches the probe before the next wait or
// finish().
void ProbeProcess::send(const std::string& text) { pending_ += text; }

void ProbeProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    pending_.clear();
}

// Moves input and output in one loop, so neither side can block the other on a full pipe. True
// once `done` holds; false when both outputs have closed, the deadline has passed or poll fails.
bool ProbeProcess::pump(bool (*done)(const ProbeProcess&, const std::string&), const std::string& arg) {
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
        // Polled only with text waiting: an idle pipe is nearly always writable, and poll would
        // return at once, over and over.
        if (in_ >= 0 && !pending_.empty()) { fds[n] = {in_, POLLOUT, 0}; inSlot = n++; }
        const int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (inSlot >= 0 && fds[inSlot].revents) {
            const ssize_t written = write(in_, pending_.data(), pending_.size());
            // A write may take only part of the text; the rest stays queued for the next round.
            if (written > 0) pending_.erase(0, static_cast<std::size_t>(written));
            else if (written < 0 && errno != EAGAIN && errno != EINTR) closeInput();  // EPIPE: the probe has gone
        }
        for (auto [slot, fd, text] : {std::tuple<int, int*, std::string*>{outSlot, &out_, &result_.out},
                                      std::tuple<int, int*, std::string*>{errSlot, &err_, &result_.err}}) {
            // Any event leads to a read, a hang-up included, since data may still be in the pipe.
            // Only a read of 0 or a real error closes it.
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

// Looks at all output so far, before any writing. If it already ends in the suffix, this returns
// at once, with sent text possibly still queued.
bool ProbeProcess::waitForOutputEnding(const std::string& suffix) {
    if (pid_ <= 0) return false;
    return pump(
        [](const ProbeProcess& self, const std::string& end) {
            const std::string& out = self.result_.out;
            return out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0;
        },
        suffix);
}

ProbeResult ProbeProcess::finish() {
    if (pid_ <= 0) return result_;
    // Lets pump() close the input after the last queued byte, which gives the probe its end of
    // file.
    closeWhenSent_ = true;
    if (pending_.empty()) closeInput();
    pump([](const ProbeProcess& self, const std::string&) { return self.out_ < 0 && self.err_ < 0; }, "");
    closeInput();
    int status = 0;
    for (;;) {
        // The probe may close its outputs before it exits, so the exit is polled for, up to the
        // same deadline.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (Clock::now() >= deadline_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            result_.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a timeout, exited stays false and signal normally shows the SIGKILL sent above.
    if (!result_.timedOut && WIFEXITED(status)) {
        result_.exited = true;
        result_.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
    // A second finish() then returns the stored result, and the destructor does not signal a
    // process id that may have been reused.
    pid_ = -1;
    return result_;
}

ProbeResult runProbe(const std::string& input, ProbeStdin mode, bool withArguments) {
    ProbeProcess probe(mode, withArguments);
    probe.send(input);
    return probe.finish();
}

}  // namespace brisomel_test

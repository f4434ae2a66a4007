// Temporary file, checks by device and inode, rename on commit, clean-up on signals.
#include "SafeOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace hostout {

namespace fs = std::filesystem;

namespace {

// The temporary files alive now, where a signal handler can reach them
// without allocating: fixed slots, each a path and a flag.
constexpr int kSlots = 8;
// mkostemp puts the final name into the slot itself, so a signal handler reads the real path with
// no further copy. A slot's text must stay unchanged while its flag is set.
char gSlotPath[kSlots][PATH_MAX];
std::atomic<bool> gSlotUsed[kSlots];

// The real standard output once reserved for data; -1 before.
int gDataFd = -1;

// Requests to stop and crashes alike, so a temporary file is not left behind by either. SIGKILL
// cannot be caught and is not covered.
const int kCleanSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// Runs inside the signal handler, so it may use only atomic loads and unlink: no allocation, no
// locks, no streams. The slots stay marked, because both callers are about to end the process.
void removeTemporaries() {
    for (int i = 0; i < kSlots; ++i)
        if (gSlotUsed[i].load()) unlink(gSlotPath[i]);
}

// Async-signal-safe: removes the temporary files, then lets the signal do
// what it does by default (SA_RESETHAND put that back on entry).
void onSignal(int signal) {
    const int saved = errno;
    removeTemporaries();
    errno = saved;
    // installHandlers masks this signal while the handler runs, so the raised one arrives on
    // return. The default action then ends the process, and its parent sees the true signal.
    raise(signal);
}

// Called from each create, but does its work once. The handlers then stay for the rest of the
// process.
void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Holds back the other clean-up signals as well, so a second Ctrl-C or a hang-up cannot cut
    // the removal short.
    for (int s : kCleanSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    for (int s : kCleanSignals) {
        struct sigaction old {};
        // A query only: the null action changes nothing and fetches the present setting for the
        // test below.
        sigaction(s, nullptr, &old);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN && (s == SIGINT || s == SIGHUP || s == SIGQUIT)) continue;
        sigaction(s, &action, nullptr);
    }
    // A reader that goes away is a write error (EPIPE) to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
}

// Returns the slot's index, or -1 when the path with its closing null does not fit or all eight
// slots are taken. The caller owns the slot and must give it back through releaseSlot.
int takeSlot(const std::string& pattern) {
    if (pattern.size() + 1 > PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        // Copy the path in first; mark the slot used only once it is complete.
        if (gSlotUsed[i].load()) continue;
        std::memcpy(gSlotPath[i], pattern.c_str(), pattern.size() + 1);
        if (gSlotUsed[i].compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

// Accepts -1, so the destructor can call it for an object that never got a slot.
void releaseSlot(int slot) {
    if (slot >= 0) gSlotUsed[slot].store(false);
}

// Device and inode name the file itself, so hard links and different spellings of one path compare
// equal, which a comparison of path texts would miss.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::string why(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Checks an existing file (or the descriptor of standard output) against the guards.
bool clearOfGuards(const struct stat& target, const std::string& shown, const std::vector<Guard>& guards,
                   std::string& error) {
    for (const Guard& g : guards) {
        // An empty path or one that cannot be examined is passed over: there is no file to compare
        // with the target.
        if (g.path.empty()) continue;
        struct stat st {};
        if (stat(g.path.c_str(), &st) != 0) continue;
        if (sameFile(st, target)) {
            error = "the output " + shown + " would overwrite " + g.what + " (" + g.path + ")";
            return false;
        }
    }
    struct stat self {};
    // Where /proc is not mounted the stat fails and this test is left out.
    if (stat("/proc/self/exe", &self) == 0 && sameFile(self, target)) {
        error = "the output " + shown + " would overwrite this program itself";
        return false;
    }
    return true;
}

// Checks that no folder from `folder` up to the root is a guarded folder.
bool outsideGuardedFolders(const fs::path& folder, const std::string& shown, const std::vector<Guard>& guards,
                           std::string& error) {
    // Each guarded folder is examined once, before the climb. Only guards marked as folders take
    // part; clearOfGuards looks at the rest.
    std::vector<std::pair<struct stat, const Guard*>> folders;
    for (const Guard& g : guards) {
        struct stat st {};
        if (g.folder && !g.path.empty() && stat(g.path.c_str(), &st) == 0) folders.emplace_back(st, &g);
    }
    if (folders.empty()) return true;
    fs::path p = folder;
    // For /a/b/c this compares /a/b/c, /a/b, /a and /. The root ends the climb because it is its
    // own parent; the count is a second bound.
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st {};
        if (stat(p.c_str(), &st) == 0) {
            for (const auto& [guardStat, guard] : folders) {
                if (sameFile(st, guardStat)) {
                    error = "the output " + shown + " lies inside " + guard->what + " (" + guard->path + ")";
                    return false;
                }
            }
        }
        if (!p.has_parent_path() || p.parent_path() == p) break;
        p = p.parent_path();
    }
    return true;
}

}  // namespace

// write may take only a part: if a pipe accepts 4096 of 65536 bytes, the loop goes on with the
// other 61440. On failure errno tells why, so a result of 0, which sets none, is given EIO.
bool writeAllTo(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void reserveStandardOutput() {
    if (gDataFd >= 0) return;
    // Text already buffered must leave through the real standard output before the descriptor is
    // redirected, or it would come out on standard error.
    std::fflush(stdout);
    // The lowest number allowed is 3, so the copy cannot land on a closed standard stream. If it
    // fails, gDataFd stays -1 and create reports standard output as closed.
    gDataFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gDataFd >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The answer changes with reserveStandardOutput, so a caller must not keep a stream it fetched
// before that call.
std::FILE* messages() { return gDataFd >= 0 ? stderr : stdout; }

// _exit runs no destructors and flushes no streams, so both jobs are done here by hand. The
// streams are only tried for their locks, since waiting for a stuck thread would hang this way out
// too.
void abandonAndExit(int status) {
    removeTemporaries();
    // What the command printed so far, unless the stuck thread holds the stream.
    for (std::FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) != 0) continue;
        fflush_unlocked(stream);
        funlockfile(stream);
    }
    _exit(status);
}

// Makes every check before it creates anything, and returns null with error set when one fails.
// The object is filled in as it goes, so its destructor can undo whatever had been taken at an
// early return.
std::unique_ptr<SafeOutput> SafeOutput::create(const std::string& destination, const std::vector<Guard>& guards,
                                               std::string& error) {
    error.clear();
    installHandlers();
    std::unique_ptr<SafeOutput> out(new SafeOutput);
    std::string folder;
    std::string base;

    // The standard streams as they are now (stdout: the one reserved for data, if so).
    struct stat streams[3] {};
    bool haveStream[3] = {false, false, false};
    // Taken up front to catch an output path that names the file a shell has already attached to
    // one of these streams.
    const int streamFds[3] = {STDIN_FILENO, gDataFd >= 0 ? gDataFd : STDOUT_FILENO, STDERR_FILENO};
    const char* streamNames[3] = {"standard input", "standard output", "standard error"};
    for (int i = 0; i < 3; ++i) haveStream[i] = fstat(streamFds[i], &streams[i]) == 0;

    if (isStandardOutput(destination)) {
        if (gDataFd < 0) reserveStandardOutput();
        struct stat st {};
        if (gDataFd < 0 || fstat(gDataFd, &st) != 0) {
            error = "standard output is closed";
            return nullptr;
        }
        if (isatty(gDataFd)) {
            error = "standard output is a terminal; send it to a file or a pipe (... > out.wav)";
            return nullptr;
        }
        if (!clearOfGuards(st, "(standard output)", guards, error)) return nullptr;
        out->stdout_ = true;
        out->destination_ = "-";
        const char* tmp = std::getenv("TMPDIR");
        // Standard output has no folder to share, so the render is collected in the temporary
        // folder and copied out by commit.
        folder = tmp && *tmp ? tmp : "/tmp";
        base = "brisomel-host-stdout";
    } else {
        if (destination.empty()) {
            error = "no output path given";
            return nullptr;
        }
        std::error_code ec;
        // Made absolute once, so commit's rename still hits the same place if the working
        // directory changes.
        fs::path path = fs::absolute(destination, ec);
        if (ec) {
            error = why("cannot resolve the output path " + destination, ec.value());
            return nullptr;
        }
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Replace what the link points to, and keep the link.
            fs::path target = fs::canonical(path, ec);
            if (ec) {
                error = "the output " + destination + " is a symbolic link to nothing";
                return nullptr;
            }
            path = target;
        }
        path = path.lexically_normal();
        struct stat st {};
        // This stat's errno decides the last two branches: ENOENT means a new file, while anything
        // else, such as a folder that may not be searched, is refused.
        if (stat(path.c_str(), &st) == 0) {
            for (int i = 0; i < 3; ++i) {
                if (haveStream[i] && sameFile(st, streams[i])) {
                    error = "the output " + destination + " is this program's " + streamNames[i] +
                            (i == 1 ? "; give - to write to standard output" : "");
                    return nullptr;
                }
            }
            if (!S_ISREG(st.st_mode)) {
                error = "the output " + destination + " is " + kindOf(st.st_mode) +
                        ", not a regular file (give - to write to standard output)";
                return nullptr;
            }
            if (!clearOfGuards(st, destination, guards, error)) return nullptr;
            // Replacing by rename would get round a file made read-only; refuse as a plain write would.
            if (access(path.c_str(), W_OK) != 0) {
                error = why("cannot write " + destination, errno);
                return nullptr;
            }
            // Remembered for the temporary file, which takes the old one's place and would
            // otherwise come out with other permissions.
            out->mode_ = static_cast<int>(st.st_mode & 07777);
        } else if (errno != ENOENT) {
            error = why("cannot use the output " + destination, errno);
            return nullptr;
        } else {
            // umask can only be read by setting it, so it is put back at once. With a mask of 022
            // a new file gets 0644.
            const mode_t mask = umask(0);
            umask(mask);
            out->mode_ = static_cast<int>(0666 & ~mask);
        }
        const fs::path parent = path.parent_path();
        struct stat dir {};
        if (stat(parent.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            error = "the output's folder does not exist: " + parent.string();
            return nullptr;
        }
        if (!outsideGuardedFolders(parent, destination, guards, error)) return nullptr;
        out->destination_ = path.string();
        folder = parent.string();
        base = path.filename().string();
        // Leaves room for the additions: 200 bytes, a leading dot and the 11 of the suffix make
        // 212, below the usual 255-byte limit for a name. Only the temporary name is cut, never
        // the destination.
        if (base.size() > 200) base.resize(200);
    }

    // Hidden, in the same folder (so the rename cannot cross file systems).
    const std::string pattern = folder + "/." + base + ".tmp-XXXXXX";
    const int slot = takeSlot(pattern);
    if (slot < 0) {
        error = "too many outputs at once, or an output path too long";
        return nullptr;
    }
    out->slot_ = slot;
    // Fills in the X's inside the slot, so the handler, commit and the destructor all see the name
    // that was really created.
    const int fd = mkostemp(gSlotPath[slot], O_CLOEXEC);
    if (fd < 0) {
        error = why("cannot create a file in " + folder, errno);
        return nullptr;  // the destructor frees the slot
    }
    out->fd_ = fd;
    // mkostemp creates the file as 0600, which the rename would carry over to the destination.
    if (!out->stdout_) fchmod(fd, static_cast<mode_t>(out->mode_));
    return out;
}

// The reference is to one string per thread, overwritten by the next call on that thread, even for
// another object. Copy it to keep it.
const std::string& SafeOutput::temporaryPath() const {
    static thread_local std::string path;
    path = slot_ >= 0 ? gSlotPath[slot_] : "";
    return path;
}

SafeOutput::~SafeOutput() {
    if (fd_ >= 0) close(fd_);
    // After a successful commit this name is gone or has become the destination, so it is left
    // alone. The slot is released last, which keeps a signal handler able to remove the file until
    // then.
    if (slot_ >= 0 && !committed_) unlink(gSlotPath[slot_]);
    releaseSlot(slot_);
}

// Works once. The caller must have finished writing through fd() first, because both ways below
// close the descriptor.
bool SafeOutput::commit(std::string& error) {
    if (fd_ < 0 || committed_) {
        error = "the output is not open";
        return false;
    }
    const std::string temporary = gSlotPath[slot_];
    // The message is built before this runs, so the close and unlink here cannot change the errno
    // it quotes. Setting fd_ to -1 makes a second commit fail cleanly and keeps the destructor
    // from closing again.
    auto fail = [&](const std::string& message) {
        error = message;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        unlink(temporary.c_str());
        return false;
    };
    // The data must be on disk before the name changes. With the order reversed, a crash could
    // leave the destination pointing at incomplete contents.
    if (fsync(fd_) != 0) return fail(why("cannot write " + destination_, errno));
    if (stdout_) {
        // The descriptor stands wherever the last write left it, so it is rewound. Copying only
        // now means that a render that failed sends nothing down the pipe.
        if (lseek(fd_, 0, SEEK_SET) != 0) return fail(why("cannot read back the output", errno));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(why("cannot read back the output", errno));
            if (n == 0) break;
            if (!writeAllTo(gDataFd, buffer, static_cast<std::size_t>(n)))
                return fail(why("cannot write to standard output", errno));
        }
        close(fd_);
        fd_ = -1;
        unlink(temporary.c_str());
        committed_ = true;
        return true;
    }
    // Marked as closed before the call, because the descriptor must not be closed again even when
    // close reports an error, such as a delayed write failure.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        unlink(temporary.c_str());
        error = why("cannot write " + destination_, errno);
        return false;
    }
    // Replaces the destination in one step: a reader opens either the old file or the complete new
    // one.
    if (rename(temporary.c_str(), destination_.c_str()) != 0) {
        const int err = errno;
        unlink(temporary.c_str());
        error = why("cannot replace " + destination_, err);
        return false;
    }
    committed_ = true;
    // The rename itself made durable.
    const std::string folder = fs::path(destination_).parent_path().string();
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here is not reported, as the new file is already in place under its name.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace hostout

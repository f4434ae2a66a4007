// The watchdog's thread: wakes a few times a second, and leaves the process
// when one call has been under way for longer than its limit.
#include "Watchdog.h"

#include "SafeOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace hostwatch {

Watchdog::Watchdog(const char* command, double seconds) : command_(command), limit_(seconds) {
    if (seconds > 0.0) thread_ = std::thread(&Watchdog::run, this);
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Watchdog::enter(const char* call) { call_.store(call, std::memory_order_release); }

void Watchdog::done() {
    call_.store(nullptr, std::memory_order_release);
    finished_.fetch_add(1, std::memory_order_release);
}

void Watchdog::run() {
    using Clock = std::chrono::steady_clock;
    // Time is counted from the last sign of progress: a call that returns,
    // or a new call entered.
    unsigned long seen = finished_.load(std::memory_order_acquire);
    const char* seenCall = call_.load(std::memory_order_acquire);
    Clock::time_point since = Clock::now();
    const auto tick = std::chrono::duration_cast<Clock::duration>(
        std::clamp(limit_ / 10.0, std::chrono::duration<double>(0.01), std::chrono::duration<double>(0.5)));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, tick, [this] { return stopping_; });
        if (stopping_) break;
        const unsigned long finished = finished_.load(std::memory_order_acquire);
        const char* call = call_.load(std::memory_order_acquire);
        if (finished != seen || call != seenCall || !call) {
            seen = finished;
            seenCall = call;
            since = Clock::now();
            continue;
        }
        const std::chrono::duration<double> waited = Clock::now() - since;
        if (waited < limit_) continue;
        // Written straight to the descriptor: the stuck thread may hold the stream's lock.
        char message[512];
        const int n = std::snprintf(message, sizeof message,
                                    "%s: the plug-in's %s call has not returned after %.0f s; stopped (--timeout "
                                    "SECONDS sets the wait, 0 waits for ever); no output was written, an existing "
                                    "file is left as it was\n",
                                    command_, call, waited.count());
        if (n > 0) hostout::writeAllTo(STDERR_FILENO, message, std::min(static_cast<std::size_t>(n), sizeof message - 1));
        hostout::abandonAndExit(1);
    }
}

}  // namespace hostwatch

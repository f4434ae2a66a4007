// A watch on calls into a plug-in that may never return.  The plug-in's own
// code runs on the caller's thread; the watchdog runs on a thread of its own
// and, when no call has finished for the time it was given, says which call
// hangs, removes every temporary output file and ends the process with
// status 1.  A thread stuck inside foreign code cannot be unwound, so
// leaving is the only safe way out; the destination files, replaced only on
// commit, stay as they were.
//
//   hostwatch::Watchdog watch("render", 60.0);   // 0: no watch
//   watch.enter("process");                      // before each call
//   plugin->process(...);
//   watch.done();                                // after it: progress
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace hostwatch {

class Watchdog {
public:
    // `command` starts the message; `seconds` is how long a call may take.
    Watchdog(const char* command, double seconds);
    ~Watchdog();  // stops watching
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The call about to be made (a string literal: it is read from the watch's thread).
    void enter(const char* call);
    // The call returned.
    void done();

private:
    void run();

    const char* command_;
    std::chrono::duration<double> limit_;
    std::atomic<const char*> call_{nullptr};  // the call under way, null between calls
    std::atomic<unsigned long> finished_{0};  // calls that returned
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hostwatch

// Small pieces every CLAP plug-in needs around the binary records: the host's
// services looked up once, streams that move fewer bytes than asked, a
// counted entry init, and a lock-free queue for the parameter events an
// editor sends on their way to the host.  Nothing here knows which plug-in
// is built on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ClapAbi.h"

namespace clapabi {

// The host's optional services; each pointer is null when the host lacks it.
struct HostServices {
    const Host* host = nullptr;
    const HostLog* log = nullptr;
    const HostThreadCheck* threadCheck = nullptr;
    const HostParams* params = nullptr;
    const HostState* state = nullptr;
    const HostTimerSupport* timer = nullptr;
    const HostPosixFdSupport* posixFd = nullptr;
    const HostGui* gui = nullptr;
    const HostAmbisonic* ambisonic = nullptr;

    // Asks the host for every service; call from the plug-in's init, never
    // from the factory.
    void lookUp(const Host* h);

    // Without a thread check the host is trusted.
    bool onMainThread() const;
    bool onAudioThread() const;
    void say(int32_t severity, const char* message) const;
};

// Writes all `size` bytes, looping over short writes; false on an error or a
// stream that stops taking bytes.
bool writeAll(const OutputStream* stream, const void* data, std::size_t size);
// Reads exactly `size` bytes, looping over short reads, and nothing past
// them; false on an error or when the stream ends first.
bool readExactly(const InputStream* stream, void* data, std::size_t size);
// Reads to the end of the stream, looping over short reads.  False on an
// error, or when the stream holds more than `limit` bytes.
bool readAll(const InputStream* stream, std::vector<uint8_t>& data, std::size_t limit);

// Counts the entry's init and deinit calls, which may come repeatedly: the
// first init and the last deinit do the work.
class EntryCounter {
public:
    bool init(bool (*first)());
    void deinit(void (*last)());

private:
    std::mutex mutex_;
    int count_ = 0;
};

// A parameter event an editor produced, waiting to reach the host.
struct PendingEvent {
    enum Kind : uint8_t { Begin, Value, End };
    Kind kind;
    Id param;
    double value;
};

// One writer thread and one reader role (the reader may move between threads
// as long as two reads never overlap).  No allocation after construction, no
// lock: push from the main thread, pop from process or flush.
class PendingEventQueue {
public:
    explicit PendingEventQueue(std::size_t capacity);
    bool push(const PendingEvent& event);  // false when full
    bool pop(PendingEvent& event);
    bool empty() const;

private:
    std::vector<PendingEvent> slots_;
    std::atomic<std::size_t> head_{0};  // next to read
    std::atomic<std::size_t> tail_{0};  // next to write
};

// Pushes one pending event into the host's output list at frame `time`.
bool pushPending(const OutputEvents* out, const PendingEvent& event, uint32_t time);

}  // namespace clapabi

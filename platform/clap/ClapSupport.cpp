// The CLAP plug-in helpers: host services, stream loops, entry counting and
// the editor's event queue.
#include "ClapSupport.h"

#include <cstring>

namespace clapabi {

namespace {

// Shields a plug-in from what a host may leave out: missing extensions, incomplete vtables,
// streams that move fewer bytes than asked, and repeated entry calls. lookUp gathers the host's
// extensions through a lookup that tolerates null, and the other HostServices calls use what it
// stored, so it has to run first for them to reach the host. PendingEventQueue carries edits from
// one thread to another, and pushPending turns such an edit into a CLAP event.
template <class T>
const T* extension(const Host* host, const char* id) {
    if (!host || !host->get_extension) return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

}  // namespace

void HostServices::lookUp(const Host* h) {
    host = h;
    log = extension<HostLog>(h, kExtLog);
    threadCheck = extension<HostThreadCheck>(h, kExtThreadCheck);
    params = extension<HostParams>(h, kExtParams);
    state = extension<HostState>(h, kExtState);
    timer = extension<HostTimerSupport>(h, kExtTimerSupport);
    posixFd = extension<HostPosixFdSupport>(h, kExtPosixFdSupport);
    gui = extension<HostGui>(h, kExtGui);
    ambisonic = extension<HostAmbisonic>(h, kExtAmbisonic);
    if (!ambisonic) ambisonic = extension<HostAmbisonic>(h, kExtAmbisonicCompat);
    // A vtable with holes is as good as none.
    if (log && !log->log) log = nullptr;
    if (threadCheck && (!threadCheck->is_main_thread || !threadCheck->is_audio_thread)) threadCheck = nullptr;
    if (params && (!params->rescan || !params->request_flush)) params = nullptr;
    if (state && !state->mark_dirty) state = nullptr;
    if (timer && (!timer->register_timer || !timer->unregister_timer)) timer = nullptr;
    if (posixFd && (!posixFd->register_fd || !posixFd->unregister_fd)) posixFd = nullptr;
    if (ambisonic && !ambisonic->changed) ambisonic = nullptr;
}

// Without the thread-check extension both questions answer true, so a true result does not prove
// the thread.
bool HostServices::onMainThread() const { return !threadCheck || threadCheck->is_main_thread(host); }

bool HostServices::onAudioThread() const { return !threadCheck || threadCheck->is_audio_thread(host); }

void HostServices::say(int32_t severity, const char* message) const {
    if (log) log->log(host, severity, message);
}

bool writeAll(const OutputStream* stream, const void* data, std::size_t size) {
    if (!stream || !stream->write) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::size_t done = 0;
    // A stream that takes nothing a number of times in a row is stuck.
    int stalls = 0;
    while (done < size) {
        const int64_t moved = stream->write(stream, bytes + done, size - done);
        // A count above what was offered would carry done past size and make size - done wrap
        // round, so it counts as an error.
        if (moved < 0 || static_cast<uint64_t>(moved) > size - done) return false;
        if (moved == 0) {
            // The 17th zero in a row gives up; any progress starts the count again.
            if (++stalls > 16) return false;
            continue;
        }
        stalls = 0;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

bool readExactly(const InputStream* stream, void* data, std::size_t size) {
    if (!stream || !stream->read) return false;
    auto* at = static_cast<uint8_t*>(data);
    while (size > 0) {
        const int64_t moved = stream->read(stream, at, size);
        // An end of stream before size bytes is a failure here, and data may then be partly
        // filled.
        if (moved <= 0 || static_cast<uint64_t>(moved) > size) return false;
        at += moved;
        size -= static_cast<std::size_t>(moved);
    }
    return true;
}

bool readAll(const InputStream* stream, std::vector<uint8_t>& data, std::size_t limit) {
    data.clear();
    if (!stream || !stream->read) return false;
    uint8_t chunk[512];
    for (;;) {
        const int64_t moved = stream->read(stream, chunk, sizeof chunk);
        if (moved < 0 || static_cast<uint64_t>(moved) > sizeof chunk) return false;
        if (moved == 0) return true;
        // Checked before the append, so data never exceeds limit; exactly limit bytes are
        // accepted. After a failure data keeps the chunks read so far.
        if (data.size() + static_cast<std::size_t>(moved) > limit) return false;
        data.insert(data.end(), chunk, chunk + moved);
    }
}

bool EntryCounter::init(bool (*first)()) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs first only on the step from 0 to 1, under the lock, so a second caller waits for the
    // result. If it fails the count stays 0 and the next init tries again.
    if (count_ == 0 && first && !first()) return false;
    ++count_;
    return true;
}

void EntryCounter::deinit(void (*last)()) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A surplus deinit is ignored; the unsigned count would otherwise wrap.
    if (count_ == 0) return;
    if (--count_ == 0 && last) last();
}

// One slot stays unused so that full and empty differ. Capacity 4 gives 5 slots: after four pushes
// tail is 4, the next index is 0, equal to head, and the fifth push is refused.
PendingEventQueue::PendingEventQueue(std::size_t capacity) : slots_(capacity + 1) {}

// For one pushing thread only: it alone writes tail_, so it may read it relaxed.
bool PendingEventQueue::push(const PendingEvent& event) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % slots_.size();
    if (next == head_.load(std::memory_order_acquire)) return false;
    slots_[tail] = event;
    // Published after the slot is written; the release pairs with the acquire in pop, which
    // therefore sees the complete event.
    tail_.store(next, std::memory_order_release);
    return true;
}

bool PendingEventQueue::pop(PendingEvent& event) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    event = slots_[head];
    // Frees the slot only after the copy, or push could overwrite it while it is being read.
    head_.store((head + 1) % slots_.size(), std::memory_order_release);
    return true;
}

bool PendingEventQueue::empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

bool pushPending(const OutputEvents* out, const PendingEvent& event, uint32_t time) {
    if (!out || !out->try_push) return false;
    if (event.kind == PendingEvent::Value) {
        EventParamValue e{};
        e.header.size = sizeof e;
        e.header.time = time;
        e.header.space_id = kCoreEventSpace;
        e.header.type = kEventParamValue;
        e.header.flags = kEventIsLive;
        e.param_id = event.param;
        e.cookie = nullptr;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = event.value;
        return out->try_push(out, &e.header);
    }
    EventParamGesture e{};
    e.header.size = sizeof e;
    e.header.time = time;
    e.header.space_id = kCoreEventSpace;
    // A kind other than Value and Begin is sent as the end of a gesture.
    e.header.type = event.kind == PendingEvent::Begin ? kEventParamGestureBegin : kEventParamGestureEnd;
    e.header.flags = kEventIsLive;
    e.param_id = event.param;
    return out->try_push(out, &e.header);
}

}  // namespace clapabi

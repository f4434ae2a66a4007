// libFuzzer target: one host script per input against the CLAP adapter,
// compiled into this program and entered through clap_entry, with the host
// side's own records (host/ClapWire.h).  The script activates and
// deactivates, processes blocks with odd events and samples, flushes, loads
// states (damaged copies of saved ones, or any bytes), converts values and
// texts and asks for port layouts.  After every step: each value is finite
// and in its range, and a state saved now loads back to the same values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ClapWire.h"

extern "C" const clapwire::entry_t clap_entry;

namespace {

using namespace clapwire;

// Reads past the end give zeros, so a step that starts on the last byte can still finish, and the
// same input always plays the same script. The data is borrowed from libFuzzer.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // Little-endian whatever the machine: bytes 01 02 00 00 give 513.
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    double number() {
        // Mostly values near the ranges; sometimes any bit pattern.
        const uint8_t kind = byte();
        // 200 of the 256 kinds map 32 bits linearly onto -200 to 200: 0 gives -200, 0xFFFFFFFF
        // gives 200. The other kinds use 64 raw bits, which may be a NaN or an infinity. Once the
        // input has run out, the result is -200.
        if (kind < 200) return (static_cast<double>(u32()) / 4294967295.0) * 400.0 - 200.0;
        uint64_t bits = static_cast<uint64_t>(u32()) | static_cast<uint64_t>(u32()) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

// abort() is what libFuzzer reports as a crash, keeping the input. As this never returns, callers
// go on without an else, for example after a null check.
[[noreturn]] void broken(const std::string& rule) {
    std::fprintf(stderr, "rule broken: %s\n", rule.c_str());
    std::abort();
}

// Serves both directions: writes append to data, reads move `at` forward. chunk caps the bytes per
// call and must be at least 1, because a read of 0 bytes means the end of the stream.
struct Stream {
    std::vector<uint8_t> data;
    size_t at = 0;
    size_t chunk = 1;
};

// Short reads make the adapter loop: with 10 bytes left and a chunk of 3, the calls give 3, 3, 3,
// 1 and then 0 for the end.
int64_t readSome(const istream_t* s, void* buffer, uint64_t size) {
    auto* st = static_cast<Stream*>(s->ctx);
    const size_t n = std::min<size_t>({static_cast<size_t>(size), st->chunk, st->data.size() - st->at});
    if (n) std::memcpy(buffer, st->data.data() + st->at, n);
    st->at += n;
    return static_cast<int64_t>(n);
}

// May take less than offered, so the writer has to offer the rest again.
int64_t writeSome(const ostream_t* s, const void* buffer, uint64_t size) {
    auto* st = static_cast<Stream*>(s->ctx);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), st->chunk);
    const auto* b = static_cast<const uint8_t*>(buffer);
    st->data.insert(st->data.end(), b, b + n);
    return static_cast<int64_t>(n);
}

// get() hands out pointers into the vector, so the list must not change while the plug-in call
// that reads it is running.
struct Events {
    std::vector<param_value_event_t> list;
    static uint32_t size(const in_events_t* l) { return static_cast<uint32_t>(static_cast<Events*>(l->ctx)->list.size()); }
    static const event_header_t* get(const in_events_t* l, uint32_t i) {
        auto* e = static_cast<Events*>(l->ctx);
        return i < e->list.size() ? &e->list[i].header : nullptr;
    }
};

bool acceptAll(const out_events_t*, const event_header_t*) { return true; }

// The script runs on one thread and plays both roles. The flag is set around audio-thread calls
// and cleared right after, so that the thread-check extension answers to match the call being
// made.
thread_local bool inAudio = false;
bool isMain(const host_t*) { return !inAudio; }
bool isAudio(const host_t*) { return inAudio; }
void noFlags(const host_t*, uint32_t) {}
void noClear(const host_t*, uint32_t, uint32_t) {}
void noCall(const host_t*) {}
void noLog(const host_t*, int32_t, const char*) {}

const host_thread_check_t kThreads = {isMain, isAudio};
const host_params_t kParams = {noFlags, noClear, noCall};
const host_state_t kState = {noCall};
const host_log_t kLog = {noLog};

// An id not listed here gets null, CLAP's answer for an extension the host does not have.
const void* hostExtension(const host_t*, const char* id) {
    if (!std::strcmp(id, "clap.thread-check")) return &kThreads;
    if (!std::strcmp(id, "clap.params")) return &kParams;
    if (!std::strcmp(id, "clap.state")) return &kState;
    if (!std::strcmp(id, "clap.log")) return &kLog;
    return nullptr;
}

class Script {
public:
    // Takes an initialised plug-in. The ranges read here are kept for the whole script, and every
    // later check measures values against them.
    Script(const plugin_t* p) : p_(p) {
        params_ = static_cast<const params_t*>(p->get_extension(p, "clap.params"));
        state_ = static_cast<const state_t*>(p->get_extension(p, "clap.state"));
        ports_ = static_cast<const configurable_ports_t*>(p->get_extension(p, "clap.configurable-audio-ports/1"));
        if (!params_ || !state_ || !ports_) broken("an extension is missing");
        count_ = params_->count(p);
        for (uint32_t i = 0; i < count_; ++i) {
            param_info_t info{};
            if (!params_->info(p, i, &info)) broken("get_info failed");
            infos_.push_back(info);
        }
    }

    // The first byte picks one of ten actions, and the action draws its own bytes after it. An
    // action that does not fit the current state, such as activating twice, does nothing, but
    // check() still runs.
    void step(Bytes& in) {
        switch (in.byte() % 10) {
            case 0:
                if (!active_) {
                    // Gives 1 to 968 frames (1 + 199 + 768 at most), never 0. The sample rate runs
                    // from 8000 to 263000.
                    max_ = 1 + in.byte() % 200 + (in.byte() % 4) * 256;
                    active_ = p_->activate(p_, 8000.0 + 1000.0 * in.byte(), 1, max_);
                    if (!active_) broken("activate failed");
                    // activate belongs to the main thread and start_processing to the audio
                    // thread, so the role changes between the two calls.
                    inAudio = true;
                    if (!p_->start_processing(p_)) broken("start_processing failed");
                    inAudio = false;
                }
                break;
            case 1:
                if (active_) {
                    if (in.byte() & 1) {  // some hosts never stop first
                        inAudio = true;
                        p_->stop_processing(p_);
                        inAudio = false;
                    }
                    p_->deactivate(p_);
                    active_ = false;
                }
                break;
            case 2: process(in); break;
            case 3:
                // Only while inactive, when CLAP has flush called on the main thread. The frame
                // count of 1 puts every event at time 0.
                if (!active_) {
                    Events events = eventsFrom(in, 1);
                    const in_events_t list{&events, Events::size, Events::get};
                    const out_events_t out{nullptr, acceptAll};
                    params_->flush(p_, &list, &out);
                }
                break;
            case 4: loadBytes(in); break;
            case 5: roundTrip(in.byte() % 9 + 1); break;
            case 6: {
                // The last two ids of this range lie past the parameter count, so unknown ids are
                // tried as well.
                const uint32_t id = in.byte() % (count_ + 2);
                char text[64];
                // The filler keeps a stray zero in the buffer from passing as the terminator.
                // strnlen equal to capacity means no zero within the allowed bytes; at capacity 0
                // this holds at once, so the call must refuse when it has no room.
                std::memset(text, 'x', sizeof text);
                const uint32_t capacity = in.byte() % 65;
                if (params_->value_to_text(p_, id, in.number(), text, capacity) &&
                    strnlen(text, capacity) == capacity)
                    broken("value_to_text wrote no terminator");
                break;
            }
            case 7: {
                const uint32_t id = in.byte() % (count_ + 2);
                std::string text;
                // Setting the low bit keeps every character non-zero, so c_str() ends only at the
                // real end: byte 0 becomes 1, and '0' becomes '1'.
                for (uint8_t n = in.byte() % 16; n > 0; --n) text += static_cast<char>(in.byte() | 1);
                double v = 0;
                // Written as "not inside" so that a NaN, for which both comparisons are false, is
                // caught too. The test of id guards infos_, which is indexed by id here.
                if (params_->text_to_value(p_, id, text.c_str(), &v) && id < count_ &&
                    !(v >= infos_[id].min && v <= infos_[id].max))
                    broken("text_to_value gave a value outside the range for '" + text + "'");
                break;
            }
            case 8: {
                ambisonic_config_t config{in.byte() % 3u, in.byte() % 6u};
                const port_request_t request{(in.byte() & 1) != 0, in.byte() % 2u, in.byte() % 6u,
                                             (in.byte() & 1) ? "ambisonic" : "stereo", &config};
                // Asked in the active state too; whatever the answer, the two calls have to give
                // the same one.
                if (ports_->can_apply(p_, &request, 1) != ports_->apply(p_, &request, 1))
                    broken("can_apply and apply disagree");
                break;
            }
            default: {
                // A saved state with one byte changed, or cut.
                Stream saved{{}, 0, 64};
                const ostream_t out{&saved, writeSome};
                if (!state_->save(p_, &out)) broken("save failed");
                // The guard keeps the remainders below from dividing by zero. The XOR value is 1
                // to 255, so the chosen byte really changes; the cut leaves 0 to size - 1 bytes,
                // so at least one is lost.
                if (!saved.data.empty()) {
                    if (in.byte() & 1) saved.data[in.byte() % saved.data.size()] ^= static_cast<uint8_t>(1 + in.byte() % 255);
                    else saved.data.resize(in.byte() % saved.data.size());
                }
                load(saved.data, in.byte() % 7 + 1);
                break;
            }
        }
        check();
    }

    // The script may stop in any state; the plug-in has to be deactivated before it is destroyed.
    void finish() {
        if (active_) {
            inAudio = true;
            p_->stop_processing(p_);
            inAudio = false;
            p_->deactivate(p_);
        }
    }

private:
    // frames must be at least 1, or frames - 1 would wrap. Gives up to five events with times that
    // never go back, as CLAP requires: in a block of 64, two steps of 39 give times 39 and 63.
    Events eventsFrom(Bytes& in, uint32_t frames) {
        Events events;
        uint32_t time = 0;
        for (uint8_t n = in.byte() % 6; n > 0; --n) {
            param_value_event_t e{};
            time = std::min(frames - 1, time + in.byte() % 40);
            const uint8_t shape = in.byte();
            // One byte decides how odd the event is. Below 200 it is a well-formed value event;
            // from 200 the type varies, from 220 the claimed size too, and only 255 changes the
            // space. So 255 gives size 15, type 3, space 1.
            e.header.size = shape < 220 ? 56u : static_cast<uint32_t>(shape % 60);
            e.header.time = time;
            e.header.space = shape == 255 ? 1 : 0;
            e.header.type = static_cast<uint16_t>(shape < 200 ? kParamValue : shape % 12);
            e.param_id = in.byte() % (count_ + 3);
            e.note_id = shape & 1 ? -1 : 0;
            // -1 is CLAP's wildcard. An odd shape also leaves note_id at -1 and addresses the
            // whole plug-in; an even one names note 0.
            e.port = e.channel = e.key = -1;
            e.value = in.number();
            events.list.push_back(e);
        }
        return events;
    }

    void process(Bytes& in) {
        if (!active_) return;
        // Never more than max_, the limit given to activate, and at most 256, since one byte is
        // drawn.
        const uint32_t frames = 1 + in.byte() % max_;
        // Each channel is a separate allocation of exactly `frames` samples, so a sanitizer build
        // can catch an access past the block.
        std::vector<std::vector<float>> channels(4, std::vector<float>(frames));
        for (auto& c : channels)
            for (float& v : c) v = static_cast<float>(in.number() / 200.0);
        // A third output channel is sometimes added. The outputs start at 7.0, so samples the
        // plug-in leaves unwritten show up in the check after the call.
        const uint32_t outCount = 2 + in.byte() % 2;
        std::vector<std::vector<float>> outs(outCount, std::vector<float>(frames, 7.0f));
        std::vector<float*> inPtr, outPtr;
        for (auto& c : channels) inPtr.push_back(c.data());
        for (auto& c : outs) outPtr.push_back(c.data());
        const uint8_t layout = in.byte();
        // All four pointers exist, but the buffer may declare only two; bit 1 of layout takes the
        // input port away altogether.
        buffer_t inBuf{inPtr.data(), nullptr, static_cast<uint32_t>(layout & 1 ? 4 : 2), 0, 0};
        buffer_t outBuf{outPtr.data(), nullptr, outCount, 0, 0};
        Events events = eventsFrom(in, frames);
        const in_events_t list{&events, Events::size, Events::get};
        const out_events_t out{nullptr, acceptAll};
        process_t pr{};
        pr.steady_time = -1;
        pr.frames = frames;
        pr.inputs = (layout & 2) ? nullptr : &inBuf;
        pr.input_count = (layout & 2) ? 0 : 1;
        pr.outputs = &outBuf;
        pr.output_count = 1;
        pr.in_events = &list;
        pr.out_events = &out;
        inAudio = true;
        const int32_t status = p_->process(p_, &pr);
        inAudio = false;
        // 0 is CLAP's error status. Odd events, wild samples or an absent input are no excuse for
        // it.
        if (status == 0) broken("process failed while active");
        for (uint32_t c = 2; c < outCount; ++c)
            for (float v : outs[c])
                if (v != 0.0f) broken("an output past the stereo pair was left with old samples");
    }

    void loadBytes(Bytes& in) {
        // Up to 255 bytes, fewer if the input ends first, so the blob is not padded with zeros.
        std::vector<uint8_t> blob;
        for (uint8_t n = in.byte(); n > 0 && !in.empty(); --n) blob.push_back(in.byte());
        load(blob, in.byte() % 5 + 1);
    }

    void load(const std::vector<uint8_t>& blob, size_t chunk) {
        // A load is all or nothing: when refused, every value must be as before. When accepted,
        // any change is allowed here, and the check() that ends the step judges the ranges.
        const std::vector<double> before = values();
        Stream s{blob, 0, chunk};
        const istream_t stream{&s, readSome};
        if (!state_->load(p_, &stream) && values() != before) broken("a refused state changed a value");
    }

    // The values are compared exactly, so the saved form must lose no precision. One small chunk
    // size applies to both writing and reading.
    void roundTrip(size_t chunk) {
        const std::vector<double> before = values();
        Stream saved{{}, 0, chunk};
        const ostream_t out{&saved, writeSome};
        if (!state_->save(p_, &out)) broken("save failed");
        Stream back{saved.data, 0, chunk};
        const istream_t stream{&back, readSome};
        if (!state_->load(p_, &stream)) broken("a saved state did not load");
        if (values() != before) broken("a saved state loaded to other values");
    }

    std::vector<double> values() const {
        std::vector<double> v;
        for (const param_info_t& info : infos_) {
            double x = 0;
            if (!params_->value(p_, info.id, &x)) broken("get_value failed");
            v.push_back(x);
        }
        return v;
    }

    void check() const {
        const std::vector<double> v = values();
        for (size_t i = 0; i < v.size(); ++i) {
            // The negated form also catches a NaN.
            if (!(v[i] >= infos_[i].min && v[i] <= infos_[i].max))
                broken("parameter " + std::to_string(i) + " is " + std::to_string(v[i]) + ", outside its range");
            if ((infos_[i].flags & kStepped) && v[i] != std::floor(v[i]))
                broken("stepped parameter " + std::to_string(i) + " between steps");
            char text[64];
            if (!params_->value_to_text(p_, infos_[i].id, v[i], text, sizeof text))
                broken("no text for parameter " + std::to_string(i) + "'s own value");
        }
    }

    const plugin_t* p_;
    const params_t* params_ = nullptr;
    const state_t* state_ = nullptr;
    const configurable_ports_t* ports_ = nullptr;
    uint32_t count_ = 0;
    std::vector<param_info_t> infos_;
    // Follows the plug-in's own state; process and flush depend on it.
    bool active_ = false;
    uint32_t max_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Without DISPLAY, opening the default X display fails, so a run does not depend on the
    // desktop it is started from.
    unsetenv("DISPLAY");
    return 0;
}

// Every input gets its own entry init, plug-in and teardown, so that a failing input can be
// replayed by itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!clap_entry.init("fuzz")) broken("entry init failed");
    const auto* factory = static_cast<const factory_t*>(clap_entry.get_factory("clap.plugin-factory"));
    if (!factory) broken("no factory");
    host_t host{};
    host.version = {1, 2, 0};
    host.name = "fuzz";
    host.vendor = "";
    host.url = "";
    host.version_text = "1";
    host.get_extension = hostExtension;
    host.request_restart = noCall;
    host.request_process = noCall;
    host.request_callback = noCall;
    const plugin_t* plugin = factory->create(factory, &host, factory->descriptor(factory, 0)->id);
    if (!plugin || !plugin->init(plugin)) broken("create or init failed");
    {
        // Script keeps pointers it got from the plug-in, so it goes out of scope before destroy.
        // The limit of 200 steps bounds the time per input; bytes left over are ignored, and an
        // empty input only creates and destroys.
        Script script(plugin);
        Bytes in{data, size};
        for (int steps = 0; !in.empty() && steps < 200; ++steps) script.step(in);
        script.finish();
    }
    // The plug-in goes first, then the entry; host is a local that outlives both calls.
    plugin->destroy(plugin);
    clap_entry.deinit();
    return 0;
}

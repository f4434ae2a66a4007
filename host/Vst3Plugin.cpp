// The VST 3 loader: module, factory, host objects (application, component
// handler, streams, change lists, plug frame and run loop) and the plug-in's
// life cycle, all through the function tables of Vst3Abi.h.
#include "Vst3Plugin.h"

#include "Vst3Abi.h"

#include "HostSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vst3host {

namespace fs = std::filesystem;
using namespace abi;

namespace {

// A null id matches nothing; otherwise all sixteen bytes must agree.
bool sameId(const uint8_t* a, const Id& b) { return a && std::memcmp(a, b.b, 16) == 0; }

// Field text: at most `size` bytes, stopped at the first zero.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Stops at the first zero or after `units` units, whichever comes first, because a completely
// filled field may have no terminator.
std::string utf8(const char16_t* text, size_t units) {
    std::string out;
    for (size_t i = 0; i < units && text[i]; ++i) {
        uint32_t c = text[i];
        // A high surrogate counts as half of a pair only if a low one follows inside the field.
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i
        // skips the second half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so U+FFFD, the replacement
            // character, stands in for it.
            c = 0xFFFD;
        }
        // The lead byte takes the top bits and every following byte six more. U+20AC falls in the
        // three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, which is E2 82 AC.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The way back from utf8(), for text that the controller is to read.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Kept for a byte that cannot start a sequence; with n at 1 that byte is consumed alone
        // and decoding resumes at the next one.
        uint32_t c = 0xFFFD;
        size_t n = 1;
        // The lead byte's high bits give the length and its low bits start the value. For E2 82
        // AC, c goes from 2 to 0x82 to 0x20AC as the loop below adds six bits at a time.
        if (b < 0x80) c = b;
        else if ((b & 0xE0) == 0xC0) c = b & 0x1Fu, n = 2;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0Fu, n = 3;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07u, n = 4;
        // A sequence cut off by the end of the text is shortened to the bytes present, so the loop
        // does not read past the end.
        if (i + n > text.size()) n = text.size() - i;
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += n;
        // Beyond 16 bits a surrogate pair is needed. U+1F600 leaves 0xF600 after the subtraction;
        // its upper ten bits 0x3D give D83D and its lower ten 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

template <class Table>
uint32_t addRef(void* object) {
    return table<Table>(object)->unknown.addRef(object);
}
// Takes the pointer by reference and clears it, so a second release of the same variable does
// nothing. The failure paths and the destructors rely on that.
void releaseObject(void*& object) {
    if (object) table<UnknownTable>(object)->release(object);
    object = nullptr;
}
// Asks an object for another of its interfaces. A non-null answer carries a reference that the
// caller must give back with releaseObject(); null means no object, or that the object refused.
void* query(void* object, const Id& iid) {
    if (!object) return nullptr;
    void* out = nullptr;
    if (table<UnknownTable>(object)->queryInterface(object, iid.b, &out) != kOk) return nullptr;
    return out;
}

// ---- host objects: a table pointer first, then the object's data.  They
// live as long as the Vst3Plugin that owns them; counts are kept to honour
// the protocol but never delete.

template <class Self>
struct HostObject {
    // Must stay the first member: the plug-in receives the object's address and reads the table
    // pointer from there.
    const void* vtable;
    // Starts with the owner's own reference, which proxyReferencesHeld() takes off again.
    uint32_t references = 1;
    static Self* self(void* p) { return static_cast<Self*>(p); }
    static uint32_t addRefFn(void* p) { return ++self(p)->references; }
    // Stops at zero, so surplus releases from a plug-in do not wrap the counter round.
    static uint32_t releaseFn(void* p) { return self(p)->references > 0 ? --self(p)->references : 0; }
};

// The queryInterface shared by the host objects: each answers to the base interface and to one of
// its own, `mine`. Success adds a reference through the object's own table; refusal sets *out to
// null, so the caller is not left with an old pointer.
Result answer(void* object, const uint8_t* iid, void** out, const Id& mine) {
    if (!out) return kInvalidArgument;
    if (sameId(iid, iid::kUnknown) || sameId(iid, mine)) {
        table<UnknownTable>(object)->addRef(object);
        *out = object;
        return kOk;
    }
    *out = nullptr;
    return kNoInterface;
}

// The host context handed to initialize() of the component and of a separate controller. It offers
// a name and makes no objects: createInstance is answered with kNoInterface whatever is asked for.
struct Application : HostObject<Application> {
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kHostApplication); }
    static Result getNameFn(void*, char16_t* name) {
        const char16_t text[] = u"brisomel-host";
        // sizeof counts bytes and includes the terminator: 14 units of two bytes, 28 in all, which
        // the caller's buffer must hold.
        std::memcpy(name, text, sizeof text);
        return kOk;
    }
    static Result createInstanceFn(void*, uint8_t*, uint8_t*, void** out) {
        if (out) *out = nullptr;
        return kNoInterface;
    }
    static constexpr HostApplicationTable kTable = {{queryFn, addRefFn, releaseFn}, getNameFn, createInstanceFn};
    Application() { vtable = &kTable; }
};

// Receives the controller's edit callbacks and only stores them. edits is the record the host
// reads through edits(); forward holds the performed values until process() moves them into the
// change list.
struct Handler : HostObject<Handler> {
    std::vector<EditRecord> edits;
    // Values the controller performed, forwarded to the processor with the
    // next block as a host does.
    std::vector<std::pair<uint32_t, double>> forward;
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kComponentHandler); }
    static Result beginFn(void* p, uint32_t id) {
        self(p)->edits.push_back({EditRecord::Kind::Begin, id, 0.0});
        return kOk;
    }
    static Result performFn(void* p, uint32_t id, double v) {
        // A performed value goes into both lists, because the controller's edit does not reach the
        // processor by itself. Begin and End carry no value and go into the record alone.
        self(p)->edits.push_back({EditRecord::Kind::Perform, id, v});
        self(p)->forward.emplace_back(id, v);
        return kOk;
    }
    static Result endFn(void* p, uint32_t id) {
        self(p)->edits.push_back({EditRecord::Kind::End, id, 0.0});
        return kOk;
    }
    static Result restartFn(void* p, int32_t flags) {
        // The flags travel in the id field, so the id of a Restart record must not be looked up as
        // a parameter.
        self(p)->edits.push_back({EditRecord::Kind::Restart, static_cast<uint32_t>(flags), 0.0});
        return kOk;
    }
    static constexpr ComponentHandlerTable kTable = {{queryFn, addRefFn, releaseFn}, beginFn, performFn, endFn, restartFn};
    Handler() { vtable = &kTable; }
};

// A memory stream; `chunk` > 0 moves at most that many bytes per call.
struct Stream : HostObject<Stream> {
    std::vector<uint8_t> data;
    // Reading and writing share this position, and a seek may put it past the end of data.
    int64_t position = 0;
    int32_t chunk = 0;
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kStream); }
    static Result readFn(void* p, void* buffer, int32_t bytes, int32_t* done) {
        Stream& s = *self(p);
        if (bytes < 0 || !buffer) return kInvalidArgument;
        // Negative when the position lies past the end. It is raised to zero below, so such a read
        // succeeds with 0 bytes.
        int64_t n = std::min<int64_t>(bytes, int64_t(s.data.size()) - s.position);
        // Makes reads come up short on purpose: with chunk 16 a request for 100 bytes delivers 16
        // and reports 16, and the plug-in has to ask again for the rest.
        if (s.chunk > 0) n = std::min<int64_t>(n, s.chunk);
        if (n < 0) n = 0;
        if (n > 0) std::memcpy(buffer, s.data.data() + s.position, size_t(n));
        s.position += n;
        if (done) *done = int32_t(n);
        return kOk;
    }
    static Result writeFn(void* p, void* buffer, int32_t bytes, int32_t* done) {
        Stream& s = *self(p);
        if (bytes < 0 || !buffer) return kInvalidArgument;
        int32_t n = s.chunk > 0 ? std::min(bytes, s.chunk) : bytes;
        // Grows the data only when the write passes its end; bytes before that are overwritten in
        // place. After a seek past the end, resize fills the gap with zeros.
        if (size_t(s.position) + size_t(n) > s.data.size()) s.data.resize(size_t(s.position) + size_t(n));
        std::memcpy(s.data.data() + s.position, buffer, size_t(n));
        s.position += n;
        if (done) *done = n;
        return kOk;
    }
    static Result seekFn(void* p, int64_t pos, int32_t mode, int64_t* result) {
        Stream& s = *self(p);
        // Modes 0, 1 and 2 count from the start, the current position and the end; any other mode
        // leaves -1 and is refused below. With 100 bytes of data, mode 2 and pos -20 give position
        // 80.
        int64_t base = mode == 0 ? 0 : mode == 1 ? s.position : mode == 2 ? int64_t(s.data.size()) : -1;
        if (base < 0 || base + pos < 0) return kInvalidArgument;
        s.position = base + pos;
        if (result) *result = s.position;
        return kOk;
    }
    static Result tellFn(void* p, int64_t* pos) {
        if (!pos) return kInvalidArgument;
        *pos = self(p)->position;
        return kOk;
    }
    static constexpr StreamTable kTable = {{queryFn, addRefFn, releaseFn}, readFn, writeFn, seekFn, tellFn};
    Stream() { vtable = &kTable; }
};

// One block can carry changes to 64 different parameters with 256 points for each. The arrays are
// part of the objects, so the points alone take 64 * 256 * 12 = 196608 bytes whether used or not.
constexpr int32_t kMaxQueues = 64;
constexpr int32_t kMaxPoints = 256;

// The points of one parameter within a block: offsets[i] and values[i] belong together. Entries
// from count onwards are unused or left over from an earlier block.
struct Queue : HostObject<Queue> {
    uint32_t id = 0;
    int32_t count = 0;
    int32_t offsets[kMaxPoints] = {};
    double values[kMaxPoints] = {};
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kParamValueQueue); }
    static uint32_t idFn(void* p) { return self(p)->id; }
    static int32_t countFn(void* p) { return self(p)->count; }
    static Result getFn(void* p, int32_t i, int32_t* offset, double* value) {
        Queue& q = *self(p);
        if (i < 0 || i >= q.count || !offset || !value) return kInvalidArgument;
        *offset = q.offsets[i];
        *value = q.values[i];
        return kOk;
    }
    static Result addFn(void* p, int32_t offset, double value, int32_t* index) {
        Queue& q = *self(p);
        // A full queue keeps the points it has and refuses the new one.
        if (q.count >= kMaxPoints) return kFalse;
        q.offsets[q.count] = offset;
        q.values[q.count] = value;
        if (index) *index = q.count;
        ++q.count;
        return kOk;
    }
    static constexpr ParamValueQueueTable kTable = {{queryFn, addRefFn, releaseFn}, idFn, countFn, getFn, addFn};
    Queue() { vtable = &kTable; }
};

// Storage for every queue is made once, so a block's list is filled without allocation.
struct Changes : HostObject<Changes> {
    Queue queues[kMaxQueues];
    // Queues 0 to used - 1 belong to the coming block, and dataFn() hands out no others.
    int32_t used = 0;
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kParameterChanges); }
    static int32_t countFn(void* p) { return self(p)->used; }
    static void* dataFn(void* p, int32_t i) {
        Changes& c = *self(p);
        return i >= 0 && i < c.used ? &c.queues[i] : nullptr;
    }
    // Finds the queue of a parameter or takes the next free one. Changes to ids 7, 9 and 7
    // therefore use two queues, the first holding two points. Null means no id was given or all
    // queues are taken.
    static void* addFn(void* p, const uint32_t* id, int32_t* index) {
        Changes& c = *self(p);
        if (!id) return nullptr;
        for (int32_t i = 0; i < c.used; ++i)
            if (c.queues[i].id == *id) {
                if (index) *index = i;
                return &c.queues[i];
            }
        if (c.used >= kMaxQueues) return nullptr;
        Queue& q = c.queues[c.used];
        q.id = *id;
        // clear() resets only `used`, so a queue taken again may still hold an earlier block's
        // points until its count is set back here.
        q.count = 0;
        if (index) *index = c.used;
        ++c.used;
        return &q;
    }
    void clear() { used = 0; }
    // The host's own way in, through the same functions the plug-in sees. index receives the
    // queue's place and then the point's, and neither is used. False means that no queue or no
    // point was free.
    bool add(uint32_t id, int32_t offset, double value) {
        int32_t index = 0;
        void* q = addFn(this, &id, &index);
        return q && Queue::addFn(q, offset, value, &index) == kOk;
    }
    static constexpr ParameterChangesTable kTable = {{queryFn, addRefFn, releaseFn}, countFn, dataFn, addFn};
    Changes() { vtable = &kTable; }
};

// What a host puts between the processor and the controller: each is
// connected to the proxy of the other, which hands messages on to it.
struct ConnectionProxy : HostObject<ConnectionProxy> {
    void* source = nullptr;       // the plug-in object this proxy stands in front of
    void* destination = nullptr;  // the one it hands messages to
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kConnectionPoint); }
    static Result connectFn(void* p, void* other) {
        if (!other) return kInvalidArgument;
        // One peer at a time: the current destination has to be disconnected before another can
        // take its place.
        if (self(p)->destination) return kFalse;
        self(p)->destination = other;
        return kOk;
    }
    static Result disconnectFn(void* p, void* other) {
        // Only the present destination can be disconnected, so a mistaken pointer leaves the link
        // as it is.
        if (!other || other != self(p)->destination) return kInvalidArgument;
        self(p)->destination = nullptr;
        return kOk;
    }
    // Delivers the message within the same call and returns the receiver's own answer. Without a
    // destination the message goes nowhere and the sender gets kFalse.
    static Result notifyFn(void* p, void* message) {
        void* to = self(p)->destination;
        return to ? table<ConnectionPointTable>(to)->notify(to, message) : kFalse;
    }
    static constexpr ConnectionPointTable kTable = {{queryFn, addRefFn, releaseFn}, connectFn, disconnectFn, notifyFn};
    ConnectionProxy() { vtable = &kTable; }
};

// The run loop that plug-in editors on Linux register descriptors and timers with. It has no
// thread of its own: handlers are called from pump(), which idleEditor() drives, so the host must
// keep calling that while an editor is open.
struct RunLoop : HostObject<RunLoop> {
    struct Fd {
        void* handler;
        int fd;
    };
    struct Timer {
        void* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Fd> fds;
    std::vector<Timer> timers;
    static Result queryFn(void* p, const uint8_t* iid, void** out) { return answer(p, iid, out, iid::kRunLoop); }
    static Result registerFdFn(void* p, void* handler, int fd) {
        if (!handler || fd < 0) return kInvalidArgument;
        // One reference for each entry, so the handler stays alive while it is listed;
        // unregistering gives it back.
        addRef<EventHandlerTable>(handler);
        self(p)->fds.push_back({handler, fd});
        return kOk;
    }
    // A handler may be registered for several descriptors, so all its entries go, each with its
    // reference. The answer is kOk even when none matched.
    static Result unregisterFdFn(void* p, void* handler) {
        auto& v = self(p)->fds;
        for (auto it = v.begin(); it != v.end();)
            if (it->handler == handler) {
                releaseObject(it->handler);
                it = v.erase(it);
            } else {
                ++it;
            }
        return kOk;
    }
    static Result registerTimerFn(void* p, void* handler, uint64_t ms) {
        if (!handler) return kInvalidArgument;
        addRef<TimerHandlerTable>(handler);
        // A period of 0 is raised to 1 ms, as it would otherwise be due at every pump. The first
        // call comes one full period after registration, not at once.
        const auto period = std::chrono::milliseconds(std::max<uint64_t>(ms, 1));
        self(p)->timers.push_back({handler, period, std::chrono::steady_clock::now() + period});
        return kOk;
    }
    // Works like unregisterFdFn(): every timer of the handler goes, whatever its period.
    static Result unregisterTimerFn(void* p, void* handler) {
        auto& v = self(p)->timers;
        for (auto it = v.begin(); it != v.end();)
            if (it->handler == handler) {
                releaseObject(it->handler);
                it = v.erase(it);
            } else {
                ++it;
            }
        return kOk;
    }
    void pump() {
        // Copies: a callback may unregister itself.
        const std::vector<Fd> ready = fds;
        // A descriptor is checked after the handlers before it have run, so the answer takes
        // account of what they have already read.
        for (const Fd& f : ready) {
            std::vector<hostsys::Watch> watch{hostsys::Watch{f.fd, 1u, 0}};
            if (hostsys::waitForDescriptors(watch, 0) > 0 && (watch[0].ready & 1u)) {
                void* h = f.handler;
                table<EventHandlerTable>(h)->onFDIsSet(h, f.fd);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Due handlers are collected first and called after the loop, because a callback that
        // registers or unregisters a timer changes `timers` and would break the iteration.
        std::vector<void*> due;
        for (Timer& t : timers)
            if (now >= t.due) {
                // Counts from now and not from the old due time, so missed periods are not made
                // up. A 10 ms timer first pumped 35 ms after registration fires once and is next
                // due at 45 ms.
                t.due = now + t.period;
                due.push_back(t.handler);
            }
        for (void* h : due) table<TimerHandlerTable>(h)->onTimer(h);
    }
    static constexpr RunLoopTable kTable = {{queryFn, addRefFn, releaseFn}, registerFdFn, unregisterFdFn,
                                            registerTimerFn, unregisterTimerFn};
    RunLoop() { vtable = &kTable; }
};

// The host's side of an open editor, given to the view with setFrame(). It takes resize requests
// and is also the way to the run loop, which a plug-in on Linux asks its frame for.
struct Frame : HostObject<Frame> {
    RunLoop* runLoop = nullptr;
    int resizes = 0;
    static Result queryFn(void* p, const uint8_t* iid, void** out) {
        // The loop is a separate object with its own count, so the reference is added to it and
        // not to the frame.
        if (out && sameId(iid, iid::kRunLoop)) {
            RunLoop* loop = self(p)->runLoop;
            RunLoop::addRefFn(loop);
            *out = loop;
            return kOk;
        }
        return answer(p, iid, out, iid::kPlugFrame);
    }
    // Grants the request at once by calling the view's onSize() with the rectangle it asked for,
    // and counts it for editorResizeRequests(). The window around the view is not touched here.
    static Result resizeFn(void* p, void* view, Rect* size) {
        if (!view || !size) return kInvalidArgument;
        ++self(p)->resizes;
        return table<PlugViewTable>(view)->onSize(view, size);
    }
    static constexpr PlugFrameTable kTable = {{queryFn, addRefFn, releaseFn}, resizeFn};
    Frame() { vtable = &kTable; }
};

}  // namespace

// ---- the module

class Library {
public:
    // The factory's code lives in the module, so the factory is released first, then the module's
    // exit entry runs, and the library is closed last. A linked-in plug-in has no handle, and
    // releasing the factory is all there is to do.
    ~Library() {
        releaseObject(factory_);
        if (handle_) {
            hostsys::exitVst3Module(handle_);
            hostsys::closeLibrary(handle_);
        }
    }
    // For a plug-in linked into the host program: nothing is loaded or entered, handle_ is not
    // set, and binary_ is a label instead of a path.
    bool adopt(void* (*getFactory)(), std::string& error) {
        binary_ = "(linked in)";
        factory_ = getFactory ? getFactory() : nullptr;
        if (!factory_) {
            error = "no factory";
            return false;
        }
        return readClasses(error);
    }
    // Takes a bundle directory or a binary. The order is fixed: open the library, find the factory
    // function, enter the module, and only then call the function and read the classes. When it
    // returns false, error holds the reason.
    bool load(const std::string& path, std::string& error) {
        std::error_code ec;
        fs::path p = fs::absolute(path, ec);
        if (ec || !fs::exists(p, ec)) {
            error = "no such file: " + path;
            return false;
        }
        if (fs::is_directory(p, ec)) {
            // Trailing slashes must go, because fs::path sees an empty file name after the last
            // one. For /p/Foo.vst3/ the stem would be empty; stripped, it is Foo, the name under
            // which the binary is looked up in Contents.
            bundle_ = p.lexically_normal().string();
            while (!bundle_.empty() && bundle_.back() == '/') bundle_.pop_back();
            const std::string name = fs::path(bundle_).stem().string() + hostsys::kVst3BinarySuffix;
            const fs::path so = fs::path(bundle_) / "Contents" / hostsys::kVst3ArchitectureFolder / name;
            if (!fs::is_regular_file(so, ec)) {
                error = std::string("not a VST 3 bundle (no Contents/") + hostsys::kVst3ArchitectureFolder + "/" + name +
                        "): " + path;
                return false;
            }
            binary_ = so.string();
        } else {
            binary_ = p.string();
            const fs::path arch = p.parent_path();
            // A binary named directly counts as part of a bundle only inside Contents and the
            // architecture folder. Anywhere else bundle_ stays empty.
            if (arch.filename() == hostsys::kVst3ArchitectureFolder && arch.parent_path().filename() == "Contents")
                bundle_ = arch.parent_path().parent_path().string();
        }
        std::string why;
        handle_ = hostsys::openLibrary(binary_, false, why);
        if (!handle_) {
            error = std::string("cannot load ") + binary_ + ": " + why;
            return false;
        }
        using FactoryFn = void* (*)();
        auto getFactory = reinterpret_cast<FactoryFn>(hostsys::librarySymbol(handle_, "GetPluginFactory"));
        if (!getFactory) {
            error = "not a VST 3 module (no GetPluginFactory): " + binary_;
            return false;
        }
        if (!hostsys::enterVst3Module(handle_)) {
            error = "the module's load entry refused to start: " + binary_;
            // Closed and cleared here, so the destructor neither calls the exit entry of a module
            // that refused to start nor closes the library a second time.
            hostsys::closeLibrary(handle_);
            handle_ = nullptr;
            return false;
        }
        factory_ = getFactory();
        if (!factory_) {
            error = "GetPluginFactory returned no factory: " + binary_;
            return false;
        }
        return readClasses(error);
    }
    // Copies the factory's texts and class records into plain strings once, so later questions
    // about them need no call into the module.
    bool readClasses(std::string& error) {
        FactoryInfo info{};
        if (table<FactoryTable>(factory_)->getFactoryInfo(factory_, &info) == kOk)
            vendor_ = fieldText(info.vendor, sizeof info.vendor);
        // The extended interface is optional; without it the subcategories, vendor, version and
        // SDK version stay empty. It comes with a reference of its own, which both ways out give
        // back.
        void* factory2 = query(factory_, iid::kFactory2);
        const int32_t count = table<FactoryTable>(factory_)->countClasses(factory_);
        // The number comes from the plug-in and drives the loop below, so a negative or very large
        // one ends the load.
        if (count < 0 || count > 1024) {
            error = "implausible class count " + std::to_string(count);
            releaseObject(factory2);
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            ClassDescription c;
            ClassInfo ci{};
            // A class whose record cannot be read is left out, so a place in classes_ can be lower
            // than the factory's index for the same class. Instances are therefore made by cid,
            // not by index.
            if (table<FactoryTable>(factory_)->getClassInfo(factory_, i, &ci) != kOk) continue;
            std::memcpy(c.cid, ci.cid, 16);
            c.category = fieldText(ci.category, sizeof ci.category);
            c.name = fieldText(ci.name, sizeof ci.name);
            c.cardinality = ci.cardinality;
            ClassInfo2 c2{};
            if (factory2 && table<FactoryTable>(factory2)->getClassInfo2(factory2, i, &c2) == kOk) {
                c.subCategories = fieldText(c2.subCategories, sizeof c2.subCategories);
                c.vendor = fieldText(c2.vendor, sizeof c2.vendor);
                c.version = fieldText(c2.version, sizeof c2.version);
                c.classFlags = c2.classFlags;
                c.sdkVersion = fieldText(c2.sdkVersion, sizeof c2.sdkVersion);
            }
            classes_.push_back(c);
        }
        releaseObject(factory2);
        return true;
    }
    // The new object arrives with a reference that belongs to the caller. Any answer but kOk gives
    // null.
    void* createInstance(const uint8_t* cid, const Id& iid) {
        void* out = nullptr;
        if (table<FactoryTable>(factory_)->createInstance(factory_, cid, iid.b, &out) != kOk) return nullptr;
        return out;
    }
    const std::string& binary() const { return binary_; }
    const std::string& bundle() const { return bundle_; }
    const std::string& vendor() const { return vendor_; }
    const std::vector<ClassDescription>& classes() const { return classes_; }

private:
    void* handle_ = nullptr;
    void* factory_ = nullptr;
    std::string binary_, bundle_, vendor_;
    std::vector<ClassDescription> classes_;
};

// The host objects whose addresses the plug-in is given for longer than one call. They are made
// together on the heap in create(), so their addresses stay the same for the life of the
// Vst3Plugin.
struct HostObjects {
    Application application;
    ConnectionProxy componentProxy;   // what the processor is connected to: the controller's proxy
    ConnectionProxy controllerProxy;  // and the other way
    Handler handler;
    Changes changes;
    RunLoop runLoop;
    Frame frame;
    // Sized in start() and refilled for every block, so process() allocates nothing for them.
    std::vector<float*> inputPointers, outputPointers;
};

// Writes two digits for each byte, taken in the order kIdWrittenOrder gives. Every snprintf also
// writes a terminator, which the next pair overwrites; the last one lands at text[32], hence 33
// characters.
std::string hexId(const uint8_t* id) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", id[kIdWrittenOrder[i]]);
    return std::string(text, 32);
}

// ---- the plug-in

std::unique_ptr<Vst3Plugin> Vst3Plugin::open(const std::string& path, std::string& error, Hosting hosting) {
    std::unique_ptr<Vst3Plugin> plugin(new Vst3Plugin());
    // When create() fails, the half-built object is destroyed on return, and its destructor undoes
    // the steps that had succeeded.
    if (!plugin->create(path, nullptr, hosting, error)) return nullptr;
    return plugin;
}

// Takes the factory from a function in the host program instead of a file, with lenient hosting
// throughout: a plug-in that cannot be connected still opens.
std::unique_ptr<Vst3Plugin> Vst3Plugin::openLinked(void* (*getPluginFactory)(), std::string& error) {
    std::unique_ptr<Vst3Plugin> plugin(new Vst3Plugin());
    if (!plugin->create({}, getPluginFactory, Hosting::Lenient, error)) return nullptr;
    return plugin;
}

// Each object to the proxy of the other, as hosts do.  The SDK's hosting
// code refuses a separate controller that cannot be connected.
bool Vst3Plugin::connect(Hosting hosting, std::string& error) {
    const bool strict = hosting == Hosting::LikeTheSdk;
    componentConnection_ = query(component_, iid::kConnectionPoint);
    controllerConnection_ = query(controller_, iid::kConnectionPoint);
    if (!componentConnection_ || !controllerConnection_) {
        // Lenient hosting carries on with the two sides unconnected; strict hosting names the side
        // that lacks the interface.
        if (!strict) return true;
        error = std::string("No VST3 Audio Module Class found (the ") +
                (componentConnection_ ? "controller" : "processor") + " offers no IConnectionPoint)";
        return false;
    }
    HostObjects& h = *host_;
    h.componentProxy.source = componentConnection_;
    h.controllerProxy.source = controllerConnection_;
    // Set crosswise, since the processor talks to componentProxy and that leads to the controller.
    // It happens before the connect calls, so a message sent from inside connect() already has
    // somewhere to go.
    h.componentProxy.destination = controllerConnection_;
    h.controllerProxy.destination = componentConnection_;
    const Result a = table<ConnectionPointTable>(componentConnection_)->connect(componentConnection_, &h.componentProxy);
    const Result b = table<ConnectionPointTable>(controllerConnection_)->connect(controllerConnection_, &h.controllerProxy);
    connected_ = a == kOk && b == kOk;
    if (strict && !connected_) {
        error = "No VST3 Audio Module Class found (connecting the processor and the controller answered " +
                std::to_string(a) + " and " + std::to_string(b) + ")";
        return false;
    }
    return true;
}

bool Vst3Plugin::disconnect() {
    // Nothing connected counts as success, which lets the destructor call this in every case.
    if (!connected_) return true;
    HostObjects& h = *host_;
    const Result a = table<ConnectionPointTable>(componentConnection_)->disconnect(componentConnection_, &h.componentProxy);
    const Result b = table<ConnectionPointTable>(controllerConnection_)->disconnect(controllerConnection_, &h.controllerProxy);
    // Cleared whatever the plug-in answered, so a late message gets kFalse instead of reaching an
    // object that is about to be released.
    h.componentProxy.destination = nullptr;
    h.controllerProxy.destination = nullptr;
    connected_ = false;
    return a == kOk && b == kOk;
}

// References the plug-in has taken on the two proxies and not given back, the processor's side
// first. A count of 3 reads as 2.
std::pair<uint32_t, uint32_t> Vst3Plugin::proxyReferencesHeld() const {
    // A host object starts with the one reference its owner holds.
    return {host_->componentProxy.references - 1, host_->controllerProxy.references - 1};
}

// Builds the plug-in in the order its parts need each other: module, component, processor
// interface, controller, edit handler, connection, state, parameter ids. On failure it returns at
// once with error set and leaves the clean-up to the destructor, which goes by the pointers and
// flags set so far.
bool Vst3Plugin::create(const std::string& path, void* (*linkedEntry)(), Hosting hosting, std::string& error) {
    const bool strict = hosting == Hosting::LikeTheSdk;
    host_ = std::make_unique<HostObjects>();
    host_->frame.runLoop = &host_->runLoop;
    library_ = std::make_shared<Library>();
    if (!(linkedEntry ? library_->adopt(linkedEntry, error) : library_->load(path, error))) return false;
    const auto& cls = library_->classes();
    // One past the end stands for "none found". If the module has several processor classes, the
    // first one listed is used.
    processorClass_ = cls.size();
    for (size_t i = 0; i < cls.size(); ++i)
        if (cls[i].category == "Audio Module Class") {
            processorClass_ = i;
            break;
        }
    if (processorClass_ == cls.size()) {
        error = "the module has no audio processor class";
        return false;
    }
    component_ = library_->createInstance(cls[processorClass_].cid, iid::kComponent);
    if (!component_) {
        error = "the factory made no component for class " + cls[processorClass_].name;
        return false;
    }
    if (table<ComponentTable>(component_)->initialize(component_, &host_->application) != kOk) {
        error = "the component refused to initialise";
        return false;
    }
    // Set only after initialize() succeeded, because the destructor calls terminate() on the
    // strength of this flag.
    componentInitialized_ = true;
    processor_ = query(component_, iid::kAudioProcessor);
    if (!processor_) {
        error = "the component is no audio processor";
        return false;
    }
    // Component and controller may be one object. It was then initialised above, so
    // controllerInitialized_ is not set here and the destructor terminates the object once, as a
    // component.
    controller_ = query(component_, iid::kEditController);
    if (!controller_) {
        uint8_t cid[16] = {};
        if (table<ComponentTable>(component_)->getControllerClassId(component_, cid) == kOk) {
            controller_ = library_->createInstance(cid, iid::kEditController);
            separateController_ = controller_ != nullptr;
        }
        if (!controller_) {
            error = "the plug-in has no edit controller";
            return false;
        }
        if (table<EditControllerTable>(controller_)->initialize(controller_, &host_->application) != kOk) {
            error = "the controller refused to initialise";
            return false;
        }
        controllerInitialized_ = true;
    }
    // Done before the connection and the state transfer, so edits the controller reports during
    // those steps are recorded too.
    table<EditControllerTable>(controller_)->setComponentHandler(controller_, &host_->handler);
    if (separateController_ && !connect(hosting, error)) return false;
    // The controller learns the processor's state, as at every instantiation.
    std::vector<uint8_t> state;
    if (componentState(state)) {
        // The stream the processor wrote to stands at its end, so the controller gets a new one
        // that starts at position 0.
        Stream s;
        s.data = state;
        table<EditControllerTable>(controller_)->setComponentState(controller_, &s);
    } else if (strict) {
        error = "No VST3 Audio Module Class found (the processor's getState did not answer kResultTrue)";
        return false;
    }
    const int32_t n = table<EditControllerTable>(controller_)->getParameterCount(controller_);
    // The limit keeps a wrong count from running away; a negative one becomes 0. The ids are
    // stored by index because callers use indices and the plug-in wants ids. A failed query still
    // adds an entry, with id 0, so later indices stay in step with the controller's.
    for (int32_t i = 0; i < std::clamp(n, 0, 65536); ++i) {
        ParameterInfo info{};
        table<EditControllerTable>(controller_)->getParameterInfo(controller_, i, &info);
        parameterIds_.push_back(info.id);
    }
    // Room made in advance, so the first 1024 records are stored without allocation. Clearing a
    // vector keeps its room.
    host_->handler.edits.reserve(1024);
    host_->handler.forward.reserve(1024);
    return true;
}

// Takes things down in the reverse of their building. The editor and processing end first, then
// the connection, while both sides still exist. The controller loses its handler before it is
// terminated, and the component comes last, since it may be the same object as the controller. The
// library goes after every plug-in object, because their code lives in it. host_ is a member and
// so outlives this body, which keeps the host objects valid during all these calls.
Vst3Plugin::~Vst3Plugin() {
    closeEditor();
    stop();
    disconnect();
    releaseObject(componentConnection_);
    releaseObject(controllerConnection_);
    if (controller_) table<EditControllerTable>(controller_)->setComponentHandler(controller_, nullptr);
    if (controllerInitialized_) table<EditControllerTable>(controller_)->terminate(controller_);
    releaseObject(controller_);
    releaseObject(processor_);
    if (componentInitialized_) table<ComponentTable>(component_)->terminate(component_);
    releaseObject(component_);
    library_.reset();
}

const std::string& Vst3Plugin::binaryPath() const { return library_->binary(); }
const std::string& Vst3Plugin::bundlePath() const { return library_->bundle(); }
std::string Vst3Plugin::factoryVendor() const { return library_->vendor(); }
const std::vector<ClassDescription>& Vst3Plugin::classes() const { return library_->classes(); }

std::vector<BusDescription> Vst3Plugin::buses(int32_t direction) {
    std::vector<BusDescription> out;
    const int32_t n = table<ComponentTable>(component_)->getBusCount(component_, 0, direction);
    // A negative count reads as no buses, and no more than 64 are looked at.
    for (int32_t i = 0; i < std::clamp(n, 0, 64); ++i) {
        BusInfo info{};
        if (table<ComponentTable>(component_)->getBusInfo(component_, 0, direction, i, &info) != kOk) continue;
        out.push_back({utf8(info.name, 128), info.channelCount, info.busType, info.flags});
    }
    return out;
}

namespace {
// Only the first bus counts for the host's channel numbers. No bus means 0 channels, and the limit
// of 1024 bounds the pointer tables that start() sizes from this.
int32_t firstBusChannels(const std::vector<BusDescription>& buses) {
    return buses.empty() ? 0 : std::clamp(buses[0].channels, 0, 1024);
}
}  // namespace

// While running, the answer is the number start() fixed and sized the pointer tables by; the
// plug-in itself is asked only when stopped.
int32_t Vst3Plugin::inputChannels() { return running_ ? runningInputs_ : firstBusChannels(buses(0)); }

int32_t Vst3Plugin::outputChannels() { return running_ ? runningOutputs_ : firstBusChannels(buses(1)); }

int32_t Vst3Plugin::setArrangements(const std::vector<uint64_t>& inputs, const std::vector<uint64_t>& outputs) {
    // Copies, because the plug-in's function takes pointers to non-const data and could otherwise
    // write into the caller's lists.
    std::vector<uint64_t> in = inputs, out = outputs;
    return table<AudioProcessorTable>(processor_)->setBusArrangements(processor_, in.data(), int32_t(in.size()),
                                                                      out.data(), int32_t(out.size()));
}

// mask is meaningful only when this returns true.
bool Vst3Plugin::arrangement(int32_t direction, int32_t index, uint64_t& mask) {
    return table<AudioProcessorTable>(processor_)->getBusArrangement(processor_, direction, index, &mask) == kOk;
}

bool Vst3Plugin::canProcess32() {
    return table<AudioProcessorTable>(processor_)->canProcessSampleSize(processor_, 0) == kOk;
}

uint32_t Vst3Plugin::latency() { return table<AudioProcessorTable>(processor_)->getLatencySamples(processor_); }
uint32_t Vst3Plugin::tail() { return table<AudioProcessorTable>(processor_)->getTailSamples(processor_); }

int32_t Vst3Plugin::parameterCount() { return int32_t(parameterIds_.size()); }

// Asks the controller anew at each call, so changed titles or units are seen. A bad index or a
// refusal gives a default description, not an error.
ParameterDescription Vst3Plugin::parameter(int32_t index) {
    ParameterDescription d;
    ParameterInfo info{};
    if (index < 0 || index >= parameterCount() ||
        table<EditControllerTable>(controller_)->getParameterInfo(controller_, index, &info) != kOk)
        return d;
    d.id = info.id;
    d.title = utf8(info.title, 128);
    d.shortTitle = utf8(info.shortTitle, 128);
    d.units = utf8(info.units, 128);
    d.stepCount = info.stepCount;
    d.defaultNormalized = info.defaultNormalizedValue;
    d.flags = info.flags;
    return d;
}

double Vst3Plugin::parameterValue(int32_t index) {
    if (index < 0 || index >= parameterCount()) return 0.0;
    return table<EditControllerTable>(controller_)->getParamNormalized(controller_, parameterIds_[size_t(index)]);
}

// ok separates a parameter whose text is empty from a bad index or a controller that gave no text;
// the returned string is empty in both cases.
std::string Vst3Plugin::parameterText(int32_t index, double normalized, bool& ok) {
    ok = false;
    if (index < 0 || index >= parameterCount()) return {};
    // 128 units is the fixed size of a VST 3 string. Zeroing makes an untouched buffer read as
    // empty text.
    char16_t text[128] = {};
    ok = table<EditControllerTable>(controller_)->getParamStringByValue(controller_, parameterIds_[size_t(index)],
                                                                         normalized, text) == kOk;
    return ok ? utf8(text, 128) : std::string();
}

std::string Vst3Plugin::parameterDisplay(int32_t index) {
    bool ok = false;
    return parameterText(index, parameterValue(index), ok);
}

bool Vst3Plugin::parameterFromText(int32_t index, const std::string& text, double& normalized) {
    if (index < 0 || index >= parameterCount()) return false;
    // A local string, because the function takes non-const text; the string's own terminator marks
    // its end.
    std::u16string t = utf16(text);
    double v = 0.0;
    if (table<EditControllerTable>(controller_)->getParamValueByString(controller_, parameterIds_[size_t(index)],
                                                                        t.data(), &v) != kOk)
        return false;
    // Written only on success, so the caller's value survives a failure.
    normalized = v;
    return true;
}

double Vst3Plugin::plainFromNormalized(int32_t index, double normalized) {
    if (index < 0 || index >= parameterCount()) return 0.0;
    return table<EditControllerTable>(controller_)->normalizedParamToPlain(controller_, parameterIds_[size_t(index)],
                                                                           normalized);
}

bool Vst3Plugin::setParameter(int32_t index, double normalized) {
    // Written as a negated range test so that NaN is refused as well: every comparison with NaN is
    // false.
    if (index < 0 || index >= parameterCount() || !(normalized >= 0.0 && normalized <= 1.0)) return false;
    // The controller is told now, so that displays and parameterValue() follow at once. The
    // processor gets the same value through the queue, with the next block.
    table<EditControllerTable>(controller_)->setParamNormalized(controller_, parameterIds_[size_t(index)], normalized);
    return queueChange(index, 0, normalized);
}

// Text the controller cannot read stops here, and nothing is queued.
bool Vst3Plugin::setParameterText(int32_t index, const std::string& text) {
    double v = 0.0;
    return parameterFromText(index, text, v) && setParameter(index, v);
}

// offset counts frames from the start of the next block. False means a bad index or a full change
// list.
bool Vst3Plugin::queueChange(int32_t index, int32_t offset, double normalized) {
    if (index < 0 || index >= parameterCount()) return false;
    return host_->changes.add(parameterIds_[size_t(index)], offset, normalized);
}

// Passes the id and value on as given, without the index lookup and range check of setParameter().
bool Vst3Plugin::queueRawChange(uint32_t id, int32_t offset, double value) {
    return host_->changes.add(id, offset, value);
}

// Brings queued changes to the processor without playing audio. While running there is nothing to
// do, since the next block carries them. When stopped, it starts a short session, processes zero
// frames and stops again.
bool Vst3Plugin::flushChanges() {
    if (running_) return true;
    // forward must be looked at too: edits made in the plug-in's own editor wait there and enter
    // the change list only in process().
    if (host_->changes.used == 0 && host_->handler.forward.empty()) return true;
    std::string error;
    // The rate and block size here last only for this session, as every start() sets the processor
    // up again.
    if (!start(48000.0, 1, error)) return false;
    const bool ok = process(nullptr, nullptr, 0);
    stop();
    return ok;
}

bool Vst3Plugin::start(double rate, int32_t maxBlock, std::string& error) {
    // The set-up can only change while the component is inactive, so a second start() ends the
    // running session first.
    if (running_) stop();
    // Negated so that a NaN rate is refused along with zero and negative ones.
    if (!(rate > 0.0) || maxBlock < 1) {
        error = "bad sample rate or block size";
        return false;
    }
    if (!canProcess32()) {
        error = "the plug-in does not process 32-bit samples";
        return false;
    }
    ProcessSetup setup{0, 0, maxBlock, rate};
    // From here the order is that of VST 3: set-up and bus activation while the component is
    // inactive, then setActive(), then setProcessing().
    if (table<AudioProcessorTable>(processor_)->setupProcessing(processor_, &setup) != kOk) {
        error = "the plug-in refused the processing set-up";
        return false;
    }
    const auto ins = buses(0), outs = buses(1);
    for (size_t i = 0; i < ins.size(); ++i)
        table<ComponentTable>(component_)->activateBus(component_, 0, 0, int32_t(i), 1);
    for (size_t i = 0; i < outs.size(); ++i)
        table<ComponentTable>(component_)->activateBus(component_, 0, 1, int32_t(i), 1);
    if (table<ComponentTable>(component_)->setActive(component_, 1) != kOk) {
        error = "the plug-in refused to activate";
        return false;
    }
    // The answer is not looked at, so a plug-in that does not implement this call still starts.
    table<AudioProcessorTable>(processor_)->setProcessing(processor_, 1);
    // The buses were read once, above: the pointer tables and every later
    // answer while running come from that one reading.
    runningInputs_ = firstBusChannels(ins);
    runningOutputs_ = firstBusChannels(outs);
    host_->inputPointers.assign(size_t(runningInputs_), nullptr);
    host_->outputPointers.assign(size_t(runningOutputs_), nullptr);
    // process() refuses longer blocks, because this is the limit the plug-in was told in the
    // set-up.
    maxBlock_ = maxBlock;
    running_ = true;
    return true;
}

// Hands one block to the plug-in. False comes either from the checks at the top, in which case the
// plug-in was not called and queued changes stay queued, or from an answer other than kOk, which
// lastResult() then returns.
bool Vst3Plugin::process(const float* const* inputs, float* const* outputs, int32_t frames) {
    if (!running_ || frames < 0 || frames > maxBlock_) return false;
    // Values the controller performed since the last block go first, at frame 0.
    for (const auto& f : host_->handler.forward) host_->changes.add(f.first, 0, f.second);
    host_->handler.forward.clear();

    // inputs may be null, as flushChanges() passes it for a block of zero frames; the table is
    // then filled with nulls. The const_cast is there because the bus structure has no const form
    // for inputs.
    for (size_t c = 0; c < host_->inputPointers.size(); ++c)
        host_->inputPointers[c] = inputs ? const_cast<float*>(inputs[c]) : nullptr;
    for (size_t c = 0; c < host_->outputPointers.size(); ++c) host_->outputPointers[c] = outputs ? outputs[c] : nullptr;
    AudioBusBuffers in{int32_t(host_->inputPointers.size()), 0, host_->inputPointers.data()};
    AudioBusBuffers out{int32_t(host_->outputPointers.size()), 0, host_->outputPointers.data()};
    // Value-initialised, so the fields not set below are null or zero.
    ProcessData data{};
    data.processMode = 0;
    data.symbolicSampleSize = 0;
    data.numSamples = frames;
    // A plug-in without input channels, such as many instruments, is told of no input bus at all;
    // outputs work the same way.
    data.numInputs = in.numChannels > 0 ? 1 : 0;
    data.numOutputs = out.numChannels > 0 ? 1 : 0;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &host_->changes;
    const Result r = table<AudioProcessorTable>(processor_)->process(processor_, &data);
    // Cleared whatever the answer was, so the changes of a refused block are not sent again with
    // the next one.
    host_->changes.clear();
    lastResult_ = r;
    return r == kOk;
}

// Undoes start() from the inside out: processing ends before the component is deactivated. It does
// nothing when already stopped, which is why the destructors and flushChanges() can call it
// freely.
void Vst3Plugin::stop() {
    if (!running_) return;
    table<AudioProcessorTable>(processor_)->setProcessing(processor_, 0);
    table<ComponentTable>(component_)->setActive(component_, 0);
    running_ = false;
}

// Leaves data untouched on failure. The stream exists for this one call, so the bytes are copied
// out before it goes.
bool Vst3Plugin::componentState(std::vector<uint8_t>& data) {
    Stream s;
    if (table<ComponentTable>(component_)->getState(component_, &s) != kOk) return false;
    data = s.data;
    return true;
}

// Gives a saved state to both halves. Each gets its own stream, because reading moves the position
// and the second reader would otherwise start at the end. The pair reports the processor first,
// then the controller; chunk limits the bytes per read, and 0 means no limit.
std::pair<bool, bool> Vst3Plugin::setComponentState(const std::vector<uint8_t>& data, int32_t chunk) {
    Stream a;
    a.data = data;
    a.chunk = chunk;
    const bool processor = table<ComponentTable>(component_)->setState(component_, &a) == kOk;
    Stream b;
    b.data = data;
    b.chunk = chunk;
    const bool controller = table<EditControllerTable>(controller_)->setComponentState(controller_, &b) == kOk;
    return {processor, controller};
}

// Finds out by making a view, asking whether it can embed in this platform's windows, and
// releasing it without attaching it.
bool Vst3Plugin::hasEditor() {
    void* view = table<EditControllerTable>(controller_)->createView(controller_, "editor");
    if (!view) return false;
    const bool embeds = table<PlugViewTable>(view)->isPlatformTypeSupported(view, hostsys::kVst3PlatformType) == kOk;
    releaseObject(view);
    return embeds;
}

void Vst3Plugin::setEditorScale(double scale) {
    // Kept even when no editor is open, since openEditor() passes it to the next view. A scale of
    // zero or less is stored but not sent.
    editorScale_ = scale;
    if (!view_ || !(scale > 0)) return;
    if (void* support = query(view_, iid::kContentScale)) {
        table<ContentScaleTable>(support)->setContentScaleFactor(support, float(scale));
        releaseObject(support);
    }
}

int32_t Vst3Plugin::editorResizeRequests() const { return host_->frame.resizes; }

bool Vst3Plugin::openEditor(unsigned long parent, std::string& error) {
    // One view at a time: view_ has a single owner, so an open editor is closed before another is
    // made.
    closeEditor();
    view_ = table<EditControllerTable>(controller_)->createView(controller_, "editor");
    if (!view_) {
        error = "the plug-in has no editor";
        return false;
    }
    if (table<PlugViewTable>(view_)->isPlatformTypeSupported(view_, hostsys::kVst3PlatformType) != kOk) {
        error = std::string("the editor cannot embed in a window of type ") + hostsys::kVst3PlatformType;
        releaseObject(view_);
        return false;
    }
    // Sent before attached(), so the view knows the scale when it builds its window. The content
    // scale interface is optional, and a view without it opens unscaled.
    if (void* scale = editorScale_ > 0 ? query(view_, iid::kContentScale) : nullptr) {
        table<ContentScaleTable>(scale)->setContentScaleFactor(scale, float(editorScale_));
        releaseObject(scale);
    }
    // The frame comes before attached(), because a view may ask it for the run loop or for a
    // resize while attaching.
    table<PlugViewTable>(view_)->setFrame(view_, &host_->frame);
    if (table<PlugViewTable>(view_)->attached(view_, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), hostsys::kVst3PlatformType) != kOk) {
        error = "the editor could not open in the window";
        // removed() is left out on this path, since the view was not attached. Releasing sets
        // view_ to null, which marks the editor as closed.
        table<PlugViewTable>(view_)->setFrame(view_, nullptr);
        releaseObject(view_);
        return false;
    }
    return true;
}

// Turns the view's edges into a size: left 10 and right 810 give a width of 800. An empty or
// reversed rectangle returns false, though width and height have been written by then.
bool Vst3Plugin::editorSize(int& width, int& height) {
    if (!view_) return false;
    Rect r{};
    if (table<PlugViewTable>(view_)->getSize(view_, &r) != kOk) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return width > 0 && height > 0;
}

// Descriptor and timer callbacks run inside this call, on the caller's thread. Without an open
// view nothing is pumped.
void Vst3Plugin::idleEditor() {
    if (view_) host_->runLoop.pump();
}

void Vst3Plugin::closeEditor() {
    if (!view_) return;
    // The view leaves the window first, then loses the frame, and is released last.
    // releaseObject() sets view_ to null, so a second call returns at once.
    table<PlugViewTable>(view_)->removed(view_);
    table<PlugViewTable>(view_)->setFrame(view_, nullptr);
    releaseObject(view_);
}

// Counts registrations, not distinct handlers. A number above zero after closeEditor() means the
// plug-in left some registered.
int32_t Vst3Plugin::runLoopHandlers() const { return int32_t(host_->runLoop.fds.size() + host_->runLoop.timers.size()); }

// Refers to the live record, which further callbacks extend; a caller that wants to keep it must
// copy it.
const std::vector<EditRecord>& Vst3Plugin::edits() const { return host_->handler.edits; }
// Clears the record for the host only. Values still waiting in forward go to the processor as
// before.
void Vst3Plugin::clearEdits() { host_->handler.edits.clear(); }

}  // namespace vst3host

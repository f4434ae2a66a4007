// The CLAP host's loader and instance: entry, factory, extensions, events,
// streams, timers and descriptors, as brisomel-host and the tests drive them.
#include "ClapLoader.h"

#include "HostSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace claphost {

using namespace clapwire;

namespace {

// Loads a CLAP plug-in from a shared library, creates one instance and plays the host's side for
// it. ClapPlugin::load checks the entry, factory and descriptor, creates the plug-in against a
// host table and reads its ports and parameters; activate, process and deactivate then drive the
// audio, and flush carries parameter values while the plug-in is inactive. Calls from the plug-in
// arrive in HostCalls, which finds the instance through the host's data pointer and records
// requests, faults and edits on it. Values travel in through queued_ and come back through receive
// into edits_. A per-thread depth counter marks audio calls, so one thread can play both the main
// and the audio role.
thread_local int audioDepth = 0;

// Scope guard that puts the current thread in the audio role for start_processing, process and
// stop_processing. The destructor restores the depth on each way out of the scope, and counting
// instead of setting a flag lets guards nest.
struct AudioCall {
    AudioCall() { ++audioDepth; }
    ~AudioCall() { --audioDepth; }
};

// Turns a null C string from the plug-in into an empty one, since building a std::string from null
// is undefined.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Reads a fixed-size character array that may lack a terminator: strnlen stops at size, so a
// completely full array yields size characters and nothing beyond it is read.
std::string bounded(const char* s, std::size_t size) { return std::string(s, strnlen(s, size)); }

// Event lists over vectors, for process and flush.
struct InList {
    // Borrowed: the vector must outlive the plug-in's call and must not change during it, because
    // get hands out pointers into its elements.
    const std::vector<param_value_event_t>* events;
    static uint32_t size(const in_events_t* list) {
        return static_cast<uint32_t>(static_cast<const InList*>(list->ctx)->events->size());
    }
    // An index past the end gives null instead of reading outside the vector.
    static const event_header_t* get(const in_events_t* list, uint32_t i) {
        const auto* events = static_cast<const InList*>(list->ctx)->events;
        return i < events->size() ? &(*events)[i].header : nullptr;
    }
};

// Context behind an output event list. fromProcess tells receive whether the event came from
// inside the audio call, which decides where the edit is stored.
struct OutList {
    ClapPlugin* host;
    bool fromProcess;
};

// Read position in a state blob. at stays at or below the data's size, and chunk caps what a
// single read hands over, so a plug-in meets short reads even when more data is left.
struct ByteReader {
    const std::vector<uint8_t>* data;
    std::size_t at;
    std::size_t chunk;
};

// Appends to a state blob, taking at most chunk bytes per call, so the plug-in has to continue
// after a partial write.
struct ByteWriter {
    std::vector<uint8_t>* data;
    std::size_t chunk;
};

}  // namespace

bool inAudioCall() { return audioDepth > 0; }

// The functions the plug-in calls on the host.
struct HostCalls {
    // A restart is merely counted here; nothing is deactivated or activated in response.
    static void requestRestart(const host_t* host) {
        if (ClapPlugin* p = ClapPlugin::self(host)) p->restartRequests_.fetch_add(1);
    }
    static void requestProcess(const host_t*) {}
    // Sets a flag and returns, so the plug-in's on_main_thread does not run inside its own
    // request. serveCallback picks the flag up later.
    static void requestCallback(const host_t* host) {
        if (ClapPlugin* p = ClapPlugin::self(host)) p->callbackWanted_.store(true);
    }

    // The lock is needed because messages can come from a thread other than the one reading
    // logLines. After 1000 lines further messages are dropped, which bounds the memory a chatty
    // plug-in can take.
    static void log(const host_t* h, int32_t severity, const char* message) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p) return;
        std::lock_guard<std::mutex> lock(p->recordMutex_);
        if (p->log_.size() < 1000) p->log_.push_back(std::to_string(severity) + ": " + text(message));
    }
    // True on the thread that called load, except while that thread is inside an AudioCall. A
    // single-threaded host thus answers no here during process, as a plug-in's own thread checks
    // expect.
    static bool isMain(const host_t* h) {
        ClapPlugin* p = ClapPlugin::self(h);
        return p && !inAudioCall() && std::this_thread::get_id() == p->mainThread_;
    }
    static bool isAudio(const host_t*) { return inAudioCall(); }

    static void rescan(const host_t* h, uint32_t) { mainOnly(h); }
    static void clear(const host_t* h, uint32_t, uint32_t) { mainOnly(h); }
    // Unlike the main-thread calls, this one accepts other threads and counts a violation only
    // inside an audio call. The request is recorded even then; idle performs the flush once the
    // plug-in is inactive.
    static void requestFlush(const host_t* h) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p) return;
        if (inAudioCall()) p->threadViolations_.fetch_add(1);
        p->flushRequests_.fetch_add(1);
        p->flushWanted_.store(true);
    }
    static void markDirty(const host_t* h) { mainOnly(h); }
    static void ambisonicChanged(const host_t* h) {
        ClapPlugin* p = ClapPlugin::self(h);
        // Allowed only on the main thread while the plug-in is inactive.
        if (!p || !mainOnly(h)) return;
        // A change while active is counted both as a violation and as a change.
        if (p->active_) p->threadViolations_.fetch_add(1);
        p->ambisonicChanges_.fetch_add(1);
    }

    // Adds a timer whose first call comes one period from now. Periods below 10 ms are raised to
    // 10, so a request for 1 ms is stored as 10 and cannot make idle spin.
    static bool registerTimer(const host_t* h, uint32_t period, uint32_t* id) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || !id || !mainOnly(h)) return false;
        const uint32_t ms = std::max<uint32_t>(period, 10);
        *id = p->nextTimerId_++;
        p->timers_.push_back({*id, ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)});
        return true;
    }
    // Returns true if the id was registered. The timer list has no lock of its own; the mainOnly
    // check is what keeps changes on one thread.
    static bool unregisterTimer(const host_t* h, uint32_t id) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || !mainOnly(h)) return false;
        const auto before = p->timers_.size();
        p->timers_.erase(std::remove_if(p->timers_.begin(), p->timers_.end(),
                                        [id](const ClapPlugin::Timer& t) { return t.id == id; }),
                         p->timers_.end());
        return p->timers_.size() != before;
    }
    static bool registerFd(const host_t* h, int fd, uint32_t flags) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || fd < 0 || !mainOnly(h)) return false;
        // A descriptor can be registered once. A second registration fails and leaves the first
        // flags as they are; modifyFd is the way to change them.
        for (const auto& f : p->fds_)
            if (f.fd == fd) return false;
        p->fds_.push_back({fd, flags});
        return true;
    }
    static bool modifyFd(const host_t* h, int fd, uint32_t flags) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || !mainOnly(h)) return false;
        for (auto& f : p->fds_)
            if (f.fd == fd) {
                f.flags = flags;
                return true;
            }
        return false;
    }
    static bool unregisterFd(const host_t* h, int fd) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || !mainOnly(h)) return false;
        const auto before = p->fds_.size();
        p->fds_.erase(std::remove_if(p->fds_.begin(), p->fds_.end(), [fd](const ClapPlugin::Fd& f) { return f.fd == fd; }),
                      p->fds_.end());
        return p->fds_.size() != before;
    }

    static void resizeHintsChanged(const host_t*) {}
    // Records the wanted size and agrees; the window itself is not resized here.
    static bool requestResize(const host_t* h, uint32_t width, uint32_t height) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (!p || !mainOnly(h)) return false;
        p->requestedWidth_ = width;
        p->requestedHeight_ = height;
        return true;
    }
    static bool requestShow(const host_t*) { return false; }
    static bool requestHide(const host_t*) { return false; }
    static void closed(const host_t*, bool) {}

    // Entry point for events from both process and flush. The event is copied before this returns,
    // as the plug-in may reuse its memory. True means it was handed to receive, which may still
    // ignore it.
    static bool tryPush(const out_events_t* list, const event_header_t* event) {
        auto* out = static_cast<OutList*>(list->ctx);
        if (!out || !event) return false;
        out->host->receive(event, out->fromProcess);
        return true;
    }

    // Copies the smallest of the size asked for, the bytes left and the chunk. With a 10-byte blob
    // and a chunk of 4, large requests yield 4, 4, 2 and then 0, and 0 is CLAP's sign for the end
    // of the stream. A null buffer gives -1, the error answer.
    static int64_t read(const istream_t* s, void* buffer, uint64_t size) {
        auto* r = static_cast<ByteReader*>(s->ctx);
        if (!buffer) return -1;
        const std::size_t left = r->data->size() - r->at;
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>({size, left, r->chunk}));
        if (n) std::memcpy(buffer, r->data->data() + r->at, n);
        r->at += n;
        return static_cast<int64_t>(n);
    }
    // Takes at most one chunk and returns how much it took. With a chunk of 4, a 6-byte write
    // stores 4 bytes, and the plug-in must call again with the remaining 2.
    static int64_t write(const ostream_t* s, const void* buffer, uint64_t size) {
        auto* w = static_cast<ByteWriter*>(s->ctx);
        if (!buffer) return -1;
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, w->chunk));
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        w->data->insert(w->data->end(), bytes, bytes + n);
        return static_cast<int64_t>(n);
    }

    // Guard for calls CLAP reserves for the main thread: elsewhere it counts a violation and
    // returns false, and the caller then leaves its lists untouched. A host without an instance
    // behind it passes, so callers that use the instance check it themselves.
    static bool mainOnly(const host_t* h) {
        ClapPlugin* p = ClapPlugin::self(h);
        if (p && !isMain(h)) {
            p->threadViolations_.fetch_add(1);
            return false;
        }
        return true;
    }
};

namespace {

// These tables have static lifetime, so a pointer that hostExtension hands out stays valid for as
// long as the plug-in keeps it. The order of the functions must match the structs' fields.
const host_log_t kLog = {HostCalls::log};
const host_thread_check_t kThreadCheck = {HostCalls::isMain, HostCalls::isAudio};
const host_params_t kParams = {HostCalls::rescan, HostCalls::clear, HostCalls::requestFlush};
const host_state_t kState = {HostCalls::markDirty};
const host_timer_t kTimer = {HostCalls::registerTimer, HostCalls::unregisterTimer};
const host_fd_t kFd = {HostCalls::registerFd, HostCalls::modifyFd, HostCalls::unregisterFd};
const host_ambisonic_t kAmbisonic = {HostCalls::ambisonicChanged};
const host_gui_t kGui = {HostCalls::resizeHintsChanged, HostCalls::requestResize, HostCalls::requestShow,
                         HostCalls::requestHide, HostCalls::closed};

}  // namespace

// Gets back to the instance from the host pointer the plug-in passes; load stores it in
// host_.data.
ClapPlugin* ClapPlugin::self(const host_t* host) { return host ? static_cast<ClapPlugin*>(host->data) : nullptr; }

// An extension is visible only if the offers given to load include it, so tests can present a host
// that lacks some of them. Unknown ids get null, CLAP's answer for unsupported.
const void* ClapPlugin::hostExtension(const host_t* host, const char* id) {
    ClapPlugin* p = self(host);
    if (!p || !id) return nullptr;
    const HostOffers& o = p->offers_;
    const std::string name(id);
    if (name == "clap.log") return o.log ? &kLog : nullptr;
    if (name == "clap.thread-check") return o.threadCheck ? &kThreadCheck : nullptr;
    if (name == "clap.params") return o.params ? &kParams : nullptr;
    if (name == "clap.state") return o.state ? &kState : nullptr;
    if (name == "clap.timer-support") return o.timer ? &kTimer : nullptr;
    if (name == "clap.posix-fd-support") return o.posixFd ? &kFd : nullptr;
    if (name == "clap.gui") return o.gui ? &kGui : nullptr;
    if (name == "clap.ambisonic/3" || name == "clap.ambisonic.draft/3") return o.ambisonic ? &kAmbisonic : nullptr;
    return nullptr;
}

// Runs the loading steps in the order CLAP needs: library, entry init, factory, descriptor,
// create, init, then the extension queries. A failure sets error and returns null, and the
// destructor undoes just the steps already taken.
std::unique_ptr<ClapPlugin> ClapPlugin::load(const std::string& path, std::string& error, const std::string& pluginId,
                                             const HostOffers& offers) {
    std::unique_ptr<ClapPlugin> p(new ClapPlugin);
    p->path_ = path;
    p->offers_ = offers;
    // The calling thread becomes the main thread for this instance, so the later main-thread calls
    // have to come from it too.
    p->mainThread_ = std::this_thread::get_id();
    std::string why;
    // Kept mapped after close: plug-ins leave threads, atexit handlers and
    // static objects behind that still point into their code.
    p->library_ = hostsys::openLibrary(path, true, why);
    if (!p->library_) {
        error = "cannot load " + path + ": " + why;
        return nullptr;
    }
    p->entry_ = static_cast<const entry_t*>(hostsys::librarySymbol(p->library_, "clap_entry"));
    if (!p->entry_) {
        error = path + " exports no clap_entry";
        return nullptr;
    }
    // Checked before the function pointers are used, because an entry from before 1.0 need not
    // have this layout.
    if (p->entry_->version.major < 1) {
        error = path + ": CLAP version " + std::to_string(p->entry_->version.major) + "." +
                std::to_string(p->entry_->version.minor) + " is from before 1.0";
        return nullptr;
    }
    if (!p->entry_->init || !p->entry_->deinit || !p->entry_->get_factory) {
        error = path + ": the entry has empty functions";
        return nullptr;
    }
    if (!p->entry_->init(path.c_str())) {
        error = path + ": the entry's init failed";
        return nullptr;
    }
    // Set only after init succeeded, so that the destructor's deinit is paired with a successful
    // init.
    p->entryInitialised_ = true;
    const auto* factory = static_cast<const factory_t*>(p->entry_->get_factory("clap.plugin-factory"));
    if (!factory || !factory->count || !factory->descriptor || !factory->create) {
        error = path + " has no plug-in factory";
        return nullptr;
    }
    // A sane limit on what the factory reports, as for parameters and ports:
    // a count of 2^32 - 1 would take half a minute of calls to walk.
    p->pluginCount_ = factory->count(factory);
    if (p->pluginCount_ > kMaxPlugins) {
        error = path + ": the factory reports " + std::to_string(p->pluginCount_) + " plug-ins; this host accepts 0 to " +
                std::to_string(kMaxPlugins);
        return nullptr;
    }
    // Stops at the first descriptor with a matching id. An empty pluginId takes the first
    // descriptor that has an id at all; null descriptors and null ids are skipped.
    for (uint32_t i = 0; i < p->pluginCount_ && !p->descriptor_; ++i) {
        const descriptor_t* d = factory->descriptor(factory, i);
        if (d && d->id && (pluginId.empty() || pluginId == d->id)) p->descriptor_ = d;
    }
    if (!p->descriptor_) {
        error = pluginId.empty() ? path + " holds no plug-in" : path + " holds no plug-in " + pluginId;
        return nullptr;
    }
    if (p->descriptor_->version.major < 1) {
        error = path + ": the plug-in's CLAP version is from before 1.0";
        return nullptr;
    }

    // The host table must be complete before create, because the plug-in may query extensions or
    // make requests from inside create and init. It lives in the instance, whose address does not
    // change when the unique_ptr is returned.
    p->host_.version = {1, 2, 0};
    p->host_.data = p.get();
    p->host_.name = "brisomel-host";
    p->host_.vendor = "Tessaly";
    p->host_.url = "";
    p->host_.version_text = "1.0.0";
    p->host_.get_extension = hostExtension;
    p->host_.request_restart = HostCalls::requestRestart;
    p->host_.request_process = HostCalls::requestProcess;
    p->host_.request_callback = HostCalls::requestCallback;

    p->plugin_ = factory->create(factory, &p->host_, p->descriptor_->id);
    if (!p->plugin_) {
        error = path + ": could not create " + text(p->descriptor_->id);
        return nullptr;
    }
    if (!p->plugin_->init || !p->plugin_->destroy || !p->plugin_->get_extension || !p->plugin_->init(p->plugin_)) {
        error = path + ": could not initialise " + text(p->descriptor_->id);
        // Destroyed here and then cleared, so that the destructor does not deactivate or destroy
        // it a second time. The destroy pointer is tested because its absence may be the reason
        // for landing here.
        if (p->plugin_->destroy) p->plugin_->destroy(p->plugin_);
        p->plugin_ = nullptr;
        return nullptr;
    }
    // Queried only after the plug-in's init, as CLAP requires. The pointers stay null for
    // extensions the plug-in lacks, and their users test for that.
    p->paramsExt_ = static_cast<const params_t*>(p->extension("clap.params"));
    p->stateExt_ = static_cast<const state_t*>(p->extension("clap.state"));
    p->guiExt_ = static_cast<const gui_t*>(p->extension("clap.gui"));
    p->timerExt_ = static_cast<const plugin_timer_t*>(p->extension("clap.timer-support"));
    p->fdExt_ = static_cast<const plugin_fd_t*>(p->extension("clap.posix-fd-support"));
    // Comes last, so when reading fails the instance is fully built and the destructor takes it
    // down in the usual way.
    if (!p->readPorts(error) || !p->readParams(error)) return nullptr;
    return p;
}

// Tears down in reverse order of loading: GUI, audio, instance, entry, library. Deactivation may
// still call the plug-in's on_main_thread, so it has to come before destroy.
ClapPlugin::~ClapPlugin() {
    if (plugin_) {
        closeGui();
        deactivate();
        plugin_->destroy(plugin_);
    }
    if (entryInitialised_) entry_->deinit();
    hostsys::closeLibrary(library_);
}

// Needs a live plugin_, which holds for an instance returned by load. hasExtension adds the check
// for null.
const void* ClapPlugin::extension(const char* id) const { return plugin_->get_extension(plugin_, id); }

bool ClapPlugin::hasExtension(const char* id) const { return plugin_ && extension(id) != nullptr; }

std::string ClapPlugin::id() const { return text(descriptor_->id); }
std::string ClapPlugin::name() const { return text(descriptor_->name); }
std::string ClapPlugin::vendor() const { return text(descriptor_->vendor); }
std::string ClapPlugin::version() const { return text(descriptor_->version_text); }
std::string ClapPlugin::description() const { return text(descriptor_->description); }
version_t ClapPlugin::entryVersion() const { return entry_->version; }
version_t ClapPlugin::descriptorVersion() const { return descriptor_->version; }

std::vector<std::string> ClapPlugin::features() const {
    std::vector<std::string> out;
    // The list is ended by a null pointer; the cap of 256 stops the walk if that terminator is
    // missing.
    for (const char* const* f = descriptor_->features; f && *f && out.size() < 256; ++f) out.push_back(*f);
    return out;
}

// Rebuilds both port lists from the plug-in. A missing extension is no error and leaves them
// empty. The counts are checked before the loops, so a nonsense number fails with a message
// instead of causing a long walk or huge buffers.
bool ClapPlugin::readPorts(std::string& error) {
    inputs_.clear();
    outputs_.clear();
    const auto* ports = static_cast<const ports_t*>(extension("clap.audio-ports"));
    if (!ports || !ports->count || !ports->get) return true;
    for (int direction = 0; direction < 2; ++direction) {
        const bool input = direction == 0;
        const uint32_t count = ports->count(plugin_, input);
        if (count > 64) {
            error = path_ + ": the plug-in reports " + std::to_string(count) + " audio ports";
            return false;
        }
        // The ports keep the plug-in's index order, which mainInputChannels and mainOutputChannels
        // rely on when they look at entry 0.
        for (uint32_t i = 0; i < count; ++i) {
            port_info_t info{};
            if (!ports->get(plugin_, i, input, &info)) {
                error = path_ + ": audio port " + std::to_string(i) + " has no description";
                return false;
            }
            if (info.channels > 1024) {
                error = path_ + ": an audio port with " + std::to_string(info.channels) + " channels";
                return false;
            }
            PortDesc d;
            d.id = info.id;
            d.name = bounded(info.name, sizeof info.name);
            d.flags = info.flags;
            d.channels = info.channels;
            d.type = text(info.type);
            (input ? inputs_ : outputs_).push_back(d);
        }
    }
    return true;
}

bool ClapPlugin::readParams(std::string& error) {
    params_.clear();
    // Without a usable extension params_ stays empty. That is why value, valueText and textValue
    // can use paramsExt_ without a null test: their index check has already failed.
    if (!paramsExt_ || !paramsExt_->count || !paramsExt_->info) return true;
    const uint32_t count = paramsExt_->count(plugin_);
    if (count > 65536) {
        error = path_ + ": the plug-in reports " + std::to_string(count) + " parameters";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        param_info_t info{};
        if (!paramsExt_->info(plugin_, i, &info)) {
            error = path_ + ": parameter " + std::to_string(i) + " has no description";
            return false;
        }
        ParamDesc d;
        d.id = info.id;
        d.flags = info.flags;
        d.name = bounded(info.name, sizeof info.name);
        d.module = bounded(info.module, sizeof info.module);
        d.min = info.min;
        d.max = info.max;
        d.defaultValue = info.default_value;
        params_.push_back(d);
    }
    return true;
}

// CLAP puts the main port at index 0, so the first port alone is examined. No ports, or a first
// port without the main flag, gives 0, and process then passes no input buffer.
uint32_t ClapPlugin::mainInputChannels() const {
    return !inputs_.empty() && (inputs_[0].flags & kPortMain) ? inputs_[0].channels : 0;
}

uint32_t ClapPlugin::mainOutputChannels() const {
    return !outputs_.empty() && (outputs_[0].flags & kPortMain) ? outputs_[0].channels : 0;
}

// Asks about input port 0. The final extension id is tried first and the draft id second, for
// plug-ins that know only the older name.
bool ClapPlugin::inputAmbisonic(ambisonic_config_t& config) const {
    auto* a = static_cast<const ambisonic_t*>(extension("clap.ambisonic/3"));
    if (!a) a = static_cast<const ambisonic_t*>(extension("clap.ambisonic.draft/3"));
    return a && a->get_config && a->get_config(plugin_, true, 0, &config);
}

// Asks for input port 0 to become a four-channel ambisonic port. It is refused while active,
// because the pointer tables were sized from the old layout.
bool ClapPlugin::requestAmbisonicInput(const ambisonic_config_t& config) {
    if (active_) return false;
    auto* c = static_cast<const configurable_ports_t*>(extension("clap.configurable-audio-ports/1"));
    if (!c) c = static_cast<const configurable_ports_t*>(extension("clap.configurable-audio-ports.draft1"));
    if (!c || !c->can_apply || !c->apply) return false;
    // The request points at the caller's config, which therefore has to live through both calls
    // below. can_apply goes first so that an unsupported layout is turned down without changing
    // anything.
    const port_request_t request{true, 0, 4, "ambisonic", &config};
    if (!c->can_apply(plugin_, &request, 1) || !c->apply(plugin_, &request, 1)) return false;
    std::string error;
    // The plug-in's ports may differ now, so the stored descriptions are read again.
    return readPorts(error);
}

bool ClapPlugin::latency(uint32_t& frames) const {
    auto* l = static_cast<const latency_t*>(extension("clap.latency"));
    if (!l || !l->get) return false;
    frames = l->get(plugin_);
    return true;
}

bool ClapPlugin::tail(uint32_t& frames) const {
    auto* t = static_cast<const latency_t*>(extension("clap.tail"));  // the same shape
    if (!t || !t->get) return false;
    frames = t->get(plugin_);
    return true;
}

// Turns a parameter id into its position in params_, the index the other methods take. With
// duplicate ids the first one wins; an unknown id gives -1.
int32_t ClapPlugin::indexOf(uint32_t id) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (params_[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

bool ClapPlugin::value(int32_t index, double& v) const {
    if (index < 0 || index >= static_cast<int32_t>(params_.size()) || !paramsExt_->value) return false;
    return paramsExt_->value(plugin_, params_[index].id, &v);
}

// The buffer is zeroed first and read with a bound, so text that is unterminated or fills the
// buffer still ends within its 256 bytes.
bool ClapPlugin::valueText(int32_t index, double v, std::string& out) const {
    if (index < 0 || index >= static_cast<int32_t>(params_.size()) || !paramsExt_->value_to_text) return false;
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    if (!paramsExt_->value_to_text(plugin_, params_[index].id, v, buffer, sizeof buffer)) return false;
    out = bounded(buffer, sizeof buffer);
    return true;
}

bool ClapPlugin::textValue(int32_t index, const std::string& t, double& v) const {
    if (index < 0 || index >= static_cast<int32_t>(params_.size()) || !paramsExt_->text_to_value) return false;
    return paramsExt_->text_to_value(plugin_, params_[index].id, t.c_str(), &v);
}

// Queues a value for a frame counted from the start of the next block; it reaches the plug-in with
// process or flush, not at once. False means the index is out of range.
bool ClapPlugin::queueValue(int32_t index, double v, uint32_t frame) {
    if (index < 0 || index >= static_cast<int32_t>(params_.size())) return false;
    param_value_event_t e{};
    e.header.size = sizeof e;
    e.header.time = frame;
    e.header.space = 0;
    e.header.type = kParamValue;
    e.header.flags = 0;
    e.param_id = params_[index].id;
    e.cookie = nullptr;
    // In CLAP, -1 in the note, port, channel and key fields matches everything, so the value
    // applies to the parameter as a whole.
    e.note_id = -1;
    e.port = -1;
    e.channel = -1;
    e.key = -1;
    e.value = v;
    queueRaw(e);
    return true;
}

void ClapPlugin::queueRaw(const param_value_event_t& e) {
    // Kept in time order, later events after earlier ones of the same frame.
    auto at = std::upper_bound(queued_.begin(), queued_.end(), e.header.time,
                               [](uint32_t t, const param_value_event_t& x) { return t < x.header.time; });
    queued_.insert(at, e);
}

bool ClapPlugin::queuedValue(int32_t index, double& v) const {
    if (index < 0 || index >= static_cast<int32_t>(params_.size())) return false;
    // Searched from the back, so of several waiting values for the parameter the one nearest the
    // end of the queue is reported. Values already sent are no longer found here.
    for (auto e = queued_.rbegin(); e != queued_.rend(); ++e)
        if (e->param_id == params_[index].id) {
            v = e->value;
            return true;
        }
    return false;
}

// Turns a gesture or value event from the plug-in into an Edit. Events outside space 0, CLAP's
// core events, and other types are ignored, as are events whose stated size is too small for their
// struct.
void ClapPlugin::receive(const event_header_t* event, bool fromProcess) {
    if (event->space != 0) return;
    Edit edit;
    edit.fromProcess = fromProcess;
    if ((event->type == kGestureBegin || event->type == kGestureEnd) && event->size >= sizeof(gesture_event_t)) {
        gesture_event_t g;
        // Copied only after the size check, since the header alone does not prove that the
        // remaining fields are there.
        std::memcpy(&g, event, sizeof g);
        edit.kind = event->type == kGestureBegin ? Edit::Kind::Begin : Edit::Kind::End;
        edit.param = g.param_id;
    } else if (event->type == kParamValue && event->size >= sizeof(param_value_event_t)) {
        param_value_event_t v;
        std::memcpy(&v, event, sizeof v);
        edit.kind = Edit::Kind::Value;
        edit.param = v.param_id;
        edit.value = v.value;
    } else {
        return;
    }
    if (fromProcess) {
        // Inside the audio call: into the block's own list, sized at activate.
        if (processEdits_.size() < processEdits_.capacity()) processEdits_.push_back(edit);
        return;
    }
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (edits_.size() < 100000) edits_.push_back(edit);
}

// Exchanges parameter values without audio while inactive; when active, process does this job. The
// whole queue is sent whatever the events' frames, and then emptied.
bool ClapPlugin::flush() {
    if (active_ || !paramsExt_ || !paramsExt_->flush) return false;
    // Cleared before the call, so that a request the plug-in makes during its own flush survives
    // for the next idle.
    flushWanted_.store(false);
    InList inCtx{&queued_};
    const in_events_t in{&inCtx, InList::size, InList::get};
    OutList outCtx{this, false};
    const out_events_t out{&outCtx, HostCalls::tryPush};
    paramsExt_->flush(plugin_, &in, &out);
    queued_.clear();
    return true;
}

// Prepares the buffers and starts processing. If already active it returns true and ignores the
// new rate and block size, so deactivate first to change them.
bool ClapPlugin::activate(double rate, uint32_t maxFrames, std::string& error) {
    if (active_) return true;
    // The port layout may have changed since loading, and the buffers below are sized from it.
    if (!readPorts(error)) return false;
    if (!plugin_->activate || !plugin_->activate(plugin_, rate, 1, maxFrames)) {
        error = path_ + ": the plug-in could not be activated";
        return false;
    }
    active_ = true;
    maxFrames_ = maxFrames;
    // One silent buffer serves all input channels, while each output channel gets a scratch buffer
    // of its own because the plug-in writes there.
    silence_.assign(maxFrames, 0.0f);
    scratch_.assign(mainOutputChannels(), std::vector<float>(maxFrames, 0.0f));
    inPointers_.assign(mainInputChannels(), nullptr);
    outPointers_.assign(mainOutputChannels(), nullptr);
    // process tests against these capacities, and clear keeps them, so the reservation lasts from
    // block to block.
    blockEvents_.reserve(kMaxBlockEvents);
    processEdits_.reserve(kMaxBlockEvents);
    {
        // start_processing belongs to the audio thread in CLAP, so it runs in the audio role
        // although this thread may be the main one.
        AudioCall audio;
        processing_ = plugin_->start_processing && plugin_->start_processing(plugin_);
    }
    if (!processing_) {
        // deactivate may be as missing as start_processing was.
        if (plugin_->deactivate) plugin_->deactivate(plugin_);
        active_ = false;
        error = path_ + ": the plug-in could not start processing";
        return false;
    }
    steadyTime_ = 0;
    return true;
}

// Runs one block of at most maxFrames_ frames. Null inputs mean silence and null outputs send the
// sound to scratch_; otherwise there must be a pointer for each channel of the main port. False
// means the call was refused or the plug-in's status was not valid.
bool ClapPlugin::process(const float* const* inputs, float* const* outputs, uint32_t frames) {
    if (!active_ || !processing_ || frames > maxFrames_ || !plugin_->process) return false;
    // Nothing here allocates or locks while the plug-in runs: the pointer
    // tables and event lists were sized at activate.
    const uint32_t inCount = static_cast<uint32_t>(inPointers_.size());
    const uint32_t outCount = static_cast<uint32_t>(outPointers_.size());
    for (uint32_t c = 0; c < inCount; ++c) inPointers_[c] = const_cast<float*>(inputs ? inputs[c] : silence_.data());
    for (uint32_t c = 0; c < outCount; ++c) outPointers_[c] = outputs ? outputs[c] : scratch_[c].data();
    buffer_t in{inPointers_.data(), nullptr, inCount, 0, 0};
    buffer_t out{outPointers_.data(), nullptr, outCount, 0, 0};

    // The queued values that fall in this block go now; the rest move on.
    blockEvents_.clear();
    // Events that stay are packed to the front of queued_ in place, with kept as the write
    // position. For a block of 256 frames, events at 100, 300 and 600 split into one sent at frame
    // 100 and two kept at 44 and 344.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < queued_.size(); ++i) {
        param_value_event_t e = queued_[i];
        if (e.header.time < frames && blockEvents_.size() < blockEvents_.capacity()) {
            blockEvents_.push_back(e);
        } else {
            // Frames are unsigned, so the subtraction is guarded: an event kept because the
            // block's list was full has a time below frames and would wrap round.
            if (e.header.time >= frames) e.header.time -= frames;
            queued_[kept++] = e;
        }
    }
    queued_.resize(kept);
    InList inCtx{&blockEvents_};
    const in_events_t inEvents{&inCtx, InList::size, InList::get};
    OutList outCtx{this, true};
    const out_events_t outEvents{&outCtx, HostCalls::tryPush};
    // Emptied before the call, so that the copy into edits_ below holds this block's edits and no
    // older ones.
    processEdits_.clear();

    process_t p{};
    p.steady_time = steadyTime_;
    p.frames = frames;
    p.transport = nullptr;
    // A plug-in without main channels in a direction gets a null pointer and a count of 0, not a
    // port with no channels.
    p.inputs = inCount ? &in : nullptr;
    p.outputs = outCount ? &out : nullptr;
    p.input_count = inCount ? 1 : 0;
    p.output_count = outCount ? 1 : 0;
    p.in_events = &inEvents;
    p.out_events = &outEvents;
    {
        AudioCall audio;
        lastStatus_ = plugin_->process(plugin_, &p);
    }
    steadyTime_ += frames;
    if (!processEdits_.empty()) {
        // The lock is taken after the plug-in has returned, and only when there is something to
        // move, so process never waits for it inside the plug-in.
        std::lock_guard<std::mutex> lock(recordMutex_);
        edits_.insert(edits_.end(), processEdits_.begin(), processEdits_.end());
    }
    return validStatus(lastStatus_);
}

// Relies on the four valid statuses being consecutive, 1 to 4; CLAP's error status 0 falls
// outside.
bool validStatus(int32_t status) { return status >= kProcessContinue && status <= kProcessSleep; }

std::string statusProblem(int32_t status) {
    if (status == kProcessError) return "the plug-in answered CLAP_PROCESS_ERROR";
    return "the plug-in answered process status " + std::to_string(status) +
           ", which CLAP does not define (1 to 4 are continue, continue if not quiet, tail and sleep)";
}

// Stops processing in the audio role and then deactivates in the main role, the order CLAP
// demands. Calling it while inactive does nothing, so the destructor can call it unconditionally.
void ClapPlugin::deactivate() {
    if (!active_) return;
    if (processing_ && plugin_->stop_processing) {
        AudioCall audio;
        plugin_->stop_processing(plugin_);
    }
    processing_ = false;
    if (plugin_->deactivate) plugin_->deactivate(plugin_);
    active_ = false;
    serveCallback();  // the main loop's next turn
}

void ClapPlugin::serveCallback() {
    // exchange reads and clears the flag in one step, before the call. A request made from inside
    // on_main_thread is therefore kept for the next turn, not lost or run recursively.
    if (callbackWanted_.exchange(false) && plugin_->on_main_thread) plugin_->on_main_thread(plugin_);
}

// Replaces the blob's contents with what the plug-in writes. A chunk of 0 is raised to 1, as a
// stream that takes nothing would make no progress. After a failure the blob may hold part of a
// state.
bool ClapPlugin::saveState(std::vector<uint8_t>& blob, std::size_t chunk) {
    blob.clear();
    if (!stateExt_ || !stateExt_->save) return false;
    ByteWriter w{&blob, std::max<std::size_t>(chunk, 1)};
    const ostream_t stream{&w, HostCalls::write};
    return stateExt_->save(plugin_, &stream);
}

bool ClapPlugin::loadState(const std::vector<uint8_t>& blob, std::size_t chunk) {
    if (!stateExt_ || !stateExt_->load) return false;
    // Raised to at least 1, because a read of 0 bytes would look like the end of the blob.
    ByteReader r{&blob, 0, std::max<std::size_t>(chunk, 1)};
    const istream_t stream{&r, HostCalls::read};
    return stateExt_->load(plugin_, &stream);
}

bool ClapPlugin::hasGui() const {
    // The final false asks for an embedded GUI, not a floating window.
    return guiExt_ && guiExt_->is_api_supported && guiExt_->is_api_supported(plugin_, hostsys::kClapGuiApi, false);
}

// Creates, scales, embeds and shows the GUI in that order. The needed functions are checked up
// front, so nothing has been created when one is absent. An open GUI is left as it is and counts
// as success.
bool ClapPlugin::openGui(unsigned long parent, double scale, std::string& error) {
    if (guiCreated_) return true;
    if (!hasGui() || !guiExt_->create || !guiExt_->set_parent || !guiExt_->show || !guiExt_->destroy) {
        error = path_ + ": the plug-in has no embeddable " + hostsys::kClapGuiApi + " GUI";
        return false;
    }
    if (!guiExt_->create(plugin_, hostsys::kClapGuiApi, false)) {
        error = path_ + ": the plug-in could not create its GUI";
        return false;
    }
    // Set before embedding, because closeGui acts only on a created GUI and has to clean up if
    // set_parent fails.
    guiCreated_ = true;
    if (scale != 1.0 && guiExt_->set_scale) guiExt_->set_scale(plugin_, scale);
    window_t window{};
    window.api = hostsys::kClapGuiApi;
    // The parent handle goes into the field the platform uses, a pointer or an X11 window number.
    if (hostsys::kClapParentIsPointer)
        window.ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    else
        window.x11 = parent;
    if (!guiExt_->set_parent(plugin_, &window)) {
        closeGui();
        error = path_ + ": the plug-in's GUI could not be embedded";
        return false;
    }
    guiExt_->show(plugin_);
    return true;
}

bool ClapPlugin::guiSize(uint32_t& width, uint32_t& height) const {
    return guiCreated_ && guiExt_->get_size && guiExt_->get_size(plugin_, &width, &height);
}

bool ClapPlugin::setGuiScale(double scale) {
    return guiCreated_ && guiExt_->set_scale && guiExt_->set_scale(plugin_, scale);
}

// One turn of the main loop: waits for descriptors or time, runs descriptor callbacks, then due
// timers, then a requested flush. It does not serve on_main_thread requests; those wait for
// serveCallback.
void ClapPlugin::idle(int waitMs) {
    const auto now = std::chrono::steady_clock::now();
    auto until = now + std::chrono::milliseconds(std::max(waitMs, 0));
    // The wait ends at the earliest timer. With waitMs 50 and a timer due in 20 ms it is about 20
    // ms; an overdue timer counts as due now, which makes the wait zero.
    for (const auto& t : timers_) until = std::min(until, std::max(t.due, now));
    // The descriptors first, waiting at most until the next timer is due.
    std::vector<hostsys::Watch> watched;
    // A copy of the list, so a callback may register or remove descriptors without disturbing the
    // loop below.
    for (const auto& f : fds_) watched.push_back(hostsys::Watch{f.fd, f.flags & 3u, 0});
    const int wait = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (!watched.empty()) {
        if (hostsys::waitForDescriptors(watched, std::max(wait, 0)) > 0 && fdExt_ && fdExt_->on_fd) {
            for (const auto& w : watched) {
                if (w.ready) {
                    ++fdCallbacks_;
                    fdExt_->on_fd(plugin_, w.fd, w.ready);
                }
            }
        }
    } else if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    // Then every timer that is due, once.
    const auto after = std::chrono::steady_clock::now();
    // Ids are collected first and called afterwards, because on_timer may register or unregister
    // timers and so invalidate iterators into timers_.
    std::vector<uint32_t> due;
    for (auto& t : timers_)
        if (t.due <= after) {
            due.push_back(t.id);
            // Counted from now, not from the missed due time, so a late turn causes no burst. A 10
            // ms timer due at 100 and served at 135 fires once and is next due at 145.
            t.due = after + std::chrono::milliseconds(t.periodMs);
        }
    for (uint32_t id : due)
        if (timerExt_ && timerExt_->on_timer) {
            ++timerCallbacks_;
            timerExt_->on_timer(plugin_, id);
        }
    if (flushWanted_.load() && !active_) flush();
}

// Does nothing without a created GUI, so openGui's failure path and the destructor can both call
// it. hide is optional, while destroy was checked in openGui.
void ClapPlugin::closeGui() {
    if (!guiCreated_) return;
    if (guiExt_->hide) guiExt_->hide(plugin_);
    guiExt_->destroy(plugin_);
    guiCreated_ = false;
}

// Returns a copy made under the lock, so the caller can go through it while further edits arrive.
std::vector<Edit> ClapPlugin::edits() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return edits_;
}

void ClapPlugin::clearEdits() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    edits_.clear();
}

std::vector<std::string> ClapPlugin::logLines() const {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return log_;
}

}  // namespace claphost

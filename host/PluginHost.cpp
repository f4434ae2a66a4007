// Loading plug-in binaries, the host callback and the typed dispatcher calls.
#include "PluginHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace vsthost {

namespace fs = std::filesystem;

namespace {

// Which HostCallback belongs to which effect.  Calls made while an entry
// runs (effect still NULL or not yet known) go to the callback of the
// instance being created on that thread.
std::mutex gRegistryMutex;
// Guarded by gRegistryMutex. The pointers do not own: PluginInstance::create adds an entry through
// bind and close removes it, so the HostCallback has to outlive the instance.
std::unordered_map<abi::Effect*, HostCallback*> gRegistry;
// One per thread, so two threads can create instances at once without getting each other's
// callback.
thread_local HostCallback* tCreating = nullptr;

// Catches calls from an effect that is not registered when nothing is being created on the thread,
// so findHost never returns null. Such calls are logged in this shared object, not in any
// instance's host.
HostCallback& fallbackHost() {
    static HostCallback host;
    return host;
}

// A registered effect wins over the instance being created. That matters when an existing plug-in
// calls the host on a thread that is just running another one's entry.
HostCallback* findHost(abi::Effect* effect) {
    if (effect) {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find(effect);
        if (it != gRegistry.end()) return it->second;
    }
    if (tCreating) return tCreating;
    return &fallbackHost();
}

// Copies a NUL-terminated text the host hands out into a buffer of `size`.
void copyText(void* ptr, std::size_t size, const std::string& text) {
    if (!ptr) return;
    // `size` must be at least 1, or size - 1 wraps around. Longer text is cut to leave room for
    // the NUL: with size 64 at most 63 bytes are copied.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = '\0';
}

// The buffer handed to the plug-in's text getters: far larger than the
// format's sizes, because real plug-ins overrun them; read at most size-1.
constexpr std::size_t kTextBuffer = 256;

// Bounding the scan at size - 1 gives a finite string even if the plug-in filled the buffer
// without a terminating NUL.
std::string readText(const char* buffer, std::size_t size) {
    return std::string(buffer, strnlen(buffer, size - 1));
}

// The folder name of this machine's binaries inside a bundle's Contents.
constexpr const char* kBundleArch =
#if defined(__x86_64__)
    "x86_64-linux";
#elif defined(__aarch64__)
    "aarch64-linux";
#elif defined(__i386__)
    "i386-linux";
#elif defined(__arm__)
    "armv7l-linux";
#else
    "unknown-linux";
#endif

// The bundle a binary sits in, when it sits where a bundle keeps it:
// B/Contents/<arch>/<name>.so with B a folder.
std::string bundleOf(const fs::path& binary) {
    // Purely by position: /p/X.vst/Contents/x86_64-linux/X.so gives /p/X.vst. The architecture
    // folder may have any name, since a file given directly is not checked against kBundleArch. A
    // binary elsewhere gives an empty string, which is not an error.
    const fs::path archDir = binary.parent_path();
    const fs::path contents = archDir.parent_path();
    if (contents.filename() != "Contents" || archDir.filename().empty()) return {};
    const fs::path bundle = contents.parent_path();
    std::error_code ec;
    // The error_code overload makes an unreadable folder count as no bundle instead of throwing.
    if (bundle.empty() || !fs::is_directory(bundle, ec)) return {};
    return bundle.string();
}

// Finds the binary for `path` (absolute): a file as it is, or a folder of a
// known bundle layout.  Other folders are refused, never searched: walking
// an arbitrary tree would load (and run the constructors of) whatever
// shared object turned up first.
std::string findBinary(const fs::path& p, std::string& bundle, std::string& error) {
    // Returns the binary's path, or an empty string with `error` set. `bundle` is filled only on
    // success, and for a plain file it may stay empty.
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec || !fs::exists(status)) {
        error = "no such file or folder: " + p.string();
        return {};
    }
    // A file is taken whatever its extension; whether it is a loadable library is left to dlopen.
    if (fs::is_regular_file(status)) {
        bundle = bundleOf(p);
        return p.string();
    }
    if (!fs::is_directory(status)) {
        error = "not a file or bundle folder: " + p.string();
        return {};
    }
    // Only the last extension is dropped, so X.vst looks for Contents/x86_64-linux/X.so on a
    // 64-bit x86 machine. The binary must bear the folder's name.
    const fs::path stem = p.filename().replace_extension("");
    const fs::path bundled = p / "Contents" / kBundleArch / (stem.string() + ".so");
    if (fs::is_regular_file(bundled, ec)) {
        bundle = p.string();
        return bundled.string();
    }
    // Checked after the bundle layout, only to give a more helpful message than the general one.
    if (p.extension() == ".lv2" && fs::is_regular_file(p / "manifest.ttl", ec)) {
        error = "an LV2 bundle, which this build of brisomel-host does not load (it was built without lilv; jalv "
                "or lv2apply do): " + p.string();
        return {};
    }
    error = "no .so plug-in binary inside folder: " + p.string() + " (a bundle keeps it as Contents/" +
            kBundleArch + "/" + stem.string() + ".so; other folders are not searched)";
    return {};
}

}  // namespace

// ---------------------------------------------------------------- HostCallback

HostCallback::HostCallback() = default;
HostCallback::~HostCallback() = default;

// Atomic rather than under the mutex, as handle reads it on whatever thread the plug-in calls
// from.
void HostCallback::setSampleRate(double rate) { sampleRate_.store(rate); }

// Takes the lock because handle copies these strings out during callbacks. The three change
// together, but a plug-in asks for them in separate calls.
void HostCallback::setVendor(const std::string& vendor, const std::string& product, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    vendor_ = vendor;
    product_ = product;
    vendorVersion_ = version;
}

// A second call for the same text replaces the answer. Texts never set here are answered with 0.
void HostCallback::setCanDo(const std::string& text, intptr_t answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    canDo_[text] = answer;
}

void HostCallback::setLogLimit(std::size_t records) {
    std::lock_guard<std::mutex> lock(mutex_);
    logLimit_ = records;
    // Shrinking the limit drops the newest records and keeps the oldest, in line with record,
    // which stops adding once the log is full. The counts are not touched.
    if (log_.size() > logLimit_) log_.resize(logLimit_);
}

// Returns a copy made under the lock, so the caller can walk it while the plug-in keeps calling.
std::vector<CallbackRecord> HostCallback::log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

// Filters the kept records only. Once the log limit is reached this can return fewer entries than
// count reports.
std::vector<CallbackRecord> HostCallback::log(int32_t opcode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<CallbackRecord> out;
    for (const auto& r : log_)
        if (r.opcode == opcode) out.push_back(r);
    return out;
}

// Reads the separate tally, which goes on past the log limit, so it is the one to use for exact
// numbers.
std::size_t HostCallback::count(int32_t opcode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(opcode);
    return it == counts_.end() ? 0 : it->second;
}

void HostCallback::clearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    counts_.clear();
}

// Runs on the plug-in's calling thread, possibly several at once. The record is built before the
// lock is taken to hold it briefly.
void HostCallback::record(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, float opt) {
    CallbackRecord r;
    r.opcode = opcode;
    r.index = index;
    r.value = value;
    r.opt = opt;
    // Only whether an effect was passed is kept, not the pointer, which could dangle once the
    // plug-in closes.
    r.hadEffect = effect != nullptr;
    r.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the limit test, so a full log, or a limit of 0, still gives correct counts.
    ++counts_[opcode];
    if (log_.size() < logLimit_) log_.push_back(r);
}

// Answers one callback from the host's current state. It takes the mutex only in the cases that
// read strings, the vendor version or the canDo table; the rest are atomics, so calls from the
// audio thread for time, rate or block size do not wait on the log here.
intptr_t HostCallback::handle(abi::Effect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
        case abi::audioMasterVersion:
            // The host answers as VST 2.4.
            return 2400;
        case abi::audioMasterGetSampleRate:
            // The reply is an integer, so a fractional rate is cut: 44100.5 is reported as 44100.
            // The time record below carries the full double.
            return static_cast<intptr_t>(sampleRate_.load());
        case abi::audioMasterGetBlockSize:
            return blockSize_.load();
        case abi::audioMasterGetCurrentProcessLevel:
            return processLevel_.load();
        case abi::audioMasterGetTime: {
            // 0 is a null pointer to the plug-in: no time information available.
            if (!timeInfoEnabled_.load()) return 0;
            // One record per thread, so concurrent callers never share one
            // that is being rewritten.
            thread_local abi::TimeInfo info;
            // Rebuilt at each call, so a pointer the plug-in kept from an earlier call on this
            // thread now shows the new values.
            std::memset(&info, 0, sizeof info);
            info.samplePos = samplePosition_.load();
            info.sampleRate = sampleRate_.load();
            info.tempo = 120.0;
            // At the fixed 120 beats per minute two quarter notes pass each second: sample 96000
            // at 48000 Hz is 2 s, so position 4.0. The test avoids dividing by zero before a rate
            // is set.
            info.ppqPos = info.sampleRate > 0 ? info.samplePos / info.sampleRate * 2.0 : 0.0;
            info.timeSigNumerator = 4;
            info.timeSigDenominator = 4;
            info.flags = abi::kTimeTempoValid | abi::kTimePpqPosValid | abi::kTimeSigValid |
                         (playing_.load() ? abi::kTimePlaying : 0);
            return reinterpret_cast<intptr_t>(&info);
        }
        case abi::audioMasterGetVendorString: {
            std::lock_guard<std::mutex> lock(mutex_);
            // At most 63 characters and the NUL. A null pointer copies nothing and gets the answer
            // 0.
            copyText(ptr, 64, vendor_);
            return ptr ? 1 : 0;
        }
        case abi::audioMasterGetProductString: {
            std::lock_guard<std::mutex> lock(mutex_);
            copyText(ptr, 64, product_);
            return ptr ? 1 : 0;
        }
        case abi::audioMasterGetVendorVersion: {
            std::lock_guard<std::mutex> lock(mutex_);
            return vendorVersion_;
        }
        case abi::audioMasterCanDo: {
            if (!ptr) return 0;
            // The scan stops at 256 bytes, so a text without a NUL cannot run on without end.
            const std::string asked(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 256));
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = canDo_.find(asked);
            return it == canDo_.end() ? 0 : it->second;
        }
        // Only acknowledged. The counts and layout are not read again here; numInputs and its
        // siblings read the effect record live.
        case abi::audioMasterIOChanged:
            return 1;
        default:
            return 0;
    }
}

// The single function every plug-in gets as its host callback. It is static because the C
// interface carries no host pointer, so the owner is looked up from the effect on each call.
// Recording comes before answering, so opcodes that handle does not know are logged too.
intptr_t HostCallback::trampoline(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    HostCallback* host = findHost(effect);
    host->record(effect, opcode, index, value, opt);
    return host->handle(effect, opcode, index, value, ptr, opt);
}

// Assignment instead of insert: if a new effect lands at an address still registered, it takes
// over the entry.
void HostCallback::bind(abi::Effect* effect, HostCallback* host) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gRegistry[effect] = host;
}

// Harmless for an effect that was never bound.
void HostCallback::unbind(abi::Effect* effect) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gRegistry.erase(effect);
}

// ---------------------------------------------------------------- PluginModule

std::unique_ptr<PluginModule> PluginModule::load(const std::string& path, std::string& error) {
    error.clear();
    // Absolute first: a bare name would make dlopen search the library path
    // (and load a system library of that name instead).
    std::error_code ec;
    // fs::absolute is skipped for an empty path and reports failure through `ec`; both end in the
    // same message.
    fs::path absolute = path.empty() ? fs::path() : fs::absolute(path, ec);
    if (path.empty() || ec) {
        error = "no such file or folder: " + path;
        return nullptr;
    }
    // Works on the text alone, so "a/../b" becomes "b" without asking the file system.
    absolute = absolute.lexically_normal();
    if (absolute.filename().empty()) absolute = absolute.parent_path();  // "X.vst/" names X.vst
    std::string bundle;
    const std::string binary = findBinary(absolute, bundle, error);
    if (binary.empty()) return nullptr;
    // Clears an error left by earlier calls, so the text read after a failure belongs to this
    // dlopen.
    dlerror();
    // RTLD_NODELETE: the binary stays mapped after dlclose.  Plug-ins leave
    // threads, atexit handlers and static objects behind that still point
    // into their code (and a leak checker would lose sight of their globals).
    void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        // Read once and kept, because dlerror resets its state with each call and would return
        // null the second time.
        const char* why = dlerror();
        error = "cannot load " + binary + ": " + (why ? why : "unknown dlopen failure");
        return nullptr;
    }
    // From here the module owns the handle, so the failure return at the end closes the library
    // through the destructor.
    std::unique_ptr<PluginModule> module(new PluginModule);
    module->handle_ = handle;
    module->binaryPath_ = binary;
    module->bundlePath_ = bundle;
    // The order matters: VSTPluginMain is preferred, and main is the older name tried only when
    // the first is absent.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = dlsym(handle, name)) {
            module->entry_ = reinterpret_cast<abi::EntryProc>(symbol);
            module->entryName_ = name;
            return module;
        }
    }
    error = "no VST entry point (neither VSTPluginMain nor main) in " + binary;
    return nullptr;
}

PluginModule::~PluginModule() {
    // Because of RTLD_NODELETE this drops the reference but leaves the code mapped.
    if (handle_) dlclose(handle_);
}

// ---------------------------------------------------------------- SpeakerLayout

SpeakerLayout::SpeakerLayout(int32_t type, int32_t channels, int32_t speakerType)
    : channels_(std::clamp<int32_t>(channels, 0, kMaxSpeakers)) {
    // Room for at least eight speaker records even with fewer channels, so two channels still take
    // the size of eight. It is computed from offsetof because the record ends in a speaker array
    // of varying length.
    const std::size_t bytes = offsetof(abi::SpeakerArrangement, speakers) +
                              sizeof(abi::SpeakerProperties) * static_cast<std::size_t>(std::max(channels_, 8));
    // Storage is made of max_align_t units to give the record suitable alignment, with the byte
    // count rounded up: 100 bytes in units of 32 take 4 units, 128 bytes.
    storage_.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
    std::memset(storage_.data(), 0, storage_.size() * sizeof(std::max_align_t));
    // Must follow the assign, which is what allocates the memory the record lives in.
    abi::SpeakerArrangement* record = get();
    record->type = type;
    record->numChannels = channels_;
    // Every channel gets the same speaker type; the spare records stay zero.
    for (int32_t i = 0; i < channels_; ++i) record->speakers[i].type = speakerType;
}

// ---------------------------------------------------------------- PluginInstance

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginModule& module, HostCallback& host,
                                                       std::string& error) {
    error.clear();
    if (!module.entry()) {
        error = "module has no entry point";
        return nullptr;
    }
    // Saved and restored rather than set to null, so that an entry which itself leads to another
    // create on this thread gets its own host back afterwards.
    HostCallback* previous = tCreating;
    tCreating = &host;
    // The plug-in may call back during this line, before its effect is known. findHost then falls
    // through to tCreating.
    abi::Effect* effect = module.entry()(&HostCallback::trampoline);
    tCreating = previous;
    if (!effect) {
        error = "the plug-in's entry returned no effect";
        return nullptr;
    }
    // Checked before the other fields, since a record with the wrong magic number gives no reason
    // to believe its pointers.
    if (effect->magic != abi::kEffectMagic) {
        error = "the plug-in's effect record has a wrong magic number";
        return nullptr;
    }
    if (!effect->dispatcher) {
        error = "the plug-in's effect record has no dispatcher";
        return nullptr;
    }
    // From now on calls from any thread find this host, not just those from the creating thread.
    // `host` is held by pointer here and by the instance too, so it must live longer than the
    // instance.
    HostCallback::bind(effect, &host);
    return std::unique_ptr<PluginInstance>(new PluginInstance(effect, host));
}

// Stopping comes first so the plug-in is never closed while it is processing.
PluginInstance::~PluginInstance() {
    if (running_) stop();
    close();
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // After close each dispatcher call answers 0, which makes the text getters return empty
    // strings and the yes/no calls return false.
    if (!effect_) return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// effOpen is sent at most once per instance, however often prepare runs.
void PluginInstance::open() {
    if (opened_ || !effect_) return;
    dispatch(abi::effOpen);
    opened_ = true;
}

// Runs once; later calls, the destructor's among them, return at the first test. effClose is sent
// even if open was never called.
void PluginInstance::close() {
    if (!effect_ || closed_) return;
    if (running_) stop();
    abi::Effect* effect = effect_;
    // Called directly on the saved pointer. The plug-in normally frees the effect here, so nothing
    // may read through it afterwards.
    effect->dispatcher(effect, abi::effClose, 0, 0, nullptr, 0.0f);
    closed_ = true;
    effect_ = nullptr;
    // Unbound only after effClose, so callbacks made while closing still reach this instance's
    // host. The pointer serves merely as a map key at this point and is not followed.
    HostCallback::unbind(effect);
}

void PluginInstance::setSampleRate(double rate) {
    // The host is updated before the plug-in is told, so one that asks for the rate from inside
    // the call gets the new value.
    host_.setSampleRate(rate);
    sampleRate_ = rate;
    // The opcode carries the rate in its float argument, so the plug-in gets it in single
    // precision.
    dispatch(abi::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void PluginInstance::setBlockSize(int32_t frames) {
    // Host first, for the same reason as in setSampleRate. blockSize_ then becomes the upper limit
    // that the process calls enforce.
    host_.setBlockSize(frames);
    dispatch(abi::effSetBlockSize, 0, frames);
    blockSize_ = frames;
}

bool PluginInstance::setProcessPrecision(int32_t precision) {
    return dispatch(abi::effSetProcessPrecision, 0, precision) != 0;
}

void PluginInstance::mainsChanged(bool on) { dispatch(abi::effMainsChanged, 0, on ? 1 : 0); }
void PluginInstance::startProcess() { dispatch(abi::effStartProcess); }
void PluginInstance::stopProcess() { dispatch(abi::effStopProcess); }

// Brings the plug-in to a configured but suspended state: stop, open, rate, block size, precision.
// VST 2 plug-ins expect rate and block size to change only while suspended, hence the stop at the
// top.
bool PluginInstance::prepare(double sampleRate, int32_t blockSize) {
    // Written as !(rate > 0) so that NaN is refused along with zero and negative rates.
    if (!effect_ || blockSize < 1 || !(sampleRate > 0.0)) return false;
    if (running_) stop();
    open();
    setSampleRate(sampleRate);
    setBlockSize(blockSize);
    // The answer is ignored, as 32-bit is the format's default and older plug-ins do not know this
    // opcode.
    setProcessPrecision(abi::kPrecision32);
    sampleRate_ = sampleRate;
    prepared_ = true;
    return true;
}

// Goes from any open or unopened state to running. A running instance is stopped first, so calling
// it again restarts the plug-in.
bool PluginInstance::start(double sampleRate, int32_t blockSize, SpeakerLayout* inputs, SpeakerLayout* outputs) {
    if (!effect_ || blockSize < 1 || !(sampleRate > 0.0)) return false;
    if (running_) stop();
    // A repeat with the same rate and block size skips the configuration; a change in either one
    // runs prepare again.
    if (!prepared_ || sampleRate_ != sampleRate || blockSize_ != blockSize) prepare(sampleRate, blockSize);
    // Sent before resume, while the plug-in may still change its channel layout. Both layouts are
    // needed, and a refusal does not stop the start.
    if (inputs && outputs) setSpeakerArrangement(*inputs, *outputs);
    resume();
    startProcess();
    running_ = true;
    return true;
}

// Mirrors the end of start in reverse: processing ends before the plug-in is suspended. A second
// call does nothing.
void PluginInstance::stop() {
    if (!running_) return;
    stopProcess();
    suspend();
    running_ = false;
}

bool PluginInstance::processReplacing(float** inputs, float** outputs, int32_t frames) {
    // A missing routine or a cleared flag gives false, and the output buffers are left as they
    // were.
    if (!effect_ || !effect_->processReplacing || (effect_->flags & abi::kFlagCanReplacing) == 0) return false;
    // Plug-ins size their buffers from the announced block size, so more frames than that are
    // refused. After a block size of 512, 512 frames pass and 513 do not; 0 frames are passed on.
    // Before setBlockSize has set a size, all calls fail.
    if (blockSize_ < 1 || frames < 0 || frames > blockSize_) return false;
    effect_->processReplacing(effect_, inputs, outputs, frames);
    return true;
}

bool PluginInstance::processDoubleReplacing(double** inputs, double** outputs, int32_t frames) {
    // The flag, not the pointer, says whether the double routine is real.
    if (!effect_ || !effect_->processDoubleReplacing || (effect_->flags & abi::kFlagCanDoubleReplacing) == 0)
        return false;
    if (blockSize_ < 1 || frames < 0 || frames > blockSize_) return false;
    effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
    return true;
}

// These getters read the effect record at each call, so they follow changes the plug-in makes, and
// give 0 once closed.
int32_t PluginInstance::numInputs() const { return effect_ ? effect_->numInputs : 0; }
int32_t PluginInstance::numOutputs() const { return effect_ ? effect_->numOutputs : 0; }
int32_t PluginInstance::numParams() const { return effect_ ? effect_->numParams : 0; }
int32_t PluginInstance::numPrograms() const { return effect_ ? effect_->numPrograms : 0; }
int32_t PluginInstance::flags() const { return effect_ ? effect_->flags : 0; }
int32_t PluginInstance::uniqueID() const { return effect_ ? effect_->uniqueID : 0; }
int32_t PluginInstance::version() const { return effect_ ? effect_->version : 0; }
int32_t PluginInstance::initialDelay() const { return effect_ ? effect_->initialDelay : 0; }

std::string PluginInstance::text(int32_t opcode, int32_t index) {
    // Zero-filled, so a plug-in that ignores the opcode yields an empty string.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, 0, buffer);  // the return value is unreliable (JUCE answers 0)
    return readText(buffer, sizeof buffer);
}

std::string PluginInstance::effectName() { return text(abi::effGetEffectName, 0); }
std::string PluginInstance::vendorString() { return text(abi::effGetVendorString, 0); }
std::string PluginInstance::productString() { return text(abi::effGetProductString, 0); }
int32_t PluginInstance::vendorVersion() { return static_cast<int32_t>(dispatch(abi::effGetVendorVersion)); }
int32_t PluginInstance::vstVersion() { return static_cast<int32_t>(dispatch(abi::effGetVstVersion)); }
int32_t PluginInstance::category() { return static_cast<int32_t>(dispatch(abi::effGetPlugCategory)); }

// The raw answer is returned, not a bool, so the caller can tell a negative reply from 0. The cast
// is there because the dispatcher takes a non-const pointer; the plug-in is expected only to read.
intptr_t PluginInstance::canDo(const std::string& text) {
    return dispatch(abi::effCanDo, 0, 0, const_cast<char*>(text.c_str()));
}

float PluginInstance::getParameter(int32_t index) {
    if (!effect_ || !effect_->getParameter) return 0.0f;
    return effect_->getParameter(effect_, index);
}

void PluginInstance::setParameter(int32_t index, float value) {
    if (!effect_ || !effect_->setParameter) return;
    effect_->setParameter(effect_, index, value);
}

std::string PluginInstance::paramName(int32_t index) { return text(abi::effGetParamName, index); }
std::string PluginInstance::paramLabel(int32_t index) { return text(abi::effGetParamLabel, index); }
std::string PluginInstance::paramDisplay(int32_t index) { return text(abi::effGetParamDisplay, index); }

// Exactly 1 counts as yes, stricter than the nonzero test of the other queries.
bool PluginInstance::canBeAutomated(int32_t index) { return dispatch(abi::effCanBeAutomated, index) == 1; }

bool PluginInstance::stringToParameter(int32_t index, const std::string& text) {
    return dispatch(abi::effString2Parameter, index, 0, const_cast<char*>(text.c_str())) != 0;
}

bool PluginInstance::parameterProperties(int32_t index, abi::ParameterProperties& out) {
    // Zeroed first, so fields the plug-in does not fill read as 0 and not as leftovers from an
    // earlier call.
    std::memset(&out, 0, sizeof out);
    return dispatch(abi::effGetParameterProperties, index, 0, &out) != 0;
}

bool PluginInstance::inputProperties(int32_t pin, abi::PinProperties& out) {
    std::memset(&out, 0, sizeof out);
    return dispatch(abi::effGetInputProperties, pin, 0, &out) != 0;
}

bool PluginInstance::outputProperties(int32_t pin, abi::PinProperties& out) {
    std::memset(&out, 0, sizeof out);
    return dispatch(abi::effGetOutputProperties, pin, 0, &out) != 0;
}

int32_t PluginInstance::getProgram() { return static_cast<int32_t>(dispatch(abi::effGetProgram)); }
void PluginInstance::setProgram(int32_t program) { dispatch(abi::effSetProgram, 0, program); }
std::string PluginInstance::programName() { return text(abi::effGetProgramName, 0); }

void PluginInstance::setProgramName(const std::string& name) {
    // A fixed-size zeroed copy: longer names are cut, and a plug-in that copies the full field
    // reads no stray memory.
    char buffer[abi::kProgramNameSize] = {};
    copyText(buffer, sizeof buffer, name);
    dispatch(abi::effSetProgramName, 0, 0, buffer);
}

bool PluginInstance::programNameIndexed(int32_t program, std::string& name) {
    char buffer[kTextBuffer] = {};
    const bool ok = dispatch(abi::effGetProgramNameIndexed, program, -1, buffer) != 0;
    // Taken even when the plug-in answers 0, so `name` may hold text although the result is false.
    name = readText(buffer, sizeof buffer);
    return ok;
}

// The plug-in keeps ownership of the memory it points to, and may reuse it at its next call, so
// the bytes are copied at once. On failure `data` is left empty.
bool PluginInstance::getChunk(bool programOnly, std::vector<uint8_t>& data) {
    void* chunk = nullptr;
    const intptr_t size = dispatch(abi::effGetChunk, programOnly ? 1 : 0, 0, &chunk);
    data.clear();
    if (size <= 0 || !chunk) return false;
    const auto* bytes = static_cast<const uint8_t*>(chunk);
    data.assign(bytes, bytes + size);
    return true;
}

bool PluginInstance::setChunk(bool programOnly, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> copy(data);  // the plug-in gets a buffer of its own to read
    // An empty chunk is sent as size 0 with a null pointer.
    return dispatch(abi::effSetChunk, programOnly ? 1 : 0, static_cast<intptr_t>(copy.size()),
                    copy.empty() ? nullptr : copy.data()) != 0;
}

bool PluginInstance::setSpeakerArrangement(SpeakerLayout& inputs, SpeakerLayout& outputs) {
    // The format puts the input layout in the integer argument and the output layout in the
    // pointer argument.
    return dispatch(abi::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(inputs.get()), outputs.get()) != 0;
}

namespace {
// Copies the plug-in's record into plain data, so the result stays valid after the plug-in changes
// or frees it. A null record gives a default ArrangementInfo.
void readArrangement(const abi::SpeakerArrangement* record, ArrangementInfo& info) {
    info = ArrangementInfo{};
    if (!record) return;
    info.type = record->type;
    info.numChannels = record->numChannels;
    // numChannels above is reported as the plug-in gave it, but only this clamped count is read. A
    // negative count reads nothing, so speakerTypes can be shorter than numChannels says.
    const int32_t n = std::clamp<int32_t>(record->numChannels, 0, SpeakerLayout::kMaxSpeakers);
    // Speakers are reached by byte offset and memcpy, because the record may hold more of them
    // than the declared array, where plain indexing would be undefined.
    const auto* speakers = reinterpret_cast<const unsigned char*>(record) + offsetof(abi::SpeakerArrangement, speakers);
    for (int32_t i = 0; i < n; ++i) {
        int32_t type = 0;
        std::memcpy(&type, speakers + static_cast<std::size_t>(i) * sizeof(abi::SpeakerProperties) +
                               offsetof(abi::SpeakerProperties, type),
                    sizeof type);
        info.speakerTypes.push_back(type);
    }
}
}  // namespace

bool PluginInstance::getSpeakerArrangement(ArrangementInfo& inputs, ArrangementInfo& outputs) {
    abi::SpeakerArrangement* in = nullptr;
    abi::SpeakerArrangement* out = nullptr;
    // The plug-in is given the addresses of the two pointers and sets them to records of its own.
    const bool ok = dispatch(abi::effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out) != 0;
    // On a refusal null is passed even if a pointer was set, so both infos are reset.
    readArrangement(ok ? in : nullptr, inputs);
    readArrangement(ok ? out : nullptr, outputs);
    return ok && in && out;
}

bool PluginInstance::editorRect(int& width, int& height) {
    abi::Rect* rect = nullptr;
    width = height = 0;
    // The return value is ignored; whether the plug-in set `rect` decides. The rectangle belongs
    // to the plug-in and is only read.
    dispatch(abi::effEditGetRect, 0, 0, &rect);
    if (!rect) return false;
    // Edges become sizes: left 10 and right 410 give 400. A reversed or empty rectangle gives
    // false, with the computed numbers still in `width` and `height`.
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool PluginInstance::editorOpen(unsigned long parent) {
    // The window id travels as a number in the pointer argument; it is not an address.
    return dispatch(abi::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0;
}

void PluginInstance::editorIdle() { dispatch(abi::effEditIdle); }
void PluginInstance::editorClose() { dispatch(abi::effEditClose); }

// ---------------------------------------------------------------- text helpers

std::string fourCC(int32_t id) {
    // Unsigned, so the shifts below are plain bit moves for negative ids too.
    const auto u = static_cast<uint32_t>(id);
    std::string s;
    // Highest byte first: 0x41426300 gives "ABc.", with the unprintable zero byte shown as a dot.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((u >> shift) & 0xff);
        // Holds for signed and unsigned char alike: a byte from 0x80 up is either negative or
        // above 0x7e, and becomes a dot.
        s += (c >= 0x20 && c < 0x7f) ? c : '.';
    }
    return s;
}

const char* categoryName(int32_t category) {
    switch (category) {
        case abi::kCategoryUnknown: return "unknown";
        case abi::kCategoryEffect: return "effect";
        case abi::kCategorySynth: return "synth";
        case abi::kCategoryAnalysis: return "analysis";
        case abi::kCategoryMastering: return "mastering";
        case abi::kCategorySpatializer: return "spatializer";
        case abi::kCategoryRoomFx: return "room-fx";
        case abi::kCategorySurroundFx: return "surround-fx";
        case abi::kCategoryRestoration: return "restoration";
        case abi::kCategoryOfflineProcess: return "offline-process";
        case abi::kCategoryShell: return "shell";
        case abi::kCategoryGenerator: return "generator";
        // A category this table does not know reads the same as kCategoryUnknown.
        default: return "unknown";
    }
}

std::string flagNames(int32_t flags) {
    static const struct {
        int32_t bit;
        const char* name;
    } kNames[] = {
        {abi::kFlagHasEditor, "hasEditor"},       {abi::kFlagHasClip, "hasClip"},
        {abi::kFlagHasVu, "hasVu"},               {abi::kFlagCanMono, "canMono"},
        {abi::kFlagCanReplacing, "canReplacing"}, {abi::kFlagProgramChunks, "programChunks"},
        {abi::kFlagIsSynth, "isSynth"},           {abi::kFlagNoSoundInStop, "noSoundInStop"},
        {abi::kFlagExtIsAsync, "extIsAsync"},     {abi::kFlagExtHasBuffer, "extHasBuffer"},
        {abi::kFlagCanDoubleReplacing, "canDoubleReplacing"},
    };
    std::string out;
    // Bits are cleared from `rest` as they are named, so what remains after the table is the set
    // of unknown flags.
    auto rest = static_cast<uint32_t>(flags);
    for (const auto& n : kNames) {
        if (rest & static_cast<uint32_t>(n.bit)) {
            if (!out.empty()) out += ' ';
            out += n.name;
            rest &= ~static_cast<uint32_t>(n.bit);
        }
    }
    // Each leftover bit is printed separately: bits 20 and 21 give "0x100000 0x200000", so no set
    // flag goes unreported.
    for (int b = 0; b < 32; ++b) {
        if (rest & (1u << b)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", 1u << b);
            if (!out.empty()) out += ' ';
            out += hex;
        }
    }
    return out.empty() ? "none" : out;
}

}  // namespace vsthost

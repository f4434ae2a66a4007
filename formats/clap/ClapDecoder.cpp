// The CLAP plug-in's instance: life cycle, audio with sample-accurate
// parameter events, parameters in real units, state, ports and the
// ambisonic description of the input.
#include "ClapDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "BlockEvents.h"
#include "ClapGui.h"

namespace brisomel {
namespace clapformat {

using namespace clapabi;

namespace {

// Room for editor events waiting for a block or a flush to carry them to the host. When it runs
// out, queue() falls back to one flag per parameter, so an overflow costs intermediate values but
// not the last one.
constexpr std::size_t kPendingCapacity = 1024;
// Upper bound of the silent input buffer. Longer blocks are fed in several pieces, so the buffer
// need not grow with the host's largest block.
constexpr uint32_t kSilenceFrames = 4096;
constexpr uint32_t kInputChannels = 4;
constexpr uint32_t kOutputChannels = 2;

// The ids given to the host are the engine's parameter indices (see paramInfo), so one upper bound
// decides validity. Test an id here before passing it to indexOf, which checks nothing.
bool isParam(Id id) { return id < static_cast<Id>(kNumEngineParams); }
int32_t indexOf(Id id) { return static_cast<int32_t>(id); }

// Cuts a text that is too long and still ends it with a zero byte; a null text becomes an empty
// one.
void copyName(char* out, std::size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// A CLAP stream as the state codec reads it: exactly the bytes asked for.
class StreamSource final : public StateSource {
public:
    explicit StreamSource(const InputStream* stream) : stream_(stream) {}
    bool read(uint8_t* into, std::size_t bytes) override { return readExactly(stream_, into, bytes); }

private:
    // Borrowed from the host for the length of one loadState call, not owned.
    const InputStream* stream_;
};

}  // namespace

// ---------------------------------------------------------------- vtables

struct PluginCalls {
    static ClapDecoder* self(const Plugin* p) { return ClapDecoder::from(p); }

    static bool init(const Plugin* p) { return self(p) && self(p)->init(); }
    static void destroy(const Plugin* p) {
        ClapDecoder* d = self(p);
        if (!d) return;
        // A refused call leaves the instance alive and the host's pointer valid; only a call on
        // the main thread gets as far as the delete.
        if (!d->mainThread("destroy")) return;
        delete d;
    }
    static bool activate(const Plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        ClapDecoder* d = self(p);
        return d && d->mainThread("activate") && d->activate(rate, minFrames, maxFrames);
    }
    static void deactivate(const Plugin* p) {
        ClapDecoder* d = self(p);
        if (d && d->mainThread("deactivate")) d->deactivate();
    }
    static bool startProcessing(const Plugin* p) {
        ClapDecoder* d = self(p);
        // Without a successful activate there is no silent buffer and no recorded description, so
        // processing may not start. The flag set below decides whether loadState applies a state
        // itself and whether queue() asks for a flush.
        if (!d || !d->active_.load()) return false;
        d->processing_.store(true);
        return true;
    }
    static void stopProcessing(const Plugin* p) {
        if (ClapDecoder* d = self(p)) d->stopProcessing();
    }
    static void reset(const Plugin*) {}  // no buffers, tails or voices to clear
    static int32_t process(const Plugin* p, const Process* process) {
        ClapDecoder* d = self(p);
        return d ? d->process(process) : kProcessError;
    }
    static const void* getExtension(const Plugin* p, const char* id) {
        ClapDecoder* d = self(p);
        // The null test on the id comes first because extension() hands it straight to strcmp.
        return d && id ? d->extension(id) : nullptr;
    }
    static void onMainThread(const Plugin* p) {
        if (ClapDecoder* d = self(p)) d->onMainThread();
    }

    // clap.params
    static uint32_t paramCount(const Plugin*) { return static_cast<uint32_t>(kNumEngineParams); }
    static bool paramInfo(const Plugin*, uint32_t index, ParamInfo* out) {
        if (!out || index >= static_cast<uint32_t>(kNumEngineParams)) return false;
        const ParameterInfo& info = parameterInfo(static_cast<int32_t>(index));
        // Clears the whole record first, so fields not set below reach the host as zero rather
        // than as whatever its memory held.
        std::memset(out, 0, sizeof *out);
        out->id = static_cast<Id>(info.index);
        out->flags = kParamIsAutomatable;
        // The CLAP enum flag is only valid together with the stepped one, so the two are set as a
        // pair.
        if (info.kind == ParameterKind::Choice) out->flags |= kParamIsStepped | kParamIsEnum;
        if (info.bypass) out->flags |= kParamIsBypass;
        out->cookie = nullptr;
        copyName(out->name, sizeof out->name, info.name);
        copyName(out->module, sizeof out->module, "");
        // The range is given in the parameter's own units, not as 0 to 1. The same units come back
        // in value events, paramValue and the text conversions.
        out->min_value = info.minimum;
        out->max_value = info.maximum;
        out->default_value = info.defaultValue;
        return true;
    }
    static bool paramValue(const Plugin* p, Id id, double* out) {
        ClapDecoder* d = self(p);
        if (!d || !out || !isParam(id)) return false;
        *out = d->engine_.setting(indexOf(id));
        return true;
    }
    static bool valueToText(const Plugin*, Id id, double value, char* out, uint32_t capacity) {
        if (!out || capacity == 0 || !isParam(id)) return false;
        double setting = 0.0;
        // Uses the same conversion as applyEvent, so the text shows the setting the engine would
        // be given for this value, and a value that cannot be converted gives no text.
        if (!settingFromReal(indexOf(id), value, setting)) return false;
        return showSetting(indexOf(id), setting, out, capacity);
    }
    static bool textToValue(const Plugin*, Id id, const char* text, double* out) {
        if (!text || !out || !isParam(id)) return false;
        double setting = 0.0;
        // Parses into a local first: when the text is refused, the host's variable keeps its old
        // value.
        if (!parseSetting(indexOf(id), text, setting)) return false;
        *out = setting;
        return true;
    }
    static void flush(const Plugin* p, const InputEvents* in, const OutputEvents* out) {
        ClapDecoder* d = self(p);
        if (!d) return;
        // Read before the events are applied, since the comparison at the end needs the old value.
        // An event that sets the convention it already has therefore causes no notice.
        const double convention = d->engine_.setting(kInputConvention);
        d->applyInputEvents(in);
        // This returns at once while inactive, and settingsChangedOnMain is called only while
        // inactive, so a changed convention leads either to a restart request or to a direct
        // notice.
        d->askRestartIfDescriptionStale();
        d->sendPending(out);
        // Inactive, this is the main thread: the host may hear of the input's
        // new ambisonic description.
        if (!d->active_.load()) d->settingsChangedOnMain(d->engine_.setting(kInputConvention) != convention);
    }

    // clap.audio-ports
    static uint32_t portCount(const Plugin*, bool) { return 1; }
    static bool portInfo(const Plugin*, uint32_t index, bool isInput, AudioPortInfo* out) {
        if (!out || index != 0) return false;
        std::memset(out, 0, sizeof *out);
        out->id = 0;
        copyName(out->name, sizeof out->name, isInput ? "B-format" : "Stereo");
        out->flags = kAudioPortIsMain;
        out->channel_count = isInput ? kInputChannels : kOutputChannels;
        out->port_type = isInput ? kPortAmbisonic : kPortStereo;
        // Declares no in-place pair: four channels go in and two come out, so the host must not
        // expect to share buffers between the ports.
        out->in_place_pair = kInvalidId;
        return true;
    }

    // clap.note-ports: an effect without notes
    static uint32_t notePortCount(const Plugin*, bool) { return 0; }
    static bool notePortInfo(const Plugin*, uint32_t, bool, void*) { return false; }

    // clap.ambisonic
    static bool ambisonicSupported(const Plugin*, const AmbisonicConfig* config) {
        if (!config) return false;
        // Ordering and normalization are accepted only as matching pairs, ACN with SN3D or FuMa
        // with maxN. ACN with maxN, for example, is refused. The plug-in argument must stay
        // unused, because conventionFor passes null for it.
        return (config->ordering == kAmbisonicOrderingAcn && config->normalization == kAmbisonicNormalizationSn3d) ||
               (config->ordering == kAmbisonicOrderingFuma && config->normalization == kAmbisonicNormalizationMaxN);
    }
    // While active the description stays as it was at activation (the
    // extension allows a change only while inactive), whatever the input
    // convention does meanwhile; inactive, it is the convention's.
    static bool ambisonicConfig(const Plugin* p, bool isInput, uint32_t port, AmbisonicConfig* out) {
        ClapDecoder* d = self(p);
        // Only the input port is ambisonic; a question about the stereo output is answered with
        // false.
        if (!d || !out || !isInput || port != 0) return false;
        const InputConvention described = d->active_.load()
                                              ? static_cast<InputConvention>(d->describedConvention_.load())
                                              : d->engine_.inputConvention();
        if (described == InputConvention::Ambix) {
            out->ordering = kAmbisonicOrderingAcn;
            out->normalization = kAmbisonicNormalizationSn3d;
        } else {
            out->ordering = kAmbisonicOrderingFuma;
            out->normalization = kAmbisonicNormalizationMaxN;
        }
        return true;
    }

    // clap.configurable-audio-ports: a host may ask for the input in either
    // convention; that sets the input-convention parameter.  The ports stay
    // one 4-channel ambisonic input and one stereo output.
    static bool conventionFor(const AudioPortConfigurationRequest& r, InputConvention& convention) {
        if (r.port_index != 0) return false;
        // An output request is only checked, and leaves convention as the caller set it. A missing
        // port type is accepted here, but not for the input, whose details can be read only once
        // the type is known.
        if (!r.is_input)
            return r.channel_count == kOutputChannels && (!r.port_type || std::strcmp(r.port_type, kPortStereo) == 0);
        if (r.channel_count != kInputChannels || !r.port_type || std::strcmp(r.port_type, kPortAmbisonic) != 0 ||
            !r.port_details)
            return false;
        // The cast relies on the port type having been compared just above: it is what says that
        // the details are an AmbisonicConfig.
        const auto* config = static_cast<const AmbisonicConfig*>(r.port_details);
        if (!ambisonicSupported(nullptr, config)) return false;
        convention = config->ordering == kAmbisonicOrderingAcn ? InputConvention::Ambix : InputConvention::Fuma;
        return true;
    }
    // Checks the whole list before anything is changed, so one bad request refuses them all. It
    // starts from the engine's present convention; if several requests name the input, the last
    // one counts. An empty list passes with changesInput false. Ports can be configured only while
    // inactive.
    static bool checkRequests(const Plugin* p, const AudioPortConfigurationRequest* r, uint32_t n,
                              InputConvention& convention, bool& changesInput) {
        ClapDecoder* d = self(p);
        if (!d || d->active_.load() || (n > 0 && !r)) return false;
        convention = d->engine_.inputConvention();
        changesInput = false;
        for (uint32_t i = 0; i < n; ++i) {
            InputConvention c = convention;
            if (!conventionFor(r[i], c)) return false;
            if (r[i].is_input) {
                convention = c;
                changesInput = true;
            }
        }
        return true;
    }
    static bool canApplyConfiguration(const Plugin* p, const AudioPortConfigurationRequest* r, uint32_t n) {
        InputConvention convention;
        bool changesInput = false;
        // Runs the same checks as applyConfiguration and drops the results, so the two answers
        // cannot differ for a reason found in the requests.
        return checkRequests(p, r, n, convention, changesInput);
    }
    static bool applyConfiguration(const Plugin* p, const AudioPortConfigurationRequest* r, uint32_t n) {
        ClapDecoder* d = self(p);
        InputConvention convention;
        bool changesInput = false;
        // The order matters: convention has no value until checkRequests has returned true, and
        // the code below reads it.
        if (!d || !d->mainThread("apply_configuration") || !checkRequests(p, r, n, convention, changesInput))
            return false;
        // A request for the convention already in use succeeds without a rescan. Otherwise the
        // host must read the values again, because the plug-in changed a parameter on its own
        // side.
        if (changesInput && convention != d->engine_.inputConvention()) {
            d->engine_.setInputConvention(convention);
            if (d->services_.params) d->services_.params->rescan(d->services_.host, kParamRescanValues | kParamRescanText);
        }
        return true;
    }

    // clap.state
    static bool save(const Plugin* p, const OutputStream* stream) {
        ClapDecoder* d = self(p);
        return d && d->mainThread("state.save") && d->saveState(stream);
    }
    static bool load(const Plugin* p, const InputStream* stream) {
        ClapDecoder* d = self(p);
        return d && d->mainThread("state.load") && d->loadState(stream);
    }

    // clap.latency, clap.tail
    static uint32_t latency(const Plugin*) { return 0; }
    static uint32_t tail(const Plugin*) { return 0; }
};

namespace {

// The entries of these tables are matched by position, so they must follow the field order of
// their structures. The tables have static lifetime, which keeps the pointers returned by
// extension() valid for as long as the plug-in is loaded.
const PluginParams kParams = {PluginCalls::paramCount, PluginCalls::paramInfo,   PluginCalls::paramValue,
                              PluginCalls::valueToText, PluginCalls::textToValue, PluginCalls::flush};
const PluginAudioPorts kAudioPorts = {PluginCalls::portCount, PluginCalls::portInfo};
const PluginNotePorts kNotePorts = {PluginCalls::notePortCount, PluginCalls::notePortInfo};
const PluginAmbisonic kAmbisonic = {PluginCalls::ambisonicSupported, PluginCalls::ambisonicConfig};
const PluginState kState = {PluginCalls::save, PluginCalls::load};
const PluginConfigurableAudioPorts kConfigurablePorts = {PluginCalls::canApplyConfiguration,
                                                         PluginCalls::applyConfiguration};
const PluginLatency kLatency = {PluginCalls::latency};
const PluginTail kTail = {PluginCalls::tail};

}  // namespace

// ---------------------------------------------------------------- instance

ClapDecoder::ClapDecoder(const Host* host)
    : hostRecord_(host),
      engine_(static_cast<InputConvention>(static_cast<int32_t>(parameterInfo(kInputConvention).defaultValue))),
      pending_(kPendingCapacity) {
    // The flags get their first value here, before the editor or the audio code can read them.
    for (auto& lost : lostValue_) lost.store(false);
    plugin_.desc = &kDescriptor;
    // The way back from the host's C record to this object, used by from(). It holds the object's
    // address, so the object must stay where it was built.
    plugin_.plugin_data = this;
    plugin_.init = PluginCalls::init;
    plugin_.destroy = PluginCalls::destroy;
    plugin_.activate = PluginCalls::activate;
    plugin_.deactivate = PluginCalls::deactivate;
    plugin_.start_processing = PluginCalls::startProcessing;
    plugin_.stop_processing = PluginCalls::stopProcessing;
    plugin_.reset = PluginCalls::reset;
    plugin_.process = PluginCalls::process;
    plugin_.get_extension = PluginCalls::getExtension;
    plugin_.on_main_thread = PluginCalls::onMainThread;
}

// The body of a destructor runs before the members go, so the editor is taken down while the
// engine and the event queue still exist.
ClapDecoder::~ClapDecoder() { destroyEditor(*this); }

ClapDecoder* ClapDecoder::from(const Plugin* plugin) {
    return plugin ? static_cast<ClapDecoder*>(plugin->plugin_data) : nullptr;
}

bool ClapDecoder::init() {
    // The host may be called from here on, not before.
    services_.lookUp(hostRecord_);
    return true;
}

// Guards calls that must come on the main thread: a wrong one is logged as host misbehaviour and
// the caller gives up without touching any state.
bool ClapDecoder::mainThread(const char* call) const {
    if (services_.onMainThread()) return true;
    char message[160];
    std::snprintf(message, sizeof message, "%s called outside the main thread; refused", call);
    services_.say(kLogHostMisbehaving, message);
    return false;
}

bool ClapDecoder::activate(double rate, uint32_t minFrames, uint32_t maxFrames) {
    (void)minFrames;
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones. The upper limit on maxFrames keeps block lengths within int32_t, the
    // type the engine takes. A second activate without a deactivate fails.
    if (active_.load() || !(rate > 0.0) || maxFrames == 0 || maxFrames > 0x7FFFFFFFu) return false;
    // The input when a host gives none, fed in pieces of at most this size.
    try {
        // Allocated here so that process() need not allocate. The size is at least 1 because
        // maxFrames is not 0; the loop over silent pieces depends on that to advance. The
        // exception is caught because it must not cross the C interface.
        silence_.assign(std::min<uint32_t>(maxFrames, kSilenceFrames), 0.0f);
    } catch (...) {
        return false;
    }
    engine_.setSampleRate(rate);  // the bypass's fade
    engine_.setFlushSubnormals(true);
    // Recorded before active_ is set: from that moment ambisonicConfig answers from this copy
    // instead of asking the engine. Clearing restartAsked_ allows one new restart request in this
    // activation.
    describedConvention_.store(static_cast<int32_t>(engine_.inputConvention()));
    restartAsked_.store(false);
    active_.store(true);
    return true;
}

void ClapDecoder::deactivate() {
    // Some hosts deactivate without stopping first.
    stopProcessing();
    active_.store(false);
    // A convention that changed while active is the new description: the
    // host hears of it once the deactivation is over, on the main thread.
    if (static_cast<int32_t>(engine_.inputConvention()) != describedConvention_.load() && hostRecord_ &&
        hostRecord_->request_callback) {
        // Set before the callback is requested, so that onMainThread finds it however soon the
        // host calls. For example, activated with Fuma and automated to Ambix, the two conventions
        // differ here and the host is told afterwards.
        tellDescription_.store(true);
        hostRecord_->request_callback(hostRecord_);
    }
}

void ClapDecoder::onMainThread() {
    // The exchange consumes the flag, so one change is announced once, and a callback without a
    // pending change does nothing. If the host has activated again by then, settingsChangedOnMain
    // stays silent.
    if (tellDescription_.exchange(false)) settingsChangedOnMain(true);
}

// The input convention can change while active (automation, the editor, a
// state): the audio follows it at once, the description at the restart this
// asks for (any thread: request_restart is thread-safe).
void ClapDecoder::askRestartIfDescriptionStale() {
    if (!active_.load(std::memory_order_relaxed)) return;
    // A convention that has gone back to the described one needs no restart.
    if (static_cast<int32_t>(engine_.inputConvention()) == describedConvention_.load(std::memory_order_relaxed)) return;
    // The exchange lets one caller through even when several threads arrive together; later ones
    // return until activate clears the flag.
    if (restartAsked_.exchange(true)) return;
    if (hostRecord_ && hostRecord_->request_restart) hostRecord_->request_restart(hostRecord_);
}

void ClapDecoder::stopProcessing() {
    // Cleared before the staged settings are applied. loadState stages first and reads this flag
    // afterwards, so a state arriving around the stop is applied either here or there, not left
    // waiting for a block.
    processing_.store(false);
    engine_.applyStagedSettings();  // a state that came too late for a block
}

void ClapDecoder::applyEvent(const EventHeader* event) {
    // An event type has its meaning only within its event space, so both are compared.
    if (!event || event->space_id != kCoreEventSpace || event->type != kEventParamValue) return;
    // The size the event declares must cover the whole structure, or the copy below would read
    // past its end.
    if (event->size < sizeof(EventParamValue)) return;
    EventParamValue value;
    std::memcpy(&value, event, sizeof value);
    // Note, port and channel are ignored: every value is global here.
    if (!isParam(value.param_id)) return;
    double setting = 0.0;
    // A value that cannot be converted is dropped and the old setting stands.
    if (settingFromReal(indexOf(value.param_id), value.value, setting))
        engine_.setSetting(indexOf(value.param_id), setting);
}

void ClapDecoder::applyInputEvents(const InputEvents* in) {
    if (!in || !in->size || !in->get) return;
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) applyEvent(in->get(in, i));
}

int32_t ClapDecoder::process(const Process* process) {
    if (!process || !active_.load(std::memory_order_relaxed)) return kProcessError;
    // A state loaded since the last block applies whole, before this one.
    engine_.applyStagedSettings();
    // Sent before this block's own events are applied, so the editor's queued edits go out first.
    sendPending(process->out_events);

    const uint32_t frames = process->frames_count;
    const InputEvents* in = process->in_events;
    // A list that lacks either function counts as empty, so the code below may call in->get
    // without testing it again.
    const uint32_t eventCount = in && in->size && in->get ? in->size(in) : 0;

    const AudioBuffer* input = process->audio_inputs_count > 0 ? process->audio_inputs : nullptr;
    AudioBuffer* output = process->audio_outputs_count > 0 ? process->audio_outputs : nullptr;
    // The input is used only when all four channels are there; with one missing, the block is
    // decoded from silence instead of from a partial sound field.
    const bool haveInput = input && input->data32 && input->channel_count >= kInputChannels &&
                           input->data32[0] && input->data32[1] && input->data32[2] && input->data32[3];
    const bool haveOutput = output && output->data32 && output->channel_count >= kOutputChannels &&
                            output->data32[0] && output->data32[1];

    // The events come in time order; each applies from its own frame, and
    // the frames up to the next run with the settings as they stand.
    auto run = [&](uint32_t begin, uint32_t end) {
        // Without an output nothing is decoded, but the events are still applied, because that
        // happens in the callback below and not here.
        if (!haveOutput) return;
        float* left = output->data32[0];
        float* right = output->data32[1];
        if (haveInput) {
            const float* channels[4] = {input->data32[0] + begin, input->data32[1] + begin,
                                        input->data32[2] + begin, input->data32[3] + begin};
            engine_.process(channels, left + begin, right + begin, static_cast<int32_t>(end - begin));
            return;
        }
        // No input buffer: silence, in pieces the size of our silent buffer.
        for (uint32_t at = begin; at < end;) {
            // With a 4096-frame buffer, a run of 5000 frames is decoded as 4096 and then 904. The
            // engine runs on silence instead of the output being cleared, so its own processing
            // goes on as usual.
            const uint32_t n = std::min(end - at, static_cast<uint32_t>(silence_.size()));
            const float* channels[4] = {silence_.data(), silence_.data(), silence_.data(), silence_.data()};
            engine_.process(channels, left + at, right + at, static_cast<int32_t>(n));
            at += n;
        }
    };
    if (eventCount == 0) {
        run(0, frames);  // most blocks: one piece
    } else {
        // Kept outside the callback, so each call resumes at the first event not yet applied.
        uint32_t next = 0;
        runBetweenEvents(
            frames,
            [&](uint32_t done) {
                for (; next < eventCount; ++next) {
                    const EventHeader* event = in->get(in, next);
                    if (!event) continue;
                    // Events due at or before done are applied now; the first later one ends the
                    // call and gives its time. With 512 frames and events at 0, 128 and 128, the
                    // call at 0 applies the first and returns 128, and the call at 128 applies
                    // both others. A time beyond the block counts as its end: 600 becomes 512, so
                    // it is not held back once done is 512.
                    if (std::min(event->time, frames) > done) return event->time;
                    applyEvent(event);
                }
                return kNoMoreEvents;
            },
            run);
    }
    if (eventCount > 0) askRestartIfDescriptionStale();
    if (haveOutput) {
        // No output channel is claimed to be constant. Channels beyond the stereo pair are
        // cleared, since nothing else here writes them.
        output->constant_mask = 0;
        for (uint32_t c = kOutputChannels; c < output->channel_count; ++c)
            if (output->data32[c]) std::memset(output->data32[c], 0, sizeof(float) * frames);
    }
    return kProcessContinue;
}

// ---------------------------------------------------------------- editor edits

void ClapDecoder::queue(const PendingEvent& event) {
    if (!pending_.push(event) && event.kind == PendingEvent::Value) {
        lostValue_[event.param].store(true, std::memory_order_relaxed);
        lostAny_.store(true, std::memory_order_release);
    }
    if (!processing_.load() && services_.params) services_.params->request_flush(services_.host);
}

void ClapDecoder::sendPending(const OutputEvents* out) {
    PendingEvent event{};
    while (pending_.pop(event)) pushPending(out, event, 0);
    // Makes good the values that did not fit. The setting is read from the engine now, so several
    // lost edits of one parameter go out as a single event with its present value.
    if (lostAny_.exchange(false, std::memory_order_acquire)) {
        for (int32_t i = 0; i < kNumEngineParams; ++i)
            if (lostValue_[i].exchange(false, std::memory_order_relaxed))
                pushPending(out, PendingEvent{PendingEvent::Value, static_cast<Id>(i), engine_.setting(i)}, 0);
    }
}

void ClapDecoder::editBegin(int32_t index) {
    if (isParameterIndex(index)) queue(PendingEvent{PendingEvent::Begin, static_cast<Id>(index), 0.0});
}

void ClapDecoder::editValue(int32_t index, double setting) {
    if (!isParameterIndex(index)) return;
    // Must be worked out before setSetting overwrites the value it is compared with.
    const bool conventionChanged = index == kInputConvention && setting != engine_.setting(index);
    engine_.setSetting(index, setting);
    // Queues what the engine reports after the change rather than the argument, so the host hears
    // the setting in force.
    queue(PendingEvent{PendingEvent::Value, static_cast<Id>(index), engine_.setting(index)});
    if (services_.state) services_.state->mark_dirty(services_.host);
    if (conventionChanged) settingsChangedOnMain(true);
    askRestartIfDescriptionStale();
}

void ClapDecoder::editEnd(int32_t index) {
    if (isParameterIndex(index)) queue(PendingEvent{PendingEvent::End, static_cast<Id>(index), 0.0});
}

void ClapDecoder::settingsChangedOnMain(bool conventionChanged) {
    // The host may be told of a new ambisonic description only while the
    // plug-in is inactive; while active, get_config keeps the one of the
    // activation and a restart is asked for.
    if (conventionChanged && !active_.load() && services_.ambisonic) services_.ambisonic->changed(services_.host);
}

// ---------------------------------------------------------------- state

bool ClapDecoder::saveState(const OutputStream* stream) const {
    StateSettings settings;
    for (int32_t i = 0; i < kNumEngineParams; ++i) settings[i] = engine_.setting(i);
    uint8_t state[kStateBytes];
    encodeState(settings, state);
    return writeAll(stream, state, sizeof state);
}

bool ClapDecoder::loadState(const InputStream* stream) {
    StreamSource source(stream);
    StateSettings settings;
    // Decoded into a local, so a short or unreadable stream fails here and leaves the engine and
    // the host's view unchanged.
    if (!decodeState(source, settings)) return false;
    // Compared before staging, while the engine still reports the old convention.
    const bool conventionChanged = settings[kInputConvention] != engine_.setting(kInputConvention);
    // Handed to the audio thread, which applies the whole state before its
    // next block; with no block running, it applies here and now.
    engine_.stageSettings(settings);
    if (!processing_.load()) engine_.applyStagedSettings();
    if (services_.params) services_.params->rescan(services_.host, kParamRescanValues | kParamRescanText);
    settingsChangedOnMain(conventionChanged);
    askRestartIfDescriptionStale();
    return true;
}

// ---------------------------------------------------------------- extensions

const void* ClapDecoder::extension(const char* id) const {
    // Ids are compared by content, since the host's string is its own copy. The compat ids get the
    // same tables as the current ones, and an id that matches none here goes on to guiExtension.
    if (std::strcmp(id, kExtParams) == 0) return &kParams;
    if (std::strcmp(id, kExtAudioPorts) == 0) return &kAudioPorts;
    if (std::strcmp(id, kExtNotePorts) == 0) return &kNotePorts;
    if (std::strcmp(id, kExtAmbisonic) == 0 || std::strcmp(id, kExtAmbisonicCompat) == 0) return &kAmbisonic;
    if (std::strcmp(id, kExtState) == 0) return &kState;
    if (std::strcmp(id, kExtConfigurableAudioPorts) == 0 || std::strcmp(id, kExtConfigurableAudioPortsCompat) == 0)
        return &kConfigurablePorts;
    if (std::strcmp(id, kExtLatency) == 0) return &kLatency;
    if (std::strcmp(id, kExtTail) == 0) return &kTail;
    return guiExtension(id);
}

}  // namespace clapformat
}  // namespace brisomel

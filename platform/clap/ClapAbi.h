// The CLAP binary interface as a plug-in sees it on x86-64 Linux: the plain C
// records, the identifiers and the constants, each layout checked at compile
// time against the sizes and offsets measured for CLAP 1.2.
//
// Only what a plug-in of ours needs is here.  Every record is a C struct with
// natural alignment; every function pointer has C linkage.  Nothing in this
// folder knows which plug-in is built on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clapabi {

using Id = uint32_t;
// The largest 32-bit value means "no id", so no parameter, port or timer may use it. In
// AudioPortInfo::in_place_pair it says that the port has no partner.
constexpr Id kInvalidId = 0xFFFFFFFFu;
// These array sizes, in bytes with the terminating null, are part of the binary layout: in
// ParamInfo, module starts at 16 + 256 = 272 and min_value at 272 + 1024 = 1296.
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kPathSize = 1024;

// The version this layer was written against.  Hosts accept any 1.x.
constexpr uint32_t kVersionMajor = 1;
constexpr uint32_t kVersionMinor = 2;
constexpr uint32_t kVersionRevision = 10;

// ---- identifiers
constexpr const char kPluginFactoryId[] = "clap.plugin-factory";
constexpr const char kExtAudioPorts[] = "clap.audio-ports";
constexpr const char kExtNotePorts[] = "clap.note-ports";
constexpr const char kExtParams[] = "clap.params";
constexpr const char kExtState[] = "clap.state";
constexpr const char kExtLatency[] = "clap.latency";
constexpr const char kExtTail[] = "clap.tail";
constexpr const char kExtGui[] = "clap.gui";
constexpr const char kExtTimerSupport[] = "clap.timer-support";
constexpr const char kExtPosixFdSupport[] = "clap.posix-fd-support";
constexpr const char kExtAmbisonic[] = "clap.ambisonic/3";
// Extension ids are compared as whole strings, suffix included, so the draft id is a separate
// question to ask. HostServices::lookUp asks for the current id first and falls back to this one.
constexpr const char kExtAmbisonicCompat[] = "clap.ambisonic.draft/3";
constexpr const char kExtConfigurableAudioPorts[] = "clap.configurable-audio-ports/1";
constexpr const char kExtConfigurableAudioPortsCompat[] = "clap.configurable-audio-ports.draft1";
constexpr const char kExtLog[] = "clap.log";
constexpr const char kExtThreadCheck[] = "clap.thread-check";

// Compared as text and not by address, because host and plug-in each hold their own copy of the
// string.
constexpr const char kGuiApiX11[] = "x11";
constexpr const char kGuiApiWin32[] = "win32";

constexpr const char kPortMono[] = "mono";
constexpr const char kPortStereo[] = "stereo";
constexpr const char kPortAmbisonic[] = "ambisonic";

// Feature keywords of a descriptor.
constexpr const char kFeatureAudioEffect[] = "audio-effect";
constexpr const char kFeatureStereo[] = "stereo";
constexpr const char kFeatureAmbisonic[] = "ambisonic";
constexpr const char kFeatureUtility[] = "utility";

extern "C" {

// Stored by value at the head of PluginEntry, PluginDescriptor and Host. It takes 12 bytes, so 4
// bytes of padding follow before the first pointer at offset 16.
struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// Declared ahead because the callbacks below refer to these types before their definitions: the
// factory takes a Host and returns a Plugin, and Plugin::process takes a Process.
struct Plugin;
struct Host;
struct Process;

// ---- entry and factory
struct PluginEntry {
    Version clap_version;
    // Has to succeed before get_factory is used. A host may call init more than once, each success
    // balanced by a deinit; EntryCounter in ClapSupport.cpp does that counting.
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    // The id string alone tells the caller which struct to cast the result to: PluginFactory for
    // kPluginFactoryId. An unknown id is answered with null.
    const void* (*get_factory)(const char* factory_id);
};

struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // Ends with a null pointer, since no count travels with the array.
    const char* const* features;
};

struct PluginFactory {
    uint32_t (*get_plugin_count)(const PluginFactory* factory);
    const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory, uint32_t index);
    // The new instance is not ready yet: the host calls Plugin::init next, and the plug-in has to
    // wait for that call before it asks the host for extensions.
    const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host, const char* plugin_id);
};

// ---- the instance and the host
struct Plugin {
    const PluginDescriptor* desc;
    // Belongs to the plug-in. Callbacks receive only the Plugin pointer and find their own object
    // through this field.
    void* plugin_data;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    // The rate and the block bounds hold until deactivate, and each process call then brings
    // between min_frames and max_frames frames. Allocation that depends on them belongs here,
    // because process runs on the audio thread.
    bool (*activate)(const Plugin* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void (*deactivate)(const Plugin* plugin);
    // Called on the audio thread while the plug-in is active; process calls lie between this and
    // stop_processing.
    bool (*start_processing)(const Plugin* plugin);
    void (*stop_processing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    int32_t (*process)(const Plugin* plugin, const Process* process);
    const void* (*get_extension)(const Plugin* plugin, const char* id);
    // Answers Host::request_callback, the way for another thread to have work done on the main
    // thread.
    void (*on_main_thread)(const Plugin* plugin);
};

// The counterpart of Plugin: the plug-in passes this pointer back as the first argument of each
// host call, and the host finds its own state through host_data, which the plug-in leaves alone.
struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const Host* host, const char* extension_id);
    // The three requests return before anything has been done. A restart arrives later as
    // deactivate followed by activate.
    void (*request_restart)(const Host* host);
    void (*request_process)(const Host* host);
    void (*request_callback)(const Host* host);
};

// ---- events
constexpr uint16_t kCoreEventSpace = 0;
// Type numbers have this meaning only when space_id is kCoreEventSpace; another space may use the
// same numbers, so a reader checks both fields.
constexpr uint16_t kEventParamValue = 5;
constexpr uint16_t kEventParamMod = 6;
constexpr uint16_t kEventParamGestureBegin = 7;
constexpr uint16_t kEventParamGestureEnd = 8;
constexpr uint32_t kEventIsLive = 1u << 0;
constexpr uint32_t kEventDontRecord = 1u << 1;

// Stands first in each event record, so a pointer to the header is also a pointer to the whole
// event. size counts the whole record, for example 56 for EventParamValue, which lets a reader
// step over types it does not know. time is a frame offset within the current block.
struct EventHeader {
    uint32_t size;
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// The value -1 in note_id, port_index, channel or key matches everything, so a change for the
// whole plug-in has -1 in all four, as pushPending writes it.
struct EventParamValue {
    EventHeader header;
    Id param_id;
    // Hands back ParamInfo::cookie to spare a lookup. It may be null, and then param_id alone
    // identifies the parameter.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// A begin and an end event enclose the value events of one user movement, so that the host can
// record them as a single edit. Both use this record and differ in header.type.
struct EventParamGesture {
    EventHeader header;
    Id param_id;
};

// The host keeps the events sorted by time and owns them; a pointer from get is not for keeping
// after the call that supplied the list.
struct InputEvents {
    void* ctx;
    uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
    void* ctx;
    // The list takes a copy, so the event may live on the caller's stack. False means that it was
    // not taken. Events have to be pushed in order of time.
    bool (*try_push)(const OutputEvents* list, const EventHeader* event);
};

// ---- process
constexpr int32_t kProcessError = 0;
constexpr int32_t kProcessContinue = 1;
// Leaves the decision to the host, which goes on calling process until the output has become
// quiet.
constexpr int32_t kProcessContinueIfNotQuiet = 2;
constexpr int32_t kProcessTail = 3;
constexpr int32_t kProcessSleep = 4;

// Channels are separate arrays, read as data32[channel][frame], and data32 or data64 is used
// according to the sample format. Bit n of constant_mask says that channel n holds one value for
// the whole block: 3 marks both channels of a stereo buffer. It is a hint only, so the samples
// must still be written.
struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

struct Process {
    // Counts frames steadily across blocks, or is -1 when the host has no such clock.
    int64_t steady_time;
    uint32_t frames_count;
    // Null when the host runs freely, without a transport.
    const void* transport;
    // The const covers the records, not the samples. For ports paired through in_place_pair, input
    // and output may be the same memory, so an input sample has to be read before its output is
    // written.
    const AudioBuffer* audio_inputs;
    AudioBuffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};

// ---- clap.params
constexpr uint32_t kParamIsStepped = 1u << 0;
constexpr uint32_t kParamIsPeriodic = 1u << 1;
constexpr uint32_t kParamIsHidden = 1u << 2;
constexpr uint32_t kParamIsReadonly = 1u << 3;
constexpr uint32_t kParamIsBypass = 1u << 4;
constexpr uint32_t kParamIsAutomatable = 1u << 5;
// The bits skipped on both sides of this one belong to the per-note, per-key, per-channel and
// per-port forms of automation and modulation, which have no constants here.
constexpr uint32_t kParamIsModulatable = 1u << 10;
constexpr uint32_t kParamRequiresProcess = 1u << 15;
// Goes together with kParamIsStepped, since the values of an enumeration are whole numbers.
constexpr uint32_t kParamIsEnum = 1u << 16;

constexpr uint32_t kParamRescanValues = 1u << 0;
constexpr uint32_t kParamRescanText = 1u << 1;
constexpr uint32_t kParamRescanInfo = 1u << 2;
// The weaker flags may be sent while the plug-in is active; this one is for structural changes
// such as added or removed parameters and requires it to be deactivated.
constexpr uint32_t kParamRescanAll = 1u << 3;

// The host owns the record and the plug-in fills it, so both texts are copied in and must end with
// a null inside their arrays. Hosts store automation by id, so an id has to keep its meaning
// between releases, while the index serves only for enumeration.
struct ParamInfo {
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct PluginParams {
    uint32_t (*count)(const Plugin* plugin);
    // Takes an index below count; the calls that follow take the id found in the record.
    bool (*get_info)(const Plugin* plugin, uint32_t param_index, ParamInfo* param_info);
    bool (*get_value)(const Plugin* plugin, Id param_id, double* out_value);
    // The capacity includes the terminating null, so longer text has to be cut to capacity - 1
    // characters.
    bool (*value_to_text)(const Plugin* plugin, Id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const Plugin* plugin, Id param_id, const char* param_value_text, double* out_value);
    // Carries parameter events while process is not being called. It does not overlap with
    // process, and it runs on the audio thread when the plug-in is active and on the main thread
    // otherwise.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

struct HostParams {
    void (*rescan)(const Host* host, uint32_t flags);
    void (*clear)(const Host* host, Id param_id, uint32_t flags);
    // Leads to PluginParams::flush or to a process call, whichever the host finds fitting. It is
    // not meant for the audio thread, which already has its event lists in process.
    void (*request_flush)(const Host* host);
};

// ---- clap.audio-ports
constexpr uint32_t kAudioPortIsMain = 1u << 0;

// channel_count and port_type have to agree, with 1 for "mono" and 2 for "stereo". in_place_pair
// names a port of the opposite direction that may share this port's buffer.
struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    Id in_place_pair;
};

struct PluginAudioPorts {
    // Inputs and outputs are two lists, each counted and indexed from 0.
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, AudioPortInfo* info);
};

// ---- clap.note-ports (same vtable shape; an effect answers 0 ports)
struct PluginNotePorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    // With a count of 0 there is no valid index, so the record can stay an untyped pointer.
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, void* info);
};

// ---- clap.state and streams
struct InputStream {
    void* ctx;
    // Returns the bytes moved, 0 at the end and a negative number on error. It may deliver fewer
    // than asked, so callers loop, as readExactly and readAll do.
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};

struct OutputStream {
    void* ctx;
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};

// No length accompanies the data; load has to learn the end from its own format or from the end of
// the stream.
struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};

struct HostState {
    // For changes the host cannot see. A changed parameter value already implies a changed state.
    void (*mark_dirty)(const Host* host);
};

// ---- clap.latency, clap.tail
struct PluginLatency {
    // Counted in frames. A host reads it around activation, so a new value takes effect through a
    // restart.
    uint32_t (*get)(const Plugin* plugin);
};

struct PluginTail {
    // Counted in frames; INT32_MAX and above stand for a tail without end.
    uint32_t (*get)(const Plugin* plugin);
};

// ---- clap.gui
struct Window {
    // Tells which member of the union is valid, so it has to be compared before the handle is
    // read. On Windows unsigned long has only 4 bytes, but the pointers keep the union at 8.
    const char* api;
    union {
        unsigned long x11;
        void* win32;  // an HWND
        void* ptr;
    };
};

struct GuiResizeHints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // Both ratio fields count only when preserve_aspect_ratio is set. The three flags take 3
    // bytes, and one byte of padding puts this field at offset 4.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// For an embedded editor the order is create, set_scale, the size calls, set_parent, show, and at
// the end destroy. A floating one gets set_transient and suggest_title in place of set_parent.
struct PluginGui {
    bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const Plugin* plugin);
    bool (*set_scale)(const Plugin* plugin, double scale);
    bool (*get_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const Plugin* plugin);
    bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
    // Changes the proposed size in place to one the editor can take, without resizing anything;
    // set_size then applies it.
    bool (*adjust_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const Plugin* plugin, const Window* window);
    bool (*set_transient)(const Plugin* plugin, const Window* window);
    void (*suggest_title)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};

struct HostGui {
    void (*resize_hints_changed)(const Host* host);
    // True means that the host accepts the size, and it need not call set_size afterwards.
    bool (*request_resize)(const Host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const Host* host);
    bool (*request_hide)(const Host* host);
    // With was_destroyed true the window is already gone, and the host answers with
    // PluginGui::destroy.
    void (*closed)(const Host* host, bool was_destroyed);
};

// ---- clap.timer-support, clap.posix-fd-support
constexpr uint32_t kFdRead = 1u << 0;
// The bits match those of waitForDescriptors in the Linux host: 1 for reading, 2 for writing, 4
// for errors.
constexpr uint32_t kFdWrite = 1u << 1;
constexpr uint32_t kFdError = 1u << 2;

struct PluginTimerSupport {
    void (*on_timer)(const Plugin* plugin, Id timer_id);
};

struct HostTimerSupport {
    // The host chooses the id and writes it to timer_id; on_timer receives the same id, which is
    // how several timers are told apart.
    bool (*register_timer)(const Host* host, uint32_t period_ms, Id* timer_id);
    bool (*unregister_timer)(const Host* host, Id timer_id);
};

struct PluginPosixFdSupport {
    // Called again for as long as the descriptor stays ready, so the handler has to consume what
    // is pending.
    void (*on_fd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
    bool (*register_fd)(const Host* host, int fd, uint32_t flags);
    bool (*modify_fd)(const Host* host, int fd, uint32_t flags);
    bool (*unregister_fd)(const Host* host, int fd);
};

// ---- clap.ambisonic/3
constexpr uint32_t kAmbisonicOrderingFuma = 0;
constexpr uint32_t kAmbisonicOrderingAcn = 1;
constexpr uint32_t kAmbisonicNormalizationMaxN = 0;
constexpr uint32_t kAmbisonicNormalizationSn3d = 1;
constexpr uint32_t kAmbisonicNormalizationN3d = 2;
constexpr uint32_t kAmbisonicNormalizationSn2d = 3;
constexpr uint32_t kAmbisonicNormalizationN2d = 4;

// Both fields are needed to read a channel: ordering says which component it carries,
// normalization how that is scaled. ACN with SN3D, {1, 1}, is the AmbiX convention.
struct AmbisonicConfig {
    uint32_t ordering;
    uint32_t normalization;
};

struct PluginAmbisonic {
    bool (*is_config_supported)(const Plugin* plugin, const AmbisonicConfig* config);
    bool (*get_config)(const Plugin* plugin, bool is_input, uint32_t port_index, AmbisonicConfig* config);
};

struct HostAmbisonic {
    void (*changed)(const Host* host);
};

// ---- clap.configurable-audio-ports/1: the host asks for a layout
struct AudioPortConfigurationRequest {
    bool is_input;
    uint32_t port_index;
    uint32_t channel_count;
    const char* port_type;
    // The type is known only from port_type, so that has to be checked before the cast; null is
    // possible.
    const void* port_details;  // an AmbisonicConfig for "ambisonic" ports
};

struct PluginConfigurableAudioPorts {
    // Tests the requests as one set without changing anything. apply_configuration takes all of
    // them or none, and both calls need a deactivated plug-in.
    bool (*can_apply_configuration)(const Plugin* plugin, const AudioPortConfigurationRequest* requests,
                                    uint32_t request_count);
    bool (*apply_configuration)(const Plugin* plugin, const AudioPortConfigurationRequest* requests,
                                uint32_t request_count);
};

// ---- host services: clap.log, clap.thread-check
constexpr int32_t kLogDebug = 0;
constexpr int32_t kLogInfo = 1;
constexpr int32_t kLogWarning = 2;
constexpr int32_t kLogError = 3;
constexpr int32_t kLogFatal = 4;
constexpr int32_t kLogHostMisbehaving = 5;
constexpr int32_t kLogPluginMisbehaving = 6;

struct HostLog {
    void (*log)(const Host* host, int32_t severity, const char* message);
};

struct HostThreadCheck {
    // Both questions concern the thread that makes the call.
    bool (*is_main_thread)(const Host* host);
    bool (*is_audio_thread)(const Host* host);
};

}  // extern "C"

// ---- the measured layouts
static_assert(sizeof(Version) == 12 && alignof(Version) == 4, "clap_version");
// A failing check means that host and plug-in would read different fields at the same offset; the
// struct has to follow the number. Here 12 bytes of version and 4 of padding lead to three
// pointers: 16 + 3 * 8 = 40.
static_assert(sizeof(PluginEntry) == 40 && offsetof(PluginEntry, init) == 16 &&
                  offsetof(PluginEntry, deinit) == 24 && offsetof(PluginEntry, get_factory) == 32,
              "plugin entry");
static_assert(sizeof(PluginFactory) == 24 && offsetof(PluginFactory, create_plugin) == 16, "plugin factory");
static_assert(sizeof(PluginDescriptor) == 88 && offsetof(PluginDescriptor, id) == 16 &&
                  offsetof(PluginDescriptor, name) == 24 && offsetof(PluginDescriptor, vendor) == 32 &&
                  offsetof(PluginDescriptor, version) == 64 && offsetof(PluginDescriptor, description) == 72 &&
                  offsetof(PluginDescriptor, features) == 80,
              "plugin descriptor");
static_assert(sizeof(Plugin) == 96 && offsetof(Plugin, plugin_data) == 8 && offsetof(Plugin, init) == 16 &&
                  offsetof(Plugin, activate) == 32 && offsetof(Plugin, process) == 72 &&
                  offsetof(Plugin, get_extension) == 80 && offsetof(Plugin, on_main_thread) == 88,
              "plugin instance");
static_assert(sizeof(Host) == 88 && offsetof(Host, host_data) == 16 && offsetof(Host, name) == 24 &&
                  offsetof(Host, version) == 48 && offsetof(Host, get_extension) == 56 &&
                  offsetof(Host, request_callback) == 80,
              "host");
static_assert(sizeof(Process) == 64 && offsetof(Process, frames_count) == 8 && offsetof(Process, transport) == 16 &&
                  offsetof(Process, audio_inputs) == 24 && offsetof(Process, audio_outputs) == 32 &&
                  offsetof(Process, audio_inputs_count) == 40 && offsetof(Process, audio_outputs_count) == 44 &&
                  offsetof(Process, in_events) == 48 && offsetof(Process, out_events) == 56,
              "process");
static_assert(sizeof(AudioBuffer) == 32 && offsetof(AudioBuffer, channel_count) == 16 &&
                  offsetof(AudioBuffer, latency) == 20 && offsetof(AudioBuffer, constant_mask) == 24,
              "audio buffer");
static_assert(sizeof(EventHeader) == 16 && alignof(EventHeader) == 4 && offsetof(EventHeader, time) == 4 &&
                  offsetof(EventHeader, space_id) == 8 && offsetof(EventHeader, type) == 10 &&
                  offsetof(EventHeader, flags) == 12,
              "event header");
// The 8-byte alignment of cookie and value leaves two gaps: param_id ends at 20 and cookie starts
// at 24, key ends at 42 and value starts at 48.
static_assert(sizeof(EventParamValue) == 56 && alignof(EventParamValue) == 8 &&
                  offsetof(EventParamValue, param_id) == 16 && offsetof(EventParamValue, cookie) == 24 &&
                  offsetof(EventParamValue, note_id) == 32 && offsetof(EventParamValue, port_index) == 36 &&
                  offsetof(EventParamValue, channel) == 38 && offsetof(EventParamValue, key) == 40 &&
                  offsetof(EventParamValue, value) == 48,
              "parameter value event");
static_assert(sizeof(EventParamGesture) == 20 && alignof(EventParamGesture) == 4 &&
                  offsetof(EventParamGesture, param_id) == 16,
              "parameter gesture event");
static_assert(sizeof(InputEvents) == 24 && offsetof(InputEvents, get) == 16, "input events");
static_assert(sizeof(OutputEvents) == 16 && offsetof(OutputEvents, try_push) == 8, "output events");
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, cookie) == 8 && offsetof(ParamInfo, name) == 16 &&
                  offsetof(ParamInfo, module) == 272 && offsetof(ParamInfo, min_value) == 1296 &&
                  offsetof(ParamInfo, max_value) == 1304 && offsetof(ParamInfo, default_value) == 1312,
              "parameter info");
static_assert(sizeof(PluginParams) == 48 && offsetof(PluginParams, flush) == 40, "params extension");
static_assert(sizeof(HostParams) == 24 && offsetof(HostParams, request_flush) == 16, "host params");
// The last field ends at 284, and the pointer member rounds the size up to 288.
static_assert(sizeof(AudioPortInfo) == 288 && offsetof(AudioPortInfo, name) == 4 &&
                  offsetof(AudioPortInfo, flags) == 260 && offsetof(AudioPortInfo, channel_count) == 264 &&
                  offsetof(AudioPortInfo, port_type) == 272 && offsetof(AudioPortInfo, in_place_pair) == 280,
              "audio port info");
static_assert(sizeof(PluginAudioPorts) == 16, "audio ports extension");
static_assert(sizeof(InputStream) == 16 && sizeof(OutputStream) == 16 && offsetof(InputStream, read) == 8 &&
                  offsetof(OutputStream, write) == 8,
              "streams");
static_assert(sizeof(PluginState) == 16 && sizeof(HostState) == 8, "state");
static_assert(sizeof(PluginLatency) == 8 && sizeof(PluginTail) == 8, "latency and tail");
static_assert(sizeof(Window) == 16 && offsetof(Window, x11) == 8, "window");
static_assert(sizeof(GuiResizeHints) == 12 && alignof(GuiResizeHints) == 4 &&
                  offsetof(GuiResizeHints, preserve_aspect_ratio) == 2 &&
                  offsetof(GuiResizeHints, aspect_ratio_width) == 4 &&
                  offsetof(GuiResizeHints, aspect_ratio_height) == 8,
              "gui resize hints");
static_assert(sizeof(PluginGui) == 120 && offsetof(PluginGui, set_parent) == 80 && offsetof(PluginGui, hide) == 112,
              "gui extension");
static_assert(sizeof(HostGui) == 40, "host gui");
static_assert(sizeof(PluginTimerSupport) == 8 && sizeof(HostTimerSupport) == 16, "timer support");
static_assert(sizeof(PluginPosixFdSupport) == 8 && sizeof(HostPosixFdSupport) == 24, "posix fd support");
static_assert(sizeof(AmbisonicConfig) == 8 && sizeof(PluginAmbisonic) == 16 && sizeof(HostAmbisonic) == 8,
              "ambisonic");
// The bool takes one byte and three of padding follow, since port_index has to start at a multiple
// of 4.
static_assert(sizeof(AudioPortConfigurationRequest) == 32 &&
                  offsetof(AudioPortConfigurationRequest, port_index) == 4 &&
                  offsetof(AudioPortConfigurationRequest, channel_count) == 8 &&
                  offsetof(AudioPortConfigurationRequest, port_type) == 16 &&
                  offsetof(AudioPortConfigurationRequest, port_details) == 24,
              "audio port configuration request");
static_assert(sizeof(PluginConfigurableAudioPorts) == 16, "configurable audio ports");
static_assert(sizeof(HostLog) == 8 && sizeof(HostThreadCheck) == 16, "log and thread check");

}  // namespace clapabi

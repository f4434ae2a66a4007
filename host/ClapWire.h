// The host's own reading of the CLAP binary interface (x86-64 Linux), taken
// from the published layout facts and kept apart from the plug-in side's
// records, so that a misreading on one side shows up against the other.
// Only what brisomel-host calls or answers is here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clapwire {

extern "C" {

// Three 4-byte fields make 12 bytes with 4-byte alignment, so a pointer that follows a version_t
// starts at offset 16, after 4 bytes of padding.
struct version_t {
    uint32_t major, minor, revision;
};

// Declared ahead because the tables below point at each other: factory_t::create takes a host_t
// and returns a plugin_t before either is defined.
struct host_t;
struct plugin_t;

// The symbol is the struct itself, not a function returning it, so the looked-up address is used
// directly as an entry_t pointer. init must succeed before get_factory is called, and deinit comes
// last.
struct entry_t {  // the exported data symbol "clap_entry"
    version_t version;
    bool (*init)(const char* path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* id);
};

struct descriptor_t {
    version_t version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version_text;
    const char* description;
    // An array of C strings ended by a null pointer; there is no separate count.
    const char* const* features;
};

struct factory_t {
    uint32_t (*count)(const factory_t*);
    const descriptor_t* (*descriptor)(const factory_t*, uint32_t);
    // The plug-in keeps the host pointer, so the host_t must stay valid and at the same address
    // until the plug-in's destroy returns.
    const plugin_t* (*create)(const factory_t*, const host_t*, const char* id);
};

// The plug-in owns this table, and each function takes it back as first argument. The calls nest:
// init, activate, start_processing, process, then stop_processing, deactivate and destroy in
// reverse.
struct plugin_t {
    const descriptor_t* desc;
    void* data;
    bool (*init)(const plugin_t*);
    void (*destroy)(const plugin_t*);
    bool (*activate)(const plugin_t*, double rate, uint32_t min_frames, uint32_t max_frames);
    void (*deactivate)(const plugin_t*);
    bool (*start_processing)(const plugin_t*);
    void (*stop_processing)(const plugin_t*);
    void (*reset)(const plugin_t*);
    // The argument is a process_t, defined further down. As it is untyped here, the compiler
    // accepts a pointer to anything, so the caller must pass the right struct.
    int32_t (*process)(const plugin_t*, const void* process);
    // Returns an untyped table, or null if the extension is unsupported. The id alone decides
    // which struct to cast to, so the id and the cast must change together.
    const void* (*get_extension)(const plugin_t*, const char* id);
    void (*on_main_thread)(const plugin_t*);
};

struct host_t {
    version_t version;
    // Belongs to the host. Callbacks receive only the host_t, so this pointer is the way back from
    // it to the host's own object.
    void* data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version_text;
    const void* (*get_extension)(const host_t*, const char* id);
    // The three requests may arrive on any thread and only ask; the host acts on them later, from
    // its main thread.
    void (*request_restart)(const host_t*);
    void (*request_process)(const host_t*);
    void (*request_callback)(const host_t*);
};

// ---- audio and events
struct buffer_t {
    // An array of channel pointers, one per channel, not interleaved samples. A port uses either
    // data32 or data64.
    float** data32;
    double** data64;
    uint32_t channels;
    uint32_t latency;
    // Bit n set means that channel n holds one value for the whole block. It is a hint: the
    // samples must still be filled in.
    uint64_t constant_mask;
};

struct event_header_t {
    // Total bytes including this header, so an event of unknown type can still be skipped or
    // copied whole.
    uint32_t size;
    uint32_t time;
    // type has a meaning only within its space; the numbers below belong to the core space, 0, so
    // space is checked first.
    uint16_t space;
    uint16_t type;
    uint32_t flags;
};

enum : uint16_t { kParamValue = 5, kParamMod = 6, kGestureBegin = 7, kGestureEnd = 8 };

// At 56 bytes this is the largest event declared here. ClapPlugin queues its events as this type,
// which is where the limit on queueRaw comes from.
struct param_value_event_t {
    event_header_t header;
    uint32_t param_id;
    // Either the cookie that param_info_t gave for this parameter or null; it only speeds up the
    // plug-in's lookup.
    void* cookie;
    // In note_id, port, channel and key, -1 is a wildcard; with all four at -1 the value applies
    // to the whole parameter.
    int32_t note_id;
    int16_t port;
    int16_t channel;
    int16_t key;
    double value;
};

// Only 20 bytes long, so it must not be read as a param_value_event_t, whose value lies at offset
// 48; check the header's type before casting.
struct gesture_event_t {
    event_header_t header;
    uint32_t param_id;
};

// Implemented by the host and read by the plug-in with indices 0 to size - 1. Events must be in
// order of their header's time.
struct in_events_t {
    void* ctx;
    uint32_t (*size)(const in_events_t*);
    const event_header_t* (*get)(const in_events_t*, uint32_t);
};

struct out_events_t {
    void* ctx;
    // The event is the plug-in's and need not outlive the call, so the host copies what it wants
    // to keep.
    bool (*try_push)(const out_events_t*, const event_header_t*);
};

struct process_t {
    int64_t steady_time;
    uint32_t frames;
    // Null when the host has no transport to report.
    const void* transport;
    const buffer_t* inputs;
    buffer_t* outputs;
    uint32_t input_count;
    uint32_t output_count;
    const in_events_t* in_events;
    const out_events_t* out_events;
};
// What process answers; nothing else is a status.
enum : int32_t { kProcessError = 0, kProcessContinue = 1, kProcessContinueIfNotQuiet = 2, kProcessTail = 3,
                 kProcessSleep = 4 };

// ---- plug-in extensions
struct param_info_t {
    // Identifies the parameter in events and in the value and text calls. It is not the index that
    // params_t::info takes, and ids need not be consecutive.
    uint32_t id;
    uint32_t flags;
    void* cookie;
    char name[256];
    char module[1024];
    double min, max, default_value;
};
// Bits that combine, so test them with a mask and not for equality: a stepped, automatable
// parameter has 1 + 32 = 33.
enum : uint32_t { kStepped = 1u << 0, kHidden = 1u << 2, kReadonly = 1u << 3, kIsBypass = 1u << 4, kAutomatable = 1u << 5, kEnum = 1u << 16 };

struct params_t {
    uint32_t (*count)(const plugin_t*);
    bool (*info)(const plugin_t*, uint32_t index, param_info_t*);
    bool (*value)(const plugin_t*, uint32_t id, double*);
    bool (*value_to_text)(const plugin_t*, uint32_t id, double, char*, uint32_t);
    bool (*text_to_value)(const plugin_t*, uint32_t id, const char*, double*);
    // Carries parameter events both ways without audio, and must not run at the same time as
    // process.
    void (*flush)(const plugin_t*, const in_events_t*, const out_events_t*);
};

struct port_info_t {
    uint32_t id;
    char name[256];
    uint32_t flags;
    uint32_t channels;
    // Null or text, to be compared by content and never by address.
    const char* type;
    uint32_t in_place_pair;
};
enum : uint32_t { kPortMain = 1u << 0 };

struct ports_t {
    uint32_t (*count)(const plugin_t*, bool input);
    // Here index comes before input, while ambisonic_t::get_config takes input before port. bool
    // and uint32_t convert silently, so swapped arguments would still compile.
    bool (*get)(const plugin_t*, uint32_t index, bool input, port_info_t*);
};

struct ambisonic_config_t {
    uint32_t ordering;       // 0 FuMa, 1 ACN
    uint32_t normalization;  // 0 maxN, 1 SN3D, 2 N3D, 3 SN2D, 4 N2D
};

struct ambisonic_t {
    bool (*is_config_supported)(const plugin_t*, const ambisonic_config_t*);
    bool (*get_config)(const plugin_t*, bool input, uint32_t port, ambisonic_config_t*);
};

struct port_request_t {  // configurable-audio-ports
    bool input;
    uint32_t port;
    uint32_t channels;
    const char* type;
    // What this points at depends on type: for an ambisonic port, an ambisonic_config_t. Asking
    // for first-order ACN/SN3D on input port 0 means input true, port 0, 4 channels and a config
    // of {1, 1}.
    const void* details;
};

struct configurable_ports_t {
    // Only asks; apply makes the change, for all requests or none, and only while the plug-in is
    // inactive.
    bool (*can_apply)(const plugin_t*, const port_request_t*, uint32_t count);
    bool (*apply)(const plugin_t*, const port_request_t*, uint32_t count);
};

struct istream_t {
    void* ctx;
    // Returns the bytes read, 0 at the end and -1 on error. Short reads are normal, so readers
    // loop: 10 bytes in chunks of 4 arrive as 4, 4, 2, then 0.
    int64_t (*read)(const istream_t*, void*, uint64_t);
};

struct ostream_t {
    void* ctx;
    int64_t (*write)(const ostream_t*, const void*, uint64_t);
};

struct state_t {
    bool (*save)(const plugin_t*, const ostream_t*);
    bool (*load)(const plugin_t*, const istream_t*);
};

struct latency_t {
    uint32_t (*get)(const plugin_t*);
};

struct window_t {
    // Names the window system and so decides which union member is valid.
    const char* api;
    union {
        unsigned long x11;
        void* ptr;  // win32 (an HWND), cocoa
    };
};

struct resize_hints_t {
    bool horizontally, vertically, preserve_ratio;
    uint32_t ratio_width, ratio_height;
};

// create comes first and destroy last; set_scale, set_parent and show are valid only in between.
// An embedded editor passes floating as false and needs set_parent before show.
struct gui_t {
    bool (*is_api_supported)(const plugin_t*, const char*, bool floating);
    bool (*get_preferred_api)(const plugin_t*, const char**, bool*);
    bool (*create)(const plugin_t*, const char*, bool floating);
    void (*destroy)(const plugin_t*);
    bool (*set_scale)(const plugin_t*, double);
    bool (*get_size)(const plugin_t*, uint32_t*, uint32_t*);
    bool (*can_resize)(const plugin_t*);
    bool (*get_resize_hints)(const plugin_t*, resize_hints_t*);
    bool (*adjust_size)(const plugin_t*, uint32_t*, uint32_t*);
    bool (*set_size)(const plugin_t*, uint32_t, uint32_t);
    bool (*set_parent)(const plugin_t*, const window_t*);
    bool (*set_transient)(const plugin_t*, const window_t*);
    void (*suggest_title)(const plugin_t*, const char*);
    bool (*show)(const plugin_t*);
    bool (*hide)(const plugin_t*);
};

struct plugin_timer_t {
    void (*on_timer)(const plugin_t*, uint32_t id);
};

struct plugin_fd_t {
    void (*on_fd)(const plugin_t*, int fd, uint32_t flags);
};

// ---- what the host offers
struct host_log_t {
    void (*log)(const host_t*, int32_t severity, const char*);
};
struct host_thread_check_t {
    // One thread can hold both roles in this host, so the audio answer depends on the call in
    // progress, not on the thread's id alone.
    bool (*is_main)(const host_t*);
    bool (*is_audio)(const host_t*);
};
struct host_params_t {
    void (*rescan)(const host_t*, uint32_t);
    void (*clear)(const host_t*, uint32_t, uint32_t);
    void (*request_flush)(const host_t*);
};
struct host_state_t {
    void (*mark_dirty)(const host_t*);
};
struct host_timer_t {
    // The host writes the new id through the pointer; on_timer and unregister_timer later use it
    // to name the timer.
    bool (*register_timer)(const host_t*, uint32_t period_ms, uint32_t* id);
    bool (*unregister_timer)(const host_t*, uint32_t id);
};
struct host_fd_t {
    bool (*register_fd)(const host_t*, int, uint32_t);
    bool (*modify_fd)(const host_t*, int, uint32_t);
    bool (*unregister_fd)(const host_t*, int);
};
struct host_ambisonic_t {
    void (*changed)(const host_t*);
};
struct host_gui_t {
    void (*resize_hints_changed)(const host_t*);
    bool (*request_resize)(const host_t*, uint32_t, uint32_t);
    bool (*request_show)(const host_t*);
    bool (*request_hide)(const host_t*);
    // When the flag is true the window is already gone, and the host still calls gui_t::destroy to
    // acknowledge it.
    void (*closed)(const host_t*, bool);
};

}  // extern "C"

// These checks stop the build if a field moves. A size alone cannot show two swapped members of
// equal size, so where only sizeof is checked the order rests on the declaration.
static_assert(sizeof(version_t) == 12, "");
static_assert(sizeof(entry_t) == 40 && offsetof(entry_t, init) == 16 && offsetof(entry_t, get_factory) == 32, "");
static_assert(sizeof(descriptor_t) == 88 && offsetof(descriptor_t, id) == 16 && offsetof(descriptor_t, name) == 24 &&
                  offsetof(descriptor_t, vendor) == 32 && offsetof(descriptor_t, version_text) == 64 &&
                  offsetof(descriptor_t, features) == 80,
              "");
static_assert(sizeof(factory_t) == 24, "");
static_assert(sizeof(plugin_t) == 96 && offsetof(plugin_t, init) == 16 && offsetof(plugin_t, destroy) == 24 &&
                  offsetof(plugin_t, activate) == 32 && offsetof(plugin_t, deactivate) == 40 &&
                  offsetof(plugin_t, start_processing) == 48 && offsetof(plugin_t, stop_processing) == 56 &&
                  offsetof(plugin_t, reset) == 64 && offsetof(plugin_t, process) == 72 &&
                  offsetof(plugin_t, get_extension) == 80 && offsetof(plugin_t, on_main_thread) == 88,
              "");
static_assert(sizeof(host_t) == 88 && offsetof(host_t, data) == 16 && offsetof(host_t, name) == 24 &&
                  offsetof(host_t, vendor) == 32 && offsetof(host_t, url) == 40 && offsetof(host_t, version_text) == 48 &&
                  offsetof(host_t, get_extension) == 56 && offsetof(host_t, request_restart) == 64 &&
                  offsetof(host_t, request_process) == 72 && offsetof(host_t, request_callback) == 80,
              "");
static_assert(sizeof(buffer_t) == 32 && offsetof(buffer_t, channels) == 16 && offsetof(buffer_t, constant_mask) == 24, "");
static_assert(sizeof(event_header_t) == 16 && offsetof(event_header_t, time) == 4 && offsetof(event_header_t, space) == 8 &&
                  offsetof(event_header_t, type) == 10 && offsetof(event_header_t, flags) == 12,
              "");
// Padding explains the gaps: param_id ends at 20 but cookie needs 24, and key ends at 42 but value
// needs 48.
static_assert(sizeof(param_value_event_t) == 56 && offsetof(param_value_event_t, param_id) == 16 &&
                  offsetof(param_value_event_t, cookie) == 24 && offsetof(param_value_event_t, note_id) == 32 &&
                  offsetof(param_value_event_t, port) == 36 && offsetof(param_value_event_t, channel) == 38 &&
                  offsetof(param_value_event_t, key) == 40 && offsetof(param_value_event_t, value) == 48,
              "");
static_assert(sizeof(gesture_event_t) == 20 && offsetof(gesture_event_t, param_id) == 16, "");
static_assert(sizeof(in_events_t) == 24 && sizeof(out_events_t) == 16, "");
static_assert(sizeof(process_t) == 64 && offsetof(process_t, frames) == 8 && offsetof(process_t, transport) == 16 &&
                  offsetof(process_t, inputs) == 24 && offsetof(process_t, outputs) == 32 &&
                  offsetof(process_t, input_count) == 40 && offsetof(process_t, output_count) == 44 &&
                  offsetof(process_t, in_events) == 48 && offsetof(process_t, out_events) == 56,
              "");
// The text arrays set the offsets: 16 + 256 = 272 for module, and 272 + 1024 = 1296 for min.
static_assert(sizeof(param_info_t) == 1320 && offsetof(param_info_t, name) == 16 && offsetof(param_info_t, module) == 272 &&
                  offsetof(param_info_t, min) == 1296 && offsetof(param_info_t, max) == 1304 &&
                  offsetof(param_info_t, default_value) == 1312,
              "");
static_assert(sizeof(params_t) == 48, "");
// in_place_pair ends at 284; the pointer member's 8-byte alignment rounds the size up to 288.
static_assert(sizeof(port_info_t) == 288 && offsetof(port_info_t, flags) == 260 && offsetof(port_info_t, channels) == 264 &&
                  offsetof(port_info_t, type) == 272 && offsetof(port_info_t, in_place_pair) == 280,
              "");
static_assert(sizeof(ports_t) == 16 && sizeof(ambisonic_config_t) == 8 && sizeof(ambisonic_t) == 16, "");
static_assert(sizeof(port_request_t) == 32 && offsetof(port_request_t, port) == 4 && offsetof(port_request_t, channels) == 8 &&
                  offsetof(port_request_t, type) == 16 && offsetof(port_request_t, details) == 24 &&
                  sizeof(configurable_ports_t) == 16,
              "");
static_assert(sizeof(istream_t) == 16 && sizeof(ostream_t) == 16 && sizeof(state_t) == 16, "");
static_assert(sizeof(window_t) == 16 && offsetof(window_t, x11) == 8, "");
// Three one-byte flags and one byte of padding put ratio_width at 4.
static_assert(sizeof(resize_hints_t) == 12 && offsetof(resize_hints_t, ratio_width) == 4, "");
static_assert(sizeof(gui_t) == 120 && offsetof(gui_t, create) == 16 && offsetof(gui_t, set_scale) == 32 &&
                  offsetof(gui_t, get_size) == 40 && offsetof(gui_t, can_resize) == 48 &&
                  offsetof(gui_t, set_parent) == 80 && offsetof(gui_t, show) == 104 && offsetof(gui_t, hide) == 112,
              "");
static_assert(sizeof(host_params_t) == 24 && sizeof(host_timer_t) == 16 && sizeof(host_fd_t) == 24 &&
                  sizeof(host_gui_t) == 40 && sizeof(host_thread_check_t) == 16,
              "");

}  // namespace clapwire

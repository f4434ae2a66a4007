// The lean LV2, CLAP and VST 3 hosts of the format benches.
#include "FormatHosts.h"

#include <dlfcn.h>
#include <malloc.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstring>

#include "ClapWire.h"
#include "Vst3Abi.h"

namespace formats {

// Builds one running plug-in instance per format and reports the process's memory use. Each
// create() loads the plug-in, wires the caller's channel buffers to it, activates it and caches
// what a call needs, so that run() or process() changes little more than the frame count. The CLAP
// and VST 3 hosts keep their call data in a heap-allocated Records, whose addresses the plug-in or
// the call data point into. A create() that fails sets the error text and returns null, and the
// destructor then undoes the steps that were reached, guided by the pointers and flags set so far.
std::size_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is the resident set, counted in pages. A read that does not
        // yield both fields gives 0, as does a file that cannot be opened.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * 4096u;
}

// glibc counts blocks served by mmap apart from the arenas, so large allocations would be missing
// from uordblks alone; hblkhd adds them.
std::size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// ---------------------------------------------------------------- LV2

std::unique_ptr<Lv2Instance> Lv2Instance::create(const std::string& bundle, const Channels& channels, int,
                                                 std::string& error) {
    std::unique_ptr<Lv2Instance> self(new Lv2Instance());
    // One world for every instance, as a host has: what an instance costs is
    // then the plug-in's own.
    static LilvWorld* world = nullptr;
    // Remembers the bundle loaded last, so a run of creates for the same folder parses its data
    // once.
    static std::string loaded;
    if (!world) world = lilv_world_new();
    if (loaded != bundle) {
        LilvNode* bundleUri = lilv_new_file_uri(world, nullptr, bundle.c_str());
        lilv_world_load_bundle(world, bundleUri);
        lilv_node_free(bundleUri);
        loaded = bundle;
    }
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LilvIter* first = lilv_plugins_begin(plugins);
    if (lilv_plugins_is_end(plugins, first)) {
        error = "no LV2 plug-in in " + bundle;
        return nullptr;
    }
    const LilvPlugin* plugin = lilv_plugins_get(plugins, first);
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
    if (!instance) {
        error = "the LV2 plug-in did not instantiate";
        return nullptr;
    }
    // Stored before the port checks, so that a refusal further down still frees the instance
    // through the destructor.
    self->instance_ = instance;
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(instance);
    self->handle_ = lilv_instance_get_handle(instance);
    // The handle and the run function are cached here, and the header's run() then calls the
    // plug-in without going through lilv.
    self->run_ = descriptor->run;

    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, before any port is connected: the plug-in keeps pointers into this vector, and a
    // later resize would leave them dangling.
    self->controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    // Fills one default per port index; lilv writes NaN where a port states none.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    int audioIn = 0, audioOut = 0;
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool isInput = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, audio)) {
            float* buffer = nullptr;
            // A counter advances only when a buffer is handed out, so channels follow the order of
            // the ports: the first audio input gets inputs[0], the second inputs[1], wherever
            // control ports lie between them.
            if (isInput && audioIn < 4) buffer = channels.inputs[audioIn++];
            else if (!isInput && audioOut < 2) buffer = channels.outputs[audioOut++];
            descriptor->connect_port(self->handle_, p, buffer);
        } else if (lilv_port_is_a(plugin, port, control)) {
            // NaN is unequal to itself, so a port with no default gets 0 while a default of 0.5
            // passes through.
            self->controls_[p] = defaults[p] == defaults[p] ? defaults[p] : 0.0f;
            descriptor->connect_port(self->handle_, p, &self->controls_[p]);
        }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    // A plug-in with a single audio output ends the loop with audioOut at 1 and is refused here,
    // before activation.
    if (audioIn != 4 || audioOut != 2) {
        error = "the LV2 plug-in has not four audio inputs and two outputs";
        return nullptr;
    }
    // Comes after the port loop, so the plug-in is activated with its buffers and control values
    // already in place.
    lilv_instance_activate(instance);
    return self;
}

Lv2Instance::~Lv2Instance() {
    if (instance_) {
        lilv_instance_deactivate(static_cast<LilvInstance*>(instance_));
        lilv_instance_free(static_cast<LilvInstance*>(instance_));
    }
}

// ---------------------------------------------------------------- CLAP

namespace {

// Whatever extension the plug-in asks for, the answer is null, so it has to work with the core
// host functions alone.
const void* noExtension(const clapwire::host_t*, const char*) { return nullptr; }
void noRequest(const clapwire::host_t*) {}

// Reads the count from bit 1 of the context, which useOneEvent() sets; the queue needs no field of
// its own for it.
uint32_t eventCount(const clapwire::in_events_t* events) {
    return (reinterpret_cast<uintptr_t>(events->ctx) & 2u) ? 1u : 0u;
}
const clapwire::event_header_t* eventAt(const clapwire::in_events_t* events, uint32_t index);
// Answers true, so the plug-in sees its output event as accepted and has no full queue to handle;
// the event is dropped.
bool discard(const clapwire::out_events_t*, const clapwire::event_header_t*) { return true; }

}  // namespace

// All that the plug-in and the process call point to. It lives on the heap and must not be moved
// or copied: process points to in, out, events and sink, and the context of events to event.
struct ClapInstance::Records {
    clapwire::host_t host{};
    const clapwire::entry_t* entry = nullptr;
    const clapwire::plugin_t* plugin = nullptr;
    bool processing = false;
    bool active = false;
    float* inputs[4];
    float* outputs[2];
    clapwire::buffer_t in{};
    clapwire::buffer_t out{};
    clapwire::param_value_event_t event{};
    clapwire::in_events_t events{};
    clapwire::out_events_t sink{};
    clapwire::process_t process{};
};

namespace {
// The queue's context holds the event's address with bit 1 set when it is
// sent (events are 8-byte aligned, so the bit is free).
const clapwire::event_header_t* eventAt(const clapwire::in_events_t* events, uint32_t index) {
    const uintptr_t ctx = reinterpret_cast<uintptr_t>(events->ctx);
    if (index != 0 || !(ctx & 2u)) return nullptr;
    // Clearing the low three bits removes the mark: an event at 0x1000 is sent as 0x1002, which
    // gives a count of 1 and the address 0x1000 again.
    return reinterpret_cast<const clapwire::event_header_t*>(ctx & ~uintptr_t{7});
}
}  // namespace

// Follows the order CLAP asks for: entry init, factory, plug-in init, activate, start processing.
// The flags active and processing are set right after their step succeeds, so the destructor
// reverses no step that was not taken.
std::unique_ptr<ClapInstance> ClapInstance::create(const std::string& module, const Channels& channels,
                                                   int maxFrames, std::string& error) {
    std::unique_ptr<ClapInstance> self(new ClapInstance());
    self->r_ = std::make_unique<Records>();
    Records& r = *self->r_;
    self->library_ = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!self->library_) {
        error = dlerror();
        return nullptr;
    }
    r.entry = static_cast<const clapwire::entry_t*>(dlsym(self->library_, "clap_entry"));
    if (!r.entry || !r.entry->init(module.c_str())) {
        error = "clap_entry missing or its init failed";
        // Cleared so that the destructor does not call deinit on an entry whose init failed.
        r.entry = nullptr;
        return nullptr;
    }
    auto* factory = static_cast<const clapwire::factory_t*>(r.entry->get_factory("clap.plugin-factory"));
    if (!factory || factory->count(factory) < 1) {
        error = "no CLAP plug-in factory";
        return nullptr;
    }
    r.host.version = {1, 2, 0};
    r.host.name = "bench";
    r.host.vendor = "bench";
    r.host.url = "";
    r.host.version_text = "1";
    r.host.get_extension = noExtension;
    r.host.request_restart = noRequest;
    r.host.request_process = noRequest;
    r.host.request_callback = noRequest;
    // The host record is filled before this call because the plug-in receives its address here and
    // may use it until destroyed.
    r.plugin = factory->create(factory, &r.host, factory->descriptor(factory, 0)->id);
    if (!r.plugin || !r.plugin->init(r.plugin)) {
        error = "the CLAP plug-in did not initialise";
        return nullptr;
    }
    // The first parameter and the value it has, for the one-event queue.
    auto* params = static_cast<const clapwire::params_t*>(r.plugin->get_extension(r.plugin, "clap.params"));
    clapwire::param_info_t info{};
    double value = 0.0;
    if (!params || params->count(r.plugin) < 1 || !params->info(r.plugin, 0, &info) ||
        !params->value(r.plugin, info.id, &value)) {
        error = "the CLAP plug-in gives no first parameter";
        return nullptr;
    }
    // The size covers the whole event, not just the header; the time of 0 puts it on the first
    // frame of the block.
    r.event.header = {static_cast<uint32_t>(sizeof r.event), 0, 0, clapwire::kParamValue, 0};
    r.event.param_id = info.id;
    // In CLAP -1 is the wildcard for note, port, channel and key, so the value applies to the
    // parameter as a whole.
    r.event.note_id = -1;
    r.event.port = -1;
    r.event.channel = -1;
    r.event.key = -1;
    r.event.value = value;
    // Promises blocks of 1 to maxFrames frames; process() does not check its argument, so callers
    // must stay within that range.
    if (!r.plugin->activate(r.plugin, 48000.0, 1, static_cast<uint32_t>(maxFrames))) {
        error = "the CLAP plug-in did not activate";
        return nullptr;
    }
    r.active = true;
    if (!r.plugin->start_processing(r.plugin)) {
        error = "the CLAP plug-in did not start processing";
        return nullptr;
    }
    r.processing = true;
    for (int c = 0; c < 4; ++c) r.inputs[c] = channels.inputs[c];
    for (int c = 0; c < 2; ++c) r.outputs[c] = channels.outputs[c];
    r.in.data32 = r.inputs;
    r.in.channels = 4;
    r.out.data32 = r.outputs;
    r.out.channels = 2;
    r.events.size = eventCount;
    r.events.get = eventAt;
    r.sink.try_push = discard;
    // -1 tells the plug-in that no steady time is available.
    r.process.steady_time = -1;
    r.process.inputs = &r.in;
    r.process.outputs = &r.out;
    r.process.input_count = 1;
    r.process.output_count = 1;
    r.process.in_events = &r.events;
    r.process.out_events = &r.sink;
    // Sets the queue's context for the first time, so it has to come before any process call; a
    // new instance starts with an empty queue.
    self->useOneEvent(false);
    return self;
}

// Both states store the same address and differ only in bit 1, so switching between them allocates
// nothing and leaves the event as it was.
void ClapInstance::useOneEvent(bool one) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(&r_->event);
    r_->events.ctx = reinterpret_cast<void*>(address | (one ? 2u : 0u));
}

// Returns the plug-in's own status unchanged.
int32_t ClapInstance::process(uint32_t frames) {
    r_->process.frames = frames;
    return r_->plugin->process(r_->plugin, &r_->process);
}

// Runs the steps of create() backwards. The library is closed last because the functions called
// before it live there, and the records are freed after this body, so the host record is still
// valid during destroy.
ClapInstance::~ClapInstance() {
    if (r_ && r_->plugin) {
        if (r_->processing) r_->plugin->stop_processing(r_->plugin);
        if (r_->active) r_->plugin->deactivate(r_->plugin);
        r_->plugin->destroy(r_->plugin);
    }
    if (r_ && r_->entry) r_->entry->deinit();
    if (library_) dlclose(library_);
}

// ---------------------------------------------------------------- VST 3

namespace {

namespace v3 = vst3host::abi;

bool sameId(const uint8_t* a, const v3::Id& b) { return std::memcmp(a, b.b, 16) == 0; }

// Host objects: an interface table first, then the object's fields.
struct HostApp {
    const v3::HostApplicationTable* table;
};
// Hands out the object itself for both ids, since its first field is the table that an interface
// pointer must lead to. Other ids get null and kNoInterface.
v3::Result appQuery(void* self, const uint8_t* iid, void** out) {
    if (sameId(iid, v3::iid::kUnknown) || sameId(iid, v3::iid::kHostApplication)) {
        *out = self;
        return v3::kOk;
    }
    *out = nullptr;
    return v3::kNoInterface;
}
// Serves as both reference-counting functions. The host objects belong to Records, so a plug-in
// releasing them frees nothing, and they must outlive the plug-in.
uint32_t fixedCount(void*) { return 1; }
v3::Result appName(void*, char16_t* name) {
    const char16_t text[] = u"bench";
    // Copies 12 bytes: five letters and the terminating zero, two bytes each.
    std::memcpy(name, text, sizeof text);
    return v3::kOk;
}
v3::Result appCreate(void*, uint8_t*, uint8_t*, void** out) {
    *out = nullptr;
    return v3::kNoInterface;
}
const v3::HostApplicationTable kAppTable = {{appQuery, fixedCount, fixedCount}, appName, appCreate};

struct Queue {
    const v3::ParamValueQueueTable* table;
    uint32_t id;
    double value;
};
v3::Result queueQuery(void* self, const uint8_t* iid, void** out) {
    if (sameId(iid, v3::iid::kUnknown) || sameId(iid, v3::iid::kParamValueQueue)) {
        *out = self;
        return v3::kOk;
    }
    *out = nullptr;
    return v3::kNoInterface;
}
uint32_t queueId(void* self) { return static_cast<Queue*>(self)->id; }
int32_t queuePoints(void*) { return 1; }
// The list holds a single point, so any index but 0 is refused and the outputs are left untouched.
v3::Result queuePoint(void* self, int32_t index, int32_t* offset, double* value) {
    if (index != 0) return v3::kInvalidArgument;
    *offset = 0;
    *value = static_cast<Queue*>(self)->value;
    return v3::kOk;
}
// The queue is input for the plug-in and takes no further points.
v3::Result queueAdd(void*, int32_t, double, int32_t*) { return v3::kNotImplemented; }
const v3::ParamValueQueueTable kQueueTable = {{queueQuery, fixedCount, fixedCount}, queueId, queuePoints, queuePoint,
                                              queueAdd};

struct Changes {
    const v3::ParameterChangesTable* table;
    Queue* queue;  // null: an empty list
};
v3::Result changesQuery(void* self, const uint8_t* iid, void** out) {
    if (sameId(iid, v3::iid::kUnknown) || sameId(iid, v3::iid::kParameterChanges)) {
        *out = self;
        return v3::kOk;
    }
    *out = nullptr;
    return v3::kNoInterface;
}
int32_t changesCount(void* self) { return static_cast<Changes*>(self)->queue ? 1 : 0; }
// Gives null for index 0 too when the list is empty, in step with changesCount().
void* changesData(void* self, int32_t index) {
    Changes* c = static_cast<Changes*>(self);
    return index == 0 ? c->queue : nullptr;
}
void* changesAdd(void*, const uint32_t*, int32_t*) { return nullptr; }
const v3::ParameterChangesTable kChangesTable = {{changesQuery, fixedCount, fixedCount}, changesCount, changesData,
                                                 changesAdd};

template <class Table>
const Table* tableOf(void* object) {
    return v3::table<Table>(object);
}

}  // namespace

// Holds the host objects and call data of one instance. The plug-in is given the address of app
// and data points to its neighbours here, so the block must stay where it was allocated.
struct Vst3Instance::Records {
    HostApp app{&kAppTable};
    void* component = nullptr;
    void* processor = nullptr;
    bool active = false;
    bool processing = false;
    float* inputs[4];
    float* outputs[2];
    v3::AudioBusBuffers in{};
    v3::AudioBusBuffers out{};
    Queue queue{&kQueueTable, 0, 0.0};
    Changes changes{&kChangesTable, nullptr};
    v3::ProcessData data{};
    // Taken from the processor's table once, so a call needs no lookup.
    v3::Result (*process)(void*, v3::ProcessData*) = nullptr;
};

std::unique_ptr<Vst3Instance> Vst3Instance::create(const std::string& module, const Channels& channels,
                                                   int maxFrames, std::string& error) {
    std::unique_ptr<Vst3Instance> self(new Vst3Instance());
    self->r_ = std::make_unique<Records>();
    Records& r = *self->r_;
    self->library_ = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!self->library_) {
        error = dlerror();
        return nullptr;
    }
    // ModuleEntry takes the dlopen handle and runs before the factory is asked for; a module that
    // does not export it goes straight on to the factory.
    if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(self->library_, "ModuleEntry"))) entry(self->library_);
    auto getFactory = reinterpret_cast<void* (*)()>(dlsym(self->library_, "GetPluginFactory"));
    void* factory = getFactory ? getFactory() : nullptr;
    if (!factory) {
        error = "no VST 3 factory";
        return nullptr;
    }
    const auto* f = tableOf<v3::FactoryTable>(factory);
    const int32_t classes = f->countClasses(factory);
    // Passes over other classes, such as controllers, and stops at the first audio class that
    // yields a component.
    for (int32_t i = 0; i < classes && !r.component; ++i) {
        v3::ClassInfo info{};
        if (f->getClassInfo(factory, i, &info) != v3::kOk) continue;
        if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
        f->createInstance(factory, info.cid, v3::iid::kComponent.b, &r.component);
    }
    if (!r.component) {
        error = "no VST 3 audio module";
        return nullptr;
    }
    const auto* component = tableOf<v3::ComponentTable>(r.component);
    component->initialize(r.component, &r.app);
    // The processor is a second interface with a reference of its own, which the destructor
    // releases apart from the component's.
    component->unknown.queryInterface(r.component, v3::iid::kAudioProcessor.b, &r.processor);
    if (!r.processor) {
        error = "the VST 3 module has no audio processor";
        return nullptr;
    }
    const auto* processor = tableOf<v3::AudioProcessorTable>(r.processor);
    // The default normalised value of the first parameter, from the controller.
    uint8_t controllerId[16] = {};
    void* controller = nullptr;
    // The controller is created as an object of its own, from the class id that the component
    // names.
    if (component->getControllerClassId(r.component, controllerId) == v3::kOk)
        f->createInstance(factory, controllerId, v3::iid::kEditController.b, &controller);
    if (!controller) {
        error = "the VST 3 module has no controller";
        return nullptr;
    }
    const auto* edit = tableOf<v3::EditControllerTable>(controller);
    edit->initialize(controller, &r.app);
    v3::ParameterInfo info{};
    const bool haveParameter = edit->getParameterCount(controller) > 0 &&
                               edit->getParameterInfo(controller, 0, &info) == v3::kOk;
    // The controller is needed only for the parameter's id and default, now copied into info, so
    // it is shut down before processing is set up.
    edit->terminate(controller);
    edit->unknown.release(controller);
    if (!haveParameter) {
        error = "the VST 3 controller gives no first parameter";
        return nullptr;
    }
    r.queue.id = info.id;
    r.queue.value = info.defaultNormalizedValue;

    // One bit stands for one speaker: 0xF has four bits set and 0x3 has two, matching the channel
    // counts given below.
    uint64_t in = 0xF, out = 0x3;  // four channels in, a stereo pair out
    processor->setBusArrangements(r.processor, &in, 1, &out, 1);
    // The arguments are media type audio, direction (0 input, 1 output), bus index 0 and state on.
    component->activateBus(r.component, 0, 0, 0, 1);
    component->activateBus(r.component, 0, 1, 0, 1);
    // Realtime mode, 32-bit samples, the largest block and the rate; the two zeros must agree with
    // processMode and symbolicSampleSize in data.
    v3::ProcessSetup setup{0, 0, maxFrames, 48000.0};
    // Setup has to come before setActive, as VST 3 accepts it only while the component is
    // inactive.
    if (processor->setupProcessing(r.processor, &setup) != v3::kOk ||
        component->setActive(r.component, 1) != v3::kOk) {
        error = "the VST 3 processor did not set up";
        return nullptr;
    }
    r.active = true;
    processor->setProcessing(r.processor, 1);
    r.processing = true;
    for (int c = 0; c < 4; ++c) r.inputs[c] = channels.inputs[c];
    for (int c = 0; c < 2; ++c) r.outputs[c] = channels.outputs[c];
    r.in.numChannels = 4;
    r.in.channels32 = r.inputs;
    r.out.numChannels = 2;
    r.out.channels32 = r.outputs;
    r.data.processMode = 0;
    r.data.symbolicSampleSize = 0;
    r.data.numInputs = 1;
    r.data.numOutputs = 1;
    r.data.inputs = &r.in;
    r.data.outputs = &r.out;
    r.data.inputParameterChanges = &r.changes;
    r.process = processor->process;
    return self;
}

// Swaps one pointer; the plug-in sees the change through changesCount() and changesData() at its
// next call.
void Vst3Instance::useOnePoint(bool one) { r_->changes.queue = one ? &r_->queue : nullptr; }

int32_t Vst3Instance::process(int32_t frames) {
    r_->data.numSamples = frames;
    return r_->process(r_->processor, &r_->data);
}

// Processing stops before the component is deactivated, and both interfaces are released before
// ModuleExit and dlclose, since their code lies in the library.
Vst3Instance::~Vst3Instance() {
    if (r_ && r_->processor) {
        const auto* processor = tableOf<v3::AudioProcessorTable>(r_->processor);
        if (r_->processing) processor->setProcessing(r_->processor, 0);
        processor->unknown.release(r_->processor);
    }
    if (r_ && r_->component) {
        const auto* component = tableOf<v3::ComponentTable>(r_->component);
        if (r_->active) component->setActive(r_->component, 0);
        component->terminate(r_->component);
        component->unknown.release(r_->component);
    }
    if (library_) {
        if (auto exit = reinterpret_cast<bool (*)()>(dlsym(library_, "ModuleExit"))) exit();
        dlclose(library_);
    }
}

}  // namespace formats

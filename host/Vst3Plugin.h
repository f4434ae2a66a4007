// Loading and driving a VST 3 plug-in (a .vst3 bundle, or the .so inside one)
// from brisomel-host and the tests, through the host's own reading of the
// binary interface (Vst3Abi.h).
//
//   std::string error;
//   auto plugin = vst3host::Vst3Plugin::open("Brisomel.vst3", error);
//   plugin->setParameterText(3, "90°");        // through the controller, then queued for the processor
//   plugin->start(48000.0, 512, error);         // arrangements, setup, buses, active, processing
//   plugin->queueChange(3, 100, 0.25);          // a point at frame 100 of the next block
//   plugin->process(inputs, outputs, 512);      // allocates nothing
//   plugin->stop();
//
// Every call is made on the caller's thread, which is the plug-in's UI thread
// and, during process(), its audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vst3host {

struct ClassDescription {
    uint8_t cid[16] = {};
    std::string category;  // "Audio Module Class", "Component Controller Class", ...
    std::string name;
    std::string subCategories;  // empty when the factory has no IPluginFactory2
    std::string vendor;
    std::string version;
    int32_t cardinality = 0;
    uint32_t classFlags = 0;  // 0 when the factory has no IPluginFactory2
    std::string sdkVersion;   // empty then
};

struct ParameterDescription {
    uint32_t id = 0;
    std::string title;
    std::string shortTitle;
    std::string units;
    int32_t stepCount = 0;
    double defaultNormalized = 0.0;
    int32_t flags = 0;
};

struct BusDescription {
    std::string name;
    int32_t channels = 0;
    int32_t busType = 0;  // 0 main, 1 aux
    uint32_t flags = 0;
};

// One user gesture or value the plug-in's controller sent to the host.
struct EditRecord {
    enum class Kind { Begin, Perform, End, Restart };
    Kind kind = Kind::Perform;
    uint32_t id = 0;       // parameter id (for Restart: the flags)
    double value = 0.0;    // normalised, for Perform
};

class Library;
struct HostObjects;

class Vst3Plugin {
public:
    // How strictly a plug-in is taken.  Lenient: as Ardour takes one (a
    // separate controller without IConnectionPoint is simply not connected).
    // LikeTheSdk: as hosts built on the VST 3 SDK's own hosting code take
    // one: both classes initialise with kResultOk, a separate controller is
    // made from getControllerClassId's answer (kResultTrue), both offer
    // IConnectionPoint and answer kResultTrue when connected to the proxy of
    // the other, and the processor's getState answers kResultTrue before the
    // controller's setComponentState; anything else refuses the module.
    enum class Hosting { Lenient, LikeTheSdk };

    // Loads the module, reads its classes and creates, initialises and
    // connects the first "Audio Module Class" with its controller (through
    // a host proxy each, as hosts do), whose state it then syncs.  Null and a
    // one-line reason on failure.
    static std::unique_ptr<Vst3Plugin> open(const std::string& path, std::string& error,
                                            Hosting hosting = Hosting::Lenient);
    // The same for a factory entry linked into this program (fuzzers and
    // their replay tests): nothing is loaded or unloaded.
    static std::unique_ptr<Vst3Plugin> openLinked(void* (*getPluginFactory)(), std::string& error);
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // ---- module and identity
    const std::string& binaryPath() const;
    const std::string& bundlePath() const;  // empty for a bare file
    std::string factoryVendor() const;
    const std::vector<ClassDescription>& classes() const;
    const ClassDescription& processorClass() const { return classes()[processorClass_]; }
    bool separateController() const { return separateController_; }
    // Whether the two classes are connected (through the host's proxies),
    // and the references the plug-in holds on each proxy now: one each while
    // connected, none once disconnected.
    bool connected() const { return connected_; }
    std::pair<uint32_t, uint32_t> proxyReferencesHeld() const;
    // Disconnects both (as hosts do before terminate); false if either refused.
    bool disconnect();

    // ---- buses (audio only) and arrangements
    std::vector<BusDescription> buses(int32_t direction);  // 0 inputs, 1 outputs
    // Of the first input (output) bus; 0 when none.  While running, the
    // counts start() read, once, and sized its pointer tables by: a module
    // whose answers change between calls is held to the one it gave then.
    int32_t inputChannels();
    int32_t outputChannels();
    // setBusArrangements with one mask per bus; the plug-in's answer.
    int32_t setArrangements(const std::vector<uint64_t>& inputs, const std::vector<uint64_t>& outputs);
    bool arrangement(int32_t direction, int32_t index, uint64_t& mask);
    bool canProcess32() ;
    uint32_t latency();
    uint32_t tail();

    // ---- parameters (by index into the controller's list)
    int32_t parameterCount();
    ParameterDescription parameter(int32_t index);
    double parameterValue(int32_t index);  // the controller's normalised value
    std::string parameterText(int32_t index, double normalized, bool& ok);
    std::string parameterDisplay(int32_t index);  // the current value's text
    bool parameterFromText(int32_t index, const std::string& text, double& normalized);
    double plainFromNormalized(int32_t index, double normalized);
    // Sets the controller's value and queues it for the processor at frame 0
    // of the next block, as hosts do for a user change.
    bool setParameter(int32_t index, double normalized);
    bool setParameterText(int32_t index, const std::string& text);
    // A point in the next block's change list for the parameter at `index`.
    bool queueChange(int32_t index, int32_t offset, double normalized);
    // A point for any parameter id and value (tests: what a careless host sends).
    bool queueRawChange(uint32_t id, int32_t offset, double value);
    // While not running: hands the queued changes to the processor now, in a
    // block of no frames (the processor is set up and activated for it),
    // so that what depends on them (an arrangement) can be read before start().
    bool flushChanges();

    // ---- processing
    bool start(double rate, int32_t maxBlock, std::string& error);
    // inputChannels() inputs and outputChannels() outputs, `frames` at most the
    // block size start() announced.  The queued changes go with this block.
    // Allocates nothing.
    bool process(const float* const* inputs, float* const* outputs, int32_t frames);
    int32_t lastResult() const { return lastResult_; }  // what the last process call answered
    void stop();
    bool running() const { return running_; }

    // ---- state
    bool componentState(std::vector<uint8_t>& data);
    // Processor setState then controller setComponentState, through streams
    // that move at most `chunk` bytes per call (0: all at once).  Returns
    // the two answers (true for kResultOk).
    std::pair<bool, bool> setComponentState(const std::vector<uint8_t>& data, int32_t chunk = 0);

    // ---- editor (X11 embedding)
    bool hasEditor();
    // Told to the view before attaching, and at once to an open view; 0
    // tells the view no scale at all.
    void setEditorScale(double scale);
    int32_t editorResizeRequests() const;  // resizeView calls the view made on the frame
    bool openEditor(unsigned long parent, std::string& error);
    bool editorSize(int& width, int& height);
    // Runs what the plug-in registered with the run loop: handlers whose
    // descriptors are readable, and timers that are due.
    void idleEditor();
    void closeEditor();
    bool editorOpen() const { return view_ != nullptr; }
    int32_t runLoopHandlers() const;  // descriptors and timers the view has registered

    const std::vector<EditRecord>& edits() const;
    void clearEdits();

private:
    Vst3Plugin() = default;
    bool create(const std::string& path, void* (*linkedEntry)(), Hosting hosting, std::string& error);
    bool connect(Hosting hosting, std::string& error);

    std::shared_ptr<Library> library_;
    std::unique_ptr<HostObjects> host_;
    size_t processorClass_ = 0;
    void* component_ = nullptr;
    void* processor_ = nullptr;
    void* controller_ = nullptr;
    void* componentConnection_ = nullptr;
    void* controllerConnection_ = nullptr;
    bool separateController_ = false;
    bool connected_ = false;
    bool componentInitialized_ = false;
    bool controllerInitialized_ = false;
    bool running_ = false;
    int32_t maxBlock_ = 0;
    int32_t runningInputs_ = 0, runningOutputs_ = 0;
    int32_t lastResult_ = 0;
    std::vector<uint32_t> parameterIds_;
    void* view_ = nullptr;
    double editorScale_ = 1.0;
};

// "C9A5FE3E..." for an id.
std::string hexId(const uint8_t* id);

}  // namespace vst3host

// A small CLAP host: loads a .clap file through its exported clap_entry,
// creates one plug-in instance and drives it from the caller's thread, as
// the main thread, with an audio role only during start_processing, process
// and stop_processing calls.  It offers the plug-in a log, a thread check,
// parameter flushes, state dirtiness, timers, file descriptors and a GUI
// host, and records every gesture and value the plug-in sends back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClapWire.h"

namespace claphost {

struct ParamDesc {
    uint32_t id = 0;
    uint32_t flags = 0;
    std::string name;
    std::string module;
    double min = 0.0, max = 0.0, defaultValue = 0.0;
};

struct PortDesc {
    uint32_t id = 0;
    std::string name;
    uint32_t flags = 0;
    uint32_t channels = 0;
    std::string type;
};

// What the plug-in sent the host, in order.
struct Edit {
    enum class Kind { Begin, Value, End };
    Kind kind = Kind::Value;
    uint32_t param = 0;
    double value = 0.0;  // in the parameter's own units, for Value
    bool fromProcess = false;  // pushed from process (else from flush)
};

// The host services offered to the plug-in; tests withhold some.
struct HostOffers {
    bool log = true;
    bool threadCheck = true;
    bool params = true;
    bool state = true;
    bool timer = true;
    bool posixFd = true;
    bool gui = true;
    bool ambisonic = true;
};

class ClapPlugin {
public:
    // Loads `path` (a .clap file) and creates the plug-in `pluginId`, or the
    // file's first one when empty.  Null and a one-line reason on failure.
    static std::unique_ptr<ClapPlugin> load(const std::string& path, std::string& error,
                                            const std::string& pluginId = std::string(),
                                            const HostOffers& offers = HostOffers());
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    // ---- identity
    const std::string& path() const { return path_; }
    std::string id() const;
    std::string name() const;
    std::string vendor() const;
    std::string version() const;
    std::string description() const;
    std::vector<std::string> features() const;
    clapwire::version_t entryVersion() const;
    clapwire::version_t descriptorVersion() const;
    uint32_t pluginCount() const { return pluginCount_; }

    // ---- ports (read at load and at each activate)
    const std::vector<PortDesc>& inputPorts() const { return inputs_; }
    const std::vector<PortDesc>& outputPorts() const { return outputs_; }
    uint32_t mainInputChannels() const;
    uint32_t mainOutputChannels() const;
    // The ambisonic description of input port 0, if the plug-in gives one.
    bool inputAmbisonic(clapwire::ambisonic_config_t& config) const;
    // Asks the plug-in (inactive) to take input port 0 as 4-channel
    // ambisonic in the given ordering and normalisation.
    bool requestAmbisonicInput(const clapwire::ambisonic_config_t& config);
    bool hasExtension(const char* id) const;
    bool latency(uint32_t& frames) const;
    bool tail(uint32_t& frames) const;

    // ---- parameters
    const std::vector<ParamDesc>& params() const { return params_; }
    int32_t indexOf(uint32_t id) const;
    bool value(int32_t index, double& value) const;
    bool valueText(int32_t index, double value, std::string& text) const;
    bool textValue(int32_t index, const std::string& text, double& value) const;
    // A value in the parameter's own units, sent as an event at `frame` of
    // the next process call, or through flush when not processing.
    bool queueValue(int32_t index, double value, uint32_t frame = 0);
    // Any event of at most 56 bytes, as given (tests of a plug-in's event
    // handling); sent like queued values, by its header's time.
    void queueRaw(const clapwire::param_value_event_t& event);
    // The last value queued for `index` and not yet sent, if any.
    bool queuedValue(int32_t index, double& value) const;
    // Sends the queued values through the plug-in's flush now (inactive only).
    bool flush();

    // ---- processing
    bool activate(double rate, uint32_t maxFrames, std::string& error);
    // `inputs` holds mainInputChannels() channels and `outputs`
    // mainOutputChannels(); frames at most the activated maximum.  False
    // when the plug-in could not be called or answered no valid status
    // (CLAP_PROCESS_ERROR or a number CLAP does not define; see lastStatus()).
    bool process(const float* const* inputs, float* const* outputs, uint32_t frames);
    void deactivate();
    bool isActive() const { return active_; }
    int32_t lastStatus() const { return lastStatus_; }

    // ---- state, moving at most `chunk` bytes per stream call
    bool saveState(std::vector<uint8_t>& blob, std::size_t chunk = 1 << 20);
    bool loadState(const std::vector<uint8_t>& blob, std::size_t chunk = 1 << 20);

    // ---- GUI (X11, embedded)
    bool hasGui() const;
    bool openGui(unsigned long parent, double scale, std::string& error);
    bool guiSize(uint32_t& width, uint32_t& height) const;
    bool setGuiScale(double scale);
    // The last size the plug-in asked its window to take, 0 x 0 if none.
    void requestedSize(uint32_t& width, uint32_t& height) const {
        width = requestedWidth_;
        height = requestedHeight_;
    }
    // Runs the plug-in's registered descriptors and timers for up to
    // `waitMs` (0: only what is due now), and flushes on the plug-in's request.
    void idle(int waitMs);
    void closeGui();
    bool guiOpen() const { return guiCreated_; }
    int timerCount() const { return static_cast<int>(timers_.size()); }
    int fdCount() const { return static_cast<int>(fds_.size()); }
    // How often the plug-in's on_fd and on_timer were called.
    int fdCallbacks() const { return fdCallbacks_; }
    int timerCallbacks() const { return timerCallbacks_; }

    // ---- what came back
    std::vector<Edit> edits() const;
    void clearEdits();
    int flushRequests() const { return flushRequests_.load(); }
    // How often the plug-in said its ambisonic description changed.
    int ambisonicChanges() const { return ambisonicChanges_.load(); }
    // How often the plug-in asked the host to restart it (request_restart).
    int restartRequests() const { return restartRequests_.load(); }
    // Calls on_main_thread if the plug-in asked for it (request_callback), as
    // a host's main loop does; deactivate() serves it after deactivating.
    void serveCallback();
    std::vector<std::string> logLines() const;
    // Host calls made on the wrong thread, as the plug-in's calls revealed them.
    int threadViolations() const { return threadViolations_.load(); }

private:
    ClapPlugin() = default;
    struct Timer {
        uint32_t id;
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };
    struct Fd {
        int fd;
        uint32_t flags;
    };

    bool readPorts(std::string& error);
    bool readParams(std::string& error);
    const void* extension(const char* id) const;
    void receive(const clapwire::event_header_t* event, bool fromProcess);

    static const void* hostExtension(const clapwire::host_t* host, const char* id);
    static ClapPlugin* self(const clapwire::host_t* host);
    friend struct HostCalls;

    std::string path_;
    HostOffers offers_;
    void* library_ = nullptr;
    const clapwire::entry_t* entry_ = nullptr;
    bool entryInitialised_ = false;
    const clapwire::descriptor_t* descriptor_ = nullptr;
    uint32_t pluginCount_ = 0;
    clapwire::host_t host_{};
    const clapwire::plugin_t* plugin_ = nullptr;
    const clapwire::params_t* paramsExt_ = nullptr;
    const clapwire::state_t* stateExt_ = nullptr;
    const clapwire::gui_t* guiExt_ = nullptr;
    const clapwire::plugin_timer_t* timerExt_ = nullptr;
    const clapwire::plugin_fd_t* fdExt_ = nullptr;

    std::vector<PortDesc> inputs_, outputs_;
    std::vector<ParamDesc> params_;

    bool active_ = false;
    bool processing_ = false;
    uint32_t maxFrames_ = 0;
    int64_t steadyTime_ = 0;
    int32_t lastStatus_ = 0;
    std::vector<clapwire::param_value_event_t> queued_;
    std::vector<float> silence_;
    std::vector<std::vector<float>> scratch_;
    static constexpr std::size_t kMaxBlockEvents = 4096;
    static constexpr uint32_t kMaxPlugins = 1024;
    std::vector<float*> inPointers_, outPointers_;
    std::vector<clapwire::param_value_event_t> blockEvents_;
    std::vector<Edit> processEdits_;

    bool guiCreated_ = false;
    uint32_t requestedWidth_ = 0, requestedHeight_ = 0;
    std::vector<Timer> timers_;
    std::vector<Fd> fds_;
    uint32_t nextTimerId_ = 1;
    int fdCallbacks_ = 0, timerCallbacks_ = 0;

    std::thread::id mainThread_;
    mutable std::mutex recordMutex_;
    std::vector<Edit> edits_;
    std::vector<std::string> log_;
    std::atomic<int> flushRequests_{0};
    std::atomic<int> ambisonicChanges_{0};
    std::atomic<int> restartRequests_{0};
    std::atomic<bool> callbackWanted_{false};
    std::atomic<bool> flushWanted_{false};
    std::atomic<int> threadViolations_{0};
};

// True when the calling thread is inside a plug-in's audio call of any
// ClapPlugin (for the thread check).
bool inAudioCall();

// Whether a process status is one CLAP defines as success (continue,
// continue if not quiet, tail, sleep), and a sentence on one that is not.
bool validStatus(int32_t status);
std::string statusProblem(int32_t status);

}  // namespace claphost

// Loading and driving any VST 2.4 plug-in from a host program or a test.
//
//   std::string error;
//   auto module = vsthost::PluginModule::load("Brisomel.vst", error);   // .so or bundle folder
//   vsthost::HostCallback host;                                          // answers the plug-in's calls
//   auto plugin = vsthost::PluginInstance::create(*module, host, error);
//   plugin->start(48000.0, 512);            // open, rate, block size, precision, resume, startProcess
//   plugin->setParameter(3, 0.25f);
//   plugin->processReplacing(inputs, outputs, 512);   // never more than the announced block size
//   plugin->stop();                         // stopProcess, suspend; the destructor closes
//
// A module must outlive every instance created from it, and a HostCallback
// every instance that uses it.  Every call into the plug-in is a plain
// dispatcher call on the caller's thread; the HostCallback may be entered
// from any thread, also re-entrantly from inside those calls.
#pragma once

#include "VstAbi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vsthost {

// One call the plug-in made to the host.  `opt` is as the plug-in passed it:
// meaningful only for opcodes that define it (audioMasterAutomate).
struct CallbackRecord {
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
    bool hadEffect = false;  // false while the entry runs and passes NULL
    std::thread::id thread;
};

// The host side of the callback.  Answers what a plain offline host knows
// and returns 0 for everything else; records every call.  Derive from it
// and override handle() for special behaviour (call the base for the rest).
class HostCallback {
public:
    HostCallback();
    virtual ~HostCallback();
    HostCallback(const HostCallback&) = delete;
    HostCallback& operator=(const HostCallback&) = delete;

    // What the host reports.  All setters are safe from any thread.
    void setSampleRate(double rate);
    double sampleRate() const { return sampleRate_.load(); }
    void setBlockSize(int32_t frames) { blockSize_.store(frames); }
    int32_t blockSize() const { return blockSize_.load(); }
    void setProcessLevel(int32_t level) { processLevel_.store(level); }  // abi::ProcessLevel
    // With time info off, audioMasterGetTime answers 0 (no transport).
    void setTimeInfoEnabled(bool enabled) { timeInfoEnabled_.store(enabled); }
    void setSamplePosition(double frames) { samplePosition_.store(frames); }
    void setPlaying(bool playing) { playing_.store(playing); }
    void setVendor(const std::string& vendor, const std::string& product, int32_t version);
    // Answer for audioMasterCanDo(text): 1 yes, -1 no; unknown texts answer 0.
    void setCanDo(const std::string& text, intptr_t answer);

    // The call log.  Records beyond the limit are counted but not kept, so
    // long renders stay within bounded memory.
    void setLogLimit(std::size_t records);
    std::vector<CallbackRecord> log() const;
    std::vector<CallbackRecord> log(int32_t opcode) const;
    std::size_t count(int32_t opcode) const;  // every call, also those past the limit
    void clearLog();

    // Called for every plug-in call once it has been recorded.
    virtual intptr_t handle(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt);

    // The C entry handed to plug-ins; finds the HostCallback of the effect.
    static intptr_t trampoline(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt);

private:
    friend class PluginInstance;
    static void bind(abi::Effect* effect, HostCallback* host);
    static void unbind(abi::Effect* effect);
    void record(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, float opt);

    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int32_t> blockSize_{512};
    std::atomic<int32_t> processLevel_{abi::kLevelUnknown};
    std::atomic<bool> timeInfoEnabled_{true};
    std::atomic<double> samplePosition_{0.0};
    std::atomic<bool> playing_{true};

    mutable std::mutex mutex_;  // guards everything below; never held while calling out
    std::string vendor_ = "Brisomel";
    std::string product_ = "brisomel-host";
    int32_t vendorVersion_ = 1000;
    std::map<std::string, intptr_t> canDo_;
    std::vector<CallbackRecord> log_;
    std::size_t logLimit_ = 100000;
    std::map<int32_t, std::size_t> counts_;
};

// A loaded plug-in binary and its entry point.
class PluginModule {
public:
    // `path` is a .so file or a bundle folder X.vst holding
    // Contents/x86_64-linux/X.so; it is made absolute before loading.  Other
    // folders are refused, never searched.  On failure returns null and says
    // why in `error` (missing file, not a bundle, dlopen's own text, no entry point).
    static std::unique_ptr<PluginModule> load(const std::string& path, std::string& error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& binaryPath() const { return binaryPath_; }  // absolute
    // The bundle folder the binary belongs to (also when the binary itself
    // was named), empty for a binary outside any bundle.
    const std::string& bundlePath() const { return bundlePath_; }
    const std::string& entryName() const { return entryName_; }  // "VSTPluginMain" or "main"
    abi::EntryProc entry() const { return entry_; }

private:
    PluginModule() = default;
    void* handle_ = nullptr;
    abi::EntryProc entry_ = nullptr;
    std::string binaryPath_;
    std::string bundlePath_;
    std::string entryName_;
};

// What effGetSpeakerArrangement reported for one side.
struct ArrangementInfo {
    int32_t type = 0;
    int32_t numChannels = 0;
    std::vector<int32_t> speakerTypes;  // at most kMaxSpeakers are read
};

// A speaker-arrangement record sized for its channel count (at least the
// declared eight speakers), owned by the host for as long as the plug-in may read it.
class SpeakerLayout {
public:
    static constexpr int32_t kMaxSpeakers = 256;
    SpeakerLayout(int32_t type, int32_t channels, int32_t speakerType = 0);
    abi::SpeakerArrangement* get() { return reinterpret_cast<abi::SpeakerArrangement*>(storage_.data()); }
    int32_t channels() const { return channels_; }

private:
    std::vector<std::max_align_t> storage_;
    int32_t channels_;
};

// One instance of a plug-in, with typed wrappers for the dispatcher.
class PluginInstance {
public:
    // Calls the entry with the callback's trampoline and checks the record it
    // returns (not null, right magic, a dispatcher).  Does not open it.
    static std::unique_ptr<PluginInstance> create(const PluginModule& module, HostCallback& host,
                                                  std::string& error);
    ~PluginInstance();  // stop() if running, then close()
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    abi::Effect* effect() const { return effect_; }  // null after close()
    HostCallback& host() const { return host_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    // Life cycle, in the order real hosts use.
    void open();
    void close();  // the effect record is gone afterwards
    void setSampleRate(double rate);
    void setBlockSize(int32_t frames);
    int32_t announcedBlockSize() const { return blockSize_; }
    bool setProcessPrecision(int32_t precision);  // abi::ProcessPrecision; true if accepted
    void mainsChanged(bool on);
    void resume() { mainsChanged(true); }
    void suspend() { mainsChanged(false); }
    void startProcess();
    void stopProcess();
    // open (once), sample rate, block size, 32-bit precision: the set-up
    // before a host restores parameters.  Tells the host callback the rate and
    // block size too.  Returns false (and does nothing) for a block size below
    // 1 or a non-positive rate.
    bool prepare(double sampleRate, int32_t blockSize);
    // prepare() unless already prepared with these values, then the speaker
    // arrangement if given (while still suspended), resume, startProcess.
    bool start(double sampleRate, int32_t blockSize, SpeakerLayout* inputs = nullptr,
               SpeakerLayout* outputs = nullptr);
    void stop();  // stopProcess, suspend (only if started)
    bool isOpen() const { return opened_; }
    bool isRunning() const { return running_; }

    // Processing.  Refuses (returns false, calls nothing) a frame count above
    // the announced block size or below 0, before any block size was
    // announced, or when the plug-in offers no such routine.
    bool processReplacing(float** inputs, float** outputs, int32_t frames);
    bool processDoubleReplacing(double** inputs, double** outputs, int32_t frames);

    // Fields of the record.
    int32_t numInputs() const;
    int32_t numOutputs() const;
    int32_t numParams() const;
    int32_t numPrograms() const;
    int32_t flags() const;
    int32_t uniqueID() const;
    int32_t version() const;
    int32_t initialDelay() const;
    bool hasEditor() const { return (flags() & abi::kFlagHasEditor) != 0; }

    // Identity.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    int32_t vendorVersion();
    int32_t vstVersion();
    int32_t category();
    intptr_t canDo(const std::string& text);  // 1 yes, -1 no, 0 don't know

    // Parameters.  Index checks are the caller's: they go to the plug-in as given.
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);
    std::string paramName(int32_t index);
    std::string paramLabel(int32_t index);
    std::string paramDisplay(int32_t index);
    bool canBeAutomated(int32_t index);
    bool stringToParameter(int32_t index, const std::string& text);
    bool parameterProperties(int32_t index, abi::ParameterProperties& out);
    bool inputProperties(int32_t pin, abi::PinProperties& out);
    bool outputProperties(int32_t pin, abi::PinProperties& out);

    // Programs and state.
    int32_t getProgram();
    void setProgram(int32_t program);
    std::string programName();
    void setProgramName(const std::string& name);  // cut to 23 bytes
    bool programNameIndexed(int32_t program, std::string& name);
    bool getChunk(bool programOnly, std::vector<uint8_t>& data);
    bool setChunk(bool programOnly, const std::vector<uint8_t>& data);

    // Speaker arrangements.
    bool setSpeakerArrangement(SpeakerLayout& inputs, SpeakerLayout& outputs);
    bool getSpeakerArrangement(ArrangementInfo& inputs, ArrangementInfo& outputs);

    // Editor.  `parent` is the X11 window id of the host's window.
    bool editorRect(int& width, int& height);
    bool editorOpen(unsigned long parent);
    void editorIdle();
    void editorClose();

private:
    PluginInstance(abi::Effect* effect, HostCallback& host) : effect_(effect), host_(host) {}
    std::string text(int32_t opcode, int32_t index);

    abi::Effect* effect_;
    HostCallback& host_;
    int32_t blockSize_ = 0;
    double sampleRate_ = 0.0;
    bool prepared_ = false;
    bool opened_ = false;
    bool closed_ = false;
    bool running_ = false;
};

// Four-character code of an id, with anything unprintable shown as '.'.
std::string fourCC(int32_t id);
// Name of an abi::PlugCategory value ("effect", "spatializer", ...; "unknown" otherwise).
const char* categoryName(int32_t category);
// "hasEditor canReplacing ..." for the set bits; unnamed bits as 0x....
std::string flagNames(int32_t flags);

}  // namespace vsthost

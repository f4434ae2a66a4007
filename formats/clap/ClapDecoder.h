// The decoder as a CLAP plug-in: one instance maps the host's calls onto the
// engine, the parameter table and the editor.  The vtables the host sees are
// in ClapDecoder.cpp (audio, parameters, state, ports) and ClapGui.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ClapAbi.h"
#include "ClapSupport.h"
#include "DecoderEngine.h"
#include "Parameters.h"
#include "StateCodec.h"

namespace brisomel {
namespace clapformat {

class ClapEditorHost;

// The descriptor, built from the plug-in's identity record.
extern const clapabi::PluginDescriptor kDescriptor;

class ClapDecoder {
public:
    explicit ClapDecoder(const clapabi::Host* host);
    ~ClapDecoder();

    const clapabi::Plugin* plugin() const { return &plugin_; }
    static ClapDecoder* from(const clapabi::Plugin* plugin);

    // ---- what the editor's controller calls (main thread)
    void editBegin(int32_t index);
    void editValue(int32_t index, double setting);
    void editEnd(int32_t index);
    double setting(int32_t index) const { return engine_.setting(index); }

    const clapabi::HostServices& host() const { return services_; }
    ClapEditorHost*& editorSlot() { return gui_; }
    bool isActive() const { return active_.load(); }
    bool mainThread(const char* call) const;

    // The settings as a state, and a state's settings (the state codec's
    // rules); false, nothing changed, for a state the codec refuses.  A
    // loaded state applies as a whole at a block boundary.
    bool saveState(const clapabi::OutputStream* stream) const;
    bool loadState(const clapabi::InputStream* stream);

private:
    friend struct PluginCalls;

    bool init();
    bool activate(double rate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void stopProcessing();
    int32_t process(const clapabi::Process* process);
    void applyEvent(const clapabi::EventHeader* event);
    void applyInputEvents(const clapabi::InputEvents* in);
    void sendPending(const clapabi::OutputEvents* out);
    void queue(const clapabi::PendingEvent& event);
    void settingsChangedOnMain(bool conventionChanged);
    void askRestartIfDescriptionStale();
    void onMainThread();
    const void* extension(const char* id) const;

    clapabi::Plugin plugin_;
    const clapabi::Host* hostRecord_;
    clapabi::HostServices services_;
    DecoderEngine engine_;

    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    // The input convention the ambisonic description gives while active:
    // the one at activation.  A different one since asks the host for a
    // restart, once, and the description follows it at the next activation.
    std::atomic<int32_t> describedConvention_{0};
    std::atomic<bool> restartAsked_{false};
    std::atomic<bool> tellDescription_{false};  // on the main thread once inactive
    std::vector<float> silence_;  // the input when the host gives none (a piece of it)

    // Editor events on their way to the host; a value that did not fit is
    // marked and sent as its latest setting.
    clapabi::PendingEventQueue pending_;
    std::atomic<bool> lostValue_[kNumEngineParams];
    std::atomic<bool> lostAny_{false};

    ClapEditorHost* gui_ = nullptr;  // owned; made and freed in ClapGui.cpp
};

}  // namespace clapformat
}  // namespace brisomel

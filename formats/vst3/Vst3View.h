// The editor view: the shared PluginEditor embedded in the host's X11
// window, at the host's content scale, with its X events and idle ticks
// coming through the host's run loop (an event handler on the X connection's
// descriptor, and a timer); on Windows in the host's HWND, ticking on its
// window's own timer.
#pragma once

#include <atomic>
#include <memory>

#include "PluginEditor.h"
#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

class Controller;

class View final : public vst3::IPlugView,
                   public vst3::IPlugViewContentScaleSupport,
                   public vst3::IEventHandler,
                   public vst3::ITimerHandler {
public:
    // Idle ticks while open, in milliseconds.
    static constexpr uint64_t kTimerPeriod = 30;

    explicit View(Controller& controller);

    // FUnknown
    vst3::tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPlugView
    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float distance) override;
    vst3::tresult onKeyDown(vst3::TChar key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult onKeyUp(vst3::TChar key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool state) override;
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override;
    vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    vst3::tresult setContentScaleFactor(float factor) override;

    // IEventHandler / ITimerHandler: both run the editor's idle.
    void onFDIsSet(int fd) override;
    void onTimer() override;

    PluginEditor& editor() { return *editor_; }

private:
    ~View();
    void connectRunLoop();
    void disconnectRunLoop();
    vst3::ViewRect rect() const;

    std::atomic<uint32_t> references_{1};
    Controller& controller_;
    std::unique_ptr<PluginEditor> editor_;
    vst3::IPlugFrame* frame_ = nullptr;  // the host's, not counted (it outlives the view)
    vst3::IRunLoop* runLoop_ = nullptr;  // counted while registered
    int registeredFd_ = -1;
    bool timerRegistered_ = false;
};

}  // namespace brisomel::vst3format

// The editor of the LV2, CLAP and VST 3 builds: the three panels and ten
// controls every format has, the input-convention switch, and the response
// view in the centre, drawn at a scale from 1 to 3, fractional ones too.  Its
// knobs and switches are drawn at run time (ControlArt), so it reads no
// images.  It talks to its format only through a SettingsController, in
// real units; the format's adapter gives it the host's parent window (an X11
// window, a Windows HWND), calls idle() from the host's timer or run loop,
// and may wait on connectionFd() for window events.  On Windows the window
// ticks on a timer of its own, and the editor idles on it as well.
//
// The scale: the host's, when it gives one (setScale); else, in a window,
// the desktop's (GDK_SCALE, else the X server's Xft.dpi; on Windows the
// DPI of the parent window's monitor); else 1.
#pragma once

#include <cstdint>
#include <string>

#include "EditController.h"
#include "EditorPanels.h"
#include "ResponseView.h"
#include "SettingsController.h"
#include "vstgui.h"

namespace brisomel {

// Between the panels' controls, which speak normalised values, and a format,
// which speaks real units: the one conversion every newer format uses.  A
// control's value is the table's linear mapping of its setting (0 the
// minimum, a choice at its nearest index); a label shows the setting itself
// as the table writes it, not its control's rounding.
class SettingsGlue final : public EditController {
public:
    explicit SettingsGlue(SettingsController& settings);

    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float normalised) override;
    void endEdit(int32_t index) override;
    void displayText(int32_t index, float normalised, char* text, size_t size) override;
    float value(int32_t index) override;

    // The setting a control stands for: the one last read from the format
    // or sent to it.
    double setting(int32_t index) const;

private:
    SettingsController& settings_;
    double known_[kNumEngineParams];
    float knownValue_[kNumEngineParams];  // the control value of known_
};

class PluginEditor : private VSTGUI::VSTGUIEditorInterface {
public:
    static constexpr int32_t kBaseWidth = 600;
    static constexpr int32_t kBaseHeight = 600;

    explicit PluginEditor(SettingsController& controller);
    ~PluginEditor() override;
    PluginEditor(const PluginEditor&) = delete;
    PluginEditor& operator=(const PluginEditor&) = delete;

    // The scale the host asks for, 1 .. 3 (other positive values are
    // clamped); zero, a negative value or NaN withdraws it, so the desktop's
    // applies again.  Takes effect at the next open; an open editor is opened
    // again at the new size in the same parent.
    void setScale(double scale);
    // The open editor's scale; closed, the scale a window would open at.
    double scale() const;
    // The scale the host gave, or 0 when it gave none.
    double hostScale() const { return hostScale_; }
    // In pixels at scale().
    int width() const;
    int height() const;

    // Opens inside the host's parent window (an X11 window id, an HWND).
    // False, with nothing left behind, when no window can be made.
    bool open(uintptr_t parentWindow);
    // The same content with no window, drawn into an image (tests, tools).
    bool openOffscreen();
    void close();
    bool isOpen() const { return frame_ != nullptr; }
    // The X connection's descriptor while open in a window, else -1.
    int connectionFd() const;
    // Window events, values the host changed (read through the controller),
    // then one repaint of what changed.
    void idle();
    // The current image as a PNG (device pixels).
    bool writePNG(const std::string& path);

    // For tests and tools.
    VSTGUI::CFrame* frame() const { return frame_; }
    EditorPanels& panels() { return panels_; }
    ResponseView* responseView() const { return response_; }
    // Where the input-convention switch sits, in view units.
    static VSTGUI::CRect conventionSwitchRect();

private:
    // VSTGUIEditorInterface: the frame reports each gesture.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    bool idleOnWindowTimer() override;

    bool build(uintptr_t parent, bool offscreen);
    void settingShown(int32_t index, float value);
    // The scale a window opens at: the host's, else the desktop's (asked
    // once, and again for each new parent: the monitor it is on), else 1;
    // offscreen there is no desktop, only the host's.
    double windowScale(uintptr_t parent = 0) const;
    double offscreenScale() const { return hostScale_ > 0 ? hostScale_ : 1.0; }

    SettingsController& controller_;
    SettingsGlue glue_;
    EditorPanels panels_;
    double hostScale_ = 0;
    mutable double desktopScale_ = -1;  // not asked yet
    mutable uintptr_t scaleParent_ = 0;  // the parent it was asked for, 0 for none
    double openScale_ = 1.0;
    VSTGUI::CFrame* frame_ = nullptr;
    ResponseView* response_ = nullptr;
    ResponseSettings settings_;
    uintptr_t parent_ = 0;
    bool offscreen_ = false;
};

}  // namespace brisomel

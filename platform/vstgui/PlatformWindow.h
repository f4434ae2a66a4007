// The seam between the frame and a window system (one folder per system:
// x11/, win32/): a child window inside the host's parent window that feeds
// events to the frame and shows its image, and the scale the desktop asks
// windows to draw at.  The frame's image comes from the drawing back end
// that goes with the window system (PlatformImage.h).
#pragma once

#include <cstdint>
#include <memory>

#include "VSTGUIBase.h"

namespace VSTGUI {

class CFrame;

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // Takes every event waiting now and passes it to the frame; never waits.
    virtual void handleEvents() = 0;
    // Copies the area of the frame's image to the window.
    virtual void present(const CRect& area) = 0;
    virtual uintptr_t getWindowId() const = 0;
    // The descriptor a host's run loop can wait on for the window's events; -1 when none.
    virtual int getConnectionFd() const = 0;
};

// The window system the kit's windows embed in (one per build).  On Win32
// the windows tick on a timer of their own (CFrame::onWindowTimer); on X11
// they wait for the host's idle calls.
enum class WindowSystem { X11, Win32 };
WindowSystem windowSystem();

// A window inside parent showing the frame; null when there is no window
// system, parent is null or the parent is not a usable window.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent);

// Device pixels per view unit that the user's desktop asks applications to
// draw at, or 0 when it says nothing.  With a parent window, the scale of
// the monitor it is on where the system tells monitors apart.  On X11:
// GDK_SCALE from the environment, else the X server's Xft.dpi over 96; on
// Windows: the monitor's DPI over 96, as the parent window's thread sees it.
double getDesktopScale(void* parent = nullptr);

}  // namespace VSTGUI

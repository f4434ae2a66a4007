// The one seam between the frame and a window system: a child window inside
// the host's parent window that feeds events to the frame and shows its
// image, and the scale the desktop asks windows to draw at.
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
    virtual uint32_t getWindowId() const = 0;
    // The descriptor a host's run loop can wait on for the window's events; -1 when none.
    virtual int getConnectionFd() const = 0;
};

// A window inside parent showing the frame; null when there is no window
// system, parent is null or the parent is not a usable window.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent);

// Device pixels per view unit that the user's desktop asks applications to
// draw at, or 0 when it says nothing.  On X11: GDK_SCALE from the
// environment, else the X server's Xft.dpi over 96.
double getDesktopScale();

}  // namespace VSTGUI

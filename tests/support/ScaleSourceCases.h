// Which scale the newer formats' editor opens at in a window: the host's
// where it gives one, else GDK_SCALE, else the X server's Xft.dpi over 96,
// else 1.  The cases, for each format's GUI test to open its editor through
// that format's own host calls on an X server of the test's own that carries
// the case's resources.
#pragma once

#include "PrivateXServer.h"

namespace brisomel_test {

struct ScaleSourceCase {
    const char* what;
    double hostScale;       // what the host tells; 0: it tells nothing
    const char* gdkScale;   // GDK_SCALE; null: not set
    const char* resources;  // the server's resources; empty: none
    double expected;        // the scale the editor opens at
};

inline const ScaleSourceCase kScaleSourceCases[] = {
    {"nothing tells a scale", 0, nullptr, "", 1.0},
    {"the X server's Xft.dpi", 0, nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\n", 1.5},
    {"GDK_SCALE over Xft.dpi", 0, "2", "Xft.dpi:\t144\n", 2.0},
    {"a fractional GDK_SCALE", 0, "1.75", "", 1.75},
    {"the host over GDK_SCALE and Xft.dpi", 1.25, "2", "Xft.dpi:\t144\n", 1.25},
    {"the host's 1 over GDK_SCALE and Xft.dpi", 1.0, "2", "Xft.dpi:\t144\n", 1.0},
};

// The case's desktop for a scope: GDK_SCALE in this process's environment
// and the resources on the server (which DISPLAY names for the scope too).
class ScaleSourceDesktop {
public:
    ScaleSourceDesktop(PrivateXServer& server, const ScaleSourceCase& c)
        : display_("DISPLAY", server.display().c_str()), gdk_("GDK_SCALE", c.gdkScale) {
        ok_ = server.setResources(c.resources);
    }
    bool ok() const { return ok_; }

private:
    ScopedEnv display_;
    ScopedEnv gdk_;
    bool ok_ = false;
};

}  // namespace brisomel_test

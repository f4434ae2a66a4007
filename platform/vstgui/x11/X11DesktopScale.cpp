// The desktop's scale on X11, as GTK and Qt applications read it: GDK_SCALE
// when the environment sets it, else the X server's Xft.dpi resource (the
// RESOURCE_MANAGER property of the first screen's root window, where xrdb and
// the desktop's settings daemon write it and Xlib reads it) over the 96 dots
// per inch of scale 1.
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../PlatformWindow.h"

namespace VSTGUI {

namespace {

constexpr double kDpiAtScaleOne = 96.0;
constexpr uint32_t kMaxResourceBytes = 1 << 20;

// A positive finite number and nothing after it but blanks.
bool parsePositive(const char* text, double& value) {
    if (!text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(v) || !(v > 0)) return false;
    value = v;
    return true;
}

// The value of "Xft.dpi" in a resource database's text, or 0.
double xftDpiIn(const std::string& resources) {
    size_t at = 0;
    while (at < resources.size()) {
        size_t end = resources.find('\n', at);
        if (end == std::string::npos) end = resources.size();
        std::string line = resources.substr(at, end - at);
        at = end + 1;
        static const char kName[] = "Xft.dpi";
        if (line.compare(0, sizeof kName - 1, kName) != 0) continue;
        size_t p = sizeof kName - 1;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p >= line.size() || line[p] != ':') continue;
        ++p;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        double dpi = 0;
        if (parsePositive(line.c_str() + p, dpi)) return dpi;
    }
    return 0;
}

double serverDpi() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return 0;
    }
    const auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_screen_t* screen = roots.rem ? roots.data : nullptr;
    double dpi = 0;
    if (screen) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                             kMaxResourceBytes / 4),
            nullptr);
        if (reply) {
            if (reply->format == 8 && reply->type == XCB_ATOM_STRING) {
                const char* text = static_cast<const char*>(xcb_get_property_value(reply));
                dpi = xftDpiIn(std::string(text, static_cast<size_t>(xcb_get_property_value_length(reply))));
            }
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return dpi;
}

}  // namespace

double getDesktopScale() {
    double scale = 0;
    if (parsePositive(std::getenv("GDK_SCALE"), scale)) return scale;
    const double dpi = serverDpi();
    return dpi > 0 ? dpi / kDpiAtScaleOne : 0;
}

}  // namespace VSTGUI

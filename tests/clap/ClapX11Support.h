// Real X windows for the CLAP GUI tests: a window standing in for a host's,
// XTest clicks, the pixels read back, and waiting with a step.
#pragma once

// The test's own headers come before Xlib's, whose macros (None, Success, ...) would clash.
#include <gtest/gtest.h>

#include "ClapLoader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace clap_test {

using namespace std::chrono_literals;

// Each round runs the step first, so the check sees what that step did. The last done() after the
// deadline lets a slow final step still count. With a limit of 0 the step never runs and done() is
// asked once.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step,
             std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// A top-level window of the test's own, standing in for a host's.
class HostWindow {
public:
    HostWindow(int width, int height) : width_(width), height_(height) {
        // Up to five tries to connect. If all fail, display_ stays null and ok() gives false; ask
        // ok() before using the other methods, which need the connection.
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(display_, screen);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel, &a);
        XMapRaised(display_, window_);
        // Waits until the server has handled the create and map requests, so the window exists
        // there before another X connection is given its id.
        XSync(display_, False);
    }
    ~HostWindow() {
        if (!display_) return;
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ && window_; }
    Window window() const { return window_; }
    Display* display() const { return display_; }

    // Direct children only. Xlib allocates the list, so it is copied out and freed here; a failed
    // query and a childless window both give an empty vector.
    std::vector<Window> children(Window of) const {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (XQueryTree(display_, of, &root, &parent, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
    // IsViewable requires the child and all its ancestors to be mapped, so a child that exists but
    // is not shown does not count. An `of` of 0 means this window.
    bool hasViewableChild(Window of = 0) const {
        for (Window c : children(of ? of : window_)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, c, &attributes) && attributes.map_state == IsViewable) return true;
        }
        return false;
    }
    // x and y count from the corner of `over`, or of this window when it is 0. XTest moves the
    // real pointer in root coordinates, hence the translation, and the click goes to whatever
    // window lies there. XFlush only sends the requests, so the effect has to be waited for.
    void click(int x, int y, Window over = 0) const {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, over ? over : window_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    // The window's pixels, children included, as 0xRRGGBB.
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        if (!image) return out;
        out.resize(static_cast<size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                out[static_cast<size_t>(y) * width_ + x] = XGetPixel(image, x, y) & 0xFFFFFFu;
        XDestroyImage(image);
        return out;
    }
    // p must hold width_ * height_ values row by row, as pixels() gives them; the empty vector
    // pixels() returns on failure must not be passed here.
    bool writePNG(const std::vector<uint32_t>& p, const std::string& path) const {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
        unsigned char* data = cairo_image_surface_get_data(s);
        // Cairo may pad its rows, so a row starts at y * stride bytes, not at y * width_ pixels.
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = p[static_cast<size_t>(y) * width_ + x];
        cairo_surface_mark_dirty(s);
        const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_, height_;
};

// A macro because GTEST_SKIP returns from the function it stands in: in the test body it ends the
// test, in a helper it would end only the helper.
#define REQUIRE_DISPLAY()                                                                       \
    do {                                                                                       \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: scripts/test.sh runs these under Xvfb"; \
    } while (0)

// Where the controls sit, in the editor's 600 x 600 view units.
constexpr int kMsX = 95, kMsY = 535;      // the Mode switch's MS column
constexpr int kFumaX = 345, kFumaY = 80;  // the input-convention switch's FuMa side

// Whether the host saw begin, the value and end for `param`, in a row,
// all from process or all from flush.
inline bool hasEdits(const claphost::ClapPlugin& plugin, uint32_t param, double value, bool fromProcess) {
    // With fewer than three edits the loop never starts: for 2 edits, 0 + 2 < 2 is false. The
    // three must be neighbours, so Begin, Value, Value, End does not match.
    const std::vector<claphost::Edit> edits = plugin.edits();
    for (std::size_t i = 0; i + 2 < edits.size(); ++i) {
        const claphost::Edit& a = edits[i];
        const claphost::Edit& b = edits[i + 1];
        const claphost::Edit& c = edits[i + 2];
        if (a.kind == claphost::Edit::Kind::Begin && a.param == param && b.kind == claphost::Edit::Kind::Value &&
            b.param == param && b.value == value && c.kind == claphost::Edit::Kind::End && c.param == param &&
            a.fromProcess == fromProcess && b.fromProcess == fromProcess && c.fromProcess == fromProcess)
            return true;
    }
    return false;
}

}  // namespace clap_test

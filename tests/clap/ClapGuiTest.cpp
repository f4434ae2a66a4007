// The CLAP GUI in real X windows under Xvfb, driven by real X input (XTest):
// the module through its clap_entry in a window this test owns, served by
// the host's timer and descriptor support, and brisomel-host's editor
// command.  A click reaches the host as gesture begin, value and gesture end.
// The test's own headers come before Xlib's, whose macros (None, Success, ...) would clash.
#include "ClapTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace clap_test;
using namespace std::chrono_literals;

namespace {

bool waitFor(const std::function<bool()>& done, const std::function<void()>& step,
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
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(display_, screen);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel, &a);
        XMapRaised(display_, window_);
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
    bool hasViewableChild(Window of = 0) const {
        for (Window c : children(of ? of : window_)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, c, &attributes) && attributes.map_state == IsViewable) return true;
        }
        return false;
    }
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
    bool writePNG(const std::vector<uint32_t>& p, const std::string& path) const {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
        unsigned char* data = cairo_image_surface_get_data(s);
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

#define REQUIRE_DISPLAY()                                                                       \
    do {                                                                                       \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: scripts/test.sh runs these under Xvfb"; \
    } while (0)

// Where the controls sit, in the editor's 600 x 600 view units.
constexpr int kMsX = 95, kMsY = 535;           // the Mode switch's MS column
constexpr int kFumaX = 345, kFumaY = 80;       // the input-convention switch's FuMa side

bool hasEdits(const claphost::ClapPlugin& plugin, uint32_t param, double value, bool fromProcess) {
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

TEST(ClapGui, OpensInTheHostsWindowServedByItsTimerAndDescriptor) {
    REQUIRE_DISPLAY();
    HostWindow host(600, 600);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->hasGui());
    std::string error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(plugin->guiSize(w, h));
    EXPECT_EQ(w, 600u);
    EXPECT_EQ(h, 600u);
    EXPECT_EQ(plugin->timerCount(), 1);
    EXPECT_EQ(plugin->fdCount(), 1);
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));
    for (int i = 0; i < 20; ++i) plugin->idle(10);
    XSync(host.display(), False);
    const std::vector<uint32_t> p = host.pixels();
    ASSERT_EQ(p.size(), 600u * 600u);
    ASSERT_TRUE(host.writePNG(p, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/clap-editor.png"));
    // Drawn: mostly the white background, and a good deal that is not.
    int white = 0;
    for (uint32_t v : p) white += v == 0xFFFFFFu;
    EXPECT_GT(white, 600 * 600 / 3);
    EXPECT_LT(white, 600 * 600 - 20000);
    plugin->closeGui();
    EXPECT_EQ(plugin->timerCount(), 0);
    EXPECT_EQ(plugin->fdCount(), 0);
    XSync(host.display(), False);
    EXPECT_FALSE(host.hasViewableChild());
}

TEST(ClapGui, AtScaleTwoItReportsTwiceTheSize) {
    REQUIRE_DISPLAY();
    HostWindow host(1200, 1200);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->openGui(host.window(), 2.0, error)) << error;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(plugin->guiSize(w, h));
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 1200u);
    // A click at twice the coordinates hits the same control.
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));
    for (int i = 0; i < 5; ++i) plugin->idle(10);
    host.click(2 * kMsX, 2 * kMsY);
    EXPECT_TRUE(waitFor([&] { return hasEdits(*plugin, kMode, 1.0, false); }, [&] { plugin->idle(10); }));
}

// A new scale while open: the editor opens again at twice the size, asks the
// host's window to follow, and is still served by one descriptor.
TEST(ClapGui, ANewScaleWhileOpenAsksTheHostToResize) {
    REQUIRE_DISPLAY();
    HostWindow host(1200, 1200);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    ASSERT_TRUE(plugin->setGuiScale(2.0));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(plugin->guiSize(w, h));
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 1200u);
    plugin->requestedSize(w, h);
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 1200u);
    EXPECT_EQ(plugin->fdCount(), 1);
    EXPECT_FALSE(plugin->setGuiScale(4.0));
    EXPECT_FALSE(plugin->setGuiScale(std::nan("")));
    ASSERT_TRUE(plugin->guiSize(w, h));
    EXPECT_EQ(w, 1200u);
}

TEST(ClapGui, AClickReachesTheHostThroughFlushWhenNotProcessing) {
    REQUIRE_DISPLAY();
    HostWindow host(600, 600);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));
    for (int i = 0; i < 5; ++i) plugin->idle(10);
    host.click(kMsX, kMsY);
    ASSERT_TRUE(waitFor([&] { return hasEdits(*plugin, kMode, 1.0, false); }, [&] { plugin->idle(10); }))
        << plugin->edits().size() << " edits";
    EXPECT_GT(plugin->flushRequests(), 0);
    double v = 0;
    ASSERT_TRUE(plugin->value(plugin->indexOf(kMode), v));
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(plugin->threadViolations(), 0);
}

TEST(ClapGui, AClickReachesTheHostFromProcessWhileProcessing) {
    REQUIRE_DISPLAY();
    HostWindow host(600, 600);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 64, error)) << error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));
    for (int i = 0; i < 5; ++i) plugin->idle(10);
    const int before = plugin->flushRequests();
    host.click(kFumaX, kFumaY);
    ASSERT_TRUE(waitFor([&] { return hasEdits(*plugin, kInputConvention, 1.0, true); },
                        [&] {
                            plugin->idle(5);
                            plugin->process(nullptr, nullptr, 64);
                        }))
        << plugin->edits().size() << " edits";
    EXPECT_EQ(plugin->flushRequests(), before);  // while processing, no flush is asked for
    clapwire::ambisonic_config_t config{};
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 0u);  // FuMa now
}

TEST(ClapGui, AHostWithoutTimersGetsAClearRefusal) {
    claphost::HostOffers offers;
    offers.timer = false;
    std::string error;
    auto plugin = claphost::ClapPlugin::load(BRISOMEL_CLAP_MODULE, error, "", offers);
    ASSERT_TRUE(plugin) << error;
    EXPECT_TRUE(plugin->hasGui());  // the GUI exists; this host cannot drive it
    EXPECT_FALSE(plugin->openGui(1, 1.0, error));
    bool said = false;
    for (const std::string& line : plugin->logLines()) said |= line.find("timer") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(ClapGui, GuiCallsFromAnotherThreadAreRefused) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    bool opened = true;
    std::thread other([&] {
        std::string error;
        opened = plugin->openGui(1, 1.0, error);
    });
    other.join();
    EXPECT_FALSE(opened);
    bool said = false;
    for (const std::string& line : plugin->logLines()) said |= line.find("main thread") != std::string::npos;
    EXPECT_TRUE(said);
}

// brisomel-host editor opens the CLAP GUI in its X11 window; real clicks
// reach the host as begin, value and end, and it prints them.
TEST(ClapHostEditorCommand, RealClicksReachTheHost) {
    REQUIRE_DISPLAY();
    const std::string png = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/clap-host-editor.png";
    std::remove(png.c_str());
    const std::string command = std::string(BRISOMEL_HOST_PROGRAM) + " editor " + BRISOMEL_CLAP_MODULE +
                                " --seconds 3 --set Rotate=0.75 --print-params --snapshot " + png;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[512];
    ASSERT_NE(fgets(line, sizeof line, out), nullptr);
    unsigned long id = 0;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line, "editor window 0x%lx %dx%d", &id, &w, &h), 3) << line;
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 600);
    {
        HostWindow probe(1, 1);  // only for its connection
        ASSERT_TRUE(probe.ok());
        ASSERT_TRUE(waitFor([&] { return probe.hasViewableChild(static_cast<Window>(id)); }, nullptr));
        std::this_thread::sleep_for(200ms);
        probe.click(kMsX, kMsY, static_cast<Window>(id));
        std::this_thread::sleep_for(100ms);
        probe.click(kFumaX, kFumaY, static_cast<Window>(id));
    }
    std::string rest;
    while (fgets(line, sizeof line, out)) rest += line;
    EXPECT_EQ(pclose(out), 0);
    EXPECT_NE(rest.find("begin edit 0\nautomate 0 1\nend edit 0\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("begin edit 10\nautomate 10 1\nend edit 10\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 0 \"Mode\" 1 \"MS\""), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 3 \"Rotate\" 0.75 \"90.0\xC2\xB0\""), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 10 \"Input Convention\" 1 \"FuMa\""), std::string::npos) << rest;
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(shot), 600);
    EXPECT_EQ(cairo_image_surface_get_height(shot), 600);
    cairo_surface_destroy(shot);
}

}  // namespace

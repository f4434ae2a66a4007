// The CLAP GUI in real X windows under Xvfb, driven by real X input (XTest):
// the module through its clap_entry in a window this test owns, served by
// the host's timer and descriptor support, and brisomel-host's editor
// command.  A click reaches the host as gesture begin, value and gesture end.

// The test's own headers come before Xlib's, whose macros (None, Success, ...) would clash.
#include "ClapTestSupport.h"
#include "EditorCommand.h"
#include "ClapX11Support.h"
#include "ScaleSourceCases.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace clap_test;
using namespace std::chrono_literals;

namespace {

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
    // The window's first events (expose, map) come through the descriptor,
    // and the 30 ms timer fires (the loop's polls may end early on events,
    // so it runs until the timer has fired, not for a count of turns).
    EXPECT_TRUE(waitFor([&] { return plugin->timerCallbacks() > 0; }, [&] { plugin->idle(10); }));
    EXPECT_GT(plugin->fdCallbacks(), 0);
    XSync(host.display(), False);
    const std::vector<uint32_t> p = host.pixels();
    ASSERT_EQ(p.size(), 600u * 600u);
    ASSERT_TRUE(host.writePNG(p, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/clap-editor.png"));
    // Drawn: mostly the white background, and a good deal that is not.
    int white = 0;
    for (uint32_t v : p) white += v == 0xFFFFFFu;
    EXPECT_GT(white, 600 * 600 / 3);
    EXPECT_LT(white, 600 * 600 - 20000);
    // The knobs are drawn: the Rotate knob is shaded art
    // of many colours, not a blank square.
    std::set<uint32_t> knob;
    for (int y = 52; y < 108; ++y)
        for (int x = 52; x < 108; ++x) knob.insert(p[static_cast<size_t>(y) * 600 + x]);
    EXPECT_GT(knob.size(), 50u);
    plugin->closeGui();
    EXPECT_EQ(plugin->timerCount(), 0);
    EXPECT_EQ(plugin->fdCount(), 0);
    XSync(host.display(), False);
    EXPECT_FALSE(host.hasViewableChild());
}

// Opened and closed many times, at changing scales, in one window and one
// instance: every descriptor and timer is given back each time.
TEST(ClapGui, OpenAndCloseManyTimes) {
    REQUIRE_DISPLAY();
    HostWindow host(1200, 1200);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    for (int cycle = 0; cycle < 40; ++cycle) {
        std::string error;
        const double scale = 1.0 + (cycle % 3) * 0.5;
        ASSERT_TRUE(plugin->openGui(host.window(), scale, error)) << "cycle " << cycle << ": " << error;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(plugin->guiSize(w, h));
        EXPECT_EQ(w, static_cast<uint32_t>(600 * scale)) << cycle;
        EXPECT_EQ(plugin->timerCount(), 1);
        EXPECT_EQ(plugin->fdCount(), 1);
        plugin->idle(0);
        plugin->closeGui();
        ASSERT_EQ(plugin->timerCount(), 0) << cycle;
        ASSERT_EQ(plugin->fdCount(), 0) << cycle;
    }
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

// The scale the GUI opens at: the host's set_scale (before the window, or
// after it for the host's 1) over GDK_SCALE over the X server's Xft.dpi, on
// an X server of the test's own; the size it reports and its window agree.
TEST(ClapGui, TheHostsScaleWinsOverGdkScaleOverXftDpi) {
    brisomel_test::PrivateXServer server(1280, 1280);
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    for (const auto& c : brisomel_test::kScaleSourceCases) {
        brisomel_test::ScaleSourceDesktop desktop(server, c);
        ASSERT_TRUE(desktop.ok()) << c.what;
        const int size = static_cast<int>(std::lround(600 * c.expected));
        HostWindow host(size, size);
        ASSERT_TRUE(host.ok()) << c.what;
        auto plugin = loadModule();
        ASSERT_TRUE(plugin);
        std::string error;
        // A host that tells 1 says so with set_scale; openGui leaves 1 unsaid.
        ASSERT_TRUE(plugin->openGui(host.window(), c.hostScale > 0 ? c.hostScale : 1.0, error)) << error;
        if (c.hostScale == 1.0) {
            ASSERT_TRUE(plugin->setGuiScale(1.0)) << c.what;
        }
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(plugin->guiSize(w, h));
        EXPECT_EQ(w, static_cast<uint32_t>(size)) << c.what;
        EXPECT_EQ(h, static_cast<uint32_t>(size)) << c.what;
        XSync(host.display(), False);
        const std::vector<Window> children = host.children(host.window());
        ASSERT_EQ(children.size(), 1u) << c.what;
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(host.display(), children[0], &a));
        EXPECT_EQ(a.width, size) << c.what;
        EXPECT_EQ(a.height, size) << c.what;
        plugin->closeGui();
    }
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
    // Active, the description stays the activation's and a restart is asked
    // for; inactive, it is FuMa.
    clapwire::ambisonic_config_t config{};
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 1u);
    EXPECT_EQ(plugin->restartRequests(), 1);
    plugin->closeGui();
    plugin->deactivate();
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 0u);  // FuMa now
}

// Without descriptor support the timer serves the window alone: a click
// still arrives.
TEST(ClapGui, AHostWithTimersOnlyStillServesTheEditor) {
    REQUIRE_DISPLAY();
    HostWindow host(600, 600);
    ASSERT_TRUE(host.ok());
    claphost::HostOffers offers;
    offers.posixFd = false;
    std::string error;
    auto plugin = claphost::ClapPlugin::load(BRISOMEL_CLAP_MODULE, error, "", offers);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    EXPECT_EQ(plugin->fdCount(), 0);
    EXPECT_EQ(plugin->timerCount(), 1);
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));
    for (int i = 0; i < 5; ++i) plugin->idle(10);
    host.click(kMsX, kMsY);
    EXPECT_TRUE(waitFor([&] { return hasEdits(*plugin, kMode, 1.0, false); }, [&] { plugin->idle(10); }));
    EXPECT_EQ(plugin->fdCallbacks(), 0);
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
    brisomel_test::EditorCommand editor({BRISOMEL_HOST_PROGRAM, "editor", BRISOMEL_CLAP_MODULE, "--seconds", "3",
                                         "--set", "Rotate=0.75", "--print-params", "--snapshot", png});
    ASSERT_TRUE(editor.opened()) << editor.firstLine();
    EXPECT_EQ(editor.width(), 600);
    EXPECT_EQ(editor.height(), 600);
    const unsigned long id = editor.window();
    {
        HostWindow probe(1, 1);  // only for its connection
        ASSERT_TRUE(probe.ok());
        ASSERT_TRUE(waitFor([&] { return probe.hasViewableChild(static_cast<Window>(id)); }, nullptr));
        std::this_thread::sleep_for(200ms);
        probe.click(kMsX, kMsY, static_cast<Window>(id));
        std::this_thread::sleep_for(100ms);
        probe.click(kFumaX, kFumaY, static_cast<Window>(id));
    }
    const brisomel_test::ChildResult finished = editor.finish();
    EXPECT_TRUE(finished.exited && finished.status == 0) << finished.err;
    const std::string& rest = finished.out;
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

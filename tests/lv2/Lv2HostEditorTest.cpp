// brisomel-host editor with the LV2 build under Xvfb: the X11 UI opens in
// the host's window through ui:parent, sizes it through ui:resize and is
// idled through its idle interface; its snapshot is the CLAP build's editor
// pixel for pixel at the same settings, and real clicks reach the host as
// touches and port writes that --print-params shows.
#include <gtest/gtest.h>

#include "EditorCommand.h"
#include "HostTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;
using namespace std::chrono_literals;

namespace {

// Both tests run the host program as a separate process and judge it by what it leaves behind. The
// first has it save one snapshot per plug-in format and compares the pixels. The second clicks in
// the open editor over an X connection of its own, then reads the printed output once the program
// has ended. There the order matters: the window must be known before the clicks, and both clicks
// must land within the three seconds the editor stays open.
const std::string kBundle = std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2";

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in, which
// has to be the test itself.
#define REQUIRE_DISPLAY()                                                                      \
    do {                                                                                        \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/test.sh runs one)"; \
    } while (0)

struct Picture {
    int width = 0, height = 0;
    // Row after row without padding, so in two pictures of equal size the same index is the same
    // point.
    std::vector<uint32_t> pixels;  // RGB, 0x00RRGGBB
};

bool readPng(const std::string& path, Picture& picture) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns a surface object even when reading fails, so it is destroyed on this path too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    picture.width = cairo_image_surface_get_width(s);
    picture.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    picture.pixels.clear();
    // Rows are stride bytes apart, which may be more than width * 4. The mask drops the top byte,
    // alpha or unused: 0xff102030 becomes 0x102030.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffffu);
    cairo_surface_destroy(s);
    return true;
}

TEST(Lv2HostEditor, SnapshotIsTheClapEditorsAtTheSameSettings) {
    REQUIRE_DISPLAY();
    ScratchDir dir;
    // The two escaped bytes are the degree sign in UTF-8.
    const std::vector<std::string> settings{"--set", "Rotate=90\xC2\xB0", "--set", "Zoom Method=Push", "--set-text",
                                            "Zoom=40", "--set", "Mode=MS"};
    std::vector<Picture> shots;
    for (const std::string& plugin : {kBundle, std::string(BRISOMEL_CLAP_BUNDLE)}) {
        const std::string png = dir.path("shot" + std::to_string(shots.size()) + ".png");
        std::vector<std::string> args{"editor", plugin, "--snapshot", png};
        args.insert(args.end(), settings.begin(), settings.end());
        const RunResult r = runHost(args, 60);
        ASSERT_EQ(r.status, 0) << plugin << ": " << r.err << r.out;
        EXPECT_NE(r.out.find(" 600x600\n"), std::string::npos) << r.out;
        Picture p;
        ASSERT_TRUE(readPng(png, p)) << png;
        shots.push_back(p);
    }
    // The sizes are asserted first because the loop below indexes both pictures with the first
    // one's length, 360000 pixels.
    ASSERT_EQ(shots[0].width, 600);
    ASSERT_EQ(shots[0].height, 600);
    ASSERT_EQ(shots[1].width, shots[0].width);
    ASSERT_EQ(shots[1].height, shots[0].height);
    long differing = 0;
    for (std::size_t i = 0; i < shots[0].pixels.size(); ++i) differing += shots[0].pixels[i] != shots[1].pixels[i];
    EXPECT_EQ(differing, 0) << "pixels that differ between the LV2 UI and the CLAP editor";
    // The editor drew itself, not the window's black background.
    long black = 0;
    // Two editors that both drew nothing would also be equal, so fewer than 36000 of the 360000
    // pixels may be black.
    for (uint32_t p : shots[0].pixels) black += p == 0;
    EXPECT_LT(black, static_cast<long>(shots[0].pixels.size() / 10));
}

// A real click (XTest) at a point of the host's window, once the UI is mapped in it.
bool clickWhenShown(unsigned long window, int x, int y) {
    Display* display = nullptr;
    for (int attempt = 0; attempt < 5 && !display; ++attempt) display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool shown = false;
    // Waits about 5 seconds at most, 500 tries 10 ms apart, for a direct child that is viewable,
    // meaning that it and its ancestors are mapped.
    for (int tries = 0; tries < 500 && !shown; ++tries) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) shown = true;
            }
            if (children) XFree(children);
        }
        if (!shown) std::this_thread::sleep_for(10ms);
    }
    if (shown) {
        // A viewable window may not be handling input yet, so it gets a moment more.
        std::this_thread::sleep_for(200ms);
        int sx = 0, sy = 0;
        Window child = 0;
        // XTest moves the pointer in root coordinates: with the window at (100, 50), the point
        // (95, 535) becomes (195, 585).
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &sx, &sy, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), sx, sy, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        // The release follows the press after 20 ms.
        XTestFakeButtonEvent(display, 1, False, 20);
        // Makes sure the server has taken the events before the connection closes.
        XSync(display, False);
    }
    XCloseDisplay(display);
    // True says the click was sent, not that the editor acted on it; the caller has to check that
    // in the host's output.
    return shown;
}

TEST(Lv2HostEditor, RealClicksReachTheHostAsTouchesAndPortWrites) {
    REQUIRE_DISPLAY();
    brisomel_test::EditorCommand editor(
        {hostProgram(), "editor", kBundle, "--seconds", "3", "--set", "Rotate=90\xC2\xB0", "--print-params"});
    ASSERT_TRUE(editor.opened()) << editor.firstLine();
    EXPECT_EQ(editor.width(), 600);
    EXPECT_EQ(editor.height(), 600);
    EXPECT_TRUE(clickWhenShown(editor.window(), 95, 535));  // the Mode switch's MS column
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(clickWhenShown(editor.window(), 345, 80));  // the input convention's FuMa side
    const brisomel_test::ChildResult r = editor.finish();
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    // One search for all three lines also proves their order, with nothing printed between them.
    EXPECT_NE(r.out.find("begin edit 0\nautomate 0 1\nend edit 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("begin edit 10\nautomate 10 1\nend edit 10\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parameter 0 \"Mode\" 1 \"MS\"\n"), std::string::npos) << r.out;
    // Rotate runs from -180 to 180, so 90 degrees is (90 + 180) / 360 = 0.75; the clicks have left
    // it alone.
    EXPECT_NE(r.out.find("parameter 3 \"Rotate\" 0.75 \"90 deg\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parameter 10 \"Input Convention\" 1 \"FuMa\"\n"), std::string::npos) << r.out;
}

}  // namespace

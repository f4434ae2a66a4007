// The VST 3 editor view in real X windows under Xvfb (label x11): through
// the host's own loader in this process (run loop, scale, gestures), and
// through `brisomel-host editor` as a user runs it (snapshot and a click).
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "ScaleSourceCases.h"
#include "Vst3Plugin.h"

// After gtest: X11 defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vst3host::EditRecord;

namespace {

// The in-process tests load the bundle at this path themselves; the last test hands the same path
// to a separate host process.
const std::string kBundle = BRISOMEL_VST3_BUNDLE;

// Polls `done` about every 10 ms until it holds or `limit` has passed. `step` runs before each
// check on the calling thread, which is how the tests keep an in-process editor's run loop moving
// while they wait; pass an empty function when another process does that work.
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step,
             std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

// The test's own X connection, separate from the one the editor uses, with one parent window for a
// view to be embedded in. It owns both, hence no copying: a second copy would close the same
// connection again. Call makeWindow once per Screen, because only the latest window id is kept for
// the destructor. Close the editor before the Screen goes, since X destroys a window's children
// along with it.
class Screen {
public:
    Screen() {
        // Up to five tries, stopping at the first that connects. If all fail the pointer stays
        // null, and the other methods use it unchecked, so each test asserts display() first.
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
    }
    ~Screen() {
        if (window_) XDestroyWindow(display_, window_);
        if (display_) XCloseDisplay(display_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    Display* display() const { return display_; }
    Window makeWindow(int width, int height) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, unsigned(width), unsigned(height),
                                      0, 0, 0);
        XMapRaised(display_, window_);
        // Waits until the server has processed the creation. The id is about to be used over
        // another connection, whose requests could otherwise arrive before the window exists.
        XSync(display_, False);
        return window_;
    }
    std::vector<Window> children(Window of) const {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        XSync(display_, False);
        // A failed query gives an empty vector. For a window without children Xlib returns a null
        // list and a count of 0, which assigns nothing and must not be freed.
        if (XQueryTree(display_, of, &root, &parent, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
    bool viewable(Window w) const {
        XWindowAttributes a{};
        // IsViewable is stricter than mapped: every ancestor must be mapped too. A mapped child in
        // an unmapped parent reports IsUnviewable.
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }
    void size(Window w, int& width, int& height) const {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        width = a.width;
        height = a.height;
    }
    void click(Window over, int x, int y) const {
        int rootX = 0, rootY = 0;
        Window child = 0;
        // XTest moves the pointer in root coordinates, so the point inside the window is
        // translated first. The motion must come before the button events, because the press goes
        // to whatever lies under the pointer at that moment. The flush sends the events without
        // waiting for any effect, so callers follow a click with waitFor or wait for the host to
        // end.
        XTranslateCoordinates(display_, over, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    // Colours seen on a grid over the window, as a check that something was drawn.
    size_t colours(Window w, int width, int height) const {
        // X refuses to read a window that is not viewable, so wait for viewable() before calling
        // this.
        XImage* image = XGetImage(display_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::set<unsigned long> seen;
        // Samples every fourth pixel both ways: 150 x 150 points for a 600 x 600 window. The mask
        // keeps the low 24 bits, so differing bits above them cannot make one colour count as two.
        for (int y = 0; y < height; y += 4)
            for (int x = 0; x < width; x += 4) seen.insert(XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return seen.size();
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// A macro rather than a function because GTEST_SKIP returns from the function it stands in, and
// that has to be the test body.
#define REQUIRE_DISPLAY()                                            \
    do {                                                             \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display"; \
    } while (0)

// The edits of one parameter, in order, as "b", "p<value>", "e".
std::string gestures(const std::vector<EditRecord>& edits, uint32_t id) {
    std::string out;
    for (const auto& e : edits) {
        if (e.id != id) continue;
        if (e.kind == EditRecord::Kind::Begin) out += "b ";
        // to_string writes six decimals and the first three characters are kept, so 1.0 gives
        // "1.000000" and then "p1.0", while 0.25 is cut to "p0.2". A full click on a switch
        // therefore reads "b p1.0 e ", trailing space included.
        if (e.kind == EditRecord::Kind::Perform) out += "p" + std::to_string(e.value).substr(0, 3) + " ";
        if (e.kind == EditRecord::Kind::End) out += "e ";
    }
    return out;
}

TEST(Vst3EditorInWindow, OpensWithTheRunLoopAndAClickIsAGestureToTheHost) {
    REQUIRE_DISPLAY();
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(kBundle, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->hasEditor());
    Screen screen;
    ASSERT_TRUE(screen.display());
    const Window parent = screen.makeWindow(600, 600);
    ASSERT_TRUE(plugin->openEditor(parent, error)) << error;
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(plugin->runLoopHandlers(), 2) << "the X connection's descriptor and a timer";

    Window child = 0;
    // The child's id is taken once it is viewable, as reading its pixels and clicking it both
    // depend on that.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto kids = screen.children(parent);
            if (kids.size() != 1 || !screen.viewable(kids[0])) return false;
            child = kids[0];
            return true;
        },
        [&] { plugin->idleEditor(); }));
    int w = 0, h = 0;
    screen.size(child, w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 600);
    // A window filled with one colour would count 1, so more than 20 shows that real content has
    // been painted.
    ASSERT_TRUE(waitFor([&] { return screen.colours(child, w, h) > 20; }, [&] { plugin->idleEditor(); }));

    // The right column of the input-convention switch: FuMa.
    screen.click(child, 345, 80);
    // The whole string must match: a missing end or a second gesture keeps it unequal, and the
    // wait then runs out and prints what was recorded.
    ASSERT_TRUE(waitFor([&] { return gestures(plugin->edits(), 10) == "b p1.0 e "; }, [&] { plugin->idleEditor(); }))
        << gestures(plugin->edits(), 10);
    EXPECT_EQ(plugin->parameterValue(10), 1.0) << "the controller keeps the user's value";
    EXPECT_EQ(plugin->parameterDisplay(10), "FuMa");

    // The host changes a value: the editor follows with no gesture of its own.
    plugin->clearEdits();
    // The click's records were cleared just before, so anything found below would come from this
    // change. The value differs from the parameter's default of 0.5, which gives the editor
    // something to follow.
    ASSERT_TRUE(plugin->setParameter(3, 0.25));
    // The absence of an edit cannot be waited for, so the editor gets ten idle rounds, roughly 100
    // ms, in which a wrong gesture could show up.
    for (int i = 0; i < 10; ++i) {
        plugin->idleEditor();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(plugin->edits().empty());

    plugin->closeEditor();
    EXPECT_EQ(plugin->runLoopHandlers(), 0) << "everything unregistered when the view is removed";
    EXPECT_TRUE(screen.children(parent).empty());
}

TEST(Vst3EditorInWindow, AtContentScaleTwoTheViewIsTwiceTheSize) {
    REQUIRE_DISPLAY();
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(kBundle, error);
    ASSERT_TRUE(plugin) << error;
    // Set before opening, so the view starts out at 600 * 2 = 1200 and needs no resize.
    plugin->setEditorScale(2.0);
    Screen screen;
    ASSERT_TRUE(screen.display());
    const Window parent = screen.makeWindow(1200, 1200);
    ASSERT_TRUE(plugin->openEditor(parent, error)) << error;
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 1200);
    Window child = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto kids = screen.children(parent);
            if (kids.size() != 1 || !screen.viewable(kids[0])) return false;
            child = kids[0];
            return true;
        },
        [&] { plugin->idleEditor(); }));
    // The MS column of Mode, at twice the coordinates.
    screen.click(child, 2 * 95, 2 * 540);
    ASSERT_TRUE(waitFor([&] { return gestures(plugin->edits(), 0) == "b p1.0 e "; }, [&] { plugin->idleEditor(); }))
        << gestures(plugin->edits(), 0);
    plugin->closeEditor();
}

// The scale the view opens at: the host's content scale over GDK_SCALE over
// the X server's Xft.dpi, on an X server of the test's own; the size the
// view reports and its window agree.
TEST(Vst3EditorInWindow, TheHostsContentScaleWinsOverGdkScaleOverXftDpi) {
    // With a server of its own this test does not need DISPLAY to be set beforehand, so it has no
    // REQUIRE_DISPLAY.
    brisomel_test::PrivateXServer server(1280, 1280);
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    for (const auto& c : brisomel_test::kScaleSourceCases) {
        // Declared first in the round: the case's settings are in place before the plug-in and its
        // view open, and are destroyed last, after the Screen and the plug-in.
        brisomel_test::ScaleSourceDesktop desktop(server, c);
        ASSERT_TRUE(desktop.ok()) << c.what;
        std::string error;
        auto plugin = vst3host::Vst3Plugin::open(kBundle, error);
        ASSERT_TRUE(plugin) << error;
        plugin->setEditorScale(c.hostScale);  // 0: the host tells none
        // The 600-pixel base size rounded to the nearest pixel; a scale of 1.25 would give 750.
        const int size = static_cast<int>(std::lround(600 * c.expected));
        Screen screen;
        ASSERT_TRUE(screen.display());
        const Window parent = screen.makeWindow(size, size);
        ASSERT_TRUE(plugin->openEditor(parent, error)) << error;
        int width = 0, height = 0;
        ASSERT_TRUE(plugin->editorSize(width, height));
        EXPECT_EQ(width, size) << c.what;
        EXPECT_EQ(height, size) << c.what;
        // Checked with no waiting and no idle step: the child must exist at its final size as soon
        // as openEditor returns.
        const auto kids = screen.children(parent);
        ASSERT_EQ(kids.size(), 1u) << c.what;
        screen.size(kids[0], width, height);
        EXPECT_EQ(width, size) << c.what;
        EXPECT_EQ(height, size) << c.what;
        plugin->closeEditor();
    }
}

// Hosts probe for an editor by making a view and dropping it, and open and
// close the same plug-in's editor many times: every view opens and leaves
// nothing registered or mapped behind.
TEST(Vst3EditorInWindow, OpeningAndClosingAgainLeavesNothingBehind) {
    REQUIRE_DISPLAY();
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(kBundle, error);
    ASSERT_TRUE(plugin) << error;
    Screen screen;
    ASSERT_TRUE(screen.display());
    const Window parent = screen.makeWindow(600, 600);
    // The same plug-in instance and parent window serve all five rounds, so a handler or child
    // left by one round would show in the counts.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(plugin->hasEditor());
        ASSERT_TRUE(plugin->openEditor(parent, error)) << error << " (round " << round << ")";
        EXPECT_EQ(plugin->runLoopHandlers(), 2) << "round " << round;
        ASSERT_TRUE(waitFor([&] { return screen.children(parent).size() == 1; }, [&] { plugin->idleEditor(); }))
            << "round " << round;
        plugin->closeEditor();
        EXPECT_EQ(plugin->runLoopHandlers(), 0) << "round " << round;
        EXPECT_TRUE(screen.children(parent).empty()) << "round " << round;
    }
}

// A host that changes the scale of an open view: the editor opens again at
// the new size, asks the frame for the room, and stays on the run loop.
TEST(Vst3EditorInWindow, AScaleChangeWhileOpenResizesThroughTheFrame) {
    REQUIRE_DISPLAY();
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(kBundle, error);
    ASSERT_TRUE(plugin) << error;
    Screen screen;
    ASSERT_TRUE(screen.display());
    const Window parent = screen.makeWindow(1200, 1200);
    ASSERT_TRUE(plugin->openEditor(parent, error)) << error;
    // Called after openEditor, unlike in the tests above, so the open view has to change from 600
    // to 1200.
    plugin->setEditorScale(2.0);
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 1200);
    EXPECT_EQ(plugin->editorResizeRequests(), 1);
    EXPECT_EQ(plugin->runLoopHandlers(), 2);
    Window child = 0;
    // The size is part of the condition, so a child still at the old 600 x 600 is not taken for
    // the click below.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto kids = screen.children(parent);
            if (kids.size() != 1 || !screen.viewable(kids[0])) return false;
            child = kids[0];
            int w = 0, h = 0;
            screen.size(child, w, h);
            return w == 1200 && h == 1200;
        },
        [&] { plugin->idleEditor(); }));
    screen.click(child, 2 * 345, 2 * 80);  // FuMa, at the new scale
    ASSERT_TRUE(waitFor([&] { return gestures(plugin->edits(), 10) == "b p1.0 e "; }, [&] { plugin->idleEditor(); }))
        << gestures(plugin->edits(), 10);
    plugin->closeEditor();
    EXPECT_EQ(plugin->runLoopHandlers(), 0);
}

// brisomel-host editor, as a user runs it: the window shows the editor, a
// snapshot is written, and a click reaches the host as a gesture.
TEST(Vst3EditorThroughHost, OpensTakesASnapshotAndReportsTheGesture) {
    REQUIRE_DISPLAY();
    hosttest::ScratchDir dir;
    const std::string shot = dir.path("vst3-editor.png");
    Screen screen;
    ASSERT_TRUE(screen.display());
    // Taken before the host starts, so that its window can be told from those already on the root.
    const auto before = screen.children(DefaultRootWindow(screen.display()));
    hosttest::HostProcess host({"editor", kBundle, "--seconds", "3", "--snapshot", shot, "--print-params"});
    Window window = 0;
    // The step is null because the host process runs its own editor loop. The window is recognised
    // as a new, viewable child of the root measuring exactly 600 x 600.
    ASSERT_TRUE(waitFor(
        [&] {
            for (Window w : screen.children(DefaultRootWindow(screen.display()))) {
                if (std::find(before.begin(), before.end(), w) != before.end() || !screen.viewable(w)) continue;
                int width = 0, height = 0;
                screen.size(w, width, height);
                if (width == 600 && height == 600) {
                    window = w;
                    return true;
                }
            }
            return false;
        },
        nullptr));
    std::this_thread::sleep_for(500ms);  // drawn
    screen.click(window, 95, 540);       // MS
    // The host ends by itself after its three seconds; its output is complete only then, so the
    // checks on it follow the wait.
    const hosttest::RunResult r = host.wait(30);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("editor window 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("begin edit 0\nautomate 0 1\nend edit 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parameter 0 \"Mode\" 1 \"MS\""), std::string::npos) << r.out;

    // On failure cairo still returns a surface, with the error held in its status, so the status
    // is checked rather than the pointer.
    cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 600);
    EXPECT_EQ(cairo_image_surface_get_height(png), 600);
    cairo_surface_destroy(png);
    if (const char* keep = std::getenv("BRISOMEL_KEEP_SNAPSHOTS")) {
        const std::string to = std::string(keep) + "/vst3-editor.png";
        std::remove(to.c_str());
        std::rename(shot.c_str(), to.c_str());
    }
}

}  // namespace

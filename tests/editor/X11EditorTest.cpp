// The editor in real X windows under Xvfb, driven by real X input (XTest):
// the module through its entry in a window this test owns, the editor built
// into the test to read its labels, and brisomel-host's editor command.
#include <gtest/gtest.h>

#include "EditorCommand.h"
#include "ScratchDir.h"

// The effect's headers come before Xlib's, whose macros (None, Success, ...) would clash.
#include "EditorHarness.h"
#include "PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using editortest::EditorUnderTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Polls until `done` holds or the limit passes. `step` runs before each look, so `done` sees what
// that step brought about. Callers pass nullptr for `step` when nothing has to be driven, as after
// the editor is closed or when a change must appear without another tick.
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline: a condition that came true during the final 10 ms sleep
    // still counts.
    return done();
}

// A top-level window of the test's own, standing in for a host's editor window.
class HostWindow {
public:
    // Connects, creates the window on the root and waits up to five seconds for it to be viewable,
    // so that a test can open an editor in it and send input right away.
    HostWindow(int width, int height, int x = 0, int y = 0) : width_(width), height_(height) {
        // Xvfb may drop a connection made right after another client left; try again.
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
        // Without a connection `window_` stays 0, so `ok()` reports the failure and the destructor
        // has nothing to release. Tests must check `ok()` first, because the other methods hand
        // `display_` straight to Xlib.
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes a{};
        // The black background tells an unpainted window from a painted one: the tests wait for
        // the editor's white at (5, 5) or for a label colour, neither of which is black.
        a.background_pixel = BlackPixel(display_, screen);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel, &a);
        XMapRaised(display_, window_);
        XSync(display_, False);
        waitFor([this] { return isViewable(window_); }, nullptr);
    }
    ~HostWindow() {
        if (!display_) return;
        // Destroying a window also destroys its subwindows, including one that an editor made over
        // its own connection. TheHostDestroyingItsWindowFirstIsSurvived depends on this.
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    // A copy would destroy the same window and close the same connection a second time.
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ && window_; }
    Display* display() const { return display_; }
    Window window() const { return window_; }

    // The children of a window, as the server sees them now.
    std::vector<Window> children(Window of) const {
        // The list is allocated by Xlib and has to be freed with XFree; it stays null when there
        // are no children. A failed query returns an empty vector, the same answer as for a window
        // without children.
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (XQueryTree(display_, of, &root, &parent, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
    std::vector<Window> children() const { return children(window_); }
    bool isViewable(Window w) const {
        XWindowAttributes attributes{};
        // IsViewable means that the window and all its ancestors are mapped, so a mapped child of
        // an unmapped parent does not count. A window that cannot be queried counts as not
        // viewable.
        return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }
    bool hasViewableChild() const {
        for (Window c : children())
            if (isViewable(c)) return true;
        return false;
    }

    // Real input: the pointer moves there (window coordinates of `over`), the button goes down and up.
    void moveTo(int x, int y, Window over = 0) const {
        int rootX = 0, rootY = 0;
        Window child = 0;
        // XTest moves the pointer in root coordinates, so the point is translated from `over`, or
        // from this window when `over` is 0. The result stays right wherever the window lies on
        // the screen.
        XTranslateCoordinates(display_, over ? over : window_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        // Flushing sends the event but does not wait for anyone to handle it. That is why tests
        // poll for the effect with `waitFor` after each input.
        XFlush(display_);
    }
    void button(unsigned int number, bool down) const {
        XTestFakeButtonEvent(display_, number, down ? True : False, 0);
        XFlush(display_);
    }
    // Button 1 is the left button. X reports the wheel as buttons too, so a click with number 4 is
    // one notch upwards.
    void click(int x, int y, Window over = 0, unsigned int number = 1) const {
        moveTo(x, y, over);
        button(number, true);
        button(number, false);
    }

    // The window's pixels, children included, as 0xRRGGBB.
    std::vector<uint32_t> pixels(Window of = 0) const {
        std::vector<uint32_t> out;
        // The rectangle has this object's size even when `of` names another window, so `of` must
        // be at least that large. On failure the result is empty, and callers check for that
        // before they index into it.
        XImage* image = XGetImage(display_, of ? of : window_, 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        if (!image) return out;
        out.resize(static_cast<size_t>(width_) * height_);
        // XGetPixel takes care of the image's byte order and row padding; the mask drops whatever
        // lies above the 24 colour bits, so values compare directly with 0xRRGGBB constants.
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out[static_cast<size_t>(y) * width_ + x] = XGetPixel(image, x, y) & 0xFFFFFFu;
        XDestroyImage(image);
        return out;
    }
    bool writePNG(const std::vector<uint32_t>& p, const std::string& path) const {
        // RGB24 keeps each pixel in a 32-bit word with the top byte unused, so the values from
        // `pixels()` go in unchanged. `p` must hold width × height of them.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
        unsigned char* data = cairo_image_surface_get_data(s);
        // Rows are addressed through cairo's stride, which may be longer than four bytes times the
        // width.
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = p[static_cast<size_t>(y) * width_ + x];
        // Cairo has to be told that the pixels were written behind its back before it reads the
        // surface for the PNG.
        cairo_surface_mark_dirty(s);
        const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }
    int width() const { return width_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_;
    int height_;
};

// The row length is fixed at 600, so this fits only images taken from a window 600 pixels wide,
// and the bounds are not checked. For example (52, 575) is element 575 × 600 + 52 = 345052.
uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * 600 + x]; }

// How many pixels inside the rectangle differ between two images.
int differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1, int y1) {
    // The right and bottom edges are exclusive: 50, 568, 110, 582 covers 60 × 14 = 840 pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (at(a, x, y) != at(b, x, y)) ++n;
    return n;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Used in
// `SetUp` it also keeps the test body from running.
#define REQUIRE_DISPLAY()                                                 \
    do {                                                                  \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";      \
    } while (0)

// Loads the built bundle and creates one plugin instance for each test. The tests drive it with
// `editorOpen`, `editorIdle` and `editorClose` and read from `host` which calls the plugin made
// back. The editor handles input and repaints as `idle()` is called, so most waits pass it as
// their step.
class ModuleInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        std::string error;
        module = vsthost::PluginModule::load(BRISOMEL_BUNDLE, error);
        // A fatal failure in `SetUp` skips the test body, so tests may use `module` and `plugin`
        // without checking them.
        ASSERT_TRUE(module) << error;
        plugin = vsthost::PluginInstance::create(*module, host, error);
        ASSERT_TRUE(plugin) << error;
        plugin->prepare(48000.0, 512);
    }
    void idle() { plugin->editorIdle(); }
    size_t count(int32_t opcode) { return host.count(opcode); }

    // Members are destroyed in reverse order: the instance goes first, then the module whose code
    // it runs, and last the host callback it was created with. Keep this order.
    vsthost::HostCallback host;
    std::unique_ptr<vsthost::PluginModule> module;
    std::unique_ptr<vsthost::PluginInstance> plugin;
};

}  // namespace

TEST_F(ModuleInWindow, ARealClickOnTheModeSwitchChangesModeAndItsLabel) {
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    ASSERT_TRUE(plugin->editorOpen(host_window.window()));
    // One child window of our own inside the host's window, shown.
    ASSERT_TRUE(waitFor([&] { return host_window.hasViewableChild(); }, [&] { idle(); }));
    ASSERT_EQ(host_window.children().size(), 1u);
    // Let it paint, then look.
    std::vector<uint32_t> before;
    // `before` is refilled on every poll, so on success it holds the very picture that passed:
    // white background at (5, 5) and the label colour below the Mode switch at (52, 575).
    ASSERT_TRUE(waitFor([&] {
        before = host_window.pixels();
        return !before.empty() && at(before, 5, 5) == 0xFFFFFFu && at(before, 52, 575) == 0x5E666Au;
    }, [&] { idle(); }));
    ASSERT_TRUE(host_window.writePNG(before, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/editor-x11.png"));

    // The switch lies in 50..110 across and 505..565 down, with its centre at x = 80. A click at
    // 95 is in the right half and selects 1.0, shown as "MS".
    host_window.click(95, 535);
    // The end of the edit is the last of the three calls a click produces, so once it is logged
    // the begin and automate entries checked below are there as well.
    ASSERT_TRUE(waitFor([&] { return count(vsthost::abi::audioMasterEndEdit) > 0; }, [&] { idle(); }));
    const auto automate = host.log(vsthost::abi::audioMasterAutomate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].index, 0);
    EXPECT_EQ(automate[0].opt, 1.0f);
    ASSERT_EQ(host.log(vsthost::abi::audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(host.log(vsthost::abi::audioMasterBeginEdit)[0].index, 0);
    EXPECT_EQ(host.log(vsthost::abi::audioMasterEndEdit)[0].index, 0);
    EXPECT_EQ(plugin->getParameter(0), 1.0f);
    EXPECT_EQ(plugin->paramDisplay(0), "MS");

    // The window shows it: the Mode label and the switch changed, the Width label did not.
    std::vector<uint32_t> after;
    // Waits for the Mode label to change by more than 10 pixels; the checks after it then use that
    // same picture.
    ASSERT_TRUE(waitFor([&] {
        after = host_window.pixels();
        return differences(before, after, 50, 568, 110, 582) > 10;
    }, [&] { idle(); }));
    EXPECT_GT(differences(before, after, 50, 505, 110, 565), 100);
    // The rectangle from 135 to 195 is the neighbouring label. No difference there means that the
    // click altered its own control's label and not the one beside it.
    EXPECT_EQ(differences(before, after, 135, 568, 195, 582), 0);
    ASSERT_TRUE(host_window.writePNG(after, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/editor-x11-ms.png"));

    plugin->editorClose();
    // The child window and its connection are gone.
    XSync(host_window.display(), False);
    // No step is passed, since a closed editor has no idle to run; the child window has to vanish
    // as a result of `editorClose` alone.
    EXPECT_TRUE(waitFor([&] { return host_window.children().empty(); }, nullptr));
}

TEST_F(ModuleInWindow, DragWheelAndDoubleClickWithRealInput) {
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    ASSERT_TRUE(plugin->editorOpen(host_window.window()));
    ASSERT_TRUE(waitFor([&] { return host_window.hasViewableChild(); }, [&] { idle(); }));
    // This test reads no pixels, so a few idles take the place of waiting for a painted picture
    // before the input starts.
    for (int i = 0; i < 5; ++i) idle();

    // Rotate: press, move 50 pixels down, release: 0.25, 90.0°.
    host_window.moveTo(80, 80);
    // The drag starts at the default 0.5 and goes from y = 80 to y = 130. Those 50 pixels lower
    // the value by 0.25, or 0.005 for each pixel.
    host_window.button(1, true);
    host_window.moveTo(80, 105);
    host_window.moveTo(80, 130);
    host_window.button(1, false);
    ASSERT_TRUE(waitFor([&] { return count(vsthost::abi::audioMasterEndEdit) == 1; }, [&] { idle(); }));
    EXPECT_EQ(plugin->getParameter(3), 0.25f);
    EXPECT_EQ(plugin->paramDisplay(3), "90.0°");

    // Wheel up twice over Zoom (buttons 4): 0.5 + 2 × 0.05.
    host_window.click(495, 80, 0, 4);
    host_window.click(495, 80, 0, 4);
    // Three in all: one edit from the drag and one from each of the two wheel notches, so each
    // notch is an edit of its own.
    ASSERT_TRUE(waitFor([&] { return count(vsthost::abi::audioMasterEndEdit) == 3; }, [&] { idle(); }));
    // Compared with a float tolerance, because adding 0.05 twice need not give exactly the float
    // 0.6.
    EXPECT_FLOAT_EQ(plugin->getParameter(6), 0.6f);
    EXPECT_EQ(plugin->paramDisplay(6), "20.0");

    // A double click on Rotate puts it back to its default.
    host_window.click(80, 80);
    host_window.click(80, 80);
    // The drag left Rotate at 0.25, so arriving at 0.5 can only come from the double click.
    ASSERT_TRUE(waitFor([&] { return plugin->getParameter(3) == 0.5f; }, [&] { idle(); }));
    EXPECT_EQ(plugin->paramDisplay(3), "0.0°");
    plugin->editorClose();
}

TEST_F(ModuleInWindow, ARealDoubleClickOnTheMSColumnLeavesModeAtMS) {
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    ASSERT_TRUE(plugin->editorOpen(host_window.window()));
    ASSERT_TRUE(waitFor([&] { return host_window.hasViewableChild(); }, [&] { idle(); }));
    for (int i = 0; i < 5; ++i) idle();
    // Two presses well inside the window's double-click time and distance.
    host_window.click(95, 535);
    host_window.click(96, 535);
    // Both presses begin and end an edit, but only the first changes the value. That gives two
    // begin and two end calls with a single automate call between them.
    ASSERT_TRUE(waitFor([&] { return count(vsthost::abi::audioMasterEndEdit) == 2; }, [&] { idle(); }));
    // Further idles give a late change back the chance to show up before the value is read.
    for (int i = 0; i < 5; ++i) idle();
    EXPECT_EQ(plugin->getParameter(0), 1.0f);
    EXPECT_EQ(plugin->paramDisplay(0), "MS");
    const auto automate = host.log(vsthost::abi::audioMasterAutomate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].index, 0);
    EXPECT_EQ(automate[0].opt, 1.0f);
    EXPECT_EQ(count(vsthost::abi::audioMasterBeginEdit), 2u);
    plugin->editorClose();
}

TEST_F(ModuleInWindow, TheHostSettingRotateShowsWithoutAnAutomateCall) {
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    ASSERT_TRUE(plugin->editorOpen(host_window.window()));
    std::vector<uint32_t> before;
    // The pixel at (52, 118) belongs to the Rotate label, so waiting for its colour makes `before`
    // a painted picture and not the black background.
    ASSERT_TRUE(waitFor([&] {
        before = host_window.pixels();
        return !before.empty() && at(before, 52, 118) == 0x5E666Au;
    }, [&] { idle(); }));
    plugin->setParameter(3, 0.25f);  // as the host's automation does
    // The only idle after the change. The wait below has no step, so the new knob and label must
    // both come from this one call.
    idle();
    std::vector<uint32_t> after;
    EXPECT_TRUE(waitFor([&] {
        after = host_window.pixels();
        return differences(before, after, 50, 50, 110, 110) > 100 && differences(before, after, 50, 112, 110, 127) > 10;
    }, nullptr));
    // From x = 135 to the right edge and from y = 50 down nothing may change: turning Rotate
    // repaints only its own column.
    EXPECT_EQ(differences(before, after, 135, 50, 600, 600), 0);
    // A value that came from the host must not be reported back to it, or playing automation would
    // be recorded as an edit by the user.
    EXPECT_EQ(count(vsthost::abi::audioMasterAutomate), 0u);
    EXPECT_EQ(count(vsthost::abi::audioMasterBeginEdit), 0u);
    EXPECT_EQ(count(vsthost::abi::audioMasterEndEdit), 0u);
    plugin->editorClose();
}

TEST_F(ModuleInWindow, TheHostDestroyingItsWindowFirstIsSurvived) {
    // Held by pointer so that the window can be destroyed in the middle of the test, while the
    // editor is still open in it.
    auto host_window = std::make_unique<HostWindow>(600, 600);
    ASSERT_TRUE(host_window->ok());
    ASSERT_TRUE(plugin->editorOpen(host_window->window()));
    ASSERT_TRUE(waitFor([&] { return host_window->hasViewableChild(); }, [&] { idle(); }));
    host_window.reset();
    // About 100 ms of idling, in which the editor meets the loss of its window. `editorClose` is
    // then called for a window that no longer exists and has to cope with that too.
    for (int i = 0; i < 20; ++i) {
        idle();
        std::this_thread::sleep_for(5ms);
    }
    plugin->editorClose();
    // And the editor opens again in a new window.
    HostWindow again(600, 600);
    // A new window with a new connection shows that the same plugin instance kept nothing of the
    // destroyed one that would stop it from opening again.
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(plugin->editorOpen(again.window()));
    EXPECT_TRUE(waitFor([&] { return again.hasViewableChild(); }, [&] { idle(); }));
    plugin->editorClose();
}

TEST_F(ModuleInWindow, ManyOpenCloseCyclesInARealWindow) {
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    for (int cycle = 0; cycle < 50; ++cycle) {
        ASSERT_TRUE(plugin->editorOpen(host_window.window()));
        // A single idle and no wait for the child to be shown, so the editor may be closed before
        // it has finished appearing.
        idle();
        plugin->editorClose();
    }
    XSync(host_window.display(), False);
    // A child left behind by any of the 50 cycles would still be listed here.
    EXPECT_TRUE(waitFor([&] { return host_window.children().empty(); }, nullptr));
}

TEST(EditorInWindow, ARealClickOnTheThirdZoomColumnReadsPush) {
    REQUIRE_DISPLAY();
    EditorUnderTest t;
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    // The pointer argument carries the X window id itself, not the address of one.
    ASSERT_TRUE(t.editor->open(reinterpret_cast<void*>(host_window.window())));
    ASSERT_FALSE(t.frame()->isOffscreen());
    const Window child = t.frame()->getPlatformWindowId();
    ASSERT_NE(child, 0u);
    const auto children = host_window.children();
    ASSERT_EQ(children.size(), 1u);
    // The frame's own id and the child that the server reports must be the same window, as the
    // click below is placed in its coordinates.
    EXPECT_EQ(children[0], child);
    // Viewable first, then the click: a pointer event goes only to a window that is shown.
    ASSERT_TRUE(waitFor([&] { return host_window.isViewable(child); }, [&] { t.editor->idle(); }));
    // Coordinates in the editor's own window.
    host_window.click(380 + 30 + 7, 80, child);
    ASSERT_TRUE(waitFor([&] { return t.label(kZoomMethod) == "Push"; }, [&] { t.editor->idle(); }));
    // The strip starts at x = 380 and its four columns are 15 pixels wide. The click at 417 is 37
    // pixels in, which is column 2 counted from 0, and 2 of 3 steps gives 2/3.
    EXPECT_FLOAT_EQ(t.effect->getParameter(kZoomMethod), 2.0f / 3.0f);
    // Keys typed into the window step the control clicked last: Right moves to Focus.
    const KeyCode right = XKeysymToKeycode(host_window.display(), XK_Right);
    ASSERT_NE(right, 0);
    XTestFakeKeyEvent(host_window.display(), right, True, 0);
    XTestFakeKeyEvent(host_window.display(), right, False, 0);
    XFlush(host_window.display());
    // One step to the right of column 2 is column 3, the last, with the value 3/3 = 1.0.
    ASSERT_TRUE(waitFor([&] { return t.label(kZoomMethod) == "Focus"; }, [&] { t.editor->idle(); }));
    EXPECT_EQ(t.effect->getParameter(kZoomMethod), 1.0f);
    t.editor->close();
    EXPECT_TRUE(waitFor([&] { return host_window.children().empty(); }, nullptr));
}

TEST(EditorInWindow, AHostChangeShowsInTheWindowByTheNextIdle) {
    REQUIRE_DISPLAY();
    EditorUnderTest t;
    HostWindow host_window(600, 600);
    ASSERT_TRUE(host_window.ok());
    ASSERT_TRUE(t.editor->open(reinterpret_cast<void*>(host_window.window())));
    const Window child = t.frame()->getPlatformWindowId();
    ASSERT_NE(child, 0u);
    std::vector<uint32_t> before;
    ASSERT_TRUE(waitFor([&] {
        before = host_window.pixels(child);
        return !before.empty() && at(before, 52, 118) == 0x5E666Au;
    }, [&] { t.editor->idle(); }));
    // Calls made while opening are dropped, so the empty lists checked at the end speak only of
    // the host's change and the idle after it.
    editortest::hostCalls().clear();

    t.effect->setParameter(kRotate, 0.25f);  // the host, as automation plays back
    t.editor->idle();                         // one tick
    // The knob's displayed frame and the label are read from the editor's own objects first; the
    // pixels of the window are compared afterwards.
    auto* knob = dynamic_cast<VSTGUI::CAnimKnob*>(t.editor->getControl(kRotate));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getDisplayedFrame(), 25);
    EXPECT_EQ(t.label(kRotate), "90.0°");
    // The window shows the new knob and label, pixel for pixel what the frame drew,
    // without another tick; the Tilt knob beside it is untouched.
    std::vector<uint32_t> after;
    // Compares the 60 × 78 pixels of knob and label in the window with what the frame drew. Only
    // the X server's delay is waited for, as no step is passed.
    EXPECT_TRUE(waitFor([&] {
        after = host_window.pixels(child);
        int wrong = 0;
        for (int y = 50; y < 128; ++y)
            for (int x = 50; x < 110; ++x)
                if (at(after, x, y) != t.frame()->getPixel(x, y)) ++wrong;
        return wrong == 0;
    }, nullptr));
    EXPECT_GT(differences(before, after, 50, 50, 110, 110), 100);
    EXPECT_GT(differences(before, after, 50, 112, 110, 127), 10);
    EXPECT_EQ(differences(before, after, 135, 50, 195, 127), 0);
    host_window.writePNG(after, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/editor-x11-host-rotate.png");
    // The host heard nothing from the refresh.
    EXPECT_TRUE(editortest::editCalls().empty());
    EXPECT_TRUE(editortest::hostCalls().empty());
    t.editor->close();
}

TEST(EditorInWindow, AParentThatIsNoWindowOpensNothing) {
    REQUIRE_DISPLAY();
    EditorUnderTest t;
    // Its size does not matter, as no pixels are read. It provides a connection to look for stray
    // children and, later, a real parent.
    HostWindow host_window(10, 10);
    ASSERT_TRUE(host_window.ok());
    // An id that names no window on this display.
    const uintptr_t bogus = 0x3ffffffe;
    // A refused open leaves no frame. The idle and close that follow must cope with that, since a
    // host may go on calling them.
    EXPECT_FALSE(t.editor->open(reinterpret_cast<void*>(bogus)));
    EXPECT_EQ(t.frame(), nullptr);
    t.editor->idle();
    t.editor->close();
    // Nothing appeared anywhere, and the editor opens in a real window after.
    EXPECT_TRUE(host_window.children().empty());
    ASSERT_TRUE(t.editor->open(reinterpret_cast<void*>(host_window.window())));
    // Read without waiting: the child already exists when `open` returns, whether or not it is
    // viewable yet.
    EXPECT_EQ(host_window.children().size(), 1u);
    t.editor->close();
}

TEST(EditorInWindow, AMissingImageStillShowsEveryLabel) {
    REQUIRE_DISPLAY();
    // A copy of the bundle without the four-position strip, loaded as a host would.
    const brisomel_test::ScratchDir scratch("brisomel-bundle");
    const fs::path copy = scratch / "Brisomel.vst";
    // The image is removed from a copy, so the built bundle stays whole for the other tests.
    fs::copy(BRISOMEL_BUNDLE, copy, fs::copy_options::recursive);
    fs::remove(copy / "Contents" / "Resources" / "mode4_knob.png");
    {
        std::string error;
        auto module = vsthost::PluginModule::load(copy.string(), error);
        ASSERT_TRUE(module) << error;
        vsthost::HostCallback host;
        auto plugin = vsthost::PluginInstance::create(*module, host, error);
        ASSERT_TRUE(plugin) << error;
        HostWindow host_window(600, 600);
        ASSERT_TRUE(plugin->editorOpen(host_window.window()));
        std::vector<uint32_t> p;
        // The wait looks at the label under the Mode switch, which does not depend on the removed
        // image.
        ASSERT_TRUE(waitFor([&] {
            p = host_window.pixels();
            return !p.empty() && at(p, 52, 575) == 0x5E666Au;
        }, [&] { plugin->editorIdle(); }));
        host_window.writePNG(p, std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/editor-x11-no-mode4.png");
        // The zoom-method switch is empty (white) and, with a strip 0 wide, the
        // Zoom knob moves left to 380 + 0 + 25; the value labels stay put.
        int dark = 0;
        // All 24 × 56 pixels where the strip would be must be plain white.
        for (int y = 52; y < 108; ++y)
            for (int x = 380; x < 404; ++x)
                if (at(p, x, y) != 0xFFFFFFu) ++dark;
        EXPECT_EQ(dark, 0);
        EXPECT_EQ(at(p, 382, 118), 0x5E666Au);
        EXPECT_EQ(at(p, 467, 118), 0x5E666Au);
        // The knob now starts at x = 405. The area checked is set in by two pixels and holds 56 ×
        // 56 = 3136; more than 1000 that are not white show that the knob was drawn there.
        int knob = 0;
        for (int y = 52; y < 108; ++y)
            for (int x = 407; x < 463; ++x)
                if (at(p, x, y) != 0xFFFFFFu) ++knob;
        EXPECT_GT(knob, 1000);
        // Clicking where the switch sits does nothing; the rest still works.
        host_window.click(390, 80);
        host_window.click(95, 535);
        // The click on the empty switch was sent first and events arrive in order. Once Mode has
        // changed, that earlier click has been dealt with too, so the zoom method still being 0
        // means it had no effect.
        ASSERT_TRUE(waitFor([&] { return plugin->getParameter(0) == 1.0f; }, [&] { plugin->editorIdle(); }));
        EXPECT_EQ(plugin->getParameter(7), 0.0f);
        plugin->editorClose();
    }
}

// Everything written to stderr while `run` runs.
std::string stderrOf(const std::function<void()>& run) {
    // Text already buffered goes to the old stderr before the switch, and the flush after `run`
    // puts its last text into the file before stderr is restored.
    std::fflush(stderr);
    char path[] = "/tmp/brisomel-stderr-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(2);
    // Redirects descriptor 2 and not just the C stream, so output that the loaded module writes to
    // the descriptor directly is caught as well.
    dup2(file, 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Opened anew by name, because `file` shares its offset with the redirected stderr and stands
    // at the end of what was written.
    if (FILE* in = std::fopen(path, "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        std::fclose(in);
    }
    close(file);
    std::remove(path);
    return text;
}

// Counts newline characters, so a last line without one is not counted; a result of 1 means
// exactly one finished line.
size_t linesIn(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The module in copies of its bundle with images missing: it opens all the
// same, and says once per process, on one line, where it looked.
TEST(EditorInWindow, MissingImagesAreReportedOnceNamingTheFolder) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& root)> lay;  // lays out the copy, returns the module
        std::function<std::string(const fs::path& root)> named;  // the path the line names; "" for no line
    };
    const fs::path module = fs::path("Contents") / fs::path(BRISOMEL_MODULE_RELATIVE);
    // Each `lay` builds its own variant below `root` and returns the module to load; `named` gives
    // the path expected in the message. Where the Resources folder or an image is missing the
    // folder is named, and for the module alone the module file itself.
    const std::vector<Case> cases = {
        {"the whole bundle",
         [&](const fs::path& root) {
             fs::copy(BRISOMEL_BUNDLE, root / "Brisomel.vst", fs::copy_options::recursive);
             return root / "Brisomel.vst" / module;
         },
         [](const fs::path&) { return std::string(); }},
        {"the bundle without its Resources",
         [&](const fs::path& root) {
             fs::copy(BRISOMEL_BUNDLE, root / "Brisomel.vst", fs::copy_options::recursive);
             fs::remove_all(root / "Brisomel.vst" / "Contents" / "Resources");
             return root / "Brisomel.vst" / module;
         },
         [](const fs::path& root) { return (root / "Brisomel.vst" / "Contents" / "Resources").string(); }},
        {"the bundle without one image",
         [&](const fs::path& root) {
             fs::copy(BRISOMEL_BUNDLE, root / "Brisomel.vst", fs::copy_options::recursive);
             fs::remove(root / "Brisomel.vst" / "Contents" / "Resources" / "red_knob.png");
             return root / "Brisomel.vst" / module;
         },
         [](const fs::path& root) { return (root / "Brisomel.vst" / "Contents" / "Resources").string(); }},
        {"the module alone, outside any bundle",
         [&](const fs::path& root) {
             fs::copy_file(fs::path(BRISOMEL_BUNDLE) / module, root / "Brisomel.so");
             return root / "Brisomel.so";
         },
         [](const fs::path& root) { return (root / "Brisomel.so").string(); }},
    };
    for (const Case& c : cases) {
        // A fresh directory and a fresh copy for each case, so a report already given by one copy
        // does not silence the next.
        const brisomel_test::ScratchDir scratch("brisomel-images");
        // Resolves symbolic links in the temporary path, so that the path looked for in the
        // message is the real one.
        const fs::path root = fs::canonical(scratch.path());
        const fs::path modulePath = c.lay(root);
        // Opened outside the capture, so anything Xlib prints while connecting is not taken for
        // the module's output.
        HostWindow host_window(600, 600);
        ASSERT_TRUE(host_window.ok());
        const std::string text = stderrOf([&] {
            std::string error;
            auto loaded = vsthost::PluginModule::load(modulePath.string(), error);
            // A fatal assertion in the lambda ends only the lambda; the checks on the captured
            // text after it still run.
            ASSERT_TRUE(loaded) << c.what << ": " << error;
            vsthost::HostCallback host;
            // Two instances, each opened twice: still one line at most.
            for (int instance = 0; instance < 2; ++instance) {
                auto plugin = vsthost::PluginInstance::create(*loaded, host, error);
                ASSERT_TRUE(plugin) << error;
                for (int open = 0; open < 2; ++open) {
                    ASSERT_TRUE(plugin->editorOpen(host_window.window())) << c.what;
                    plugin->editorIdle();
                    plugin->editorClose();
                }
            }
        });
        const std::string named = c.named(root);
        if (named.empty()) {
            // The whole bundle must write nothing at all to stderr, not merely nothing about
            // images.
            EXPECT_EQ(text, "") << c.what;
        } else {
            EXPECT_EQ(linesIn(text), 1u) << c.what << ": " << text;
            EXPECT_NE(text.find(named), std::string::npos) << c.what << ": " << text;
        }
    }
}

#ifdef BRISOMEL_HOST_PROGRAM
TEST(HostEditorCommand, RealClicksReachTheParametersItPrints) {
    REQUIRE_DISPLAY();
    // Starts the host program as a separate process that keeps its editor open for four seconds.
    // The clicks below have to arrive within that time.
    brisomel_test::EditorCommand editor(
        {BRISOMEL_HOST_PROGRAM, "editor", BRISOMEL_BUNDLE, "--seconds", "4", "--set", "Tilt=0.25", "--print-params"});
    ASSERT_TRUE(editor.opened()) << editor.firstLine();
    EXPECT_EQ(editor.width(), 600);
    EXPECT_EQ(editor.height(), 600);
    const unsigned long id = editor.window();
    {
        // One pixel in size and away from the origin, so that it does not lie over a 600 × 600
        // window placed there and take its clicks.
        HostWindow probe(1, 1, 700, 700);  // only for its connection
        ASSERT_TRUE(probe.ok());
        // Window ids are valid across connections, so the probe can look at the other process's
        // window. There is no step to pass, because that program runs its own loop.
        ASSERT_TRUE(waitFor([&] {
            for (Window c : probe.children(static_cast<Window>(id)))
                if (probe.isViewable(c)) return true;
            return false;
        }, nullptr));
        std::this_thread::sleep_for(100ms);
        probe.click(95, 535, static_cast<Window>(id));
        std::this_thread::sleep_for(100ms);
        // 50 pixels into the strip is the fourth 15-pixel column, which sets the zoom method to
        // 1.0.
        probe.click(380 + 45 + 5, 80, static_cast<Window>(id));
    }
    // Called only after the probe is done, since the program prints the parameters as they stand
    // after the clicks.
    const brisomel_test::ChildResult finished = editor.finish();
    EXPECT_TRUE(finished.exited && finished.status == 0) << finished.err;
    const std::string& rest = finished.out;
    // The search is for three consecutive lines, so it checks the order of the calls and that
    // nothing was printed between them.
    EXPECT_NE(rest.find("begin edit 0\nautomate 0 1\nend edit 0\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("begin edit 7\nautomate 7 1\nend edit 7\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 0 \"MS\" 1 \"MS\""), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 4 \"Tilt\" 0.25 \"90.0°\""), std::string::npos) << rest;
    EXPECT_NE(rest.find("parameter 7 \"Zoom Method\" 1 \"Focus\""), std::string::npos) << rest;
}

TEST(HostEditorCommand, SnapshotShowsTheWholeEditor) {
    REQUIRE_DISPLAY();
    const std::string png = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/host-editor-snapshot.png";
    // A picture left by an earlier run must not pass for the one this run should write.
    std::remove(png.c_str());
    const std::string command = std::string(BRISOMEL_HOST_PROGRAM) + " editor " + BRISOMEL_BUNDLE +
                                " --set Rotate=0.25 --set 8=1 --snapshot " + png + " > /dev/null";
    // `system` returns 0 only when the shell ran and the program ended with exit status 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 600);
    EXPECT_EQ(cairo_image_surface_get_height(s), 600);
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The top byte is masked off, as it is alpha or unused depending on the format of the loaded
    // PNG.
    auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu; };
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    // Each x is two pixels inside a label: the columns start at 50, 135, 220, 380 and 465. At y =
    // 118 and y = 575 this covers both rows.
    for (int x : {52, 137, 222, 382, 467}) {
        EXPECT_EQ(pixel(x, 118), 0x5E666Au) << x;
        EXPECT_EQ(pixel(x, 575), 0x5E666Au) << x;
    }
    cairo_surface_destroy(s);
}
TEST(HostEditorCommand, SnapshotAtTheDefaultsIsTheReferencePicture) {
    REQUIRE_DISPLAY();
    // The real module in a real window, read back from the X server.
    const std::string png = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/host-editor-default.png";
    std::remove(png.c_str());
    const std::string command =
        std::string(BRISOMEL_HOST_PROGRAM) + " editor " + BRISOMEL_BUNDLE + " --snapshot " + png + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    cairo_surface_t* reference = cairo_image_surface_create_from_png(BRISOMEL_REFERENCE_DIR "/vst2-editor-default.png");
    // Cairo returns an error surface and not null when a file cannot be read, so the status has to
    // be checked before the pixels are used.
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
    // The loop takes its bounds from `shot` and applies them to both pictures, so equal sizes have
    // to be established first.
    ASSERT_EQ(cairo_image_surface_get_width(shot), cairo_image_surface_get_width(reference));
    ASSERT_EQ(cairo_image_surface_get_height(shot), cairo_image_surface_get_height(reference));
    const int width = cairo_image_surface_get_width(shot), height = cairo_image_surface_get_height(shot);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each picture is addressed with its own stride, since the two surfaces need not be
            // laid out alike.
            const auto a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot) +
                                                             y * cairo_image_surface_get_stride(shot))[x];
            const auto b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(reference) +
                                                             y * cairo_image_surface_get_stride(reference))[x];
            if ((a & 0xFFFFFFu) != (b & 0xFFFFFFu)) ++differing;
        }
    EXPECT_EQ(differing, 0) << png;
    cairo_surface_destroy(shot);
    cairo_surface_destroy(reference);
}
#endif

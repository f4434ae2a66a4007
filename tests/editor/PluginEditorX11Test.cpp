// The newer formats' editor in real X windows under Xvfb with real X input,
// and its pictures at 1x, 1.5x and 2x as a real window shows them.
#include <gtest/gtest.h>

#include "PluginEditorHarness.h"
#include "PrivateXServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using editortest::EditCall;
using editortest::PluginEditorUnderTest;
using namespace std::chrono_literals;

namespace {

// Polls on the caller's own thread: each round runs `step` first and tests `done` after it, so
// whatever the step processed counts at once, then sleeps 10 ms. An empty `step` is allowed and
// gives plain polling.
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One more test after the deadline, for a condition that came true during the last sleep.
    return done();
}

// Plays the host: a plain top-level window on an X connection of its own, of which the editor is
// given only the window id. The object owns both connection and window, so it cannot be copied; a
// second destructor run would close them twice.
class HostWindow {
public:
    HostWindow(int width, int height) {
        // Up to five tries at connecting. If all fail, the constructor returns with both members
        // still zero, so callers must check `ok()` before using anything else.
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, 0);
        XMapRaised(display_, window_);
        // Waits until the server has handled the create and map requests; another connection can
        // use the window id only after that.
        XSync(display_, False);
    }
    ~HostWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    bool ok() const { return display_ && window_; }
    Window window() const { return window_; }
    std::vector<Window> children() const {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        XSync(display_, False);
        if (XQueryTree(display_, window_, &root, &parent, &list, &count)) {
            // The array belongs to Xlib, so the ids are copied out before it is freed. With no
            // children it can be null, and the copy is then empty.
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
    // `IsViewable` asks more than being mapped: every ancestor must be mapped too.
    bool viewable(Window w) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }
    void geometry(Window w, int& width, int& height) const {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        width = a.width;
        height = a.height;
    }
    // Clicks through the server's input path at a point given in the pixels of `over`. XTest moves
    // the pointer in root coordinates, hence the translation first. The events are only flushed,
    // not waited for, so the caller has to poll for their effect.
    void click(Window over, int x, int y) const {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, over, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    // Needs a viewable window and a point on the screen, or the server answers with an error. A
    // null image gives 0xFF000000, which no real pixel can equal because those are masked to 24
    // bits, so a failed read never passes for a match.
    uint32_t pixel(Window w, int x, int y) const {
        XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFF000000u;
        const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return p;
    }
    // The whole window's pixels, 0x00RRGGBB, row by row (empty when it cannot be read).
    std::vector<uint32_t> pixels(Window w, int width, int height) const {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        // Sized only after a successful read, so that an empty result tells the caller that it
        // failed.
        out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
        return out;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// A macro because `GTEST_SKIP` returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would run on.
#define REQUIRE_DISPLAY()                                            \
    do {                                                             \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display"; \
    } while (0)

}  // namespace

TEST(PluginEditorInWindow, AtScaleTwoARealClickAtTwiceTheCoordinatesSetsTheConvention) {
    REQUIRE_DISPLAY();
    PluginEditorUnderTest t;
    HostWindow host(1200, 1200);
    ASSERT_TRUE(host.ok());
    t.editor.setScale(2);
    ASSERT_TRUE(t.editor.open(host.window()));
    EXPECT_GE(t.editor.connectionFd(), 0);
    const auto children = host.children();
    ASSERT_EQ(children.size(), 1u);
    const Window child = children[0];
    int width = 0, height = 0;
    host.geometry(child, width, height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 1200);
    // Pixels can be read only from a viewable window, so this wait comes before the first `pixel`
    // call.
    ASSERT_TRUE(waitFor([&] { return host.viewable(child); }, [&] { t.editor.idle(); }));
    // The window shows the frame's device pixels: the Mode label's grey at (2 × 52, 2 × 575).
    // The window shows the frame's device pixels: the Rotate label's grey at (2 × 52, 2 × 118).
    // (Only the part on a 1280 × 1024 screen can be read back.)
    ASSERT_TRUE(waitFor([&] { return host.pixel(child, 104, 236) == 0x5E666Au; }, [&] { t.editor.idle(); }));

    host.click(child, 2 * 345, 2 * 80);  // the right column of the convention switch
    // The click reaches the editor asynchronously, so `idle()` runs between checks until begin,
    // edit and end have all been recorded.
    ASSERT_TRUE(waitFor([&] { return t.controller.calls.size() >= 3; }, [&] { t.editor.idle(); }));
    EXPECT_EQ(t.controller.calls, (std::vector<EditCall>{{"begin", 10, 0}, {"edit", 10, 1.0}, {"end", 10, 0}}));
    EXPECT_EQ(t.label(brisomel::kInputConvention), "FuMa");
    // And the picture in the window follows, pixel for pixel.
    EXPECT_TRUE(waitFor([&] {
        // Samples every seventh pixel, 18 × 18 = 324 points, since each one is a round trip to the
        // server. At scale 2 the square covers 300 to 360 by 50 to 110 in layout units, around the
        // clicked point (345, 80).
        for (int y = 100; y < 220; y += 7)
            for (int x = 600; x < 720; x += 7)
                if (host.pixel(child, x, y) != t.frame()->getPixel(x, y)) return false;
        return true;
    }, [&] { t.editor.idle(); }));
    t.editor.close();
    EXPECT_TRUE(host.children().empty());
}

// A failed open must leave the editor closed, without a connection and with nothing added to the
// host. The same editor must then still open in a real window.
TEST(PluginEditorInWindow, AParentThatIsNoWindowOpensNothing) {
    REQUIRE_DISPLAY();
    PluginEditorUnderTest t;
    HostWindow host(10, 10);
    ASSERT_TRUE(host.ok());
    EXPECT_FALSE(t.editor.open(0x3ffffffe));
    EXPECT_FALSE(t.editor.isOpen());
    EXPECT_EQ(t.editor.connectionFd(), -1);
    EXPECT_TRUE(host.children().empty());
    ASSERT_TRUE(t.editor.open(host.window()));
    EXPECT_EQ(host.children().size(), 1u);
}

// The pictures at 1x, 1.5x and 2x through a real window: the host's window
// on a screen that holds the editor at 2x, read back from the X server and
// compared pixel for pixel with the committed references.
TEST(PluginEditorInWindow, PicturesAtOneOneAndAHalfAndTwoMatchTheReferencesOnTheScreen) {
    // Large enough for the 1200-pixel editor at scale 2, because pixels off the screen cannot be
    // read back.
    brisomel_test::PrivateXServer server(1280, 1280);
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    // Must be set before the first `HostWindow`, whose `XOpenDisplay(nullptr)` takes the server's
    // name from this variable.
    brisomel_test::ScopedEnv display("DISPLAY", server.display().c_str());
    for (const editortest::ReferencePicture& c : editortest::kReferencePictures) {
        PluginEditorUnderTest t;
        t.editor.setScale(c.scale);
        const int size = t.editor.width();
        ASSERT_EQ(size, static_cast<int>(600 * c.scale));
        HostWindow host(size, size);
        ASSERT_TRUE(host.ok());
        ASSERT_TRUE(t.editor.open(host.window()));
        const auto children = host.children();
        ASSERT_EQ(children.size(), 1u);
        const Window child = children[0];
        int width = 0, height = 0;
        host.geometry(child, width, height);
        ASSERT_EQ(width, size);
        ASSERT_EQ(height, size);
        cairo_surface_t* reference =
            cairo_image_surface_create_from_png((std::string(BRISOMEL_REFERENCE_DIR) + "/" + c.file).c_str());
        ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(reference), size);
        // Counts differing pixels, or gives -1 when the capture is empty or of another size, so
        // that a failed read is not taken for 0 differences.
        auto differing = [&](const std::vector<uint32_t>& shown) {
            if (shown.size() != static_cast<size_t>(size) * static_cast<size_t>(size)) return -1L;
            long n = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const uint32_t want = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(reference) +
                                                                            y * cairo_image_surface_get_stride(reference))[x] &
                                          0xFFFFFFu;
                    n += shown[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] != want;
                }
            return n;
        };
        std::vector<uint32_t> shown;
        // `shown` keeps the last capture, so after a timeout both the message and the saved
        // picture describe what was last on screen.
        EXPECT_TRUE(waitFor(
            [&] {
                shown = host.pixels(child, size, size);
                return differing(shown) == 0;
            },
            [&] { t.editor.idle(); }))
            << c.file << ": " << differing(shown) << " pixels differ";
        // What the window showed, kept for a look.
        cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
        // The size test in the loop condition skips the copy when the capture failed; the saved
        // picture is then black.
        for (int y = 0; y < size && shown.size() == static_cast<size_t>(size) * static_cast<size_t>(size); ++y)
            std::memcpy(cairo_image_surface_get_data(kept) + y * cairo_image_surface_get_stride(kept),
                        &shown[static_cast<size_t>(y) * static_cast<size_t>(size)], static_cast<size_t>(size) * 4);
        // Cairo has to be told that the pixels were written directly, behind its back.
        cairo_surface_mark_dirty(kept);
        cairo_surface_write_to_png(kept, (std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/window-" + c.file).c_str());
        cairo_surface_destroy(kept);
        cairo_surface_destroy(reference);
        // Closed while its parent still exists: `host` is declared after `t` and is therefore
        // destroyed first at the end of each pass.
        t.editor.close();
    }
}

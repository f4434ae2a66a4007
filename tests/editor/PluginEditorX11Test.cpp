// The newer formats' editor in real X windows under Xvfb with real X input,
// and the folder it finds its images in from where its module lies.
#include <gtest/gtest.h>

#include "ScratchDir.h"

#include "PluginEditorHarness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using editortest::EditCall;
using editortest::PluginEditorUnderTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

class HostWindow {
public:
    HostWindow(int width, int height) {
        for (int attempt = 0; attempt < 5 && !display_; ++attempt) display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, 0);
        XMapRaised(display_, window_);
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
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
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
    void click(Window over, int x, int y) const {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, over, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    uint32_t pixel(Window w, int x, int y) const {
        XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFF000000u;
        const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return p;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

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
    ASSERT_TRUE(waitFor([&] { return host.viewable(child); }, [&] { t.editor.idle(); }));
    // The window shows the frame's device pixels: the Mode label's grey at (2 × 52, 2 × 575).
    // The window shows the frame's device pixels: the Rotate label's grey at (2 × 52, 2 × 118).
    // (Only the part on a 1280 × 1024 screen can be read back.)
    ASSERT_TRUE(waitFor([&] { return host.pixel(child, 104, 236) == 0x5E666Au; }, [&] { t.editor.idle(); }));

    host.click(child, 2 * 345, 2 * 80);  // the right column of the convention switch
    ASSERT_TRUE(waitFor([&] { return t.controller.calls.size() >= 3; }, [&] { t.editor.idle(); }));
    EXPECT_EQ(t.controller.calls, (std::vector<EditCall>{{"begin", 10, 0}, {"edit", 10, 1.0}, {"end", 10, 0}}));
    EXPECT_EQ(t.label(brisomel::kInputConvention), "FuMa");
    // And the picture in the window follows, pixel for pixel.
    EXPECT_TRUE(waitFor([&] {
        for (int y = 100; y < 220; y += 7)
            for (int x = 600; x < 720; x += 7)
                if (host.pixel(child, x, y) != t.frame()->getPixel(x, y)) return false;
        return true;
    }, [&] { t.editor.idle(); }));
    t.editor.close();
    EXPECT_TRUE(host.children().empty());
}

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

// The module copied into each format's layout, with the strips where that
// format keeps its resources: the editor finds them from its own location.
TEST(PluginEditorImages, FoundFromTheModulesOwnLocationInEachFormatsLayout) {
    struct Case {
        const char* format;
        fs::path module;     // relative to the root
        fs::path resources;  // where the strips go
    } cases[] = {
        {"LV2", "brisomel.lv2/brisomel.so", "brisomel.lv2"},
        {"CLAP", "clap/Brisomel.clap", "clap"},
        {"VST 3", "Brisomel.vst3/Contents/x86_64-linux/Brisomel.so", "Brisomel.vst3/Contents/Resources"},
        {"none: the module without images", "bare/brisomel.so", ""},
    };
    for (const Case& c : cases) {
        const brisomel_test::ScratchDir scratch("brisomel-layout");
        const fs::path root = fs::canonical(scratch.path());
        fs::create_directories((root / c.module).parent_path());
        fs::copy_file(BRISOMEL_PROBE_MODULE, root / c.module);
        if (!c.resources.empty()) {
            fs::create_directories(root / c.resources);
            for (const auto& entry : fs::directory_iterator(BRISOMEL_PLUGIN_IMAGES_DIR))
                fs::copy_file(entry.path(), root / c.resources / entry.path().filename());
        }
        void* handle = dlopen((root / c.module).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto folderOf = reinterpret_cast<void (*)(char*, size_t)>(dlsym(handle, "brisomel_probe_image_folder"));
        auto widthAt = reinterpret_cast<double (*)(double)>(dlsym(handle, "brisomel_probe_strip_width"));
        ASSERT_NE(folderOf, nullptr);
        ASSERT_NE(widthAt, nullptr);
        char folder[4096];
        folderOf(folder, sizeof folder);
        const fs::path expected = c.resources.empty() ? (root / c.module).parent_path() : root / c.resources;
        EXPECT_EQ(fs::path(folder), expected) << c.format;
        if (c.resources.empty()) {
            EXPECT_EQ(widthAt(1), 0) << c.format;  // a working editor without images
        } else {
            EXPECT_EQ(widthAt(1), 60) << c.format;   // the 1x strip
            EXPECT_EQ(widthAt(2), 120) << c.format;  // the strip drawn at 2x
        }
        dlclose(handle);
    }
}

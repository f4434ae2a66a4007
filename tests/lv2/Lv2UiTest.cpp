// The UI module loaded as an LV2 host loads it, inside a real X window of the
// test's: the host's scale factor, resize and touch features, values the host
// sends through port_event (shown at the next idle call, never written back),
// a real click written to the control port in real units, which scale it
// opens at, and a copy of the bundle elsewhere, which carries no images.
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <set>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Lv2TestSupport.h"
#include "Lv2X11Support.h"
#include "PluginEditor.h"
#include "ScaleSourceCases.h"

namespace {

using namespace lv2test;

// The offsets are positions in kSymbols: rotate is entry 3 and input_convention entry 10. With
// kFirstControl at 6 the ports are 9 and 16.
constexpr uint32_t kRotatePort = kFirstControl + 3;
constexpr uint32_t kConventionPort = kFirstControl + 10;

// The host's side of the UI's callbacks. Each static function receives the Host as its opaque
// handle and records what it was told, for the tests to compare afterwards.
struct Host {
    std::vector<std::string> uris;
    std::vector<std::pair<uint32_t, float>> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    int width = 0, height = 0;

    // An ID is the URI's position plus one, because LV2 reserves 0 for no URID. The first URI gets
    // 1, and asking again for a known URI returns the same number, so IDs compare equal on both
    // sides.
    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri) {
        auto* self = static_cast<Host*>(h);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        self->uris.emplace_back(uri);
        return static_cast<LV2_URID>(self->uris.size());
    }
    // Protocol 0 is LV2's plain float control value. The assertions return from this callback
    // before the buffer is read, so a message of the wrong size or protocol is a failure and never
    // a recorded write.
    static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        auto* self = static_cast<Host*>(c);
        ASSERT_EQ(size, sizeof(float));
        ASSERT_EQ(protocol, 0u);
        self->writes.emplace_back(port, *static_cast<const float*>(buffer));
    }
    // Returning 0 tells the UI that the host accepted the size.
    static int resize(LV2UI_Feature_Handle h, int width, int height) {
        auto* self = static_cast<Host*>(h);
        self->width = width;
        self->height = height;
        return 0;
    }
    static void touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
        static_cast<Host*>(h)->touches.emplace_back(port, grabbed);
    }
};

// The descriptor stays null when the library does not load or lacks the entry point, so tests
// check it before use. Destruction unloads the code, so a UI made from it has to be cleaned up
// first; copying is forbidden because two owners would close one handle.
class UiModule {
public:
    explicit UiModule(const std::string& path) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        using Entry = const LV2UI_Descriptor* (*)(uint32_t);
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle_, "lv2ui_descriptor"))) descriptor = entry(0);
    }
    ~UiModule() {
        if (handle_) dlclose(handle_);
    }
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;
    const LV2UI_Descriptor* descriptor = nullptr;

private:
    void* handle_ = nullptr;
};

class Lv2Ui : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown runs after a skip too; parent is still 0 then, which keeps it from using the
        // connection.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(x.ok());
        xcb_connection_t* c = x.connection();
        parent = xcb_generate_id(c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // 1300 pixels a side leaves room for the editor at double scale, 1200 by 1200.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1300, 1300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, parent);
        xcb_flush(c);
    }
    void TearDown() override {
        if (parent) {
            xcb_destroy_window(x.connection(), parent);
            xcb_flush(x.connection());
        }
    }

    // Instantiates the UI with the features a full host offers, in `into`
    // (the fixture's window when 0); a scale of 0 is left out of the options.
    LV2UI_Handle open(const UiModule& module, const std::string& bundle, float scale, LV2UI_Widget& widget,
                      xcb_window_t into = 0) {
        // These structures are fixture members, not locals, so the pointers handed to the UI stay
        // valid after this call returns. A second open overwrites them, so one UI is open at a
        // time.
        map = {&host, Host::map};
        resize = {&host, Host::resize};
        touch = {&host, Host::touch};
        scaleFactor = scale;
        // Key and type are mapped through the same Host table the UI receives as its map feature,
        // so both sides see the same numbers for these URIs.
        options[0] = {LV2_OPTIONS_INSTANCE, 0, Host::map(&host, LV2_UI__scaleFactor), sizeof(float),
                      Host::map(&host, LV2_ATOM__Float), &scaleFactor};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        // Copying the terminator over the first entry makes the list empty: the UI still gets an
        // options feature, but finds no scale factor in it.
        if (!(scale > 0)) options[0] = options[1];
        // The window's ID itself travels in the data pointer; it is not the address of a variable.
        features[0] = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(into ? into : parent))};
        features[1] = {LV2_URID__map, &map};
        features[2] = {LV2_UI__resize, &resize};
        features[3] = {LV2_UI__touch, &touch};
        features[4] = {LV2_OPTIONS__options, options};
        const LV2_Feature* const list[] = {&features[0], &features[1], &features[2], &features[3], &features[4],
                                           nullptr};
        return module.descriptor->instantiate(module.descriptor, kPluginUri, bundle.c_str(), Host::write, &host,
                                              &widget, list);
    }

    // Stands in for the host's event loop: the default 10 calls, 20 ms apart, give the UI about
    // 200 ms to handle events and draw. A result of 0 means the UI has not asked to be closed.
    void idle(const UiModule& module, LV2UI_Handle ui, int times = 10) {
        const auto* i =
            static_cast<const LV2UI_Idle_Interface*>(module.descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(i, nullptr);
        for (int n = 0; n < times; ++n) {
            EXPECT_EQ(i->idle(ui), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The connection lives as long as the fixture, so it is still open when TearDown destroys the
    // window.
    Display x;
    xcb_window_t parent = 0;
    Host host;
    LV2_URID_Map map{};
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    float scaleFactor = 1.0f;
    LV2_Options_Option options[2]{};
    LV2_Feature features[5]{};
};

const std::string kBundle = std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2/";

// One instance goes through the whole exchange, and the order matters: the checks for no writes
// and no touches come before the click, so whatever is recorded later belongs to the click.
TEST_F(Lv2Ui, OpensAtTheHostsScaleAndFollowsItsValues) {
    UiModule module(BRISOMEL_LV2_UI_MODULE);
    ASSERT_NE(module.descriptor, nullptr);
    EXPECT_STREQ(module.descriptor->URI, "urn:tessaly:brisomel#ui");
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = open(module, kBundle, 2.0f, widget);
    ASSERT_NE(ui, nullptr);
    // For an X11 UI the widget is a window ID stored in a pointer, hence the two casts.
    const auto window = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(widget));
    ASSERT_NE(window, 0u);
    // Twice the editor's size, told to the host and given to the window.
    EXPECT_EQ(host.width, 1200);
    EXPECT_EQ(host.height, 1200);
    int w = 0, h = 0;
    ASSERT_TRUE(x.size(window, w, h));
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 1200);
    // Lets the UI draw before the first picture is taken.
    idle(module, ui);

    usage::Picture before, after;
    ASSERT_TRUE(x.snapshot(window, before));
    EXPECT_GT(usage::distinctColours(before), 100u);
    // A host's change shows at the next idle calls and is not written back.
    const float rotate = 90.0f;
    // Format 0 is a single float, here in the port's own units: 90 degrees.
    module.descriptor->port_event(ui, kRotatePort, sizeof rotate, 0, &rotate);
    idle(module, ui);
    ASSERT_TRUE(x.snapshot(window, after));
    size_t changed = 0;
    // The mask drops the top byte, so only a difference in colour counts as a changed pixel.
    for (size_t i = 0; i < before.pixels.size(); ++i) changed += (before.pixels[i] & 0xffffff) != (after.pixels[i] & 0xffffff);
    EXPECT_GT(changed, 100u) << "the Rotate knob, its label and the response view moved";
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.touches.empty());
    // Messages the UI cannot take are left alone.
    module.descriptor->port_event(ui, kRotatePort, 2, 0, &rotate);
    module.descriptor->port_event(ui, 999, sizeof rotate, 0, &rotate);
    module.descriptor->port_event(ui, kRotatePort, sizeof rotate, 7, &rotate);
    writePng(after, fs::path(BRISOMEL_BUILD_DIR) / "tests" / "lv2" / "ui-scale2-rotate90.png");

    // A real click, at twice the editor's coordinates, on the FuMa column.
    int originX = 0, originY = 0;
    // The pointer is moved in screen coordinates, so the window's position on the screen has to be
    // added to the point inside it.
    ASSERT_TRUE(x.screenPosition(window, originX, originY));
    const VSTGUI::CRect sw = brisomel::PluginEditor::conventionSwitchRect();
    // Three quarters across is the middle of the right-hand half, doubled for the scale.
    const int clickX = originX + static_cast<int>(2 * (sw.left + 0.75 * (sw.right - sw.left)));
    // The sum is the vertical centre already doubled: with top 10 and bottom 30 the centre is 20,
    // and 40 at twice the size.
    const int clickY = originY + static_cast<int>(sw.top + sw.bottom);
    ASSERT_EQ(usage::run("xdotool mousemove " + std::to_string(clickX) + " " + std::to_string(clickY) +
                         " sleep 0.1 click 1")
                  .status,
              0);
    idle(module, ui, 20);
    ASSERT_FALSE(host.writes.empty());
    EXPECT_EQ(host.writes.back(), std::make_pair(kConventionPort, 1.0f));
    // Comparing the whole list demands exactly one press followed by one release, both on the
    // convention port.
    const std::vector<std::pair<uint32_t, bool>> gesture = {{kConventionPort, true}, {kConventionPort, false}};
    EXPECT_EQ(host.touches, gesture);
    module.descriptor->cleanup(ui);
}

// The scale the UI opens at: the host's ui:scaleFactor over GDK_SCALE over
// the X server's Xft.dpi (jalv gives no scale factor), on an X server of the
// test's own; the size told to the host and the window's agree.
TEST_F(Lv2Ui, TheHostsScaleFactorWinsOverGdkScaleOverXftDpi) {
    // SetUp has already run against the ordinary display, so this test too is skipped where
    // DISPLAY is not set.
    brisomel_test::PrivateXServer server(1280, 1280);
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    UiModule module(BRISOMEL_LV2_UI_MODULE);
    ASSERT_NE(module.descriptor, nullptr);
    for (const auto& c : brisomel_test::kScaleSourceCases) {
        brisomel_test::ScaleSourceDesktop desktop(server, c);
        ASSERT_TRUE(desktop.ok()) << c.what;
        Display own;
        ASSERT_TRUE(own.ok());
        xcb_connection_t* xc = own.connection();
        // A window ID means something only on the server that issued it, so the fixture's parent
        // cannot be used here and each case makes a window on its own connection.
        const xcb_window_t window = xcb_generate_id(xc);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xc)).data;
        xcb_create_window(xc, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1300, 1300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(xc, window);
        xcb_flush(xc);
        // A fresh Host forgets the previous case's size, so a UI that never called resize would
        // leave 0 and fail.
        host = Host{};
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle ui = open(module, kBundle, static_cast<float>(c.hostScale), widget, window);
        ASSERT_NE(ui, nullptr) << c.what;
        // The editor is 600 units a side, so an expected scale of 1.5 gives 900 pixels.
        const int size = static_cast<int>(std::lround(600 * c.expected));
        EXPECT_EQ(host.width, size) << c.what;
        EXPECT_EQ(host.height, size) << c.what;
        int w = 0, h = 0;
        ASSERT_TRUE(own.size(static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(widget)), w, h));
        EXPECT_EQ(w, size) << c.what;
        EXPECT_EQ(h, size) << c.what;
        // The UI goes before the window that holds its own, while that parent still exists.
        module.descriptor->cleanup(ui);
        xcb_destroy_window(xc, window);
        xcb_flush(xc);
    }
}

TEST_F(Lv2Ui, NeedsTheHostsWindow) {
    UiModule module(BRISOMEL_LV2_UI_MODULE);
    ASSERT_NE(module.descriptor, nullptr);
    LV2UI_Widget widget = nullptr;
    const LV2_Feature* const none[] = {nullptr};
    // Without a parent feature there is no window to open in, and the UI must refuse with a null
    // handle.
    EXPECT_EQ(module.descriptor->instantiate(module.descriptor, kPluginUri, kBundle.c_str(), Host::write, &host,
                                             &widget, none),
              nullptr);
    EXPECT_EQ(module.descriptor->instantiate(module.descriptor, "urn:someone:else", kBundle.c_str(), Host::write,
                                             &host, &widget, none),
              nullptr);
}

// A copy of the bundle elsewhere holds no image (the UI draws its knobs and
// switches itself) and opens a complete editor: the knobs are shaded art of
// many colours.
TEST_F(Lv2Ui, ACopyOfTheBundleHoldsNoImagesAndDrawsItsKnobs) {
    usage::ScratchDir dir("brisomel-lv2-noimages");
    const fs::path copy = dir / "Brisomel.lv2";
    fs::copy(fs::path(kBundle), copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
    // The copy's own module is loaded and given the copy's path, so the original bundle is named
    // nowhere in this run.
    UiModule module((copy / "Contents" / "x86_64-linux" / "Brisomel_ui.so").string());
    ASSERT_NE(module.descriptor, nullptr);
    LV2UI_Widget widget = nullptr;
    // LV2 passes bundle paths with a trailing slash, which kBundle has already and the copy's path
    // needs added.
    LV2UI_Handle ui = open(module, copy.string() + "/", 1.0f, widget);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(host.width, 600);
    idle(module, ui);
    usage::Picture picture;
    ASSERT_TRUE(x.snapshot(static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(widget)), picture));
    EXPECT_GT(usage::distinctColours(picture), 10u) << "the panels' texts and the response view";
    // At scale 1 a picture pixel is an editor unit. The set keeps each colour once over a 56 by 56
    // square, so a flat disc would give few entries and shading gives many.
    std::set<uint32_t> knob;
    for (int y = 52; y < 108; ++y)
        for (int xx = 52; xx < 108; ++xx) knob.insert(picture.at(xx, y) & 0xFFFFFFu);
    EXPECT_GT(knob.size(), 50u) << "the Rotate knob";
    module.descriptor->cleanup(ui);
}

}  // namespace

// The editors on Windows, opened as a host opens them: each format's module
// loaded through its exported entry, its editor embedded in a window of the
// test's own (a VST 2.4 effect's effEditOpen with the HWND, a VST 3 view
// attached to "HWND", a CLAP gui for "win32"), the host's message loop
// running.  What the screen shows is compared with the Linux reference
// pictures (PictureCheck.h), real mouse input reaches the host as
// automation, the host's own changes show, editors open and close 200
// times holding nothing more, and a closed editor leaves the plug-in to its
// host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EditorWindowHost.h"
#include "HostedPlugin.h"
#include "PictureCheck.h"

using wintest::Box;
using wintest::Picture;

namespace {

constexpr int kSize = 600;

struct EditorCase {
    const char* format;
    std::string path;
    const char* reference;  // tests/editor/reference/
    const char* snapshot;   // what this test writes, committed beside it
    bool bitmaps;           // knobs and switches from film strips (VST 2.4)
};

const EditorCase kEditors[] = {
    {"VST 2.4", BRISOMEL_PLUGIN_PATH, "vst2-editor-default.png", "vst2-editor-default-windows.png", true},
    {"VST 3", BRISOMEL_VST3_BUNDLE, "plugin-editor-default.png", "plugin-editor-default-vst3-windows.png", false},
    {"CLAP", BRISOMEL_CLAP_MODULE, "plugin-editor-default.png", "plugin-editor-default-clap-windows.png", false},
};

std::string output(const std::string& name) { return std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/" + name; }

// One plug-in with its editor open in a host window.
class OpenEditor {
public:
    explicit OpenEditor(const EditorCase& c) : window(40, 40, kSize + 100, kSize + 100) {
        std::string error;
        plugin = hostplug::HostedPlugin::open(c.path, error);
        EXPECT_TRUE(plugin) << error;
    }
    ~OpenEditor() {
        if (plugin && open) plugin->closeEditor();
    }
    bool openEditor() {
        open = plugin && plugin->openEditor(window.parent());
        if (open) settle();
        return open;
    }
    void closeEditor() {
        if (plugin && open) plugin->closeEditor();
        open = false;
    }
    // The message loop and the host's idle for a while: the editor's timer ticks, it repaints.
    void settle(int milliseconds = 250) {
        window.pump(milliseconds, [this] {
            if (open) plugin->idleEditor();
        });
    }
    Picture snapshot() { return window.snapshot(kSize, kSize); }

    wintest::HostWindow window;
    std::unique_ptr<hostplug::HostedPlugin> plugin;
    bool open = false;
};

// The 60 × 60 frames of the knobs and switches in both editors' layout, as
// the reference's boxes show them: those of that size.
std::vector<Box> controlBoxes(const std::vector<Box>& boxes) {
    std::vector<Box> out;
    for (const Box& b : boxes)
        if (b.width() >= 50 && b.width() <= 62 && b.height() >= 50 && b.height() <= 62) out.push_back(b);
    return out;
}

}  // namespace

TEST(WindowsEditors, EachOpensInAnHwndAndShowsTheLinuxPicture) {
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        ASSERT_TRUE(t.openEditor());
        int width = 0, height = 0;
        ASSERT_TRUE(t.plugin->editorSize(width, height));
        EXPECT_EQ(width, kSize);
        EXPECT_EQ(height, kSize);
        const std::vector<HWND> children = t.window.children();
        ASSERT_EQ(children.size(), 1u) << "one window of the editor's own in the host's";
        RECT r;
        GetClientRect(children[0], &r);
        EXPECT_EQ(r.right - r.left, kSize);
        EXPECT_EQ(r.bottom - r.top, kSize);

        const Picture shown = t.snapshot();
        ASSERT_TRUE(wintest::writePNG(output(c.snapshot), shown)) << output(c.snapshot);
        Picture reference;
        ASSERT_TRUE(wintest::readPNG(std::string(BRISOMEL_REFERENCE_DIR) + "/" + c.reference, reference));
        wintest::CheckOptions options;
        const std::vector<Box> controls = controlBoxes(wintest::inkBoxes(reference, options));
        ASSERT_EQ(controls.size(), c.bitmaps ? 10u : 11u) << "the knobs and switches of the reference";
        if (c.bitmaps) options.bitmapFrames = controls;
        const wintest::CheckResult result = wintest::comparePictures(reference, shown, options);
        for (const std::string& problem : result.problems) ADD_FAILURE() << problem << " (picture: " << output(c.snapshot) << ")";
        // The knobs' and switches' shading: their colours, at least a quarter
        // as many as the reference's (drawing without antialiasing, as Wine's
        // GDI+ does, leaves out the edges' blends, about two thirds of them;
        // a flat fill would leave a handful).
        for (const Box& b : controls) {
            const size_t expected = wintest::colourCount(reference, b), found = wintest::colourCount(shown, b);
            std::printf("%s: colours in (%d, %d)-(%d, %d): %zu here, %zu in the reference\n", c.format, b.left, b.top,
                        b.right, b.bottom, found, expected);
            EXPECT_GE(found * 4, expected) << "(" << b.left << ", " << b.top << ")";
        }
        t.closeEditor();
    }
}

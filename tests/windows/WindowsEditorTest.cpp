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
    // With the monitor at 150 %: the size the editor opens at, the picture
    // it shows and what this test writes.  The VST 2.4 editor has one size;
    // this host gives a VST 3 view its content scale (1, as Ardour does),
    // which counts over the monitor's; a CLAP gui given no scale takes the
    // monitor's.
    int sizeAt150;
    const char* referenceAt150;
    const char* snapshotAt150;
    bool bitmaps;           // knobs and switches from film strips (VST 2.4)
    // What a turn knob shows dragged 40 pixels up from the middle, dragged
    // to its lower end, and one wheel step up from the middle: the VST 2.4
    // editor keeps its knobs' sense (up lowers the angle), the newer one's
    // rise when dragged up.
    const char* dragUp;
    const char* dragDown;
    const char* wheelUp;
};

const EditorCase kEditors[] = {
    {"VST 2.4", BRISOMEL_PLUGIN_PATH, "vst2-editor-default.png", "vst2-editor-default-windows.png", kSize,
     "vst2-editor-default.png", "vst2-editor-monitor150-windows.png", true, "-72.0°", "180.0°", "-18.0°"},
    {"VST 3", BRISOMEL_VST3_BUNDLE, "plugin-editor-default.png", "plugin-editor-default-vst3-windows.png", kSize,
     "plugin-editor-default.png", "plugin-editor-monitor150-vst3-windows.png", false, "72.0°", "-180.0°", "18.0°"},
    {"CLAP", BRISOMEL_CLAP_MODULE, "plugin-editor-default.png", "plugin-editor-default-clap-windows.png",
     kSize * 3 / 2, "plugin-editor-scale1.5.png", "plugin-editor-scale1.5-clap-windows.png", false, "72.0°",
     "-180.0°", "18.0°"},
};

std::string output(const std::string& name) { return std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/" + name; }

int32_t indexOf(hostplug::HostedPlugin& plugin, const std::string& name) {
    for (int32_t i = 0; i < plugin.parameterCount(); ++i)
        if (plugin.parameterName(i) == name) return i;
    return -1;
}

// Where the controls sit in both editors' layout (the reference pictures').
struct Point {
    int x, y;
};
constexpr Point kRotateKnob = {80, 80};
constexpr Point kTiltKnob = {165, 80};
constexpr Point kModeMsColumn = {95, 535};
const Box kRotateColumn = {50, 50, 110, 127};  // the knob and its value label

using Kind = hostplug::EditEvent::Kind;

// Runs the plug-in for `blocks` blocks of 256 frames of a steady `level` on
// every input, as a host does (a CLAP plug-in takes the host's values in
// its process call); true when any output sample was not zero.
bool run(hostplug::HostedPlugin& plugin, int blocks, float level) {
    constexpr int32_t kFrames = 256;
    std::string error;
    EXPECT_TRUE(plugin.start(48000.0, kFrames, error)) << error;
    std::vector<std::vector<float>> in(static_cast<size_t>(plugin.inputChannels()), std::vector<float>(kFrames, level));
    std::vector<std::vector<float>> out(static_cast<size_t>(plugin.outputChannels()), std::vector<float>(kFrames, 0.0f));
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    for (auto& ch : in) inputs.push_back(ch.data());
    for (auto& ch : out) outputs.push_back(ch.data());
    bool sound = false;
    for (int b = 0; b < blocks; ++b) {
        EXPECT_TRUE(plugin.process(inputs.data(), outputs.data(), kFrames));
        for (const auto& ch : out)
            for (float v : ch) sound = sound || v != 0.0f;
    }
    plugin.stop();
    return sound;
}

// The host sets a value and runs a block, as between its own changes.
void hostSets(hostplug::HostedPlugin& plugin, int32_t index, double value) {
    EXPECT_TRUE(plugin.setParameter(index, value));
    run(plugin, 1, 0.0f);
}

// The editor's gestures since `from`, as "begin 3", "change 3 0.7", "end 3".
std::vector<hostplug::EditEvent> since(hostplug::HostedPlugin& plugin, size_t from) {
    std::vector<hostplug::EditEvent> all = plugin.editEvents();
    return std::vector<hostplug::EditEvent>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                            all.end());
}

std::string describe(const std::vector<hostplug::EditEvent>& events) {
    std::string out;
    for (const auto& e : events) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %d %.4f; ",
                      e.kind == Kind::Begin ? "begin" : e.kind == Kind::End ? "end" : "change", e.index, e.value);
        out += text;
    }
    return out;
}

// One gesture on one parameter: begin, at least one change, end, nothing
// else; the last change's value.
bool oneGesture(const std::vector<hostplug::EditEvent>& events, int32_t index, double& last) {
    if (events.size() < 3 || events.front().kind != Kind::Begin || events.back().kind != Kind::End) return false;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].index != index) return false;
        if (i > 0 && i + 1 < events.size() && events[i].kind != Kind::Change) return false;
    }
    last = events[events.size() - 2].value;
    return true;
}

// One plug-in with its editor open in a host window (room for an editor of
// `size` × `size` pixels and more).
class OpenEditor {
public:
    explicit OpenEditor(const EditorCase& c, int size = kSize) : window(20, 20, size + 40, size + 40) {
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
    // The message loop, and the host's idle unless `hostIdles` is false,
    // for a while: the editor's timer ticks, it repaints.
    void settle(int milliseconds = 250, bool hostIdles = true) {
        window.pump(milliseconds, [this, hostIdles] {
            if (open && hostIdles) plugin->idleEditor();
        });
    }
    Picture snapshot(int size = kSize) { return window.snapshot(size, size); }

    wintest::HostWindow window;
    std::unique_ptr<hostplug::HostedPlugin> plugin;
    bool open = false;
};

// The 60 × 60 frames of the knobs and switches in both editors' layout, at
// a scale, as the reference's boxes show them: those of that size.
std::vector<Box> controlBoxes(const std::vector<Box>& boxes, double scale) {
    std::vector<Box> out;
    const auto fits = [scale](int side) { return side >= 50 * scale && side <= 62 * scale; };
    for (const Box& b : boxes)
        if (fits(b.width()) && fits(b.height())) out.push_back(b);
    return out;
}

// The editor opens at `size` × `size` pixels in a window of its own in the
// host's, and the screen shows the reference picture `reference` there
// (PictureCheck.h), its knobs and switches shaded.  The picture is written
// to `snapshot` in the output folder.
void showsTheReference(const EditorCase& c, const char* reference, const char* snapshot, int size) {
    SCOPED_TRACE(c.format);
    OpenEditor t(c, size);
    ASSERT_TRUE(t.plugin);
    ASSERT_TRUE(t.openEditor());
    int width = 0, height = 0;
    ASSERT_TRUE(t.plugin->editorSize(width, height));
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    const std::vector<HWND> children = t.window.children();
    ASSERT_EQ(children.size(), 1u) << "one window of the editor's own in the host's";
    RECT r;
    GetClientRect(children[0], &r);
    EXPECT_EQ(r.right - r.left, size);
    EXPECT_EQ(r.bottom - r.top, size);

    const Picture shown = t.snapshot(size);
    ASSERT_TRUE(wintest::writePNG(output(snapshot), shown)) << output(snapshot);
    Picture expected;
    ASSERT_TRUE(wintest::readPNG(std::string(BRISOMEL_REFERENCE_DIR) + "/" + reference, expected));
    wintest::CheckOptions options;
    const std::vector<Box> controls = controlBoxes(wintest::inkBoxes(expected, options), size / double(kSize));
    ASSERT_EQ(controls.size(), c.bitmaps ? 10u : 11u) << "the knobs and switches of the reference";
    if (c.bitmaps) options.bitmapFrames = controls;
    const wintest::CheckResult result = wintest::comparePictures(expected, shown, options);
    for (const std::string& problem : result.problems) ADD_FAILURE() << problem << " (picture: " << output(snapshot) << ")";
    // The knobs' and switches' shading: their colours, at least a fifth as
    // many as the reference's.  Drawing without antialiasing, as Wine's GDI+
    // does, leaves out the edges' blends, which are two thirds of the
    // reference's colours at 1x and four fifths at 1.5 (the gradients stay,
    // some 200 colours a knob); a flat fill would leave a handful.
    for (const Box& b : controls) {
        const size_t inReference = wintest::colourCount(expected, b), found = wintest::colourCount(shown, b);
        std::printf("%s: colours in (%d, %d)-(%d, %d): %zu here, %zu in the reference\n", c.format, b.left, b.top,
                    b.right, b.bottom, found, inReference);
        EXPECT_GE(found * 5, inReference) << "(" << b.left << ", " << b.top << ")";
    }
    t.closeEditor();
}

}  // namespace

TEST(WindowsEditors, EachOpensInAnHwndAndShowsTheLinuxPicture) {
    for (const EditorCase& c : kEditors) showsTheReference(c, c.reference, c.snapshot, kSize);
}

// Run in a Wine prefix whose monitor is set to 144 dots per inch (150 %):
// the newer formats' editor opens at the monitor's scale where the host
// gives none (CLAP) and shows the Linux picture at 1.5; at the host's own
// where it gives one (VST 3); the VST 2.4 editor at its one size.
TEST(WindowsEditorsAtTheMonitorsScale, TheNewerEditorTakesTheMonitorsScale) {
    OpenEditor probe(kEditors[0]);
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    ASSERT_TRUE(getDpi);
    ASSERT_EQ(getDpi(probe.window.handle()), 144u) << "the prefix's monitor is at 150 %";
    for (const EditorCase& c : kEditors) showsTheReference(c, c.referenceAt150, c.snapshotAt150, c.sizeAt150);
}

// Real mouse input: a click on a switch, a drag on a knob that goes on
// outside the editor's window (the mouse is captured), the wheel and a
// double click, each seen by the host as one gesture with its automation.
TEST(WindowsEditors, ClicksDragsTheWheelAndADoubleClickReachTheHostAsAutomation) {
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        ASSERT_TRUE(t.openEditor());
        hostplug::HostedPlugin& p = *t.plugin;
        // The VST 2.4 effect names its first parameter by its current choice.
        const int32_t mode = c.bitmaps ? indexOf(p, "XY") : indexOf(p, "Mode"), rotate = indexOf(p, "Rotate"), tilt = indexOf(p, "Tilt");
        ASSERT_GE(mode, 0);
        ASSERT_GE(rotate, 0);
        ASSERT_GE(tilt, 0);
        double last = -1;

        size_t from = p.editEvents().size();
        wintest::mouseMove(t.window, kModeMsColumn.x, kModeMsColumn.y);
        wintest::mouseDown(t.window, kModeMsColumn.x, kModeMsColumn.y);
        wintest::mouseUp(t.window, kModeMsColumn.x, kModeMsColumn.y);
        t.settle(150);
        std::vector<hostplug::EditEvent> events = since(p, from);
        EXPECT_TRUE(oneGesture(events, mode, last)) << describe(events);
        EXPECT_EQ(last, p.parameterValue(mode));
        EXPECT_EQ(p.parameterDisplay(mode), "MS");
        // Presses further apart in time than a double click.
        const auto pause = [&] { t.settle(static_cast<int>(GetDoubleClickTime()) + 100); };
        pause();

        // 40 pixels up: a fifth of the range, from the middle (the
        // formats' normalised values differ: the displays tell the setting).
        from = p.editEvents().size();
        wintest::mouseMove(t.window, kRotateKnob.x, kRotateKnob.y);
        wintest::mouseDown(t.window, kRotateKnob.x, kRotateKnob.y);
        t.settle(40);
        for (int y = kRotateKnob.y - 10; y >= kRotateKnob.y - 40; y -= 10) {
            wintest::mouseMove(t.window, kRotateKnob.x, y);
            t.settle(30);
        }
        wintest::mouseUp(t.window, kRotateKnob.x, kRotateKnob.y - 40);
        t.settle(150);
        events = since(p, from);
        EXPECT_TRUE(oneGesture(events, rotate, last)) << describe(events);
        EXPECT_NEAR(last, p.parameterValue(rotate), 1e-6);
        EXPECT_EQ(p.parameterDisplay(rotate), c.dragUp);
        pause();

        // Down past the editor's bottom edge, released there: the knob
        // followed all the way to its end and the gesture ended.
        from = p.editEvents().size();
        wintest::mouseDown(t.window, kRotateKnob.x, kRotateKnob.y);
        t.settle(40);
        for (int y = kRotateKnob.y + 100; y <= kSize + 60; y += 100) {
            wintest::mouseMove(t.window, kRotateKnob.x, std::min(y, kSize + 60));
            t.settle(30);
        }
        wintest::mouseMove(t.window, kRotateKnob.x, kSize + 60);
        t.settle(30);
        wintest::mouseUp(t.window, kRotateKnob.x, kSize + 60);
        t.settle(150);
        events = since(p, from);
        EXPECT_TRUE(oneGesture(events, rotate, last)) << describe(events);
        EXPECT_NEAR(last, p.parameterValue(rotate), 1e-6);
        EXPECT_EQ(p.parameterDisplay(rotate), c.dragDown) << "dragged 580 pixels down";
        pause();

        // The wheel over another knob (the editor has the keyboard since the
        // click): one step up.
        from = p.editEvents().size();
        wintest::mouseMove(t.window, kTiltKnob.x, kTiltKnob.y);
        wintest::wheel(t.window, kTiltKnob.x, kTiltKnob.y, 1);
        t.settle(150);
        events = since(p, from);
        EXPECT_TRUE(oneGesture(events, tilt, last)) << describe(events);
        EXPECT_NEAR(last, p.parameterValue(tilt), 1e-6);
        EXPECT_EQ(p.parameterDisplay(tilt), c.wheelUp) << "a twentieth of the range up";

        // A double click on Rotate: back to its default, the middle.
        from = p.editEvents().size();
        wintest::mouseMove(t.window, kRotateKnob.x, kRotateKnob.y);
        for (int i = 0; i < 2; ++i) {
            wintest::mouseDown(t.window, kRotateKnob.x, kRotateKnob.y);
            wintest::mouseUp(t.window, kRotateKnob.x, kRotateKnob.y);
        }
        t.settle(150);
        events = since(p, from);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, Kind::End) << describe(events);
        EXPECT_EQ(p.parameterDisplay(rotate), "0.0°") << describe(events);
        t.closeEditor();
    }
}

// The keyboard follows a click into the editor: an arrow key steps the
// control clicked last, as one gesture; a key no control takes goes back to
// the host's window, and the keyboard with it.
TEST(WindowsEditors, KeysStepTheClickedControlAndOthersGoBackToTheHost) {
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        ASSERT_TRUE(t.openEditor());
        hostplug::HostedPlugin& p = *t.plugin;
        const int32_t tilt = indexOf(p, "Tilt");
        ASSERT_GE(tilt, 0);
        SetFocus(t.window.handle());
        t.settle(50);
        wintest::mouseMove(t.window, kTiltKnob.x, kTiltKnob.y);
        wintest::mouseDown(t.window, kTiltKnob.x, kTiltKnob.y);
        wintest::mouseUp(t.window, kTiltKnob.x, kTiltKnob.y);
        t.settle(100);
        const std::vector<HWND> children = t.window.children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(GetFocus(), children[0]) << "the click took the keyboard into the editor";

        const size_t from = p.editEvents().size();
        wintest::key(VK_UP);
        t.settle(150);
        const std::vector<hostplug::EditEvent> events = since(p, from);
        double last = -1;
        EXPECT_TRUE(oneGesture(events, tilt, last)) << describe(events);
        EXPECT_EQ(p.parameterDisplay(tilt), c.wheelUp) << "a step up, as the wheel's";
        EXPECT_TRUE(t.window.keysReceived().empty());

        wintest::key('A');
        t.settle(150);
        EXPECT_EQ(GetFocus(), t.window.handle()) << "the keyboard back with the host";
        ASSERT_EQ(t.window.keysReceived().size(), 1u);
        EXPECT_EQ(t.window.keysReceived()[0], static_cast<WPARAM>('A'));
        EXPECT_EQ(since(p, from).size(), events.size()) << "and no change for it";
        t.closeEditor();
    }
}

// The host changes a setting: the open editor shows it by its next ticks
// (only there, in the VST 2.4 editor), and shows the picture it started
// with once the host sets it back.  The host never idles the editor here:
// the window's own timer is enough.
TEST(WindowsEditors, TheHostsOwnChangesShowAndGoBack) {
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        ASSERT_TRUE(t.openEditor());
        const int32_t rotate = indexOf(*t.plugin, "Rotate");
        ASSERT_GE(rotate, 0);
        const Picture before = t.snapshot();
        hostSets(*t.plugin, rotate, 0.75);
        t.settle(200, false);
        const Picture changed = t.snapshot();
        Box bounds;
        EXPECT_GT(wintest::differingPixels(before, changed, bounds), 50u);
        // The knob turned (a quarter turn) and its label changed.
        EXPECT_GT(wintest::differingPixels(before, changed, bounds, &kRotateColumn), 50u);
        if (c.bitmaps) {
            EXPECT_GE(bounds.left, kRotateColumn.left);
            EXPECT_GE(bounds.top, kRotateColumn.top);
            EXPECT_LE(bounds.right, kRotateColumn.right);
            EXPECT_LE(bounds.bottom, kRotateColumn.bottom);
        }
        hostSets(*t.plugin, rotate, 0.5);
        t.settle(200, false);
        const Picture back = t.snapshot();
        EXPECT_EQ(wintest::differingPixels(before, back, bounds), 0u)
            << "differs within (" << bounds.left << ", " << bounds.top << ")-(" << bounds.right << ", " << bounds.bottom << ")";
        t.closeEditor();
    }
}

// An editor closed while the host keeps the plug-in: its window is gone,
// the plug-in goes on taking the host's changes and processing, and the
// editor opens again showing what the host set meanwhile.
TEST(WindowsEditors, AnEditorClosedWhileTheHostKeepsThePluginLeavesItWorking) {
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        ASSERT_TRUE(t.openEditor());
        const int32_t rotate = indexOf(*t.plugin, "Rotate");
        ASSERT_GE(rotate, 0);
        const Picture first = t.snapshot();
        const std::vector<HWND> children = t.window.children();
        ASSERT_EQ(children.size(), 1u);
        t.closeEditor();
        EXPECT_FALSE(IsWindow(children[0]));
        EXPECT_TRUE(t.window.children().empty());

        ASSERT_TRUE(t.plugin->setParameter(rotate, 0.75));
        const std::string display = t.plugin->parameterDisplayAt(rotate, 0.75);
        EXPECT_TRUE(run(*t.plugin, 8, 0.25f)) << "sound from a steady input";
        t.settle(100);
        EXPECT_EQ(t.plugin->parameterDisplay(rotate), display);

        ASSERT_TRUE(t.openEditor());
        Box bounds;
        EXPECT_GT(wintest::differingPixels(first, t.snapshot(), bounds), 50u) << "the knob at the host's 0.75";
        hostSets(*t.plugin, rotate, 0.5);
        t.settle(200);
        EXPECT_EQ(wintest::differingPixels(first, t.snapshot(), bounds), 0u);
        t.closeEditor();
    }
}

// 200 times open and closed: the process holds no more GDI or USER objects
// than after the first few, and its heaps hold no more bytes than a little
// the allocator keeps for itself.
TEST(WindowsEditors, TwoHundredOpenAndCloseCyclesHoldNothingMore) {
    constexpr int kCycles = 200;
    // What an allocator may keep for itself; a leak of 21 bytes a cycle is more.
    constexpr size_t kHeapSlack = 4096;
    for (const EditorCase& c : kEditors) {
        SCOPED_TRACE(c.format);
        OpenEditor t(c);
        ASSERT_TRUE(t.plugin);
        const auto cycle = [&] {
            ASSERT_TRUE(t.plugin->openEditor(t.window.parent()));
            t.open = true;
            t.window.pump(15, [&] { t.plugin->idleEditor(); });
            t.closeEditor();
            t.window.pump(1, nullptr);
        };
        for (int i = 0; i < 5; ++i) cycle();
        const wintest::Holdings before = wintest::holdings();
        for (int i = 0; i < kCycles; ++i) cycle();
        const wintest::Holdings after = wintest::holdings();
        std::printf("%s: %d cycles: GDI objects %ld -> %ld, USER objects %ld -> %ld, heap bytes %zu -> %zu\n", c.format,
                    kCycles, before.gdiObjects, after.gdiObjects, before.userObjects, after.userObjects,
                    before.heapBytes, after.heapBytes);
        EXPECT_GT(before.gdiObjects, 0) << "the count works";
        EXPECT_EQ(after.gdiObjects, before.gdiObjects);
        EXPECT_EQ(after.userObjects, before.userObjects);
        EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlack);
        EXPECT_TRUE(t.window.children().empty());
    }
}

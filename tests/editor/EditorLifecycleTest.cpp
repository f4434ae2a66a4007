// Opening and closing the editor: fresh content on each open, everything
// released on close (the sanitizer build checks for leaks), a full editor
// even when an image is missing, and offscreen content without a window.
#include <gtest/gtest.h>

#include "ScratchDir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "EditorHarness.h"

using namespace VSTGUI;
using editortest::EditorUnderTest;
using editortest::editCalls;
using editortest::labelsWithText;

namespace fs = std::filesystem;

namespace {

const char* const kImages[] = {"360_knob.png", "red_knob.png", "blue_knob.png",
                               "red_blue_knob.png", "mode2_knob.png", "mode4_knob.png"};

// A copy of the bundle's resources without one image.
struct ResourcesWithout {
    explicit ResourcesWithout(const std::string& missing) : directory(scratch.dir()) {
        for (const char* name : kImages)
            if (name != missing) fs::copy_file(fs::path(BRISOMEL_RESOURCES_DIR) / name, scratch / name);
    }
    const brisomel_test::ScratchDir scratch{"brisomel-resources"};
    const std::string directory;
};

const char* const kDefaultTexts[] = {"XY", "45.0°", "Cardioid", "0.0°", "0.0°", "0.0°", "0.0", "Dominance", "0.00 dB", "0.00 dB"};

}  // namespace

TEST(EditorLifecycle, SetParameterBeforeTheFirstOpenChangesNothing) {
    EditorUnderTest t;
    t.editor->setParameter(kRotate, 0.25f);
    EXPECT_EQ(t.frame(), nullptr);
    EXPECT_EQ(t.editor->getControl(kRotate), nullptr);
    EXPECT_EQ(t.editor->getValueLabel(kRotate), nullptr);
    // The editor never sets the effect on its own.
    EXPECT_EQ(t.effect->getParameter(kRotate), 0.5f);
    EXPECT_TRUE(editCalls().empty());
    t.editor->idle();
}

TEST(EditorLifecycle, CloseReleasesTheFrameTheViewsAndTheBitmaps) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    // Hold on to one control and one bitmap to watch them being let go.
    CControl* knob = t.editor->getControl(kRotate);
    CBitmap* strip = knob->getBackground();
    knob->remember();
    strip->remember();
    EXPECT_EQ(knob->getNbReference(), 2);
    EXPECT_EQ(strip->getNbReference(), 4);
    t.editor->close();
    EXPECT_EQ(t.frame(), nullptr);
    EXPECT_FALSE(t.editor->isOpen());
    EXPECT_EQ(t.editor->getControl(kRotate), nullptr);
    EXPECT_EQ(knob->getNbReference(), 1);
    EXPECT_EQ(knob->getFrame(), nullptr);
    knob->forget();
    EXPECT_EQ(strip->getNbReference(), 1);
    strip->forget();
    // Controls and labels no longer react: setParameter is a no-op again.
    t.editor->setParameter(kRotate, 0.0f);
    t.editor->close();
}

TEST(EditorLifecycle, EachOpenBuildsFreshContentWithTheCurrentValues) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    t.click(95, 535);  // Mode to MS through the editor
    ASSERT_EQ(t.label(kMode), "MS");
    t.editor->close();
    t.effect->setParameter(kWidth, 1.0f);  // the host moves Width while the window is shut
    ASSERT_TRUE(t.editor->openOffscreen());
    EXPECT_EQ(t.frame()->getNbViews(), 33);
    EXPECT_EQ(t.label(kMode), "MS");
    EXPECT_EQ(t.label(kWidth), "90.0°");
    EXPECT_EQ(t.editor->getControl(kWidth)->getValue(), 1.0f);
    // A second open without a close replaces the content instead of stacking it.
    ASSERT_TRUE(t.editor->openOffscreen());
    EXPECT_EQ(t.frame()->getNbViews(), 33);
    EXPECT_EQ(labelsWithText(t.frame(), "Transforms").size(), 1u);
    t.editor->close();
}

TEST(EditorLifecycle, TwoHundredOpenCloseCycles) {
    EditorUnderTest t;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(t.editor->openOffscreen());
        ASSERT_EQ(t.frame()->getNbViews(), 33);
        t.editor->setParameter(kTilt, static_cast<float>(cycle % 5) / 4.0f);
        t.editor->idle();
        t.editor->close();
        ASSERT_EQ(t.frame(), nullptr);
    }
    EXPECT_TRUE(editCalls().empty());
}

TEST(EditorLifecycle, DeletingTheEffectWithTheEditorOpenReleasesIt) {
    auto* t = new EditorUnderTest();
    ASSERT_TRUE(t->editor->openOffscreen());
    // Leave a gesture hanging: the host must not hear about it once the effect is gone.
    CPoint where(80, 80);
    t->frame()->onMouseDown(where, CButtonState(kLButton));
    editortest::hostCalls().clear();
    delete t;
    EXPECT_TRUE(editortest::hostCalls().empty());
}

TEST(EditorLifecycle, ClosingMidGestureEndsTheGesture) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    CPoint where(80, 80);
    t.frame()->onMouseDown(where, CButtonState(kLButton));
    t.editor->close();
    const auto calls = editCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls[1].opcode, vst2::kHostEndEdit);
    EXPECT_EQ(calls[1].index, kRotate);
}

class MissingImage : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingImage, StillGivesAFullEditorWithEmptyControls) {
    ResourcesWithout copy(GetParam());
    ASSERT_FALSE(copy.directory.empty());
    EditorUnderTest t(copy.directory);
    ASSERT_TRUE(t.editor->openOffscreen());
    EXPECT_EQ(t.frame()->getNbViews(), 33);
    for (int32_t i = 0; i < kNumParams; ++i) {
        ASSERT_NE(t.editor->getControl(i), nullptr) << i;
        EXPECT_EQ(t.label(i), kDefaultTexts[i]) << i;
        CBitmap* bitmap = t.editor->getControl(i)->getBackground();
        ASSERT_NE(bitmap, nullptr);
        const bool missing = bitmap->getResourceDescription().getName() == GetParam();
        EXPECT_EQ(bitmap->getWidth() == 0, missing) << i;
        EXPECT_EQ(bitmap->getHeight() == 0, missing) << i;
    }
    // Drawing, clicking and dragging over every control still works.
    for (double x : {60.0, 95.0, 150.0, 250.0, 400.0, 420.0, 495.0}) {
        t.click(x, 80);
        t.drag(x, 80, x, 20);
        t.click(x, 535);
        t.drag(x, 535, x, 480);
    }
    EXPECT_NE(t.frame()->getSurface(), nullptr);
    const std::string png = copy.directory + "/snapshot.png";
    EXPECT_TRUE(t.frame()->writePNG(png));
    t.editor->close();
}

INSTANTIATE_TEST_SUITE_P(EachImage, MissingImage, ::testing::ValuesIn(kImages));

TEST(EditorLifecycle, WithoutTheRedBlueStripTheLayoutCollapsesButStaysComplete) {
    ResourcesWithout copy("red_blue_knob.png");
    EditorUnderTest t(copy.directory);
    ASSERT_TRUE(t.editor->openOffscreen());
    // W = H = 0: the Zooming panel moves to x = 200 and the knobs are empty.
    EXPECT_TRUE(t.editor->getControl(kRotate)->getViewSize().isEmpty());
    EXPECT_DOUBLE_EQ(t.editor->getControl(kZoomMethod)->getViewSize().left, 200);
    EXPECT_DOUBLE_EQ(t.editor->getValueLabel(kZoomMethod)->getViewSize().left, 200);
    EXPECT_TRUE(t.editor->getValueLabel(kRotate)->getViewSize().isEmpty());
    // The Stereo panel is sized from the two-state strip, which is there.
    EXPECT_DOUBLE_EQ(t.editor->getControl(kMode)->getViewSize().getWidth(), 60);
    t.click(95, 535);
    EXPECT_EQ(t.effect->getParameter(kMode), 1.0f);
    t.editor->close();
}

TEST(EditorLifecycle, ImagesAreNotFoundOutsideABundle) {
    // The test executable is no bundle: without a folder set, nothing loads.
    VSTGUI::setResourceDirectory("");
    EXPECT_EQ(VSTGUI::getResourceDirectory(), "");
    CBitmap* bitmap = new CBitmap(CResourceDescription("red_knob.png"));
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 0);
    bitmap->forget();
}

// No window can be made: open answers false and leaves nothing behind (no
// frame, no controls, no connection), and the editor opens normally after.
TEST(EditorLifecycle, OpenFailsWhenNoWindowCanBeMade) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    struct Case {
        const char* what;
        uintptr_t parent;
        const char* display;  // nullptr: no DISPLAY at all
    } cases[] = {
        {"no parent", 0, nullptr},
        {"a parent but no display", 0x1234, nullptr},
        {"a display that cannot be reached", 0x1234, ":987"},
        {"a display name that does not parse", 0x1234, "no-such-host-name-anywhere:x"},
    };
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        const size_t fds = editortest::openDescriptors();
        EditorUnderTest t;
        EXPECT_FALSE(t.editor->open(reinterpret_cast<void*>(c.parent))) << c.what;
        EXPECT_EQ(t.frame(), nullptr) << c.what;
        EXPECT_FALSE(t.editor->isOpen()) << c.what;
        EXPECT_EQ(t.editor->getControl(kMode), nullptr) << c.what;
        EXPECT_EQ(editortest::openDescriptors(), fds) << c.what;
        t.editor->idle();
        t.editor->close();
        EXPECT_TRUE(editCalls().empty()) << c.what;
        // The same editor still opens where it can draw.
        EXPECT_TRUE(t.editor->openOffscreen()) << c.what;
        EXPECT_EQ(t.frame()->getNbViews(), 33) << c.what;
        t.editor->close();
    }
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// A hold decodes the files no bitmap shows yet, each file once however it is
// named, leaves out what does not load, and lets go when it ends; bitmaps
// made meanwhile take its images.
TEST(EditorLifecycle, AHoldDecodesItsFilesOnceAndBitmapsTakeThem) {
    ASSERT_EQ(VSTGUI::sharedImageCount(), 0u);
    brisomel_test::ScratchDir scratch("brisomel-hold");
    const std::string red = scratch.path("red_knob.png");
    const std::string blue = scratch.path("blue_knob.png");
    const std::string broken = scratch.path("broken.png");
    std::filesystem::copy_file(std::string(BRISOMEL_RESOURCES_DIR) + "/red_knob.png", red);
    std::filesystem::copy_file(std::string(BRISOMEL_RESOURCES_DIR) + "/blue_knob.png", blue);
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\x89PNG\r\n\x1a\n not an image", f);
        std::fclose(f);
    }
    CBitmap* bitmap = nullptr;
    {
        const VSTGUI::ImageHold hold = VSTGUI::holdImages(
            {red, blue, scratch.dir() + "/./red_knob.png", broken, scratch.path("absent.png"), red});
        EXPECT_EQ(VSTGUI::sharedImageCount(), 2u);
        bitmap = CBitmap::fromFile(red);
        ASSERT_TRUE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), 60);
        EXPECT_EQ(VSTGUI::sharedImageCount(), 2u);
        // A file that does not load still fails as a bitmap.
        CBitmap* failed = CBitmap::fromFile(broken);
        EXPECT_FALSE(failed->isLoaded());
        failed->forget();
        // A second hold of the same files decodes nothing more.
        const VSTGUI::ImageHold again = VSTGUI::holdImages({red, blue});
        EXPECT_EQ(VSTGUI::sharedImageCount(), 2u);
    }
    // The bitmap keeps its image; blue, held by nothing now, is gone.
    EXPECT_EQ(VSTGUI::sharedImageCount(), 1u);
    bitmap->forget();
    EXPECT_EQ(VSTGUI::sharedImageCount(), 0u);
    // An empty hold holds nothing.
    const VSTGUI::ImageHold none = VSTGUI::holdImages({});
    EXPECT_EQ(VSTGUI::sharedImageCount(), 0u);
}

TEST(EditorLifecycle, EachImageIsDecodedOnceAndSharedWhileAnEditorShowsIt) {
    ASSERT_EQ(VSTGUI::sharedImageCount(), 0u);
    EditorUnderTest first, second;
    ASSERT_TRUE(first.editor->openOffscreen());
    EXPECT_EQ(VSTGUI::sharedImageCount(), 6u);
    ASSERT_TRUE(second.editor->openOffscreen());
    // The second editor decodes nothing: its strips are the first one's pixels.
    EXPECT_EQ(VSTGUI::sharedImageCount(), 6u);
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(first.editor->getControl(i)->getBackground()->getSurface(),
                  second.editor->getControl(i)->getBackground()->getSurface())
            << i;
    // Opening and closing one while the other stays open keeps them.
    for (int n = 0; n < 3; ++n) {
        first.editor->close();
        EXPECT_EQ(VSTGUI::sharedImageCount(), 6u);
        ASSERT_TRUE(first.editor->openOffscreen());
    }
    first.editor->close();
    second.editor->close();
    // Released with the last editor that showed them.
    EXPECT_EQ(VSTGUI::sharedImageCount(), 0u);
    ASSERT_TRUE(first.editor->openOffscreen());
    EXPECT_EQ(VSTGUI::sharedImageCount(), 6u);
    EXPECT_EQ(first.label(kWidth), "45.0°");
    first.editor->close();
    EXPECT_EQ(VSTGUI::sharedImageCount(), 0u);
}

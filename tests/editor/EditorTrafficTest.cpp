// Two-way traffic between the editor's controls and the effect, driven by
// mouse events on the offscreen frame: what the host is told, what the
// effect stores and what the value labels and controls show.
#include <gtest/gtest.h>

#include <cairo.h>

#include "EditorHarness.h"

using namespace VSTGUI;
using editortest::EditorUnderTest;
using editortest::HostCall;
using editortest::editCalls;
using editortest::hostCalls;

namespace {

// Passes only when calls holds one begin, one automate per entry of values in the same order, and
// one end, all for index. An empty list therefore means a gesture that changed nothing, two calls
// in all. The size check comes first because front, back and calls[i + 1] need those elements.
// Being fatal, it leaves this helper only; the calling test carries on.
void expectGesture(const std::vector<HostCall>& calls, int32_t index, std::vector<float> values) {
    ASSERT_EQ(calls.size(), values.size() + 2);
    EXPECT_EQ(calls.front().opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls.front().index, index);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(calls[i + 1].opcode, vst2::kHostAutomate);
        EXPECT_EQ(calls[i + 1].index, index);
        EXPECT_FLOAT_EQ(calls[i + 1].opt, values[i]);
    }
    EXPECT_EQ(calls.back().opcode, vst2::kHostEndEdit);
    EXPECT_EQ(calls.back().index, index);
}

// Googletest builds a new fixture object for each test, so the editor, the effect and their values
// start from the defaults each time.
class EditorTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body but TearDown still runs, so close has to cope
        // with an editor that did not open.
        ASSERT_TRUE(t.editor->openOffscreen());
        // Drops what was recorded up to this point, because expectGesture compares exact call
        // counts.
        hostCalls().clear();
    }
    void TearDown() override { t.editor->close(); }
    EditorUnderTest t;
};

}  // namespace

TEST_F(EditorTraffic, OpenShowsTheDefaultValues) {
    const char* expected[] = {"XY", "45.0°", "Cardioid", "0.0°", "0.0°", "0.0°", "0.0", "Dominance", "0.00 dB", "0.00 dB"};
    for (int32_t i = 0; i < kNumParams; ++i) EXPECT_EQ(t.label(i), expected[i]) << "index " << i;
    // These six start at 0.5. A knob strip shows frame 100 × value rounded down, so 0.5 gives 50,
    // the middle of frames 0 to 100.
    for (int32_t i : {kWidth, kPattern, kRotate, kTilt, kTumble, kZoom}) {
        auto* knob = dynamic_cast<CAnimKnob*>(t.editor->getControl(i));
        // The cast gives null when the control is of another class, and the next line would then
        // dereference it.
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getDisplayedFrame(), 50) << "index " << i;
    }
    for (int32_t i : {kRearVerb, kHiVerb}) {
        auto* knob = dynamic_cast<CAnimKnob*>(t.editor->getControl(i));
        EXPECT_EQ(knob->getDisplayedFrame(), 0) << "index " << i;
    }
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(t.editor->getControl(kMode))->getDisplayedFrame(), 0);
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(t.editor->getControl(kZoomMethod))->getDisplayedFrame(), 0);
    // Opening tells the host nothing.
    EXPECT_TRUE(editCalls().empty());
}

// The values go straight to the effect while the editor is closed, so the reopened controls and
// labels can only have them by reading the effect.
TEST_F(EditorTraffic, OpenShowsValuesTheHostSetBefore) {
    t.editor->close();
    t.effect->setParameter(kRotate, 0.25f);
    t.effect->setParameter(kMode, 1.0f);
    t.effect->setParameter(kZoomMethod, 0.9f);
    ASSERT_TRUE(t.editor->openOffscreen());
    // The angle labels follow (0.5 - value) × 360: 0.25 gives 90 degrees, 0.5 gives 0 and 1.0
    // gives -180.
    EXPECT_EQ(t.label(kRotate), "90.0°");
    EXPECT_EQ(t.label(kMode), "MS");
    EXPECT_EQ(t.label(kZoomMethod), "Focus");
    EXPECT_EQ(dynamic_cast<CAnimKnob*>(t.editor->getControl(kRotate))->getDisplayedFrame(), 25);
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(t.editor->getControl(kMode))->getDisplayedFrame(), 1);
    // 0.9 sits nearest position 3 of 0..3.
    EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(t.editor->getControl(kZoomMethod))->getDisplayedFrame(), 3);
}

TEST_F(EditorTraffic, ModeSwitchColumnsSendZeroOrOne) {
    // Right half of the Mode switch (x 80..110), then the left half.
    t.click(95, 535);
    expectGesture(editCalls(), kMode, {1.0f});
    EXPECT_EQ(t.effect->getParameter(kMode), 1.0f);
    EXPECT_EQ(t.label(kMode), "MS");
    EXPECT_EQ(t.editor->getControl(kMode)->getValue(), 1.0f);
    // Without this the second click would be counted together with the first, and expectGesture
    // would find six calls instead of three.
    hostCalls().clear();
    t.click(65, 535);
    expectGesture(editCalls(), kMode, {0.0f});
    EXPECT_EQ(t.label(kMode), "XY");
}

// The switch starts at x = 380 and its four columns are 15 wide, so the added 7 aims at the middle
// of a column. For example 417 is 37 past the edge, which is column 2 and the value 2/3. The cases
// visit columns 2, 3, 1, 0 so that each click leaves the column selected before it; a click on the
// current column would send no change.
TEST_F(EditorTraffic, ZoomMethodColumnsPickTheFourMethods) {
    struct Case {
        double x;
        float value;
        const char* text;
    } cases[] = {
        {380 + 30 + 7, 2.0f / 3.0f, "Push"}, {380 + 45 + 7, 1.0f, "Focus"},
        {380 + 15 + 7, 1.0f / 3.0f, "Press"}, {380 + 7, 0.0f, "Dominance"},
    };
    for (const Case& c : cases) {
        hostCalls().clear();
        t.click(c.x, 80);
        expectGesture(editCalls(), kZoomMethod, {c.value});
        EXPECT_EQ(t.label(kZoomMethod), c.text);
        EXPECT_EQ(t.effect->getParameter(kZoomMethod), c.value);
    }
}

TEST_F(EditorTraffic, RotateKnobDraggedDownAQuarter) {
    // 200 pixels of travel span the whole range: 50 down from 0.5 is 0.25.
    t.drag(80, 80, 80, 130);
    const auto calls = editCalls();
    // How many changes the drag is split into is left open. Only the begin, the end and the last
    // value just before the end are fixed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls.back().opcode, vst2::kHostEndEdit);
    EXPECT_FLOAT_EQ(calls[calls.size() - 2].opt, 0.25f);
    EXPECT_EQ(t.editor->getControl(kRotate)->getValue(), 0.25f);
    EXPECT_EQ(t.effect->getParameter(kRotate), 0.25f);
    EXPECT_EQ(t.label(kRotate), "90.0°");
    hostCalls().clear();
    // Travel counts from the press, not from a fixed place on the knob: pressing at y = 80 again
    // starts from 0.25, and 50 pixels up add 0.25.
    t.drag(80, 80, 80, 30);
    EXPECT_EQ(t.editor->getControl(kRotate)->getValue(), 0.5f);
    EXPECT_EQ(t.label(kRotate), "0.0°");
}

TEST_F(EditorTraffic, KnobEndsShowTheFirstAndLastFrame) {
    struct Case {
        int32_t index;
        double x, y;
        double toY;
        int32_t frame;
        const char* text;
    } cases[] = {
        {kTilt, 165, 80, -500, 100, "-180.0°"},
        {kTumble, 250, 80, 600, 0, "180.0°"},
        {kZoom, 495, 80, -500, 100, "100.0"},
        {kRearVerb, 410, 535, -500, 100, "24.00 dB"},
        {kWidth, 165, 535, 900, 0, "0.0°"},
    };
    // The drags run far past the 200 pixels of the full range. Tilt travels 580 pixels up, which
    // would add 2.9 to 0.5, so the value has to stop at 1.0 and frame 100. The mouse also leaves
    // the knob on the way without ending the drag.
    for (const Case& c : cases) {
        t.drag(c.x, c.y, c.x, c.toY);
        auto* knob = dynamic_cast<CAnimKnob*>(t.editor->getControl(c.index));
        EXPECT_EQ(knob->getDisplayedFrame(), c.frame) << c.text;
        EXPECT_EQ(t.label(c.index), c.text);
    }
}

TEST_F(EditorTraffic, ShiftDragIsTenTimesFiner) {
    t.drag(250, 80, 250, 130, kLButton | kShift);
    // With Shift the full range takes 2000 pixels, so 50 pixels down take 0.025 from 0.5. The
    // label for 0.475 is 0.025 × 360 = 9 degrees.
    EXPECT_FLOAT_EQ(t.editor->getControl(kTumble)->getValue(), 0.5f - 50.0f / 2000.0f);
    EXPECT_EQ(t.label(kTumble), "9.0°");
}

TEST_F(EditorTraffic, DefaultValueClickOnPatternIsOneGestureWithOneChange) {
    t.drag(250, 535, 250, 485);  // Pattern to 0.75: "Sub-Card."
    EXPECT_EQ(t.label(kPattern), "Sub-Card.");
    for (int32_t modifier : {kControl, kDoubleClick}) {
        // Moves the knob off its default before each click, or the click would have no change to
        // report. The first pass goes on from 0.75 to 1.0, the second from 0.5 to 0.75.
        t.drag(250, 535, 250, 485);
        hostCalls().clear();
        t.click(250, 535, kLButton | modifier);
        expectGesture(editCalls(), kPattern, {0.5f});
        EXPECT_EQ(t.editor->getControl(kPattern)->getValue(), 0.5f);
        EXPECT_EQ(t.label(kPattern), "Cardioid");
    }
}

TEST_F(EditorTraffic, DefaultValueClickOnASwitchSelectsTheFirstPosition) {
    t.click(95, 535);
    ASSERT_EQ(t.label(kMode), "MS");
    hostCalls().clear();
    // The mouse is over the MS column, yet Ctrl makes the switch go to its first position instead
    // of the column under it.
    t.click(95, 535, kLButton | kControl);
    expectGesture(editCalls(), kMode, {0.0f});
    EXPECT_EQ(t.label(kMode), "XY");
}

TEST_F(EditorTraffic, DoubleClickOnTheMSColumnStaysOnMS) {
    // Two presses on the right column, the second flagged as a double click.
    t.click(95, 535);
    t.click(95, 535, kLButton | kDoubleClick);
    const auto calls = editCalls();
    // Three calls for the first press (begin, change, end) and two for the second, which finds its
    // column already selected. The size is checked before the calls are split by index.
    ASSERT_EQ(calls.size(), 5u);
    expectGesture({calls[0], calls[1], calls[2]}, kMode, {1.0f});
    expectGesture({calls[3], calls[4]}, kMode, {});
    EXPECT_EQ(t.effect->getParameter(kMode), 1.0f);
    EXPECT_EQ(t.label(kMode), "MS");
    // A double click on a zoom-method column selects that method.
    hostCalls().clear();
    t.click(380 + 30 + 7, 80);
    t.click(380 + 30 + 7, 80, kLButton | kDoubleClick);
    EXPECT_EQ(t.label(kZoomMethod), "Push");
    EXPECT_FLOAT_EQ(t.effect->getParameter(kZoomMethod), 2.0f / 3.0f);
}

TEST_F(EditorTraffic, WheelStepsAKnobAndASwitch) {
    CPoint overHiVerb(495, 535);
    ASSERT_TRUE(t.frame()->onWheel(overHiVerb, 2.0f, CButtonState(0)));
    // Two notches of 0.05 arrive as one change to 0.1, not as two gestures. The label scales the
    // value to 24 dB, so 0.1 reads 2.40.
    expectGesture(editCalls(), kHiVerb, {0.1f});
    EXPECT_EQ(t.label(kHiVerb), "2.40 dB");
    hostCalls().clear();
    CPoint overMode(65, 535);
    // On a switch one notch is one position, which takes the two-position Mode from 0 to 1.
    ASSERT_TRUE(t.frame()->onWheel(overMode, 1.0f, CButtonState(0)));
    expectGesture(editCalls(), kMode, {1.0f});
    EXPECT_EQ(t.label(kMode), "MS");
    // Past the last position nothing more happens.
    hostCalls().clear();
    t.frame()->onWheel(overMode, 1.0f, CButtonState(0));
    EXPECT_TRUE(editCalls().empty());
}

TEST_F(EditorTraffic, HostWheelAndKeysReachTheFrameOnlyWhileOpen) {
    // The host's wheel acts where the mouse last was.
    CPoint overZoom(495, 80);
    // No button is down, so this only records the position; onWheel on the editor is given no
    // coordinates.
    t.frame()->onMouseMoved(overZoom, CButtonState(0));
    EXPECT_TRUE(t.editor->onWheel(1.0f));
    EXPECT_FLOAT_EQ(t.editor->getControl(kZoom)->getValue(), 0.55f);
    VstKeyCode up{0, 12, 0};
    EXPECT_TRUE(t.editor->onKeyDown(up));
    // The key also steps by 0.05, and the label follows (value - 0.5) × 200, so 0.6 reads 20.0.
    EXPECT_FLOAT_EQ(t.editor->getControl(kZoom)->getValue(), 0.6f);
    EXPECT_EQ(t.label(kZoom), "20.0");
    t.editor->close();
    EXPECT_FALSE(t.editor->onWheel(1.0f));
    EXPECT_FALSE(t.editor->onKeyDown(up));
    t.editor->idle();
    ASSERT_TRUE(t.editor->openOffscreen());
}

TEST_F(EditorTraffic, ClicksOnLabelsAndBackgroundChangeNothing) {
    for (CPoint p : {CPoint(60, 20), CPoint(80, 120), CPoint(300, 300), CPoint(590, 590), CPoint(-5, 700)}) {
        // The drag from (60, 20) ends at (60, 60), inside the Rotate knob. A control must not be
        // grabbed by a drag that began outside it.
        t.click(p.x, p.y);
        t.drag(p.x, p.y, p.x, p.y + 40);
    }
    EXPECT_TRUE(editCalls().empty());
    EXPECT_EQ(t.label(kRotate), "0.0°");
}

TEST_F(EditorTraffic, EchoClampsAndIgnoresBadIndices) {
    t.editor->setParameter(kZoom, 3.0f);
    EXPECT_EQ(t.editor->getControl(kZoom)->getValue(), 1.0f);
    // The label shows the effect's own text, from its stored setting.
    EXPECT_EQ(t.label(kZoom), "0.0");
    const std::string before[] = {t.label(0), t.label(3), t.label(9)};
    // The parameters run from 0 to 9, so 10 and -1 are the nearest indices outside on either side.
    t.editor->setParameter(10, 1.0f);
    t.editor->setParameter(-1, 1.0f);
    char text[64] = "";
    t.editor->getParameterDisplay(10, text);
    EXPECT_EQ(t.label(0), before[0]);
    EXPECT_EQ(t.label(3), before[1]);
    EXPECT_EQ(t.label(9), before[2]);
    EXPECT_TRUE(editCalls().empty());
}

TEST_F(EditorTraffic, EchoOfTheSameValueRepaintsNothing) {
    // Paints what opening left waiting, so that the invalid area read below comes from
    // setParameter alone.
    t.frame()->redrawInvalid();
    t.editor->setParameter(kRotate, 0.5f);
    EXPECT_TRUE(t.frame()->getInvalidRect().isEmpty());
    // A new value repaints the knob; its label keeps the effect's text, which has not changed.
    t.editor->setParameter(kRotate, 0.75f);
    EXPECT_EQ(t.frame()->getInvalidRect(), CRect(50, 50, 110, 110));
    EXPECT_EQ(t.label(kRotate), "0.0°");
}

TEST_F(EditorTraffic, KnobPixelsAreTheStripFrameForItsValue) {
    // Borrowed from the knob without taking a reference, so it is used only while the editor is
    // open.
    CBitmap* strip = t.editor->getControl(kRotate)->getBackground();
    // For these values 100 × value is a whole number, so the cast to k cannot land one frame too
    // low.
    for (float value : {0.0f, 0.25f, 0.5f, 1.0f}) {
        t.editor->setParameter(kRotate, value);
        const int32_t k = static_cast<int32_t>(100 * value);
        // The strip's frame k over the white background, as the frame should show it.
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 60);
        cairo_t* cr = cairo_create(expected);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // Shifts the strip up by k frames of 60 pixels, so frame k falls on the 60 × 60 surface
        // and the rest is cut off.
        cairo_set_source_surface(cr, strip->getSurface(), 0, -60.0 * k);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo asks for a flush before the pixels are read directly.
        cairo_surface_flush(expected);
        const auto* data = cairo_image_surface_get_data(expected);
        const int stride = cairo_image_surface_get_stride(expected);
        int mismatches = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // The top byte of an RGB24 pixel is unused and may hold anything, so it is masked
                // off before comparing.
                const uint32_t want = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu;
                // The knob's top left corner is at (50, 50) in the frame. Mismatches are counted
                // so that a wrong frame gives one failure instead of up to 3600.
                if (t.frame()->getPixel(50 + x, 50 + y) != want) ++mismatches;
            }
        cairo_surface_destroy(expected);
        EXPECT_EQ(mismatches, 0) << "value " << value;
    }
}

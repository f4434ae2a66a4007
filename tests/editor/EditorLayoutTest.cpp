// The editor's window content after open, with the built 60 × 60 strips:
// every control, caption, title and value label where the layout puts it.
#include <gtest/gtest.h>

#include "EditorHarness.h"

using namespace VSTGUI;
using editortest::EditorUnderTest;
using editortest::labelsWithText;

namespace {

// Rows are written as row top + strip height / 110 + 7. For the upper panel that is 50 + 55 1/11 +
// 7, just over 2 pixels below the controls, which end at 110. The literal 6060.0 keeps the
// division in floating point; integer division would give 55 and lose the 1/11.
constexpr double kValueTop = 50 + 6060.0 / 110 + 7;   // 112 1/11
constexpr double kStereoValueTop = 505 + 6060.0 / 110 + 7;  // 567 1/11

// Compares within a few units in the last place, so edges such as 112 1/11 need not match bit for
// bit. The checks are non-fatal: one bad rectangle reports all its wrong edges, and the caller's
// loop goes on to the next item.
void expectRect(const CRect& actual, double left, double top, double right, double bottom, const std::string& what) {
    EXPECT_DOUBLE_EQ(actual.left, left) << what;
    EXPECT_DOUBLE_EQ(actual.top, top) << what;
    EXPECT_DOUBLE_EQ(actual.right, right) << what;
    EXPECT_DOUBLE_EQ(actual.bottom, bottom) << what;
}

// Only the top left corner is kept, because each control is expected to be 60 × 60. The name
// serves failure messages alone and need not match a caption. The frame count is read for
// switches; the knob branch compares with 101 directly.
struct ControlPlace {
    int32_t index;
    const char* name;
    double left, top;
    bool isSwitch;
    int32_t frames;
};

// Columns are 85 apart within a group, a 60 wide control and a gap of 25: 50, 135, 220, then 380
// and 465. The captions and value labels below repeat these left edges, so a moved control needs
// its rows there changed too.
const ControlPlace kControls[] = {
    {kRotate, "Rotate", 50, 50, false, 101},     {kTilt, "Tilt", 135, 50, false, 101},
    {kTumble, "Tumble", 220, 50, false, 101},    {kZoomMethod, "zoom method", 380, 50, true, 4},
    {kZoom, "Zoom", 465, 50, false, 101},        {kMode, "Mode", 50, 505, true, 2},
    {kWidth, "Width", 135, 505, false, 101},     {kPattern, "Pattern", 220, 505, false, 101},
    {kRearVerb, "RearVerb", 380, 505, false, 101}, {kHiVerb, "HiVerb", 465, 505, false, 101},
};

// All four edges are stored, since a title spans several columns while a caption is as wide as its
// control.
struct LabelPlace {
    const char* text;
    double left, top, right, bottom;
    CFontRef font;
};

// The texts must be unique among all labels in the frame, value labels included, because the test
// finds each one by its text and requires exactly one match. A title runs from its first column to
// the end of its last: "Transforms" covers 50 to 220 + 60 = 280.
const LabelPlace kCaptions[] = {
    {"Transforms", 50, 10, 280, 30, kNormalFontBig},
    {"Rotate", 50, 30, 110, 45, kNormalFontSmall},
    {"Tilt", 135, 30, 195, 45, kNormalFontSmall},
    {"Tumble", 220, 30, 280, 45, kNormalFontSmall},
    {"Zooming", 380, 10, 525, 30, kNormalFontBig},
    {"Zoom Type", 380, 30, 440, 45, kNormalFontSmall},
    {"Zoom", 465, 30, 525, 45, kNormalFontSmall},
    {"Stereo Decoding & Reverb", 50, 465, 525, 485, kNormalFontBig},
    {"Mode", 50, 485, 110, 500, kNormalFontSmall},
    {"Width", 135, 485, 195, 500, kNormalFontSmall},
    {"Pattern", 220, 485, 280, 500, kNormalFontSmall},
    {"RearVerb", 380, 485, 440, 500, kNormalFontSmall},
    {"HiVerb", 465, 485, 525, 500, kNormalFontSmall},
};

struct ValuePlace {
    int32_t index;
    double left, top;
};

// Switches share the row of their panel's knobs, although their strips are only 120 or 240 high:
// the offset comes from the 6060 high knob strip for every label.
const ValuePlace kValues[] = {
    {kRotate, 50, kValueTop},        {kTilt, 135, kValueTop},         {kTumble, 220, kValueTop},
    {kZoomMethod, 380, kValueTop},   {kZoom, 465, kValueTop},         {kMode, 50, kStereoValueTop},
    {kWidth, 135, kStereoValueTop},  {kPattern, 220, kStereoValueTop}, {kRearVerb, 380, kStereoValueTop},
    {kHiVerb, 465, kStereoValueTop},
};

}  // namespace

// The size has to be available while no frame exists, so nothing is opened here and the frame is
// expected to be null.
TEST(EditorLayout, ReportsSixHundredSquareBeforeAnyOpen) {
    EditorUnderTest t;
    ERect* r = nullptr;
    ASSERT_TRUE(t.editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 600);
    EXPECT_EQ(r->right, 600);
    EXPECT_EQ(t.frame(), nullptr);
    EXPECT_FALSE(t.editor->isOpen());
}

TEST(EditorLayout, FrameIsSixHundredSquareOnWhite) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    CFrame* frame = t.frame();
    ASSERT_NE(frame, nullptr);
    expectRect(frame->getViewSize(), 0, 0, 600, 600, "frame");
    EXPECT_EQ(frame->getBackgroundColor(), kWhiteCColor);
    EXPECT_TRUE(frame->isOffscreen());
    // 10 controls, 10 value labels, 10 captions and 3 titles.
    EXPECT_EQ(frame->getNbViews(), 33);
    // Both points lie outside every view: x = 5 is left of the first column at 50, and x = 590 is
    // right of the last edge at 525. They show the bare background.
    EXPECT_EQ(frame->getPixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(frame->getPixel(590, 300), 0xFFFFFFu);
    t.editor->close();
}

TEST(EditorLayout, EveryControlSitsWhereItsPanelPutsIt) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    for (const ControlPlace& c : kControls) {
        CControl* control = t.editor->getControl(c.index);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->getTag(), c.index) << c.name;
        EXPECT_EQ(control->getListener(), t.editor->getListener()) << c.name;
        expectRect(control->getViewSize(), c.left, c.top, c.left + 60, c.top + 60, c.name);
        // A hit test at the centre has to return the control itself, which fails if another view
        // lies over it there.
        EXPECT_EQ(t.frame()->getViewAt(CPoint(c.left + 30, c.top + 30)), control) << c.name;
        if (c.isSwitch) {
            // The cast checks the concrete class as well as giving access to the strip getters; a
            // knob in a switch's place yields null and stops the test.
            auto* sw = dynamic_cast<CHorizontalSwitch*>(control);
            ASSERT_NE(sw, nullptr) << c.name;
            EXPECT_EQ(sw->getNumSubPixmaps(), c.frames) << c.name;
            EXPECT_EQ(sw->getMaxPositions(), c.frames) << c.name;
            EXPECT_DOUBLE_EQ(sw->getHeightOfOneImage(), 60) << c.name;
            EXPECT_EQ(sw->getOffset(), CPoint(0, 0)) << c.name;
        } else {
            auto* knob = dynamic_cast<CAnimKnob*>(control);
            ASSERT_NE(knob, nullptr) << c.name;
            EXPECT_EQ(knob->getNumSubPixmaps(), 101) << c.name;
            EXPECT_DOUBLE_EQ(knob->getHeightOfOneImage(), 60) << c.name;
            EXPECT_EQ(knob->getOffset(), CPoint(0, 0)) << c.name;
        }
    }
    t.editor->close();
}

// Strip heights are frames × 60: 101 frames give 6060, 2 give 120 and 4 give 240.
TEST(EditorLayout, EachControlDrawsItsOwnStrip) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    struct Use {
        int32_t index;
        const char* file;
        double height;
    } uses[] = {
        {kRotate, "360_knob.png", 6060},   {kTilt, "360_knob.png", 6060},     {kTumble, "360_knob.png", 6060},
        {kWidth, "red_knob.png", 6060},    {kRearVerb, "red_knob.png", 6060}, {kPattern, "blue_knob.png", 6060},
        {kHiVerb, "blue_knob.png", 6060},  {kZoom, "red_blue_knob.png", 6060}, {kMode, "mode2_knob.png", 120},
        {kZoomMethod, "mode4_knob.png", 240},
    };
    for (const Use& u : uses) {
        CBitmap* bitmap = t.editor->getControl(u.index)->getBackground();
        ASSERT_NE(bitmap, nullptr) << u.file;
        EXPECT_EQ(bitmap->getResourceDescription().getName(), u.file);
        EXPECT_DOUBLE_EQ(bitmap->getWidth(), 60) << u.file;
        EXPECT_DOUBLE_EQ(bitmap->getHeight(), u.height) << u.file;
    }
    // The editor dropped its own references: only the controls hold the bitmaps.
    EXPECT_EQ(t.editor->getControl(kRotate)->getBackground()->getNbReference(), 3);
    // Each count equals the number of rows above naming that file: Width and RearVerb share the
    // red strip, Pattern and HiVerb the blue one. Giving a strip another user raises its count
    // here.
    EXPECT_EQ(t.editor->getControl(kWidth)->getBackground()->getNbReference(), 2);
    EXPECT_EQ(t.editor->getControl(kPattern)->getBackground()->getNbReference(), 2);
    EXPECT_EQ(t.editor->getControl(kZoom)->getBackground()->getNbReference(), 1);
    EXPECT_EQ(t.editor->getControl(kMode)->getBackground()->getNbReference(), 1);
    EXPECT_EQ(t.editor->getControl(kZoomMethod)->getBackground()->getNbReference(), 1);
    t.editor->close();
}

TEST(EditorLayout, CaptionsAndTitlesWithTheirFontsAndColours) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    for (const LabelPlace& c : kCaptions) {
        auto found = labelsWithText(t.frame(), c.text);
        // This stops the test before found[0] is read from an empty result, and also rejects a
        // duplicate text.
        ASSERT_EQ(found.size(), 1u) << c.text;
        CTextLabel* label = found[0];
        expectRect(label->getViewSize(), c.left, c.top, c.right, c.bottom, c.text);
        EXPECT_EQ(label->getFont(), c.font) << c.text;
        EXPECT_EQ(label->getFontColor(), CColor(82, 116, 193, 255)) << c.text;
        EXPECT_EQ(label->getBackColor(), CColor(0, 0, 0, 0)) << c.text;
        EXPECT_EQ(label->getFrameColor(), CColor(0, 0, 0, 0)) << c.text;
        EXPECT_EQ(label->getStyle(), 1) << c.text;
    }
    t.editor->close();
}

TEST(EditorLayout, ValueLabelsUnderTheirControls) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    EXPECT_DOUBLE_EQ(kValueTop, 112 + 1.0 / 11);
    for (const ValuePlace& v : kValues) {
        CTextLabel* label = t.editor->getValueLabel(v.index);
        ASSERT_NE(label, nullptr) << v.index;
        const std::string what = "value label " + std::to_string(v.index);
        expectRect(label->getViewSize(), v.left, v.top, v.left + 60, v.top + 15, what);
        EXPECT_EQ(label->getHoriAlign(), kCenterText) << what;
        EXPECT_EQ(label->getFont(), kNormalFontVerySmall) << what;
        EXPECT_EQ(label->getFontColor(), CColor(255, 255, 255, 255)) << what;
        EXPECT_EQ(label->getBackColor(), CColor(94, 102, 106, 255)) << what;
        EXPECT_EQ(label->getFrameColor(), kBlackCColor) << what;
    }
    // The Stereo panel's value row ends at 527 + H / 110, inside the window.
    EXPECT_DOUBLE_EQ(t.editor->getValueLabel(kHiVerb)->getViewSize().bottom, 527 + 6060.0 / 110);
    t.editor->close();
}

TEST(EditorLayout, ValueLabelsAreDrawnGreyWithABlackBorder) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    CFrame* frame = t.frame();
    // Rotate's label spans x 50..110, y 112.09..127.09: border on x = 50, fill inside.
    EXPECT_EQ(frame->getPixel(50, 120), 0x000000u);
    // 0x5E666A is the fill colour (94, 102, 106) packed as red, green, blue. The point is near the
    // left edge, away from the centred text.
    EXPECT_EQ(frame->getPixel(52, 115), 0x5E666Au);
    // The right edge is at 110, so x = 109 is the last column inside the label.
    EXPECT_EQ(frame->getPixel(109, 120), 0x000000u);
    // Captions have clear backgrounds: the white frame shows through around the text.
    EXPECT_EQ(frame->getPixel(51, 31), 0xFFFFFFu);
    EXPECT_EQ(frame->getPixel(51, 44), 0xFFFFFFu);
    t.editor->close();
}

TEST(EditorLayout, EveryCaptionAndValueLabelShowsText) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    CFrame* frame = t.frame();
    ASSERT_TRUE(frame->writePNG(std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/editor-offscreen.png"));
    // Caption text is drawn in the caption colour: bluish pixels inside each caption.
    for (const LabelPlace& c : kCaptions) {
        // The caption colour has blue 193 and red 82, a difference of 111, while white gives 0. A
        // threshold of 40 therefore also counts smoothed glyph edges with a bit over a third of
        // the colour.
        int tinted = 0;
        for (int y = static_cast<int>(c.top); y < static_cast<int>(c.bottom); ++y)
            for (int x = static_cast<int>(c.left); x < static_cast<int>(c.right); ++x) {
                const uint32_t p = frame->getPixel(x, y);
                const int r = (p >> 16) & 0xFF, b = p & 0xFF;
                if (b - r > 40) ++tinted;
            }
        EXPECT_GT(tinted, 15) << c.text;
    }
    // Value text is white on grey: light pixels inside each value label.
    for (const ValuePlace& v : kValues) {
        // Green alone separates text from fill: the fill has 102, white has 255, and the limit
        // 0xB0 is 176, so a blended pixel counts from about half coverage.
        int light = 0;
        // For a top of 112 1/11 this scans rows 114 to 125. Rows 112 and 127 are only partly
        // covered by the label, so white from the frame could show there and be counted as text.
        for (int y = static_cast<int>(v.top) + 2; y < static_cast<int>(v.top) + 14; ++y)
            for (int x = static_cast<int>(v.left) + 1; x < static_cast<int>(v.left) + 59; ++x)
                if (((frame->getPixel(x, y) >> 8) & 0xFF) > 0xB0) ++light;
        EXPECT_GT(light, 6) << "value label " << v.index;
    }
    t.editor->close();
}

// The editor follows values the host sets while it is open: shown on the
// control and its label by the next idle tick, never reported back to the
// host as an edit, and repainted only where something changed, at most once
// per tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EditorHarness.h"

using namespace VSTGUI;
using editortest::EditorUnderTest;
using editortest::editCalls;
using editortest::hostCalls;

namespace {

class FollowsHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.editor->openOffscreen());
        t.editor->idle();
        hostCalls().clear();
    }
    void TearDown() override { t.editor->close(); }

    int32_t frameOf(int32_t index) const {
        CControl* c = t.editor->getControl(index);
        if (auto* knob = dynamic_cast<CAnimKnob*>(c)) return knob->getDisplayedFrame();
        if (auto* sw = dynamic_cast<CHorizontalSwitch*>(c)) return sw->getDisplayedFrame();
        return -1;
    }
    // The control's rectangle together with its value label's, out to whole pixels.
    CRect controlAndLabel(int32_t index) const {
        CRect r = t.editor->getControl(index)->getViewSize();
        r.unite(t.editor->getValueLabel(index)->getViewSize());
        return CRect(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
    }
    bool paintedOver(const CRect& area) const {
        for (const CRect& painted : t.frame()->getLastPainted())
            if (painted.rectOverlap(area)) return true;
        return false;
    }

    EditorUnderTest t;
};

}  // namespace

TEST_F(FollowsHost, RotateSetByTheHostShowsAtTheNextIdleWithoutAnEdit) {
    t.effect->setParameter(kRotate, 0.25f);  // the host's setParameter, as automation plays
    // Nothing moves until the editor's idle tick.
    EXPECT_EQ(frameOf(kRotate), 50);
    EXPECT_EQ(t.label(kRotate), "0.0°");
    t.editor->idle();
    EXPECT_EQ(frameOf(kRotate), 25);
    EXPECT_EQ(t.label(kRotate), "90.0°");
    EXPECT_EQ(t.editor->getControl(kRotate)->getValue(), 0.25f);
    // The refresh told the host nothing: no automate, no begin or end edit.
    EXPECT_TRUE(editCalls().empty());
    EXPECT_TRUE(hostCalls().empty());
}

TEST_F(FollowsHost, EveryParameterFollowsWithTheEffectsOwnText) {
    struct Case {
        int32_t index;
        float value;
        int32_t frame;
        const char* text;
    } cases[] = {
        {kMode, 1.0f, 1, "MS"},          {kWidth, 1.0f, 100, "90.0°"},     {kPattern, 0.0f, 0, "Fig-of-8"},
        {kRotate, 0.75f, 75, "-90.0°"},  {kTilt, 0.0f, 0, "180.0°"},       {kTumble, 1.0f, 100, "-180.0°"},
        {kZoom, 1.0f, 100, "100.0"},     {kZoomMethod, 2.0f / 3.0f, 2, "Push"},
        {kRearVerb, 0.25f, 25, "6.00 dB"}, {kHiVerb, 1.0f, 100, "24.00 dB"},
    };
    for (const Case& c : cases) t.effect->setParameter(c.index, c.value);
    t.editor->idle();
    for (const Case& c : cases) {
        EXPECT_EQ(frameOf(c.index), c.frame) << c.text;
        EXPECT_EQ(t.label(c.index), c.text);
    }
    EXPECT_TRUE(editCalls().empty());
}

TEST_F(FollowsHost, NothingIsRepaintedWhenNothingChanged) {
    const uint64_t before = t.frame()->getPaintCount();
    for (int i = 0; i < 10; ++i) t.editor->idle();
    EXPECT_EQ(t.frame()->getPaintCount(), before);
    // A value set and set back before the tick is no change either.
    t.effect->setParameter(kTilt, 0.1f);
    t.effect->setParameter(kTilt, 0.5f);
    t.editor->idle();
    EXPECT_EQ(t.frame()->getPaintCount(), before);
    // Nor is the same value set again, or a NaN the host keeps sending.
    t.effect->setParameter(kZoom, 0.5f);
    t.editor->idle();
    EXPECT_EQ(t.frame()->getPaintCount(), before);
    t.effect->setParameter(kPattern, std::numeric_limits<float>::quiet_NaN());
    t.editor->idle();
    const uint64_t afterNaN = t.frame()->getPaintCount();
    EXPECT_EQ(afterNaN, before + 1);
    for (int i = 0; i < 5; ++i) {
        t.effect->setParameter(kPattern, std::numeric_limits<float>::quiet_NaN());
        t.editor->idle();
    }
    EXPECT_EQ(t.frame()->getPaintCount(), afterNaN);
}

TEST_F(FollowsHost, OnlyTheChangedControlsAreRepaintedOncePerTick) {
    const uint64_t before = t.frame()->getPaintCount();
    // Many host changes between two ticks: one repaint, of the two controls that moved.
    for (int i = 1; i <= 20; ++i) {
        t.effect->setParameter(kRotate, 0.5f - 0.0125f * static_cast<float>(i));
        t.effect->setParameter(kHiVerb, 0.05f * static_cast<float>(i));
    }
    t.editor->idle();
    EXPECT_EQ(t.frame()->getPaintCount(), before + 1);
    EXPECT_EQ(t.label(kRotate), "90.0°");
    EXPECT_EQ(t.label(kHiVerb), "24.00 dB");
    EXPECT_TRUE(paintedOver(t.editor->getControl(kRotate)->getViewSize()));
    EXPECT_TRUE(paintedOver(t.editor->getControl(kHiVerb)->getViewSize()));
    for (const CRect& painted : t.frame()->getLastPainted()) {
        CRect rotate = controlAndLabel(kRotate), hiVerb = controlAndLabel(kHiVerb);
        const bool inside = (painted.left >= rotate.left && painted.right <= rotate.right && painted.top >= rotate.top &&
                             painted.bottom <= rotate.bottom) ||
                            (painted.left >= hiVerb.left && painted.right <= hiVerb.right &&
                             painted.top >= hiVerb.top && painted.bottom <= hiVerb.bottom);
        EXPECT_TRUE(inside) << painted.left << "," << painted.top << " " << painted.right << "," << painted.bottom;
    }
    for (int32_t untouched : {kTilt, kTumble, kZoom, kZoomMethod, kMode, kWidth, kPattern, kRearVerb})
        EXPECT_FALSE(paintedOver(controlAndLabel(untouched))) << untouched;
    EXPECT_TRUE(editCalls().empty());
}

TEST_F(FollowsHost, AUserEditIsNotShownTwice) {
    // Drag Rotate to 0.25: the host hears of it once, and the next tick finds nothing new.
    t.drag(80, 80, 80, 130);
    const size_t calls = editCalls().size();
    t.frame()->redrawInvalid();
    const uint64_t painted = t.frame()->getPaintCount();
    t.editor->idle();
    EXPECT_EQ(editCalls().size(), calls);
    EXPECT_EQ(t.frame()->getPaintCount(), painted);
    EXPECT_EQ(t.label(kRotate), "90.0°");
}

TEST_F(FollowsHost, AClosedEditorFollowsNothingAndReopensWithTheHostsValues) {
    t.editor->close();
    t.effect->setParameter(kWidth, 0.0f);
    t.editor->idle();
    ASSERT_TRUE(t.editor->openOffscreen());
    EXPECT_EQ(t.label(kWidth), "0.0°");
    t.effect->setParameter(kWidth, 1.0f);
    t.editor->idle();
    EXPECT_EQ(t.label(kWidth), "90.0°");
    EXPECT_TRUE(editCalls().empty());
}

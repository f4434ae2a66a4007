// The three panels, each built in one pattern: the control row, the caption
// row, the title, then the value row; every size comes from the film strips.
#include "EditorPanels.h"

#include <atomic>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace brisomel {

namespace {

// Each count divides its strip's height to give one position's picture, and is also the number of
// positions the switch has, so strip and count must change together.
constexpr int32_t kModeFrames = 2;
constexpr int32_t kZoomMethodFrames = 4;

// A null strip measures 0. The layout divides only by constants, so a missing strip gives empty
// rectangles and no division by zero.
double widthOf(const CBitmap* b) { return b ? b->getWidth() : 0; }
double heightOf(const CBitmap* b) { return b ? b->getHeight() : 0; }

}  // namespace

// Both tests are needed: a pointer may be null, and a bitmap object may exist without its picture
// having loaded.
bool allImagesLoaded(const EditorImages& images) {
    for (const CBitmap* b : {images.knob360, images.red, images.blue, images.redBlue, images.mode2, images.mode4})
        if (!b || !b->isLoaded()) return false;
    return true;
}

void reportMissingImages(const std::string& folder) {
    static std::atomic<bool> reported{false};
    // The exchange lets exactly one caller through, even when two threads arrive together. Later
    // calls print nothing, even for another folder.
    if (reported.exchange(true)) return;
    if (folder.empty())
        std::fprintf(stderr, "Brisomel editor: no images: %s is not inside a bundle with a Resources folder\n",
                     getModulePath().c_str());
    else
        std::fprintf(stderr, "Brisomel editor: images missing in %s; the editor shows its controls without them\n",
                     folder.c_str());
}

const CColor EditorPanels::kValueTextColor(255, 255, 255, 255);
const CColor EditorPanels::kValueBackColor(94, 102, 106, 255);
const CColor EditorPanels::kCaptionColor(82, 116, 193, 255);
// Alpha 0, so a caption's background and frame let the picture behind show through.
const CColor EditorPanels::kClearColor(0, 0, 0, 0);

// Every hasShown_ flag starts false, so the first follow() shows each control even when its value
// equals the zero in shown_.
EditorPanels::EditorPanels(EditController& controller, Captions captions)
    : controller_(controller), captions_(captions), controls_{}, valueLabels_{}, shown_{}, hasShown_{},
      displayText_{} {}

// The table's names are longer than the VST 2.4 editor's ("Zoom Method"
// against "Zoom Type"): their captions reach a little past the control on
// both sides, centred over it, where the VST 2.4 captions keep their width.
CRect EditorPanels::captionBox() const {
    // A copy is widened, so captionRect_ keeps the control's width and the rows' steps stay
    // unaffected. A 60 wide caption becomes 84 wide, still centred.
    CRect box = captionRect_;
    if (captions_ == Captions::Table) {
        box.left -= kWideCaptionMargin;
        box.right += kWideCaptionMargin;
    }
    return box;
}

const char* EditorPanels::caption(int32_t index) const {
    const ParameterInfo& row = parameterInfo(index);
    const char* text = captions_ == Captions::Vst2 ? row.vst2Caption : row.name;
    // A row without a caption of the chosen kind gives an empty string, so callers never get null.
    return text ? text : "";
}

// To be called once the frame is gone, since show() and follow() use these pointers without asking
// whether the views still exist. shown_ can stay as it is: with hasShown_ false it is not
// compared.
void EditorPanels::clear() {
    for (int32_t i = 0; i < kMaxControls; ++i) {
        controls_[i] = nullptr;
        valueLabels_[i] = nullptr;
        hasShown_[i] = false;
    }
}

void EditorPanels::build(CFrame* frame, const EditorImages& images) {
    transformsDisplay(50, 50, 25, frame, images);
    // Transforms spans three strip widths and two gaps, and Zooming starts six gaps on, which
    // leaves 100 between them. With strips 60 wide, the first ends at 280 and the second starts at
    // 380.
    zoomDisplay(static_cast<int32_t>(50 + 6 * 25 + 3 * widthOf(images.redBlue)), 50, 25, frame, images);
    stereoDisplay(50, 505, 25, frame, images);
}

template <class Control>
Control* EditorPanels::addControl(CFrame* frame, Control* control) {
    frame->addView(control);
    control->forget();
    // The tag is used as the table index unchecked, so a control passed here must carry a
    // parameter index below kMaxControls. The stored pointer is borrowed and is good only while
    // the frame keeps the control.
    controls_[control->getTag()] = control;
    return control;
}

void EditorPanels::adoptControl(int32_t index, CControl* control) {
    // Only records the control so that show() and follow() reach it; adding it to the frame is
    // left to the caller. An index outside the table is ignored.
    if (inRange(index)) controls_[index] = control;
}

CTextLabel* EditorPanels::addCaption(CFrame* frame, const CRect& rect, const char* text, CFontRef font) {
    CTextLabel* label = new CTextLabel(rect, nullptr, nullptr, 1);
    label->setFont(font);
    label->setFontColor(kCaptionColor);
    label->setBackColor(kClearColor);
    label->setFrameColor(kClearColor);
    label->setText(text);
    frame->addView(label);
    label->forget();
    return label;
}

CTextLabel* EditorPanels::addValueLabel(CFrame* frame, const CRect& rect, int32_t index) {
    CTextLabel* label = new CTextLabel(rect, nullptr, nullptr, 1);
    label->setHoriAlign(kCenterText);
    label->setFont(kNormalFontVerySmall);
    label->setFontColor(kValueTextColor);
    label->setBackColor(kValueBackColor);
    label->setFrameColor(kBlackCColor);
    frame->addView(label);
    label->forget();
    // With an index outside the table the label is still built and returned, but show() will not
    // write to it, so the caller sets its text. Recorded labels get theirs at the first show().
    if (inRange(index)) valueLabels_[index] = label;
    return label;
}

void EditorPanels::transformsDisplay(int32_t x, int32_t y, int32_t spacing, CFrame* frame, const EditorImages& images) {
    const double W = widthOf(images.redBlue);
    const double H = heightOf(images.redBlue);
    // The frame height comes from this knob's own strip, while the cell it is drawn in is sized by
    // redBlue.
    const double knobHeight = heightOf(images.knob360) / kKnobFrames;

    controlRect_ = CRect(0, 0, W, H / kKnobFrames);
    controlRect_.offset(x, y);
    for (int32_t index : {kRotate, kTilt, kTumble}) {
        // The index becomes the control's tag, which valueChanged() reads back to know the
        // parameter, and `this` is the listener that receives the change.
        addControl(frame, new CAnimKnob(controlRect_, this, index, kKnobFrames, knobHeight, images.knob360, CPoint(0, 0)));
        controlRect_.offset(W + spacing, 0);
    }

    // Each row starts from a fresh rectangle, because the loop before has moved the shared one
    // past the last column.
    captionRect_ = CRect(0, 0, W, kLabelHeight);
    captionRect_.offset(x, y + kCaptionOffset);
    for (int32_t index : {kRotate, kTilt, kTumble}) {
        addCaption(frame, captionBox(), caption(index), kNormalFontSmall);
        captionRect_.offset(W + spacing, 0);
    }

    captionRect_ = CRect(0, 0, 3 * W + 2 * spacing, kTitleHeight);
    // The title sits directly on the caption row: with y at 50 it covers 10 to 30, the captions 30
    // to 45, and the controls begin at 50.
    captionRect_.offset(x, y + kCaptionOffset - kTitleHeight);
    addCaption(frame, captionRect_, "Transforms", kNormalFontBig);

    valueRect_ = CRect(0, 0, W, kLabelHeight);
    valueRect_.offset(x, y + H / 110 + kValueOffset);
    for (int32_t index : {kRotate, kTilt, kTumble}) {
        addValueLabel(frame, valueRect_, index);
        valueRect_.offset(W + spacing, 0);
    }
}

void EditorPanels::zoomDisplay(int32_t x, int32_t y, int32_t spacing, CFrame* frame, const EditorImages& images) {
    const double W = widthOf(images.redBlue);
    const double H = heightOf(images.redBlue);
    const double M4 = widthOf(images.mode4);
    const double F4 = heightOf(images.mode4);

    controlRect_ = CRect(0, 0, W, H / kKnobFrames);
    controlRect_.offset(x, y);
    // The frame count is passed twice, first as the number of pictures in the strip, then as the
    // number of positions.
    addControl(frame, new CHorizontalSwitch(controlRect_, this, kZoomMethod, kZoomMethodFrames,
                                            F4 / kZoomMethodFrames, kZoomMethodFrames, images.mode4, CPoint(0, 0)));
    controlRect_.offset(M4 + spacing, 0);
    addControl(frame, new CAnimKnob(controlRect_, this, kZoom, kKnobFrames, H / kKnobFrames, images.redBlue,
                                    CPoint(0, 0)));
    controlRect_.offset(W + spacing, 0);

    captionRect_ = CRect(0, 0, W, kLabelHeight);
    captionRect_.offset(x, y + kCaptionOffset);
    addCaption(frame, captionBox(), caption(kZoomMethod), kNormalFontSmall);
    captionRect_.offset(M4 + spacing, 0);
    addCaption(frame, captionBox(), caption(kZoom), kNormalFontSmall);

    captionRect_ = CRect(0, 0, 2 * W + spacing, kTitleHeight);
    captionRect_.offset(x, y + kCaptionOffset - kTitleHeight);
    addCaption(frame, captionRect_, "Zooming", kNormalFontBig);

    valueRect_ = CRect(0, 0, W, kLabelHeight);
    valueRect_.offset(x, y + H / 110 + kValueOffset);
    addValueLabel(frame, valueRect_, kZoomMethod);
    // This row steps by W while the controls and captions step by M4, so the columns line up when
    // both strips are equally wide.
    valueRect_.offset(W + spacing, 0);
    addValueLabel(frame, valueRect_, kZoom);
}

void EditorPanels::stereoDisplay(int32_t x, int32_t y, int32_t spacing, CFrame* frame, const EditorImages& images) {
    const double W = widthOf(images.redBlue);
    const double H = heightOf(images.redBlue);
    const double M2 = widthOf(images.mode2);
    const double F2 = heightOf(images.mode2);

    controlRect_ = CRect(0, 0, M2, F2 / kModeFrames);
    controlRect_.offset(x, y);
    addControl(frame, new CHorizontalSwitch(controlRect_, this, kMode, kModeFrames, F2 / kModeFrames, kModeFrames,
                                            images.mode2, CPoint(0, 0)));
    // The rectangle is only moved from here on, so the four knobs keep the cell size taken from
    // the switch's strip.
    controlRect_.offset(M2 + spacing, 0);
    addControl(frame, new CAnimKnob(controlRect_, this, kWidth, kKnobFrames, heightOf(images.red) / kKnobFrames,
                                    images.red, CPoint(0, 0)));
    controlRect_.offset(W + spacing, 0);
    addControl(frame, new CAnimKnob(controlRect_, this, kPattern, kKnobFrames, heightOf(images.blue) / kKnobFrames,
                                    images.blue, CPoint(0, 0)));
    // Three extra gaps set the two reverb knobs apart from the decoding controls.
    controlRect_.offset(M2 + 4 * spacing, 0);
    addControl(frame, new CAnimKnob(controlRect_, this, kRearVerb, kKnobFrames, H / kKnobFrames, images.red,
                                    CPoint(0, 0)));
    controlRect_.offset(W + spacing, 0);
    addControl(frame, new CAnimKnob(controlRect_, this, kHiVerb, kKnobFrames, H / kKnobFrames, images.blue,
                                    CPoint(0, 0)));

    // Entry i is the advance after column i, with the wide gap after the third; the last is 0
    // because nothing follows. With W 60 and spacing 25 they are 85, 85, 160 and 85, which with
    // the last column's 60 make the title's width of 475.
    const double steps[] = {W + spacing, W + spacing, W + 4 * spacing, W + spacing, 0};
    captionRect_ = CRect(0, 0, W, kLabelHeight);
    captionRect_.offset(x, y + kCaptionOffset);
    // The same left to right order as the controls above, and parallel to steps: a column added or
    // moved must change in all three places.
    const int32_t order[] = {kMode, kWidth, kPattern, kRearVerb, kHiVerb};
    for (int32_t i = 0; i < 5; ++i) {
        addCaption(frame, captionBox(), caption(order[i]), kNormalFontSmall);
        captionRect_.offset(steps[i], 0);
    }

    captionRect_ = CRect(0, 0, 5 * W + 7 * spacing, kTitleHeight);
    captionRect_.offset(x, y + kCaptionOffset - kTitleHeight);
    addCaption(frame, captionRect_, "Stereo Decoding & Reverb", kNormalFontBig);

    valueRect_ = CRect(0, 0, W, kLabelHeight);
    valueRect_.offset(x, y + H / 110 + kValueOffset);
    for (int32_t i = 0; i < 5; ++i) {
        addValueLabel(frame, valueRect_, order[i]);
        valueRect_.offset(steps[i], 0);
    }
}

void EditorPanels::show(int32_t index, float value) {
    if (!inRange(index)) return;
    // Recorded before anything is drawn, so the next follow() finds this value already shown.
    shown_[index] = value;
    hasShown_[index] = true;
    if (controls_[index]) controls_[index]->setValue(value);
    // Clearing the buffer and forcing the last byte to zero keep the text terminated, even if the
    // controller writes nothing or fills all 64 bytes.
    std::memset(displayText_, 0, sizeof displayText_);
    controller_.displayText(index, value, displayText_, sizeof displayText_);
    displayText_[sizeof displayText_ - 1] = '\0';
    if (valueLabels_[index]) valueLabels_[index]->setText(displayText_);
    // Runs last, so the hook finds the control and label already updated. The test matters because
    // calling an empty std::function throws.
    if (showHook_) showHook_(index, value);
}

int32_t EditorPanels::follow() {
    int32_t moved = 0;
    for (int32_t index = 0; index < kMaxControls; ++index) {
        if (!controls_[index]) continue;
        const float value = controller_.value(index);
        // The flag is tested first, so a control not yet shown is always drawn. Comparing bits
        // also makes 0.0 and -0.0 count as different.
        if (hasShown_[index] && std::memcmp(&value, &shown_[index], sizeof value) == 0) continue;
        show(index, value);
        ++moved;
    }
    return moved;
}

void EditorPanels::valueChanged(CControl* control) {
    if (!control) return;
    const int32_t index = control->getTag();
    // The controller gets the change before it is shown, so the display text is asked for after
    // the edit. If the controller then reports another value, the next follow() shows that one.
    controller_.performEdit(index, control->getValue());
    show(index, control->getValue());
}

}  // namespace brisomel

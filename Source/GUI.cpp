// MyEditor: builds the window content on open (bitmaps, frame, three panels,
// the control and value-label tables, the ten current values), releases it
// on close, and passes each control change to the effect and back into the
// control and its value label.
#include "GUI.h"

#include "AudioEffect.h"

using namespace VSTGUI;

namespace {

constexpr int32_t kKnobFrames = 101;
constexpr int32_t kModeFrames = 2;
constexpr int32_t kZoomMethodFrames = 4;
constexpr short kEditorSize = 600;

}  // namespace

AEffEditor* createEditor(AudioEffect* effect) { return new MyEditor(effect); }

MyEditor::MyEditor(AudioEffect* effect_)
    : AEffGUIEditor(effect_),
      controls{},
      displayText{},
      valueLabels{},
      labelHeight(0),
      titleHeight(0),
      captionOffset(0),
      valueOffset(0),
      rotateKnob(nullptr),
      tiltKnob(nullptr),
      tumbleKnob(nullptr),
      zoomMethodSwitch(nullptr),
      zoomKnob(nullptr),
      widthKnob(nullptr),
      patternKnob(nullptr),
      modeSwitch(nullptr),
      rearVerbKnob(nullptr),
      hiVerbKnob(nullptr),
      valueRect(0, 0, 0, 0),
      captionRect(0, 0, 0, 0),
      controlRect(0, 0, 0, 0),
      valueTextColor(kWhiteCColor),
      valueBackColor(kWhiteCColor),
      captionColor(kWhiteCColor),
      clearColor(kWhiteCColor),
      knob360Bitmap(nullptr),
      redKnobBitmap(nullptr),
      blueKnobBitmap(nullptr),
      redBlueKnobBitmap(nullptr),
      mode2Bitmap(nullptr),
      mode4Bitmap(nullptr) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kEditorSize;
    rect.right = kEditorSize;
}

MyEditor::~MyEditor() = default;

bool MyEditor::open(void* ptr) {
    // A second open without a close in between replaces the old content.
    if (frame) close();
    AEffGUIEditor::open(ptr);

    knob360Bitmap = new CBitmap(CResourceDescription("360_knob.png"));
    redKnobBitmap = new CBitmap(CResourceDescription("red_knob.png"));
    blueKnobBitmap = new CBitmap(CResourceDescription("blue_knob.png"));
    redBlueKnobBitmap = new CBitmap(CResourceDescription("red_blue_knob.png"));
    mode2Bitmap = new CBitmap(CResourceDescription("mode2_knob.png"));
    mode4Bitmap = new CBitmap(CResourceDescription("mode4_knob.png"));

    CFrame* newFrame = new CFrame(CRect(0, 0, kEditorSize, kEditorSize), ptr, this);
    newFrame->setBackgroundColor(kWhiteCColor);

    valueTextColor = CColor(255, 255, 255, 255);
    valueBackColor = CColor(94, 102, 106, 255);
    captionColor = CColor(82, 116, 193, 255);
    clearColor = CColor(0, 0, 0, 0);
    labelHeight = 15;
    titleHeight = 20;
    captionOffset = -20;
    valueOffset = 7;

    int32_t x = 50;
    int32_t y = 50;
    int32_t spacing = 25;
    transformsDisplay(x, y, spacing, newFrame);

    x = static_cast<int32_t>(50 + 6 * 25 + 3 * redBlueKnobBitmap->getWidth());
    y = 50;
    spacing = 25;
    zoomDisplay(x, y, spacing, newFrame);

    x = 50;
    y = 505;
    spacing = 25;
    stereoDisplay(x, y, spacing, newFrame);

    knob360Bitmap->forget();
    redKnobBitmap->forget();
    blueKnobBitmap->forget();
    redBlueKnobBitmap->forget();
    mode2Bitmap->forget();
    mode4Bitmap->forget();

    controls[kMode] = modeSwitch;
    controls[kWidth] = widthKnob;
    controls[kPattern] = patternKnob;
    controls[kRotate] = rotateKnob;
    controls[kTilt] = tiltKnob;
    controls[kTumble] = tumbleKnob;
    controls[kZoom] = zoomKnob;
    controls[kZoomMethod] = zoomMethodSwitch;
    controls[kRearVerb] = rearVerbKnob;
    controls[kHiVerb] = hiVerbKnob;

    frame = newFrame;

    for (int32_t index = 0; index < kNumParams; ++index) setParameter(index, effect->getParameter(index));
    return true;
}

void MyEditor::close() {
    if (frame) {
        // The frame holds the views and they hold the bitmaps: all go with it.
        frame->close();
        frame = nullptr;
    }
    for (int32_t index = 0; index < kNumParams; ++index) {
        controls[index] = nullptr;
        valueLabels[index] = nullptr;
    }
    rotateKnob = tiltKnob = tumbleKnob = zoomKnob = widthKnob = patternKnob = rearVerbKnob = hiVerbKnob = nullptr;
    zoomMethodSwitch = modeSwitch = nullptr;
    knob360Bitmap = redKnobBitmap = blueKnobBitmap = redBlueKnobBitmap = mode2Bitmap = mode4Bitmap = nullptr;
    AEffGUIEditor::close();
}

void MyEditor::addCaption(CFrame* newFrame, const char* text, CFontRef font) {
    CTextLabel* label = new CTextLabel(captionRect, nullptr, nullptr, 1);
    label->setFont(font);
    label->setFontColor(captionColor);
    label->setBackColor(clearColor);
    label->setFrameColor(clearColor);
    label->setText(text);
    newFrame->addView(label);
    label->forget();
}

void MyEditor::addValueLabel(CFrame* newFrame, int32_t index) {
    CTextLabel* label = new CTextLabel(valueRect, nullptr, nullptr, 1);
    label->setHoriAlign(kCenterText);
    label->setFont(kNormalFontVerySmall);
    label->setFontColor(valueTextColor);
    label->setBackColor(valueBackColor);
    label->setFrameColor(kBlackCColor);
    newFrame->addView(label);
    label->forget();
    valueLabels[index] = label;
}

void MyEditor::transformsDisplay(int32_t& x, int32_t& y, int32_t& spacing, CFrame* newFrame) {
    const double W = redBlueKnobBitmap->getWidth();
    const double H = redBlueKnobBitmap->getHeight();
    const double knobHeight = knob360Bitmap->getHeight() / kKnobFrames;

    controlRect = CRect(0, 0, W, H / kKnobFrames);
    controlRect.offset(x, y);
    rotateKnob = new CAnimKnob(controlRect, this, kRotate, kKnobFrames, knobHeight, knob360Bitmap, CPoint(0, 0));
    newFrame->addView(rotateKnob);
    rotateKnob->forget();
    controlRect.offset(W + spacing, 0);
    tiltKnob = new CAnimKnob(controlRect, this, kTilt, kKnobFrames, knobHeight, knob360Bitmap, CPoint(0, 0));
    newFrame->addView(tiltKnob);
    tiltKnob->forget();
    controlRect.offset(W + spacing, 0);
    tumbleKnob = new CAnimKnob(controlRect, this, kTumble, kKnobFrames, knobHeight, knob360Bitmap, CPoint(0, 0));
    newFrame->addView(tumbleKnob);
    tumbleKnob->forget();
    controlRect.offset(W + spacing, 0);

    captionRect = CRect(0, 0, W, labelHeight);
    captionRect.offset(x, y + captionOffset);
    for (const char* caption : {"Rotate", "Tilt", "Tumble"}) {
        addCaption(newFrame, caption, kNormalFontSmall);
        captionRect.offset(W + spacing, 0);
    }

    captionRect = CRect(0, 0, 3 * W + 2 * spacing, titleHeight);
    captionRect.offset(x, y + captionOffset - titleHeight);
    addCaption(newFrame, "Transforms", kNormalFontBig);

    valueRect = CRect(0, 0, W, labelHeight);
    valueRect.offset(x, y + H / 110 + valueOffset);
    for (int32_t index : {kRotate, kTilt, kTumble}) {
        addValueLabel(newFrame, index);
        valueRect.offset(W + spacing, 0);
    }
}

void MyEditor::zoomDisplay(int32_t& x, int32_t& y, int32_t& spacing, CFrame* newFrame) {
    const double W = redBlueKnobBitmap->getWidth();
    const double H = redBlueKnobBitmap->getHeight();
    const double M4 = mode4Bitmap->getWidth();
    const double F4 = mode4Bitmap->getHeight();

    controlRect = CRect(0, 0, W, H / kKnobFrames);
    controlRect.offset(x, y);
    zoomMethodSwitch = new CHorizontalSwitch(controlRect, this, kZoomMethod, kZoomMethodFrames, F4 / kZoomMethodFrames,
                                             kZoomMethodFrames, mode4Bitmap, CPoint(0, 0));
    newFrame->addView(zoomMethodSwitch);
    zoomMethodSwitch->forget();
    controlRect.offset(M4 + spacing, 0);
    zoomKnob = new CAnimKnob(controlRect, this, kZoom, kKnobFrames, H / kKnobFrames, redBlueKnobBitmap, CPoint(0, 0));
    newFrame->addView(zoomKnob);
    zoomKnob->forget();
    controlRect.offset(W + spacing, 0);

    captionRect = CRect(0, 0, W, labelHeight);
    captionRect.offset(x, y + captionOffset);
    addCaption(newFrame, "Zoom Type", kNormalFontSmall);
    captionRect.offset(M4 + spacing, 0);
    addCaption(newFrame, "Zoom", kNormalFontSmall);

    captionRect = CRect(0, 0, 2 * W + spacing, titleHeight);
    captionRect.offset(x, y + captionOffset - titleHeight);
    addCaption(newFrame, "Zooming", kNormalFontBig);

    valueRect = CRect(0, 0, W, labelHeight);
    valueRect.offset(x, y + H / 110 + valueOffset);
    addValueLabel(newFrame, kZoomMethod);
    valueRect.offset(W + spacing, 0);
    addValueLabel(newFrame, kZoom);
}

void MyEditor::stereoDisplay(int32_t& x, int32_t& y, int32_t& spacing, CFrame* newFrame) {
    const double W = redBlueKnobBitmap->getWidth();
    const double H = redBlueKnobBitmap->getHeight();
    const double M2 = mode2Bitmap->getWidth();
    const double F2 = mode2Bitmap->getHeight();

    controlRect = CRect(0, 0, M2, F2 / kModeFrames);
    controlRect.offset(x, y);
    modeSwitch = new CHorizontalSwitch(controlRect, this, kMode, kModeFrames, F2 / kModeFrames, kModeFrames,
                                       mode2Bitmap, CPoint(0, 0));
    newFrame->addView(modeSwitch);
    modeSwitch->forget();
    controlRect.offset(M2 + spacing, 0);
    widthKnob = new CAnimKnob(controlRect, this, kWidth, kKnobFrames, redKnobBitmap->getHeight() / kKnobFrames,
                              redKnobBitmap, CPoint(0, 0));
    newFrame->addView(widthKnob);
    widthKnob->forget();
    controlRect.offset(W + spacing, 0);
    patternKnob = new CAnimKnob(controlRect, this, kPattern, kKnobFrames, blueKnobBitmap->getHeight() / kKnobFrames,
                                blueKnobBitmap, CPoint(0, 0));
    newFrame->addView(patternKnob);
    patternKnob->forget();
    controlRect.offset(M2 + 4 * spacing, 0);
    rearVerbKnob = new CAnimKnob(controlRect, this, kRearVerb, kKnobFrames, H / kKnobFrames, redKnobBitmap, CPoint(0, 0));
    newFrame->addView(rearVerbKnob);
    rearVerbKnob->forget();
    controlRect.offset(W + spacing, 0);
    hiVerbKnob = new CAnimKnob(controlRect, this, kHiVerb, kKnobFrames, H / kKnobFrames, blueKnobBitmap, CPoint(0, 0));
    newFrame->addView(hiVerbKnob);
    hiVerbKnob->forget();

    const double captionSteps[] = {W + spacing, W + spacing, W + 4 * spacing, W + spacing, 0};
    captionRect = CRect(0, 0, W, labelHeight);
    captionRect.offset(x, y + captionOffset);
    const char* const captions[] = {"Mode", "Width", "Pattern", "RearVerb", "HiVerb"};
    for (int32_t i = 0; i < 5; ++i) {
        addCaption(newFrame, captions[i], kNormalFontSmall);
        captionRect.offset(captionSteps[i], 0);
    }

    captionRect = CRect(0, 0, 5 * W + 7 * spacing, titleHeight);
    captionRect.offset(x, y + captionOffset - titleHeight);
    addCaption(newFrame, "Stereo Decoding & Reverb", kNormalFontBig);

    valueRect = CRect(0, 0, W, labelHeight);
    valueRect.offset(x, y + H / 110 + valueOffset);
    const int32_t labels[] = {kMode, kWidth, kPattern, kRearVerb, kHiVerb};
    for (int32_t i = 0; i < 5; ++i) {
        addValueLabel(newFrame, labels[i]);
        valueRect.offset(captionSteps[i], 0);
    }
}

void MyEditor::valueChanged(CControl* control) {
    if (!control || !effect) return;
    effect->setParameterAutomated(control->getTag(), control->getValue());
    setParameter(control->getTag(), control->getValue());
}

void MyEditor::setParameter(int32_t index, float value) {
    if (!frame || index < 0 || index >= kNumParams) return;
    if (controls[index]) controls[index]->setValue(value);
    getParameterDisplay(index, displayText);
}

void MyEditor::getParameterDisplay(int32_t index, char* text) {
    if (!text || !effect) return;
    effect->getParameterDisplay(index, text);
    if (index < 0 || index >= kNumParams || !valueLabels[index]) return;
    if (text == displayText) displayText[sizeof displayText - 1] = '\0';
    valueLabels[index]->setText(text);
}

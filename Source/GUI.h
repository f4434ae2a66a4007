// MyEditor: Brisomel's 600 × 600 editor with its three panels (Transforms,
// Zooming, Stereo Decoding & Reverb), a control and a value label for each of
// the ten parameters, and the traffic between the controls and the effect.
#pragma once

#include <cstdint>

#include "Brisomel.h"
#include "aeffguieditor.h"
#include "vstgui.h"

class AudioEffect;

class MyEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
public:
    explicit MyEditor(AudioEffect* effect);
    ~MyEditor() override;

    bool open(void* ptr) override;
    void close() override;
    void setParameter(int32_t index, float value) override;
    void valueChanged(VSTGUI::CControl* control) override;

    void transformsDisplay(int32_t& x, int32_t& y, int32_t& spacing, VSTGUI::CFrame* newFrame);
    void zoomDisplay(int32_t& x, int32_t& y, int32_t& spacing, VSTGUI::CFrame* newFrame);
    void stereoDisplay(int32_t& x, int32_t& y, int32_t& spacing, VSTGUI::CFrame* newFrame);
    void getParameterDisplay(int32_t index, char* text);

    // Read-only views for tests and tools: the tables and the bitmaps' owners.
    VSTGUI::CControl* getControl(int32_t index) const { return inRange(index) ? controls[index] : nullptr; }
    VSTGUI::CTextLabel* getValueLabel(int32_t index) const { return inRange(index) ? valueLabels[index] : nullptr; }

private:
    static bool inRange(int32_t index) { return index >= 0 && index < kNumParams; }
    // One caption or title label in captionRect.
    void addCaption(VSTGUI::CFrame* newFrame, const char* text, VSTGUI::CFontRef font);
    // One value label in valueRect, stored at the parameter's index.
    void addValueLabel(VSTGUI::CFrame* newFrame, int32_t index);

    VSTGUI::CControl* controls[kNumParams];
    char displayText[64];
    VSTGUI::CTextLabel* valueLabels[kNumParams];
    int32_t labelHeight;
    int32_t titleHeight;
    int32_t captionOffset;
    int32_t valueOffset;
    VSTGUI::CAnimKnob* rotateKnob;
    VSTGUI::CAnimKnob* tiltKnob;
    VSTGUI::CAnimKnob* tumbleKnob;
    VSTGUI::CHorizontalSwitch* zoomMethodSwitch;
    VSTGUI::CAnimKnob* zoomKnob;
    VSTGUI::CAnimKnob* widthKnob;
    VSTGUI::CAnimKnob* patternKnob;
    VSTGUI::CHorizontalSwitch* modeSwitch;
    VSTGUI::CAnimKnob* rearVerbKnob;
    VSTGUI::CAnimKnob* hiVerbKnob;
    VSTGUI::CRect valueRect;
    VSTGUI::CRect captionRect;
    VSTGUI::CRect controlRect;
    VSTGUI::CColor valueTextColor;
    VSTGUI::CColor valueBackColor;
    VSTGUI::CColor captionColor;
    VSTGUI::CColor clearColor;
    VSTGUI::CBitmap* knob360Bitmap;
    VSTGUI::CBitmap* redKnobBitmap;
    VSTGUI::CBitmap* blueKnobBitmap;
    VSTGUI::CBitmap* redBlueKnobBitmap;
    VSTGUI::CBitmap* mode2Bitmap;
    VSTGUI::CBitmap* mode4Bitmap;
};

// Makes the editor for the effect; the effect's constructor registers it.
AEffEditor* createEditor(AudioEffect* effect);

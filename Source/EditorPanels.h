// The editor's three panels (Transforms, Zooming, Stereo Decoding & Reverb):
// ten controls, their captions, titles and value labels, laid out from the
// sizes of the film strips, and the traffic between the controls and the
// EditController that hosts them.  Shared by every format's editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "EditController.h"
#include "Parameters.h"
#include "vstgui.h"

namespace brisomel {

// The six film strips the panels draw.  Borrowed: each control that draws
// one takes a reference of its own.  A strip that did not load is 0 × 0,
// and every size taken from it is 0 (the panels are still built in full).
struct EditorImages {
    VSTGUI::CBitmap* knob360 = nullptr;    // Rotate, Tilt, Tumble
    VSTGUI::CBitmap* red = nullptr;        // Width, RearVerb
    VSTGUI::CBitmap* blue = nullptr;       // Pattern, HiVerb
    VSTGUI::CBitmap* redBlue = nullptr;    // Zoom; its size sets the layout
    VSTGUI::CBitmap* mode2 = nullptr;      // Mode (XY, MS)
    VSTGUI::CBitmap* mode4 = nullptr;      // Zoom Method (four positions)
};

// The strips' file names, in the order of EditorImages' fields, and those
// fields in that order.
inline constexpr int kStripCount = 6;
inline constexpr const char* kStripFiles[kStripCount] = {"360_knob.png",      "red_knob.png",   "blue_knob.png",
                                                         "red_blue_knob.png", "mode2_knob.png", "mode4_knob.png"};
inline VSTGUI::CBitmap** stripField(EditorImages& images, int strip) {
    VSTGUI::CBitmap** const fields[kStripCount] = {&images.knob360, &images.red,   &images.blue,
                                                   &images.redBlue, &images.mode2, &images.mode4};
    return fields[strip];
}

// True when every strip loaded.
bool allImagesLoaded(const EditorImages& images);
// Writes one line to stderr, once per process, saying that images are
// missing in `folder` (or, with no folder, that the module sits in no
// bundle); the editor then opens without them.
void reportMissingImages(const std::string& folder);

class EditorPanels : public VSTGUI::CControlListener {
public:
    static constexpr int32_t kMaxControls = kNumEngineParams;
    static constexpr int32_t kKnobFrames = 101;

    // Which names the captions carry: the VST 2.4 editor's own ("RearVerb",
    // "Zoom Type"), or the names every newer format gives its parameters
    // ("Rear Feed", "Zoom Method").
    enum class Captions { Vst2, Table };

    explicit EditorPanels(EditController& controller, Captions captions = Captions::Vst2);
    // The caption of a parameter's control in these panels.
    const char* caption(int32_t index) const;

    // Builds the three panels into the frame at their places (Transforms at
    // (50, 50), Zooming to its right, Stereo at (50, 505)).
    void build(VSTGUI::CFrame* frame, const EditorImages& images);
    // The panels one by one, at an origin and spacing.
    void transformsDisplay(int32_t x, int32_t y, int32_t spacing, VSTGUI::CFrame* frame, const EditorImages& images);
    void zoomDisplay(int32_t x, int32_t y, int32_t spacing, VSTGUI::CFrame* frame, const EditorImages& images);
    void stereoDisplay(int32_t x, int32_t y, int32_t spacing, VSTGUI::CFrame* frame, const EditorImages& images);

    // Captions and value labels in the panels' style, for controls a format adds.
    VSTGUI::CTextLabel* addCaption(VSTGUI::CFrame* frame, const VSTGUI::CRect& rect, const char* text,
                                   VSTGUI::CFontRef font);
    VSTGUI::CTextLabel* addValueLabel(VSTGUI::CFrame* frame, const VSTGUI::CRect& rect, int32_t index);
    // Takes a control a format adds into the tables (tagged with its index).
    void adoptControl(int32_t index, VSTGUI::CControl* control);

    // Forgets every borrowed pointer (the frame that held them is gone).
    void clear();

    VSTGUI::CControl* control(int32_t index) const { return inRange(index) ? controls_[index] : nullptr; }
    VSTGUI::CTextLabel* valueLabel(int32_t index) const { return inRange(index) ? valueLabels_[index] : nullptr; }

    // Shows a value on the control and the format's text for it on the value
    // label.  Tells the host nothing; repaints only what changed.
    void show(int32_t index, float value);
    // Called after each show(), for a format's editor that draws more from the values.
    void setShowHook(std::function<void(int32_t index, float value)> hook) { showHook_ = std::move(hook); }
    // Idle: reads every value from the controller and shows those that moved
    // since they were last shown.  Returns how many moved.
    int32_t follow();

    // A change the user made: to the controller, then shown.
    void valueChanged(VSTGUI::CControl* control) override;

    // The layout values every panel uses.
    static constexpr int32_t kLabelHeight = 15;
    static constexpr int32_t kTitleHeight = 20;
    static constexpr int32_t kCaptionOffset = -20;
    static constexpr int32_t kValueOffset = 7;
    static const VSTGUI::CColor kValueTextColor;
    static const VSTGUI::CColor kValueBackColor;
    static const VSTGUI::CColor kCaptionColor;
    static const VSTGUI::CColor kClearColor;

private:
    static bool inRange(int32_t index) { return index >= 0 && index < kMaxControls; }
    static constexpr double kWideCaptionMargin = 12;
    VSTGUI::CRect captionBox() const;
    template <class Control>
    Control* addControl(VSTGUI::CFrame* frame, Control* control);

    EditController& controller_;
    Captions captions_;
    std::function<void(int32_t, float)> showHook_;
    VSTGUI::CControl* controls_[kMaxControls];
    VSTGUI::CTextLabel* valueLabels_[kMaxControls];
    // The value each control was last shown with, compared at idle (bit for
    // bit, so a NaN the host keeps setting is not news every tick).
    float shown_[kMaxControls];
    bool hasShown_[kMaxControls];
    char displayText_[64];
    VSTGUI::CRect valueRect_;
    VSTGUI::CRect captionRect_;
    VSTGUI::CRect controlRect_;
};

}  // namespace brisomel

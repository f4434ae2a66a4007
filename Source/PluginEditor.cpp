// PluginEditor: the frame at its scale, the knobs and switches drawn at that
// scale, the panels, the input-convention switch and the response view, all
// fed through the EditController.
#include "PluginEditor.h"

#include <algorithm>
#include <cmath>

#include "ControlArt.h"
#include "PlatformWindow.h"

using namespace VSTGUI;

namespace brisomel {

namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 3.0;
constexpr int32_t kConventionFrames = 2;
// The response view fills the space between the top row's value labels and
// the Stereo panel's title.
const CRect kResponseRect(40, 134, 560, 460);

double clampScale(double scale) { return std::min(std::max(scale, kMinScale), kMaxScale); }

}  // namespace

PluginEditor::PluginEditor(EditController& controller)
    : controller_(controller), panels_(controller), settings_(ResponseSettings::defaults()) {
    panels_.setShowHook([this](int32_t index, float value) { settingShown(index, value); });
}

PluginEditor::~PluginEditor() {
    if (frame_) {
        // Going away: a gesture still held is not reported any more.
        frame_->setEditor(nullptr);
        frame_->close();
        frame_ = nullptr;
    }
}

void PluginEditor::setScale(double scale) {
    const double given = scale > 0 ? clampScale(scale) : 0;  // NaN too: none
    hostScale_ = given;
    if (!frame_ || (offscreen_ ? offscreenScale() : windowScale(parent_)) == openScale_) return;
    const uintptr_t parent = parent_;
    const bool offscreen = offscreen_;
    close();
    build(parent, offscreen);
}

double PluginEditor::windowScale(uintptr_t parent) const {
    if (hostScale_ > 0) return hostScale_;
    if (desktopScale_ < 0 || (parent != 0 && parent != scaleParent_)) {
        const double desktop = getDesktopScale(reinterpret_cast<void*>(parent));
        desktopScale_ = desktop > 0 ? clampScale(desktop) : 0;
        if (parent != 0) scaleParent_ = parent;
    }
    return desktopScale_ > 0 ? desktopScale_ : 1.0;
}

double PluginEditor::scale() const { return frame_ ? openScale_ : windowScale(); }

int PluginEditor::width() const { return static_cast<int>(std::lround(kBaseWidth * scale())); }
int PluginEditor::height() const { return static_cast<int>(std::lround(kBaseHeight * scale())); }

CRect PluginEditor::conventionSwitchRect() { return CRect(300, 50, 360, 110); }

bool PluginEditor::open(uintptr_t parentWindow) {
    if (frame_) close();
    if (parentWindow == 0) return false;
    return build(parentWindow, false);
}

bool PluginEditor::openOffscreen() {
    if (frame_) close();
    return build(0, true);
}

bool PluginEditor::build(uintptr_t parent, bool offscreen) {
    const double scale = offscreen ? offscreenScale() : windowScale(parent);
    CFrame* frame = new CFrame(CRect(0, 0, kBaseWidth, kBaseHeight),
                               offscreen ? nullptr : reinterpret_cast<void*>(parent), this, scale);
    if (!offscreen && frame->isOffscreen()) {
        frame->close();
        return false;
    }
    frame->setBackgroundColor(kWhiteCColor);

    // The knobs and switches draw themselves, at the frame's scale.
    EditorImages images;
    for (int i = 0; i < kStripCount; ++i) *stripField(images, i) = makeDrawnStrip(kStripArt[i]);
    CBitmap* convention = makeDrawnStrip(ControlArt::Convention);

    panels_.build(frame, images);
    // Ctrl-click and a double click on a knob go back to the setting's
    // default (the feeds to 0 dB, the turns to 0°), not to the middle of
    // the range as in the VST 2.4 editor.
    for (int32_t index = 0; index < kNumParams; ++index) {
        if (parameterInfo(index).kind != ParameterKind::Continuous) continue;
        if (CControl* knob = panels_.control(index))
            knob->setDefaultValue(static_cast<float>(normalisedFromSetting(index, parameterInfo(index).defaultValue)));
    }

    // The input convention, between the Transforms and Zooming panels, in
    // the same pattern: title, caption, switch, value label.
    const CRect place = conventionSwitchRect();
    const double W = convention->getWidth();
    const double F = convention->getHeight();
    const double H = images.redBlue->getHeight();
    CRect control(0, 0, W, F / kConventionFrames);
    control.offset(place.left, place.top);
    auto* conventionSwitch = new CHorizontalSwitch(control, &panels_, kInputConvention, kConventionFrames,
                                                   F / kConventionFrames, kConventionFrames, convention, CPoint(0, 0));
    frame->addView(conventionSwitch);
    conventionSwitch->forget();
    panels_.adoptControl(kInputConvention, conventionSwitch);
    CRect caption(0, 0, place.getWidth(), EditorPanels::kLabelHeight);
    caption.offset(place.left, place.top + EditorPanels::kCaptionOffset);
    panels_.addCaption(frame, caption, "Convention", kNormalFontSmall);
    CRect title(0, 0, place.getWidth(), EditorPanels::kTitleHeight);
    title.offset(place.left, place.top + EditorPanels::kCaptionOffset - EditorPanels::kTitleHeight);
    panels_.addCaption(frame, title, "Input", kNormalFontBig);
    CRect value(0, 0, place.getWidth(), EditorPanels::kLabelHeight);
    value.offset(place.left, place.top + H / 110 + EditorPanels::kValueOffset);
    panels_.addValueLabel(frame, value, kInputConvention);

    auto* view = new ResponseView(kResponseRect);
    frame->addView(view);
    view->forget();

    for (CBitmap* bitmap :
         {images.knob360, images.red, images.blue, images.redBlue, images.mode2, images.mode4, convention})
        bitmap->forget();

    frame_ = frame;
    openScale_ = scale;
    parent_ = parent;
    offscreen_ = offscreen;
    for (int32_t index = 0; index < kNumEngineParams; ++index) panels_.show(index, controller_.value(index));
    // The curves once, for all the values just shown.
    response_ = view;
    response_->setSettings(settings_);
    return true;
}

void PluginEditor::close() {
    if (frame_) {
        frame_->close();
        frame_ = nullptr;
    }
    response_ = nullptr;
    panels_.clear();
}

int PluginEditor::connectionFd() const { return frame_ ? frame_->getConnectionFd() : -1; }

void PluginEditor::idle() {
    if (!frame_) return;
    panels_.follow();
    frame_->idle();
}

bool PluginEditor::writePNG(const std::string& path) { return frame_ && frame_->writePNG(path); }

void PluginEditor::beginEdit(int32_t index) { controller_.beginEdit(index); }

void PluginEditor::endEdit(int32_t index) { controller_.endEdit(index); }

bool PluginEditor::idleOnWindowTimer() {
    idle();
    return true;
}

void PluginEditor::settingShown(int32_t index, float value) {
    if (index < 0 || index >= kNumParams) return;
    double setting = 0;
    if (settingFromNormalised(index, value, setting)) settings_.value[index] = setting;
    if (response_) response_->setSettings(settings_);
}

}  // namespace brisomel

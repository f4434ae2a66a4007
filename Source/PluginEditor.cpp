// PluginEditor: the frame at its scale, the knobs and switches drawn at that
// scale, the panels, the input-convention switch and the response view, all
// fed through the SettingsController (in real units, by the glue).
#include "PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ControlArt.h"
#include "PlatformWindow.h"

using namespace VSTGUI;

namespace brisomel {

namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 3.0;
constexpr int32_t kConventionFrames = 2;
constexpr double kConventionCaptionMargin = 20;
// The response view fills the space between the top row's value labels and
// the Stereo panel's title.
const CRect kResponseRect(40, 134, 560, 460);

double clampScale(double scale) { return std::min(std::max(scale, kMinScale), kMaxScale); }

}  // namespace

SettingsGlue::SettingsGlue(SettingsController& settings) : settings_(settings) {
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        known_[i] = parameterInfo(i).defaultValue;
        knownValue_[i] = static_cast<float>(linearFromSetting(i, known_[i]));
    }
}

void SettingsGlue::beginEdit(int32_t index) {
    if (isParameterIndex(index)) settings_.beginEdit(index);
}

void SettingsGlue::endEdit(int32_t index) {
    if (isParameterIndex(index)) settings_.endEdit(index);
}

void SettingsGlue::performEdit(int32_t index, float normalised) {
    double setting = 0.0;
    if (!settingFromLinear(index, static_cast<double>(normalised), setting)) return;
    known_[index] = setting;
    knownValue_[index] = normalised;
    settings_.edit(index, setting);
}

void SettingsGlue::displayText(int32_t index, float normalised, char* text, size_t size) {
    if (!text || size == 0) return;
    text[0] = '\0';
    if (!isParameterIndex(index)) return;
    double setting = known_[index];
    if (std::memcmp(&normalised, &knownValue_[index], sizeof normalised) != 0 &&
        !settingFromLinear(index, static_cast<double>(normalised), setting))
        return;
    showSetting(index, setting, text, size);
}

float SettingsGlue::value(int32_t index) {
    if (!isParameterIndex(index)) return 0.0f;
    const double now = settings_.setting(index);
    // The same setting again keeps its control value (a setting the editor
    // sent comes back as it went).
    if (std::memcmp(&now, &known_[index], sizeof now) != 0) {
        known_[index] = now;
        knownValue_[index] = static_cast<float>(linearFromSetting(index, now));
    }
    return knownValue_[index];
}

double SettingsGlue::setting(int32_t index) const { return isParameterIndex(index) ? known_[index] : 0.0; }

PluginEditor::PluginEditor(SettingsController& controller)
    : controller_(controller), glue_(controller), panels_(glue_, EditorPanels::Captions::Table),
      settings_(ResponseSettings::defaults()) {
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
            knob->setDefaultValue(static_cast<float>(linearFromSetting(index, parameterInfo(index).defaultValue)));
    }

    // The input convention, between the Transforms and Zooming panels, in
    // the panels' pattern: its caption (its name as every host shows it,
    // across the gap, so wider than the switch), the switch, its value label.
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
    CRect caption(0, 0, place.getWidth() + 2 * kConventionCaptionMargin, EditorPanels::kLabelHeight);
    caption.offset(place.left - kConventionCaptionMargin, place.top + EditorPanels::kCaptionOffset);
    panels_.addCaption(frame, caption, panels_.caption(kInputConvention), kNormalFontSmall);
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
    for (int32_t index = 0; index < kNumEngineParams; ++index) panels_.show(index, glue_.value(index));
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

void PluginEditor::settingShown(int32_t index, float) {
    if (!drivesDecoder(index)) return;
    settings_.value[index] = glue_.setting(index);
    if (response_) response_->setSettings(settings_);
}

}  // namespace brisomel

// MyEditor: builds the window content on open (bitmaps, frame, the three
// panels, the ten current values), releases it on close, and carries the
// panels' traffic to the effect: automation, gestures, display texts.
#include "GUI.h"

#include <cstring>
#include <string>
#include <vector>

#include "AudioEffect.h"

using namespace VSTGUI;

namespace {

constexpr short kEditorSize = 600;

}  // namespace

AEffEditor* createEditor(AudioEffect* effect) { return new MyEditor(effect); }

MyEditor::MyEditor(AudioEffect* effect_) : AEffGUIEditor(effect_), panels(*this), parameterText{} {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kEditorSize;
    rect.right = kEditorSize;
}

MyEditor::~MyEditor() = default;

bool MyEditor::open(void* ptr) {
    // A second open without a close in between replaces the old content.
    if (frame) close();
    // No parent, no display, a parent that is no window, a window the server
    // refuses: no editor, and nothing of it left behind.
    if (!ptr) return false;
    return build(ptr);
}

bool MyEditor::openOffscreen() {
    if (frame) close();
    return build(nullptr);
}

bool MyEditor::build(void* parent) {
    AEffGUIEditor::open(parent);
    CFrame* newFrame = new CFrame(CRect(0, 0, kEditorSize, kEditorSize), parent, this);
    if (parent && newFrame->isOffscreen()) {
        newFrame->close();
        AEffGUIEditor::close();
        return false;
    }
    newFrame->setBackgroundColor(kWhiteCColor);

    // The strips decode side by side while the bitmaps below take them.
    const std::string folder = getResourceDirectory();
    std::vector<std::string> paths;
    if (!folder.empty())
        for (const char* name : brisomel::kStripFiles) paths.push_back(folder + "/" + name);
    const ImageHold decoded = holdImages(paths);

    brisomel::EditorImages images;
    for (int i = 0; i < brisomel::kStripCount; ++i)
        *brisomel::stripField(images, i) = new CBitmap(CResourceDescription(brisomel::kStripFiles[i]));
    if (!brisomel::allImagesLoaded(images)) brisomel::reportMissingImages(folder);
    panels.build(newFrame, images);
    for (CBitmap* bitmap : {images.knob360, images.red, images.blue, images.redBlue, images.mode2, images.mode4})
        bitmap->forget();

    frame = newFrame;
    for (int32_t index = 0; index < brisomel::kNumParams; ++index) setParameter(index, effect->getParameter(index));
    return true;
}

void MyEditor::close() {
    if (frame) {
        // The frame holds the views and they hold the bitmaps: all go with it.
        frame->close();
        frame = nullptr;
    }
    panels.clear();
    AEffGUIEditor::close();
}

void MyEditor::idle() {
    if (!frame) return;
    panels.follow();
    AEffGUIEditor::idle();
}

void MyEditor::setParameter(int32_t index, float value) {
    if (!frame || !inRange(index)) return;
    panels.show(index, value);
}

void MyEditor::getParameterDisplay(int32_t index, char* text) {
    if (!text || !effect) return;
    effect->getParameterDisplay(index, text);
    if (!inRange(index) || !panels.valueLabel(index)) return;
    panels.valueLabel(index)->setText(text);
}

void MyEditor::beginEdit(int32_t index) { AEffGUIEditor::beginEdit(index); }

void MyEditor::endEdit(int32_t index) { AEffGUIEditor::endEdit(index); }

void MyEditor::performEdit(int32_t index, float normalised) {
    if (effect) effect->setParameterAutomated(index, normalised);
}

// The effect's text for its current setting: the effect has taken the value
// before the label asks, so the label shows what the decoder now uses.
void MyEditor::displayText(int32_t index, float, char* text, size_t size) {
    if (!text || size == 0) return;
    text[0] = '\0';
    if (!effect) return;
    std::memset(parameterText, 0, sizeof parameterText);
    effect->getParameterDisplay(index, parameterText);
    parameterText[sizeof parameterText - 1] = '\0';
    std::strncpy(text, parameterText, size - 1);
    text[size - 1] = '\0';
}

float MyEditor::value(int32_t index) { return effect ? effect->getParameter(index) : 0.0f; }

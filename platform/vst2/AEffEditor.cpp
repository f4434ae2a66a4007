// The editor base's answers when a derived editor does not override them:
// no size, no keys used, and "open" only while it holds a parent window.
#include "AEffEditor.h"

AEffEditor::AEffEditor(AudioEffect* effect_) : effect(effect_), systemWindow(nullptr) {}

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* ptr) {
    systemWindow = ptr;
    return true;
}

void AEffEditor::close() { systemWindow = nullptr; }

bool AEffEditor::isOpen() { return systemWindow != nullptr; }

void AEffEditor::idle() {}

bool AEffEditor::onKeyDown(VstKeyCode&) { return false; }

bool AEffEditor::onKeyUp(VstKeyCode&) { return false; }

bool AEffEditor::onWheel(float) { return false; }

bool AEffEditor::setKnobMode(int32_t) { return false; }

AudioEffect* AEffEditor::getEffect() { return effect; }

// The editor binding: size, open and close, idle and keys forwarded to the
// frame while it exists, gestures forwarded to the effect.
#include "aeffguieditor.h"

#include "AudioEffect.h"

namespace {

// The host's virtual key numbers and modifier bits for the keys the kit uses.
constexpr unsigned char kHostKeyEnd = 9;
constexpr unsigned char kHostKeyHome = 10;
constexpr unsigned char kHostKeyLeft = 11;
constexpr unsigned char kHostKeyUp = 12;
constexpr unsigned char kHostKeyRight = 13;
constexpr unsigned char kHostKeyDown = 14;
constexpr unsigned char kHostKeyPageUp = 15;
constexpr unsigned char kHostKeyPageDown = 16;
constexpr unsigned char kHostModifierShift = 1;
constexpr unsigned char kHostModifierAlternate = 2;
constexpr unsigned char kHostModifierControl = 8;

// The character passes through unchanged; a virtual key with no kit counterpart becomes
// kVirtualKeyNone, so such a key is told only by its character.
VSTGUI::CKeyCode kitKey(const VstKeyCode& key) {
    VSTGUI::CKeyCode code;
    code.character = key.character;
    switch (key.virt) {
        case kHostKeyEnd: code.virt = VSTGUI::kVirtualKeyEnd; break;
        case kHostKeyHome: code.virt = VSTGUI::kVirtualKeyHome; break;
        case kHostKeyLeft: code.virt = VSTGUI::kVirtualKeyLeft; break;
        case kHostKeyUp: code.virt = VSTGUI::kVirtualKeyUp; break;
        case kHostKeyRight: code.virt = VSTGUI::kVirtualKeyRight; break;
        case kHostKeyDown: code.virt = VSTGUI::kVirtualKeyDown; break;
        case kHostKeyPageUp: code.virt = VSTGUI::kVirtualKeyPageUp; break;
        case kHostKeyPageDown: code.virt = VSTGUI::kVirtualKeyPageDown; break;
        default: code.virt = VSTGUI::kVirtualKeyNone; break;
    }
    // The bits are translated one by one because the two layouts differ: host shift plus control
    // is 1 | 8 = 9, which becomes 1 | 2 = 3 for the kit.
    if (key.modifier & kHostModifierShift) code.modifiers |= VSTGUI::kKeyModifierShift;
    if (key.modifier & kHostModifierAlternate) code.modifiers |= VSTGUI::kKeyModifierAlt;
    if (key.modifier & kHostModifierControl) code.modifiers |= VSTGUI::kKeyModifierControl;
    return code;
}

}  // namespace

// The rectangle starts all zero and the frame null; a derived class fills in both.
AEffGUIEditor::AEffGUIEditor(AudioEffect* effect_) : AEffEditor(effect_), rect{}, frame(nullptr) {
    if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame) {
        // The effect is going away: report nothing more to it.
        frame->setEditor(nullptr);
        frame->close();
        frame = nullptr;
    }
}

void AEffGUIEditor::setParameter(int32_t, float) {}

// Hands out the address of the member itself, so the caller must not free it and it is valid only
// as long as the editor.
bool AEffGUIEditor::getRect(ERect** r) {
    if (!r) return false;
    *r = &rect;
    return true;
}

// Creates no frame: isOpen() goes by the frame pointer, so it stays false until a derived class
// sets one.
bool AEffGUIEditor::open(void* ptr) { return AEffEditor::open(ptr); }

void AEffGUIEditor::close() { AEffEditor::close(); }

bool AEffGUIEditor::isOpen() { return frame != nullptr; }

void AEffGUIEditor::idle() {
    if (frame) frame->idle();
}

// Only a result of exactly 1 from the frame counts as handled; without a frame the key is reported
// as unused.
bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frame->onKeyDown(kitKey(keyCode)) == 1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frame->onKeyUp(kitKey(keyCode)) == 1; }

bool AEffGUIEditor::onWheel(float distance) { return frame && frame->onWheel(distance); }

// A null rectangle means the whole frame. Invalidating only marks the area, so idle() follows at
// once to repaint without waiting for the host's next idle call.
void AEffGUIEditor::draw(ERect* r) {
    if (!frame) return;
    if (r)
        frame->invalidRect(VSTGUI::CRect(r->left, r->top, r->right, r->bottom));
    else
        frame->invalidRect(VSTGUI::CRect(0, 0, frame->getWidth(), frame->getHeight()));
    frame->idle();
}

// Returns true even when there is no frame and idle() did nothing.
bool AEffGUIEditor::idleOnWindowTimer() {
    idle();
    return true;
}

// Called by the frame through its editor interface, which is why the destructor detaches the frame
// before closing it.
void AEffGUIEditor::beginEdit(int32_t index) {
    if (effect) effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect) effect->endEdit(index);
}

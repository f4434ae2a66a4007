// Views and controls: value clamping, gestures, the film-strip knob and
// switch, and the text label.
#include "CView.h"

#include <cmath>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace VSTGUI {

// ---- CView

CView::CView(const CRect& size) : size_(size) {}

// The view holds one reference on its background, taken in setBackground(), and gives it back
// here.
CView::~CView() {
    if (background_) background_->forget();
}

// Overrides that do not call this one must clear dirty_ themselves, as the knob, switch and label
// do.
void CView::draw(CDrawContext* context) {
    if (background_) background_->draw(context, size_, CPoint(0, 0));
    dirty_ = false;
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotHandled; }
bool CView::onWheel(const CPoint&, const float&, const CButtonState&) { return false; }
int32_t CView::onKeyDown(const CKeyCode&) { return -1; }
int32_t CView::onKeyUp(const CKeyCode&) { return -1; }

// Invalidates twice because invalid() reports the current size_: first the area the view leaves,
// then the area it now covers. With one call missing, either the old place or the new one would
// not be asked to redraw.
void CView::setViewSize(const CRect& size) {
    invalid();
    size_ = size;
    invalid();
}

// A view without a frame asks for nothing, so setters can run before the view is adopted.
void CView::invalid() {
    if (frame_) frame_->invalidRect(size_);
}

// Setting the flag asks for a redraw each time, even when it was already set; clearing it asks for
// none.
void CView::setDirty(bool dirty) {
    dirty_ = dirty;
    if (dirty) invalid();
}

// Null removes the background. The same pointer returns early, so the view never holds more than
// one reference on a bitmap.
void CView::setBackground(CBitmap* background) {
    if (background == background_) return;
    if (background) background->remember();
    if (background_) background_->forget();
    background_ = background;
    invalid();
}

// ---- CControlListener defaults: nothing to do

int32_t CControlListener::controlModifierClicked(CControl*, CButtonState) { return 0; }
void CControlListener::controlBeginEdit(CControl*) {}
void CControlListener::controlEndEdit(CControl*) {}
void CControlListener::controlTagWillChange(CControl*) {}
void CControlListener::controlTagDidChange(CControl*) {}

// ---- CControl

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
    setBackground(background);
}

// The comparison comes after the clamp: 1.5 sent to a control already at 1 changes nothing and
// asks for no redraw. Code that acts for the user calls valueChanged() afterwards, inside a
// gesture.
void CControl::setValue(float value) {
    const float clamped = static_cast<float>(FilmStrip::clampValue(value));
    if (clamped == value_) return;
    value_ = clamped;
    setDirty();
}

// The listener is called on both sides of the assignment, so getTag() gives it the old tag first
// and the new one after. Both calls come even when the tag stays the same.
void CControl::setTag(int32_t tag) {
    if (listener_) listener_->controlTagWillChange(this);
    tag_ = tag;
    if (listener_) listener_->controlTagDidChange(this);
}

// Gestures nest by count, and only the outermost is reported. A wheel step during a knob drag
// takes editing_ from 1 to 2 and back to 1, so listener and frame still see one gesture.
void CControl::beginEdit() {
    if (editing_++ > 0) return;
    if (listener_) listener_->controlBeginEdit(this);
    if (frame_) frame_->beginEdit(tag_);
}

// The count drops only while it is above 0, so an unmatched call does nothing and cannot push it
// negative. The reports run in the reverse order of beginEdit(): frame first, then listener.
void CControl::endEdit() {
    if (editing_ <= 0 || --editing_ > 0) return;
    if (frame_) frame_->endEdit(tag_);
    if (listener_) listener_->controlEndEdit(this);
}

void CControl::valueChanged() {
    if (listener_) listener_->valueChanged(this);
}

// The listener hears valueChanged() even if the control already stood at its default. On true the
// gesture is already closed, so the caller must not start a drag of its own.
bool CControl::checkDefaultValue(const CButtonState& buttons) {
    if (!buttons.isLeftButton() || !(buttons & (kControl | kDoubleClick))) return false;
    beginEdit();
    setValue(getDefaultValue());
    valueChanged();
    endEdit();
    return true;
}

bool CControl::listenerTookModifierClick(const CButtonState& buttons) {
    if (!listener_ || !(buttons & (kShift | kControl | kAlt | kApple | kRButton))) return false;
    return listener_->controlModifierClicked(this, buttons) != 0;
}

// The target is worked out before the gesture opens, so a step at either end of the range reports
// nothing. With the initial wheelInc_ of 0.05, one step from 0.5 gives 0.55, or 0.505 when fine;
// from 0.98 it stops at 1. The first test turns away zero and NaN alike.
void CControl::stepBy(float steps, bool fine) {
    if (!(std::fabs(steps) > 0)) return;
    const float inc = fine ? wheelInc_ / 10.0f : wheelInc_;
    const float target = static_cast<float>(FilmStrip::clampValue(value_ + steps * inc));
    if (target == value_) return;
    beginEdit();
    setValue(target);
    valueChanged();
    endEdit();
}

// An arrow key counts as used even when the value is at its limit and stepBy() does nothing. As
// stepBy() is virtual, the same keys move a switch by whole positions.
int32_t CControl::onKeyDown(const CKeyCode& key) {
    const bool fine = (key.modifiers & kKeyModifierShift) != 0;
    switch (key.virt) {
        case kVirtualKeyUp:
        case kVirtualKeyRight:
            stepBy(1, fine);
            return 1;
        case kVirtualKeyDown:
        case kVirtualKeyLeft:
            stepBy(-1, fine);
            return 1;
        default:
            return -1;
    }
}

// ---- CAnimKnob

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     double heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      strip_(background ? background->getWidth() : 0, heightOfOneImage, subPixmaps),
      offset_(offset) {
    defaultValue_ = 0.5f;
}

// The frame's top left corner, plus offset_, tells the bitmap where to start: with frames 40 high,
// frame 3 starts at 120. A strip with no frame height draws nothing, yet the flag is still
// cleared.
void CAnimKnob::draw(CDrawContext* context) {
    if (background_ && strip_.frameHeight > 0) {
        const CRect source = strip_.frameRect(getDisplayedFrame());
        background_->draw(context, size_, CPoint(offset_.x + source.left, offset_.y + source.top));
    }
    dirty_ = false;
}

// The listener's claim and the default click come before beginEdit(), so neither leaves a drag
// open. Otherwise the gesture stays open until onMouseUp(), and isEditing() is what marks the drag
// for the moves between.
CMouseEventResult CAnimKnob::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    if (listenerTookModifierClick(buttons) || checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    dragStartY_ = where.y;
    dragStartValue_ = value_;
    dragFine_ = (buttons & kShift) != 0;
    return kMouseEventHandled;
}

// The value is computed from the drag's start, not from the previous move, so rounding does not
// add up. Starting at 0.5 with y 100, a move to y 60 gives 0.5 + 40 / 200 = 0.7; with Shift held
// throughout, the range is 2000 and the same travel gives 0.52. Travel beyond the limit has to be
// undone before the value moves again: here it stays at 1 until y is back above 0.
CMouseEventResult CAnimKnob::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!isEditing()) return kMouseEventNotHandled;
    const bool fine = (buttons & kShift) != 0;
    if (fine != dragFine_) {
        // Switching speed mid-drag starts afresh from here, so the knob does not jump.
        dragStartY_ = where.y;
        dragStartValue_ = value_;
        dragFine_ = fine;
    }
    const double range = kDragRange * (fine ? kFineFactor : 1.0);
    const float target = static_cast<float>(FilmStrip::clampValue(
        static_cast<float>(dragStartValue_ + (dragStartY_ - where.y) / range)));
    if (target != value_) {
        setValue(target);
        valueChanged();
    }
    return kMouseEventHandled;
}

// The release point is applied while the gesture is still open, so a last change reaches the
// listener before the end is reported.
CMouseEventResult CAnimKnob::onMouseUp(CPoint& where, const CButtonState& buttons) {
    if (!isEditing()) return kMouseEventNotHandled;
    onMouseMoved(where, buttons);
    endEdit();
    return kMouseEventHandled;
}

bool CAnimKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons) {
    stepBy(distance, (buttons & kShift) != 0);
    return true;
}

// ---- CHorizontalSwitch

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                                     double heightOfOneImage, int32_t iMaxPositions, CBitmap* background,
                                     const CPoint& offset)
    : CControl(size, listener, tag, background),
      strip_(background ? background->getWidth() : 0, heightOfOneImage, subPixmaps),
      maxPositions_(iMaxPositions),
      offset_(offset) {
    defaultValue_ = 0.0f;
}

void CHorizontalSwitch::draw(CDrawContext* context) {
    if (background_ && strip_.frameHeight > 0) {
        const CRect source = strip_.frameRect(getDisplayedFrame());
        background_->draw(context, size_, CPoint(offset_.x + source.left, offset_.y + source.top));
    }
    dirty_ = false;
}

// Columns divide the width of the background, not of the view: a bitmap 300 wide with 3 positions
// has columns of 100, and x 250 from the left edge falls on position 2. Points beyond either side
// count as the first or last column, so a drag may leave the switch.
int32_t CHorizontalSwitch::positionAt(const CPoint& where) const {
    const double width = background_ ? background_->getWidth() : 0;
    if (maxPositions_ <= 0 || !(width > 0)) return -1;
    const double column = width / maxPositions_;
    const double k = std::floor((where.x - size_.left) / column);
    if (!(k > 0)) return 0;
    if (k > maxPositions_ - 1) return maxPositions_ - 1;
    return static_cast<int32_t>(k);
}

void CHorizontalSwitch::selectAt(const CPoint& where) {
    const int32_t k = positionAt(where);
    if (k < 0) return;
    // Of 4 positions, column 2 gives 2 / 3. A single position is always 0, which avoids dividing
    // by zero.
    const float target = maxPositions_ > 1 ? static_cast<float>(k) / static_cast<float>(maxPositions_ - 1) : 0.0f;
    if (target != value_) {
        setValue(target);
        valueChanged();
    }
}

CMouseEventResult CHorizontalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    // The second press of a double click is one more click on its column;
    // only Ctrl-click selects the first position.
    const CButtonState click(buttons.getButtonState() & ~kDoubleClick);
    if (listenerTookModifierClick(click) || checkDefaultValue(click))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Opened before selectAt(), so the change made by the press belongs to the gesture.
    beginEdit();
    selectAt(where);
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseMoved(CPoint& where, const CButtonState&) {
    if (!isEditing()) return kMouseEventNotHandled;
    selectAt(where);
    return kMouseEventHandled;
}

// Selects nothing itself; the position from the last press or move stands.
CMouseEventResult CHorizontalSwitch::onMouseUp(CPoint&, const CButtonState&) {
    if (!isEditing()) return kMouseEventNotHandled;
    endEdit();
    return kMouseEventHandled;
}

bool CHorizontalSwitch::onWheel(const CPoint&, const float& distance, const CButtonState&) {
    stepBy(distance, false);
    return true;
}

// Moves one position whatever the size of the step; only its sign counts. With 4 positions a value
// of 0.4 rounds to position 1 (0.5 + 1.2, cut to 1), and a step up gives 2 / 3. Steps past either
// end return before a gesture opens and do not wrap round.
void CHorizontalSwitch::stepBy(float steps, bool) {
    if (maxPositions_ <= 1 || !(std::fabs(steps) > 0)) return;
    const int32_t last = maxPositions_ - 1;
    int32_t position = static_cast<int32_t>(0.5 + last * FilmStrip::clampValue(value_));
    position += steps > 0 ? 1 : -1;
    if (position < 0 || position > last) return;
    beginEdit();
    setValue(static_cast<float>(position) / static_cast<float>(last));
    valueChanged();
    endEdit();
}

// ---- CTextLabel

CTextLabel::CTextLabel(const CRect& size, const char* text, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background), text_(text ? text : ""), font_(kNormalFontSmall), style_(style) {
    font_->remember();
}

// No null test is needed: font_ starts as the kit's small font and setFont() refuses null.
CTextLabel::~CTextLabel() { font_->forget(); }

// The flag is cleared first because the style bits can end the drawing early. kNoTextStyle still
// leaves background and border. The shadow, one unit right and down, goes before the text so that
// the text lies over it.
void CTextLabel::draw(CDrawContext* context) {
    dirty_ = false;
    if (style_ & kNoDrawStyle) return;
    if (background_)
        background_->draw(context, size_, CPoint(0, 0));
    else
        context->fillRect(size_, backColor_);
    context->frameRect(size_, frameColor_);
    if (style_ & kNoTextStyle) return;
    if (style_ & kShadowText) {
        CRect shadow = size_;
        shadow.offset(1, 1);
        context->drawString(text_, shadow, horiAlign_, *font_, shadowColor_);
    }
    context->drawString(text_, size_, horiAlign_, *font_, fontColor_);
}

// Null counts as an empty text.
void CTextLabel::setText(const char* text) {
    const char* t = text ? text : "";
    if (text_ == t) return;
    text_ = t;
    setDirty();
}

// Null keeps the current font. The label swaps its one reference along with the pointer.
void CTextLabel::setFont(CFontRef font) {
    if (!font || font == font_) return;
    font->remember();
    font_->forget();
    font_ = font;
    setDirty();
}

void CTextLabel::setFontColor(const CColor& color) {
    if (color == fontColor_) return;
    fontColor_ = color;
    setDirty();
}

void CTextLabel::setBackColor(const CColor& color) {
    if (color == backColor_) return;
    backColor_ = color;
    setDirty();
}

void CTextLabel::setFrameColor(const CColor& color) {
    if (color == frameColor_) return;
    frameColor_ = color;
    setDirty();
}

void CTextLabel::setShadowColor(const CColor& color) {
    if (color == shadowColor_) return;
    shadowColor_ = color;
    setDirty();
}

void CTextLabel::setHoriAlign(int32_t align) {
    if (align == horiAlign_) return;
    horiAlign_ = align;
    setDirty();
}

CMouseEventResult CTextLabel::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotHandled; }

// Replaces the control's arrow keys, which would otherwise step the label's unseen value.
int32_t CTextLabel::onKeyDown(const CKeyCode&) { return -1; }

}  // namespace VSTGUI

// Views and controls: the base view, the control listener, the control with
// its value, tag and edit gestures, and the kit's knob, switch and text label.
#pragma once

#include <cstdint>
#include <string>

#include "FilmStrip.h"
#include "VSTGUIBase.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CControl;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);

    virtual void draw(CDrawContext* context);
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
    // 1 when the key was used, -1 when not.
    virtual int32_t onKeyDown(const CKeyCode& key);
    virtual int32_t onKeyUp(const CKeyCode& key);

    const CRect& getViewSize() const { return size_; }
    virtual void setViewSize(const CRect& size);
    // Asks the frame to redraw this view.
    void invalid();
    void setDirty(bool dirty = true);
    bool isDirty() const { return dirty_; }

    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_; }

    // Set by the frame when it adopts or releases the view.
    void setFrame(CFrame* frame) { frame_ = frame; }
    CFrame* getFrame() const { return frame_; }

    virtual CControl* asControl() { return nullptr; }

protected:
    ~CView() override;

    CRect size_;
    CBitmap* background_ = nullptr;
    CFrame* frame_ = nullptr;
    bool dirty_ = false;
};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    // Non-zero when the listener took a click with modifiers for itself.
    virtual int32_t controlModifierClicked(CControl* control, CButtonState button);
    virtual void controlBeginEdit(CControl* control);
    virtual void controlEndEdit(CControl* control);
    virtual void controlTagWillChange(CControl* control);
    virtual void controlTagDidChange(CControl* control);
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

    // Clamps to 0..1 (NaN to 0); never calls the listener.
    virtual void setValue(float value);
    float getValue() const { return value_; }
    float getDefaultValue() const { return defaultValue_; }
    void setDefaultValue(float value) { defaultValue_ = static_cast<float>(FilmStrip::clampValue(value)); }
    float getMin() const { return 0.0f; }
    float getMax() const { return 1.0f; }

    int32_t getTag() const { return tag_; }
    virtual void setTag(int32_t tag);
    CControlListener* getListener() const { return listener_; }
    void setListener(CControlListener* listener) { listener_ = listener; }

    // A gesture: the frame reports the tag to the editor at begin and end.
    void beginEdit();
    void endEdit();
    bool isEditing() const { return editing_ > 0; }
    // Tells the listener about a change the user made.
    virtual void valueChanged();

    float getWheelInc() const { return wheelInc_; }
    void setWheelInc(float inc) { wheelInc_ = inc; }

    // One step up (+1) or down (-1), as a gesture; finer with Shift.  For wheel and arrow keys.
    virtual void stepBy(float steps, bool fine);

    CControl* asControl() override { return this; }
    int32_t onKeyDown(const CKeyCode& key) override;

protected:
    // The kit's default-value click (Ctrl-click; on a knob also a double click): one gesture, one change.
    bool checkDefaultValue(const CButtonState& buttons);
    // Gives the listener first refusal of a click with modifiers.
    bool listenerTookModifierClick(const CButtonState& buttons);

    CControlListener* listener_;
    int32_t tag_;
    float value_ = 0.0f;
    float defaultValue_ = 0.5f;
    float wheelInc_ = 0.05f;
    int32_t editing_ = 0;
};

// A knob drawn as one frame of a vertical film strip; dragged vertically.
class CAnimKnob : public CControl {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              double heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

    int32_t getNumSubPixmaps() const { return strip_.frameCount; }
    double getHeightOfOneImage() const { return strip_.frameHeight; }
    const CPoint& getOffset() const { return offset_; }
    // The strip frame the current value shows.
    int32_t getDisplayedFrame() const { return strip_.knobFrame(value_); }

    // Pixels of vertical travel for the whole range; Shift divides the speed by kFineFactor.
    static constexpr double kDragRange = 200.0;
    static constexpr double kFineFactor = 10.0;

private:
    FilmStrip strip_;
    CPoint offset_;
    double dragStartY_ = 0;
    double dragStartValue_ = 0;
    bool dragFine_ = false;
};

// A row of N equal columns; clicking the k-th selects position k, value k/(N-1).
// A double click is two clicks on the column.
class CHorizontalSwitch : public CControl {
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                      double heightOfOneImage, int32_t iMaxPositions, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    void stepBy(float steps, bool fine) override;

    int32_t getNumSubPixmaps() const { return strip_.frameCount; }
    double getHeightOfOneImage() const { return strip_.frameHeight; }
    int32_t getMaxPositions() const { return maxPositions_; }
    const CPoint& getOffset() const { return offset_; }
    int32_t getDisplayedFrame() const { return strip_.switchFrame(value_); }
    // The position a point falls on, or -1 when there are no columns to hit.
    int32_t positionAt(const CPoint& where) const;

private:
    void selectAt(const CPoint& where);

    FilmStrip strip_;
    int32_t maxPositions_;
    CPoint offset_;
};

// A text on a filled background with a one-pixel border.
class CTextLabel : public CControl {
public:
    // Style bits; 0 and kPlainStyle draw neither shadow nor 3-D edge.
    enum Style : int32_t {
        kPlainStyle = 1 << 0,
        kShadowText = 1 << 1,
        kNoTextStyle = 1 << 4,
        kNoDrawStyle = 1 << 5,
    };

    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;

    void setText(const char* text);
    const std::string& getText() const { return text_; }
    void setFont(CFontRef font);
    CFontRef getFont() const { return font_; }
    void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor_; }
    void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor_; }
    void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor_; }
    void setShadowColor(const CColor& color);
    void setHoriAlign(int32_t align);
    int32_t getHoriAlign() const { return horiAlign_; }
    int32_t getStyle() const { return style_; }

    // Labels show text; they take no clicks.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(const CKeyCode& key) override;

protected:
    ~CTextLabel() override;

private:
    std::string text_;
    CFontRef font_;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CColor frameColor_ = kBlackCColor;
    CColor shadowColor_ = kBlackCColor;
    int32_t horiAlign_ = kCenterText;
    int32_t style_;
};

}  // namespace VSTGUI

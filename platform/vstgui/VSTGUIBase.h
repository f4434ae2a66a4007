// The kit's value types and reference counting: points, rectangles, colours,
// fonts, mouse-button states and the counted base object every view derives from.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace VSTGUI {

struct CPoint {
    double x = 0;
    double y = 0;

    CPoint() = default;
    CPoint(double x_, double y_) : x(x_), y(y_) {}
    CPoint& offset(double dx, double dy) {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

struct CRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    CRect() = default;
    CRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

    double getWidth() const { return right - left; }
    double getHeight() const { return bottom - top; }
    double width() const { return getWidth(); }
    double height() const { return getHeight(); }
    CPoint getTopLeft() const { return CPoint(left, top); }

    CRect& setWidth(double w) {
        right = left + w;
        return *this;
    }
    CRect& setHeight(double h) {
        bottom = top + h;
        return *this;
    }
    CRect& offset(double dx, double dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(double x, double y) { return offset(x - left, y - top); }
    // Grows (positive) or shrinks (negative) every edge by the amounts.
    CRect& inset(double dx, double dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }

    bool isEmpty() const { return !(right > left && bottom > top); }
    // Half-open: the left and top edges belong to the rectangle, right and bottom do not.
    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool rectOverlap(const CRect& o) const {
        return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    CRect& bound(const CRect& o) {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::min(right, o.right);
        bottom = std::min(bottom, o.bottom);
        if (isEmpty()) *this = CRect();
        return *this;
    }
    CRect& unite(const CRect& o) {
        if (o.isEmpty()) return *this;
        if (isEmpty()) return *this = o;
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a) {}
    bool operator==(const CColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
    bool isTransparent() const { return alpha == 0; }
};

extern const CColor kWhiteCColor;
extern const CColor kBlackCColor;
extern const CColor kTransparentCColor;

// Mouse buttons and modifier keys held during a mouse event.
enum CButton : int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,
    kDoubleClick = 1 << 7,
};

class CButtonState {
public:
    CButtonState(int32_t state = 0) : state_(state) {}
    int32_t getButtonState() const { return state_; }
    bool isLeftButton() const { return (state_ & kLButton) != 0; }
    bool isDoubleClick() const { return (state_ & kDoubleClick) != 0; }
    int32_t getModifierState() const { return state_ & (kShift | kControl | kAlt | kApple); }
    int32_t operator&(int32_t mask) const { return state_ & mask; }
    bool operator==(const CButtonState& o) const { return state_ == o.state_; }

private:
    int32_t state_;
};

enum CMouseEventResult {
    kMouseEventNotHandled = 0,
    kMouseEventHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

// Keys as the kit sees them, whatever the window system or host called them.
enum VirtualKey : int32_t {
    kVirtualKeyNone = 0,
    kVirtualKeyUp,
    kVirtualKeyDown,
    kVirtualKeyLeft,
    kVirtualKeyRight,
    kVirtualKeyPageUp,
    kVirtualKeyPageDown,
    kVirtualKeyHome,
    kVirtualKeyEnd,
};

enum KeyModifier : int32_t {
    kKeyModifierShift = 1 << 0,
    kKeyModifierControl = 1 << 1,
    kKeyModifierAlt = 1 << 2,
};

struct CKeyCode {
    int32_t character = 0;
    int32_t virt = kVirtualKeyNone;
    int32_t modifiers = 0;
};

// Every kit object is counted: a new object holds one reference, remember()
// adds one, forget() drops one and deletes the object with the last.
class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    void remember() { ++references_; }
    void forget() {
        if (--references_ <= 0) delete this;
    }
    int32_t getNbReference() const { return references_; }

protected:
    virtual ~CBaseObject() = default;

private:
    int32_t references_ = 1;
};

enum CTxtFace : int32_t {
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
};

// A font by family name and size in points (one point is one pixel here).
class CFontDesc : public CBaseObject {
public:
    CFontDesc(const std::string& name, double size, int32_t style = kNormalFace)
        : name_(name), size_(size), style_(style) {}
    // Public, so the kit's standard fonts can be plain static objects.
    ~CFontDesc() override = default;
    const std::string& getName() const { return name_; }
    double getSize() const { return size_; }
    int32_t getStyle() const { return style_; }
    // The family that fontconfig picked for the name, e.g. "Liberation Sans" for "Arial".
    std::string getResolvedFamily() const;

private:
    std::string name_;
    double size_;
    int32_t style_;
};
using CFontRef = CFontDesc*;

extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontVerySmall;

enum CHoriTxtAlign : int32_t {
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

}  // namespace VSTGUI

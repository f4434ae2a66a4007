// The frame: the top-level view that owns all other views, tracks what needs
// redrawing, paints into the drawing back end's image, routes mouse and key
// events to the views and reports each control gesture to the editor.  Given
// a real parent window it shows itself in a platform window; without one it
// stays offscreen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CView.h"
#include "PlatformGraphics.h"

namespace VSTGUI {

class CFrame;
class PlatformWindow;

// What the frame needs of the editor that holds it.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void beginEdit(int32_t index) = 0;
    virtual void endEdit(int32_t index) = 0;
    // The frame's window ticks on a timer of its own (Windows): the editor
    // idles as on a host's idle call and answers true; false leaves the
    // frame to idle by itself.
    virtual bool idleOnWindowTimer() { return false; }
};

class CFrame : public CView {
public:
    // systemWindow: the host's parent window (an X11 window id, a Windows
    // HWND), or null for offscreen.  The views are laid out in `size`'s units; the image and the
    // window have `scale` (1..4) device pixels for each of them.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor, double scale = 1.0);

    // The frame takes one reference to the view.
    bool addView(CView* view);
    bool removeView(CView* view);
    void removeAll();
    int32_t getNbViews() const { return static_cast<int32_t>(views_.size()); }
    CView* getView(int32_t index) const;
    // The topmost view under the point, or null.
    CView* getViewAt(const CPoint& where) const;

    // Ends a gesture still in progress, detaches the editor, releases every
    // view and drops the creator's reference.  Events still queued are ignored.
    void close();
    bool isClosed() const { return closed_; }

    void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor_; }

    VSTGUIEditorInterface* getEditor() const { return editor_; }
    // Cuts the frame off from its editor: nothing more is reported.
    void setEditor(VSTGUIEditorInterface* editor) { editor_ = editor; }
    void beginEdit(int32_t tag);
    void endEdit(int32_t tag);

    // Mouse and keys, in frame coordinates.  Moves and the release go to the
    // view that took the press until the release.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    // At the last mouse position (wheel events that come from the host).
    bool onWheel(float distance);
    // Keys go to the control last clicked, else to the one under the mouse.
    int32_t onKeyDown(const CKeyCode& key) override;
    int32_t onKeyUp(const CKeyCode& key) override;
    // The pointer left the window: ends no gesture, forgets the hover position.
    void onMouseExited();

    // Takes the platform window's events, repaints what changed and shows it.
    void idle();
    // The platform window's own timer: the editor's idle (or idle()).
    void onWindowTimer();

    // Marks an area (view units) for repainting.
    void invalidRect(const CRect& rect);
    // Everything waiting to be repainted, in device pixels.
    const CRect& getInvalidRect() const { return invalid_; }
    // The separate areas waiting (device pixels); they never overlap.
    const std::vector<CRect>& getDamage() const { return damage_; }
    // Repaints each invalid area into the image; returns their bounds.
    CRect redrawInvalid();
    // The areas the last repaint painted, and how many repaints painted anything.
    const std::vector<CRect>& getLastPainted() const { return lastPainted_; }
    uint64_t getPaintCount() const { return paintCount_; }

    // Device pixels per view unit, and the conversions.
    double getScale() const { return scale_; }
    CRect toDevice(const CRect& rect) const;
    CPoint fromDevice(const CPoint& where) const;
    void draw(CDrawContext* context) override;

    // True while the frame has no platform window (no parent, no display).
    bool isOffscreen() const { return !window_; }
    // The platform window's own id (an X11 window, an HWND), 0 offscreen.
    uintptr_t getPlatformWindowId() const;
    // The platform window's event descriptor (an X connection), -1 offscreen
    // and where windows have none (Windows).
    int getConnectionFd() const;
    void* getSystemWindow() const { return systemWindow_; }

    // The image's size in device pixels.
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    // The image, brought up to date first.  0x00RRGGBB per pixel.
    PlatformImage* getSurface();
    uint32_t getPixel(int32_t x, int32_t y);
    bool writePNG(const std::string& path);

protected:
    ~CFrame() override;

private:
    void endCapturedGesture();

    std::vector<CView*> views_;
    CColor backgroundColor_ = kWhiteCColor;
    VSTGUIEditorInterface* editor_;
    void* systemWindow_;
    double scale_;
    int32_t width_;
    int32_t height_;
    PlatformImage* surface_ = nullptr;
    static constexpr size_t kMaxDamageAreas = 16;
    CRect invalid_;
    std::vector<CRect> damage_;
    std::vector<CRect> lastPainted_;
    uint64_t paintCount_ = 0;
    CView* mouseDownView_ = nullptr;
    CControl* focusControl_ = nullptr;
    CPoint lastMouse_{-1, -1};
    bool closed_ = false;
    std::unique_ptr<PlatformWindow> window_;
};

}  // namespace VSTGUI

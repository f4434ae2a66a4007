// The frame: view ownership, invalid-region repainting into a cairo image,
// event routing with mouse capture, and gesture reports to the editor.
#include "CFrame.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "CDrawContext.h"
#include "PlatformWindow.h"

namespace VSTGUI {

namespace {

// Keeps an object alive across a call that may drop the last outside reference.
class Keep {
public:
    explicit Keep(CBaseObject* object) : object_(object) {
        if (object_) object_->remember();
    }
    ~Keep() {
        if (object_) object_->forget();
    }
    // A copy would call forget() a second time for a single remember().
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    CBaseObject* object_;
};

// Turns a length into an image size from 1 to 8192, dropping the fraction: 100.7 gives 100. The
// negated test also sends NaN to 1, and the upper limit is applied before the cast so that a huge
// length cannot overflow it.
int32_t pixelExtent(double length) {
    if (!(length >= 1)) return 1;
    return static_cast<int32_t>(std::min(length, 8192.0));
}

}  // namespace

// A scale outside 1..4, or NaN, becomes 1. The class declares scale_ before width_ and height_,
// and their initialisers rely on that order: 300 units at 1.5 make 450 pixels.
CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor, double scale)
    : CView(size),
      editor_(editor),
      systemWindow_(systemWindow),
      scale_(scale >= 1.0 && scale <= 4.0 ? scale : 1.0),
      width_(pixelExtent(size.getWidth() * scale_)),
      height_(pixelExtent(size.getHeight() * scale_)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    frame_ = this;
    // Marks the whole image, so the first repaint covers all of it. The size is divided by the
    // scale because invalidRect() takes view units.
    invalidRect(CRect(0, 0, width_ / scale_, height_ / scale_));
    // Comes last, so the window is handed a frame whose image and fields are ready.
    window_ = createPlatformWindow(*this, systemWindow);
}

CFrame::~CFrame() {
    // With frame_ cleared, removeAll() does not mark an area for a repaint that will never come.
    frame_ = nullptr;
    removeAll();
    // The window was created from this frame, so it goes while the image and the other fields
    // still exist.
    window_.reset();
    cairo_surface_destroy(surface_);
}

void CFrame::close() {
    if (closed_) return;
    // Releasing views and the forget() below may drop the last references; this one keeps the
    // frame alive until the function returns.
    Keep keep(this);
    // A detached frame (its editor is being destroyed) reports nothing more,
    // not even to the controls' listener, which may be gone already.
    if (editor_)
        endCapturedGesture();
    else
        mouseDownView_ = nullptr;
    // Must follow the end of the gesture, since endEdit() forwards nothing once the editor is
    // gone.
    editor_ = nullptr;
    removeAll();
    closed_ = true;
    // Drops the creator's reference. The closed_ test at the top ensures that this happens only
    // once.
    forget();
}

bool CFrame::addView(CView* view) {
    // A view already present is refused, because a second entry would take a second reference and
    // be drawn twice.
    if (!view || view == this || closed_ || std::find(views_.begin(), views_.end(), view) != views_.end()) return false;
    view->remember();
    views_.push_back(view);
    // The frame is set before invalid(), so the view already belongs to it when it marks itself
    // for repainting.
    view->setFrame(this);
    view->invalid();
    return true;
}

bool CFrame::removeView(CView* view) {
    const auto found = std::find(views_.begin(), views_.end(), view);
    if (found == views_.end()) return false;
    // Both pointers are borrowed, so they are cleared before the view's reference is dropped and
    // later events cannot reach it.
    if (mouseDownView_ == view) mouseDownView_ = nullptr;
    if (focusControl_ == view) focusControl_ = nullptr;
    views_.erase(found);
    // Reads the view's size while the view certainly exists; forget() may delete it.
    invalidRect(view->getViewSize());
    view->setFrame(nullptr);
    view->forget();
    return true;
}

void CFrame::removeAll() {
    mouseDownView_ = nullptr;
    focusControl_ = nullptr;
    std::vector<CView*> views;
    // The member list is empty before any view is released, so a call back into the frame finds no
    // half-removed views and cannot disturb the loop.
    views.swap(views_);
    for (CView* view : views) {
        view->setFrame(nullptr);
        view->forget();
    }
    if (frame_) invalidRect(CRect(0, 0, width_ / scale_, height_ / scale_));
}

CView* CFrame::getView(int32_t index) const {
    if (index < 0 || index >= getNbViews()) return nullptr;
    return views_[index];
}

CView* CFrame::getViewAt(const CPoint& where) const {
    // Searches from the end because draw() paints in list order, which leaves the view added last
    // on top.
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if ((*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::setBackgroundColor(const CColor& color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    invalidRect(CRect(0, 0, width_ / scale_, height_ / scale_));
}

void CFrame::beginEdit(int32_t tag) {
    if (editor_) editor_->beginEdit(tag);
}

void CFrame::endEdit(int32_t tag) {
    if (editor_) editor_->endEdit(tag);
}

void CFrame::endCapturedGesture() {
    CView* view = mouseDownView_;
    // Capture is cleared before endEdit() runs, so a call back into the frame finds no gesture in
    // progress.
    mouseDownView_ = nullptr;
    if (!view) return;
    if (CControl* control = view->asControl()) {
        // The loop repeats endEdit() until the control reports no open edit, and the control has
        // to survive each of those calls.
        Keep keep(control);
        while (control->isEditing()) control->endEdit();
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (closed_) return kMouseEventNotHandled;
    // A handler may close the frame; this keeps its fields valid for the checks that follow.
    Keep keepFrame(this);
    lastMouse_ = where;
    // A press while another is held (a second button) goes to the same view.
    if (mouseDownView_) {
        CView* view = mouseDownView_;
        Keep keepView(view);
        return view->onMouseDown(where, buttons);
    }
    CView* view = getViewAt(where);
    if (!view) return kMouseEventNotHandled;
    Keep keepView(view);
    if (CControl* control = view->asControl()) {
        // A control with a negative tag does not take the keys, and the previous focus stays.
        if (control->getTag() >= 0) focusControl_ = control;
    }
    const CMouseEventResult result = view->onMouseDown(where, buttons);
    // The handler may have removed the view or closed the frame, so the view is captured only if
    // it is still listed. Any result other than handled leaves nothing captured.
    if (result == kMouseEventHandled && !closed_ && std::find(views_.begin(), views_.end(), view) != views_.end())
        mouseDownView_ = view;
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (closed_) return kMouseEventNotHandled;
    Keep keepFrame(this);
    lastMouse_ = where;
    // Without a captured view a move only updates the position used by host wheel events and keys.
    if (!mouseDownView_) return kMouseEventNotHandled;
    CView* view = mouseDownView_;
    Keep keepView(view);
    return view->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons) {
    if (closed_) return kMouseEventNotHandled;
    Keep keepFrame(this);
    lastMouse_ = where;
    if (!mouseDownView_) return kMouseEventNotHandled;
    CView* view = mouseDownView_;
    // Capture ends before the handler runs, so whatever the handler does, the next press starts
    // afresh.
    mouseDownView_ = nullptr;
    Keep keepView(view);
    return view->onMouseUp(where, buttons);
}

// A negative x stands for no known position; onWheel(float) and onKeyDown() test for it.
void CFrame::onMouseExited() { lastMouse_ = CPoint(-1, -1); }

bool CFrame::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) {
    // The wheel is ignored during a drag, so it cannot change a value in the middle of a gesture.
    if (closed_ || mouseDownView_) return false;
    Keep keepFrame(this);
    lastMouse_ = where;
    CView* view = getViewAt(where);
    if (!view) return false;
    Keep keepView(view);
    return view->onWheel(where, distance, buttons);
}

bool CFrame::onWheel(float distance) {
    if (lastMouse_.x < 0) return false;
    // A copy, because the overload called next assigns lastMouse_ while holding a reference to its
    // argument.
    const CPoint where = lastMouse_;
    return onWheel(where, distance, CButtonState(0));
}

int32_t CFrame::onKeyDown(const CKeyCode& key) {
    if (closed_) return -1;
    Keep keepFrame(this);
    CView* view = focusControl_;
    // The view under the pointer gets the key only when no control has the focus.
    if (!view && lastMouse_.x >= 0) view = getViewAt(lastMouse_);
    if (!view) return -1;
    Keep keepView(view);
    return view->onKeyDown(key);
}

int32_t CFrame::onKeyUp(const CKeyCode& key) {
    if (closed_) return -1;
    Keep keepFrame(this);
    // Unlike a key press, a release has no fallback to the view under the pointer.
    CView* view = focusControl_;
    if (!view) return -1;
    Keep keepView(view);
    return view->onKeyUp(key);
}

void CFrame::idle() {
    if (closed_) return;
    Keep keepFrame(this);
    if (window_) window_->handleEvents();
    // Handling the events may have closed the frame, so this is tested again before painting.
    if (closed_) return;
    redrawInvalid();
    // Only the areas just painted are shown; the list is empty when nothing was waiting.
    if (window_)
        for (const CRect& area : lastPainted_) window_->present(area);
}

CRect CFrame::toDevice(const CRect& rect) const {
    if (scale_ == 1.0) return rect;
    return CRect(rect.left * scale_, rect.top * scale_, rect.right * scale_, rect.bottom * scale_);
}

CPoint CFrame::fromDevice(const CPoint& where) const {
    if (scale_ == 1.0) return where;
    return CPoint(where.x / scale_, where.y / scale_);
}

void CFrame::invalidRect(const CRect& rect) {
    // At a scale of 1.5, a span from 1 to 3 becomes 1.5 to 4.5 and is then widened to 1 to 5.
    // Whatever lies outside the image is cut off first.
    CRect area = toDevice(rect);
    area.bound(CRect(0, 0, width_, height_));
    if (area.isEmpty()) return;
    // Whole pixels, so a repaint never leaves a half-covered edge behind.
    area = CRect(std::floor(area.left), std::floor(area.top), std::ceil(area.right), std::ceil(area.bottom));
    // The bounds of everything waiting, kept beside the separate areas for the fallback below and
    // for redrawInvalid()'s result.
    invalid_.unite(area);
    // Separate areas stay separate, so only what changed is painted; areas
    // that touch merge, and past a handful everything becomes one area.
    bool merged = true;
    // Each merge restarts the scan, as the grown area may reach one already passed. With
    // (0,0)-(10,10) and (20,0)-(30,20) stored, a new (0,20)-(30,30) misses the first, merges with
    // the second and then covers the first. The loop ends because each merge removes an entry.
    while (merged) {
        merged = false;
        for (auto it = damage_.begin(); it != damage_.end(); ++it) {
            const CRect& d = *it;
            // Shared edges count as touching, hence <= rather than <.
            if (d.left <= area.right && area.left <= d.right && d.top <= area.bottom && area.top <= d.bottom) {
                area.unite(d);
                damage_.erase(it);
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(area);
    // The seventeenth separate area makes the list collapse into the overall bounds.
    if (damage_.size() > kMaxDamageAreas) {
        damage_.clear();
        damage_.push_back(invalid_);
    }
}

CRect CFrame::redrawInvalid() {
    lastPainted_.clear();
    const CRect whole = invalid_;
    if (whole.isEmpty()) return CRect();
    // Both records are emptied before drawing, so an area invalidated while a view paints waits
    // for the next repaint.
    invalid_ = CRect();
    std::vector<CRect> areas;
    areas.swap(damage_);
    cairo_t* cr = cairo_create(surface_);
    for (const CRect& area : areas) {
        cairo_save(cr);
        cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
        cairo_clip(cr);
        // Follows the clip, which is in device pixels and so keeps its whole-pixel edges.
        if (scale_ != 1.0) cairo_scale(cr, scale_, scale_);
        CDrawContext context(cr);
        const CRect local(area.left / scale_, area.top / scale_, area.right / scale_, area.bottom / scale_);
        // The alpha is forced to 255 so that old pixels cannot show through a translucent
        // background.
        context.fillRect(local, CColor(backgroundColor_.red, backgroundColor_.green, backgroundColor_.blue, 255));
        draw(&context);
        cairo_restore(cr);
        for (CView* view : views_)
            if (toDevice(view->getViewSize()).rectOverlap(area)) view->setDirty(false);
    }
    cairo_destroy(cr);
    // Finishes pending drawing before getPixel() reads the image's memory directly.
    cairo_surface_flush(surface_);
    lastPainted_ = areas;
    ++paintCount_;
    return whole;
}

// Paints views in list order, skipping those outside the area being repainted. Each is clipped to
// its own rectangle but not translated, so views draw in frame coordinates.
void CFrame::draw(CDrawContext* context) {
    const CRect clip = context->getClipRect();
    for (CView* view : views_) {
        if (!view->getViewSize().rectOverlap(clip)) continue;
        CDrawContext::SavedState saved(*context);
        context->clipRect(view->getViewSize());
        view->draw(context);
    }
}

uint32_t CFrame::getPlatformWindowId() const { return window_ ? window_->getWindowId() : 0; }

int CFrame::getConnectionFd() const { return window_ ? window_->getConnectionFd() : -1; }

cairo_surface_t* CFrame::getSurface() {
    // Repaints first so that getPixel() and writePNG() see current content. The frame still owns
    // the returned image.
    redrawInvalid();
    return surface_;
}

uint32_t CFrame::getPixel(int32_t x, int32_t y) {
    cairo_surface_t* surface = getSurface();
    // Outside the image the result is 0, the same as for a black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride is in bytes, so the row is found before the cast: with a stride of 400, pixel (3,
    // 2) starts at byte 812. The mask removes the top byte, which RGB24 leaves unused.
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0x00FFFFFFu;
}

bool CFrame::writePNG(const std::string& path) {
    return cairo_surface_write_to_png(getSurface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace VSTGUI

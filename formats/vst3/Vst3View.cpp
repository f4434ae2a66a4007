// The editor view.  Every call comes on the host's UI thread.
#include "Vst3View.h"

#include <cmath>
#include <cstring>

#include "Vst3Controller.h"
#include "Vst3Factory.h"

namespace brisomel::vst3format {

// Takes a reference on the controller before building the editor on it, so the controller outlives
// both; the destructor gives it back.
View::View(Controller& controller) : controller_(controller) {
    controller_.addRef();
    editor_ = std::make_unique<PluginEditor>(controller_);
}

View::~View() {
    disconnectRunLoop();
    editor_->close();
    // Reset by hand because the member's own destruction would come after release(), which may
    // drop the last reference to the controller the editor was built on.
    editor_.reset();
    controller_.release();
}

vst3::tresult View::queryInterface(const char* iid, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    if (vst3::offerInterface<vst3::IPlugView>(iid, this, obj) ||
        vst3::offerInterface<vst3::IPlugViewContentScaleSupport>(iid, this, obj) ||
        vst3::offerInterface<vst3::IEventHandler>(iid, this, obj) ||
        vst3::offerInterface<vst3::ITimerHandler>(iid, this, obj))
        return vst3::kResultOk;
    // FUnknown is a base of several of the interfaces here, so one of them is chosen and used for
    // each such query; the caller then gets the same identity pointer every time.
    if (vst3::sameTuid(iid, vst3::FUnknown::kIid)) {
        vst3::IPlugView* identity = this;
        identity->addRef();
        *obj = identity;
        return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

uint32_t View::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The count starts at 1 for whoever created the view. The acquire-release order lets the thread
// that drops the last reference see the other threads' writes before it deletes.
uint32_t View::release() {
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

vst3::tresult View::isPlatformTypeSupported(vst3::FIDString type) {
    return type && std::strcmp(type, vst3::kPlatformTypeX11EmbedWindowID) == 0 ? vst3::kResultTrue
                                                                              : vst3::kResultFalse;
}

// Refuses a foreign window type, a null parent or a second attach while the editor is open. The
// run loop is connected last, since the descriptor it watches belongs to the connection of an open
// editor.
vst3::tresult View::attached(void* parent, vst3::FIDString type) {
    if (isPlatformTypeSupported(type) != vst3::kResultTrue || !parent) return vst3::kResultFalse;
    if (editor_->isOpen()) return vst3::kResultFalse;
    if (!editor_->open(reinterpret_cast<uintptr_t>(parent))) return vst3::kResultFalse;
    connectRunLoop();
    return vst3::kResultOk;
}

vst3::tresult View::removed() {
    // The handlers go before the editor closes, so the run loop is not left watching a descriptor
    // that has been closed.
    disconnectRunLoop();
    editor_->close();
    return vst3::kResultOk;
}

// The run loop comes from the frame (where Ardour offers it) or else from the
// host context.  A host with neither still shows the editor, drawn once, but
// it does not follow events or host changes.
void View::connectRunLoop() {
    // Drops any earlier loop first; otherwise its reference would leak and this view would be
    // registered twice.
    disconnectRunLoop();
    void* loop = nullptr;
    // A successful query returns a counted reference, which runLoop_ keeps until disconnectRunLoop
    // releases it.
    if (frame_ && frame_->queryInterface(vst3::IRunLoop::kIid.data(), &loop) == vst3::kResultOk && loop) {
        runLoop_ = static_cast<vst3::IRunLoop*>(loop);
    } else if (vst3::FUnknown* context = controller_.hostContext()) {
        loop = nullptr;
        if (context->queryInterface(vst3::IRunLoop::kIid.data(), &loop) == vst3::kResultOk && loop)
            runLoop_ = static_cast<vst3::IRunLoop*>(loop);
    }
    if (!runLoop_) return;
    const int fd = editor_->connectionFd();
    // Without a usable descriptor, or if the host refuses it, registeredFd_ stays -1 and the timer
    // alone drives the editor.
    if (fd >= 0 && runLoop_->registerEventHandler(static_cast<vst3::IEventHandler*>(this), fd) == vst3::kResultOk)
        registeredFd_ = fd;
    timerRegistered_ =
        runLoop_->registerTimer(static_cast<vst3::ITimerHandler*>(this), kTimerPeriod) == vst3::kResultOk;
}

// Undoes just the registrations that succeeded, then releases the loop. With no loop held it
// returns at once, so removed() followed by the destructor is harmless.
void View::disconnectRunLoop() {
    if (!runLoop_) return;
    if (registeredFd_ >= 0) runLoop_->unregisterEventHandler(static_cast<vst3::IEventHandler*>(this));
    if (timerRegistered_) runLoop_->unregisterTimer(static_cast<vst3::ITimerHandler*>(this));
    registeredFd_ = -1;
    timerRegistered_ = false;
    runLoop_->release();
    runLoop_ = nullptr;
}

vst3::tresult View::onWheel(float) { return vst3::kResultFalse; }
vst3::tresult View::onKeyDown(vst3::TChar, int16_t, int16_t) { return vst3::kResultFalse; }
vst3::tresult View::onKeyUp(vst3::TChar, int16_t, int16_t) { return vst3::kResultFalse; }
vst3::tresult View::onFocus(vst3::TBool) { return vst3::kResultOk; }

vst3::ViewRect View::rect() const { return vst3::ViewRect{0, 0, editor_->width(), editor_->height()}; }

vst3::tresult View::getSize(vst3::ViewRect* size) {
    if (!size) return vst3::kInvalidArgument;
    *size = rect();
    return vst3::kResultOk;
}

// The editor has one size per scale; a host's other size changes nothing.
vst3::tresult View::onSize(vst3::ViewRect* newSize) { return newSize ? vst3::kResultOk : vst3::kInvalidArgument; }

// A frame set after attached() is not asked for a run loop until the next connectRunLoop, so a
// host that offers the loop there has to set it first. Null is accepted, as each use of frame_
// tests it.
vst3::tresult View::setFrame(vst3::IPlugFrame* frame) {
    frame_ = frame;
    return vst3::kResultOk;
}

vst3::tresult View::canResize() { return vst3::kResultFalse; }

vst3::tresult View::checkSizeConstraint(vst3::ViewRect* r) {
    if (!r) return vst3::kInvalidArgument;
    const vst3::ViewRect mine = rect();
    // Keeps the proposed top-left corner and replaces the size: for a 600 by 400 editor, a
    // rectangle from (10, 20) to (900, 700) ends at (610, 420).
    r->right = r->left + mine.width();
    r->bottom = r->top + mine.height();
    return vst3::kResultOk;
}

// Scales from 1 to 3.  An open editor opens again at the new size (on a new
// X connection, registered afresh) and asks the frame for the room.
vst3::tresult View::setContentScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return vst3::kInvalidArgument;
    const double scale = factor < 1.0f ? 1.0 : (factor > 3.0f ? 3.0 : static_cast<double>(factor));
    // The host's scale counts from now on, even where it is the one shown.
    if (scale == editor_->scale()) {
        editor_->setScale(scale);
        return vst3::kResultOk;
    }
    const bool open = editor_->isOpen();
    if (open) disconnectRunLoop();
    editor_->setScale(scale);
    if (open) {
        connectRunLoop();
        if (frame_) {
            vst3::ViewRect r = rect();
            frame_->resizeView(this, &r);
        }
    }
    return vst3::kResultOk;
}

// The descriptor is ignored because just one is ever registered; events and timer ticks share the
// same idle work.
void View::onFDIsSet(int) { editor_->idle(); }

void View::onTimer() { editor_->idle(); }

}  // namespace brisomel::vst3format

// The CLAP GUI of the decoder: the editor for the newer formats, embedded in
// the host's X11 window (api "x11") or, on Windows, its HWND (api "win32").
// Everything here runs on the main thread.
//
// On X11 the editor's connection is served through the host: its descriptor
// is registered with posix-fd support (X events as they come) and a 30 ms
// timer with timer support (host changes, redraws, and X events when the
// host has no fd support).  A host without timer support gets a clear
// refusal from create there: an editor that never redraws would show
// settings it is not using.  On Windows the editor's window ticks on a timer
// of its own, through the host's message loop, and asks the host for none.
#include "ClapGui.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ClapAbi.h"
#include "ClapDecoder.h"
#include "Identity.h"
#include "Parameters.h"
#include "PlatformWindow.h"
#include "PluginEditor.h"
#include "SettingsController.h"

namespace brisomel {
namespace clapformat {

using namespace clapabi;

namespace {

constexpr uint32_t kTimerPeriodMs = 30;
constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 3.0;

bool onWin32() { return VSTGUI::windowSystem() == VSTGUI::WindowSystem::Win32; }

// The api of the windows the editor embeds in.
const char* nativeApi() { return onWin32() ? kGuiApiWin32 : kGuiApiX11; }

// The parent the host gave, as the kit takes it; 0 for none.
uintptr_t parentOf(const Window& window) {
    return onWin32() ? reinterpret_cast<uintptr_t>(window.win32) : static_cast<uintptr_t>(window.x11);
}

// The editor's side of the traffic, in real units: the engine's settings.
class Controller final : public SettingsController {
public:
    explicit Controller(ClapDecoder& decoder) : decoder_(decoder) {}

    void beginEdit(int32_t index) override { decoder_.editBegin(index); }
    void edit(int32_t index, double setting) override { decoder_.editValue(index, setting); }
    void endEdit(int32_t index) override { decoder_.editEnd(index); }
    double setting(int32_t index) override { return decoder_.setting(index); }

private:
    ClapDecoder& decoder_;
};

}  // namespace

class ClapEditorHost {
public:
    explicit ClapEditorHost(ClapDecoder& decoder) : decoder_(decoder), controller_(decoder), editor_(controller_) {}

    ~ClapEditorHost() { close(); }

    bool start() {
        // A Win32 window ticks by itself.
        if (onWin32()) return true;
        const HostServices& h = decoder_.host();
        if (!h.timer) {
            sayError("the editor needs the host's timer support, which this host lacks");
            return false;
        }
        if (!h.timer->register_timer(h.host, kTimerPeriodMs, &timer_)) {
            sayError("the host refused the editor's timer");
            return false;
        }
        timerRegistered_ = true;
        return true;
    }

    bool setScale(double scale) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. Both ends are allowed: 1.0 and 3.0 pass, 3.01 does not.
        if (!(scale >= kMinScale && scale <= kMaxScale)) return false;
        const bool wasOpen = editor_.isOpen();
        // Taken off the host's watch before the editor changes, since the connection may not keep
        // its descriptor; registerFd() asks for the current one afterwards.
        unregisterFd();
        editor_.setScale(scale);
        if (wasOpen) {
            registerFd();
            // Open at a new size: the host's window should follow.
            const HostServices& h = decoder_.host();
            if (h.gui && h.gui->request_resize)
                h.gui->request_resize(h.host, static_cast<uint32_t>(editor_.width()),
                                      static_cast<uint32_t>(editor_.height()));
        }
        return true;
    }

    void size(uint32_t& width, uint32_t& height) const {
        width = static_cast<uint32_t>(editor_.width());
        height = static_cast<uint32_t>(editor_.height());
    }

    bool setParent(uintptr_t window) {
        if (editor_.isOpen()) {
            unregisterFd();
            editor_.close();
        }
        if (!editor_.open(window)) return false;
        registerFd();
        return true;
    }

    void show(bool visible) { visible_ = visible; }

    void onTimer(Id id) {
        // visible_ starts false, so an opened editor gets no timer ticks until the host calls
        // show.
        if (timerRegistered_ && id == timer_ && editor_.isOpen() && visible_) editor_.idle();
    }

    void onFd(int fd) {
        // Visibility is not checked here, unlike in onTimer: events left unread on a hidden editor
        // would keep the descriptor readable and the host waking.
        if (fdRegistered_ && fd == fd_ && editor_.isOpen()) editor_.idle();
    }

private:
    void sayError(const char* what) const {
        char message[200];
        std::snprintf(message, sizeof message, "%s: %s", identity::kProductName, what);
        decoder_.host().say(kLogError, message);
    }

    void registerFd() {
        const HostServices& h = decoder_.host();
        const int fd = editor_.connectionFd();
        if (!h.posixFd || fd < 0) return;
        if (h.posixFd->register_fd(h.host, fd, kFdRead | kFdError)) {
            // The number is kept because unregistering needs the descriptor that was registered,
            // whatever the editor reports later. If the host refuses, the flag stays false and the
            // timer alone drives the editor.
            fd_ = fd;
            fdRegistered_ = true;
        }
    }

    // May be called at any time, also twice in a row: the flag decides whether the host is told.
    void unregisterFd() {
        const HostServices& h = decoder_.host();
        if (fdRegistered_ && h.posixFd) h.posixFd->unregister_fd(h.host, fd_);
        fdRegistered_ = false;
        fd_ = -1;
    }

    void close() {
        unregisterFd();
        editor_.close();
        const HostServices& h = decoder_.host();
        if (timerRegistered_ && h.timer) h.timer->unregister_timer(h.host, timer_);
        timerRegistered_ = false;
    }

    ClapDecoder& decoder_;
    // Must stay declared before editor_: members are built in this order, and the editor is
    // constructed with the controller.
    Controller controller_;
    PluginEditor editor_;
    Id timer_ = kInvalidId;
    bool timerRegistered_ = false;
    int fd_ = -1;
    bool fdRegistered_ = false;
    bool visible_ = false;
};

struct GuiCalls {
    static ClapDecoder* self(const Plugin* p) { return ClapDecoder::from(p); }
    // The common gate of the calls that need an open slot: null when there is no decoder, when
    // mainThread() turns the call down, or before create has succeeded.
    static ClapEditorHost* editor(const Plugin* p) {
        ClapDecoder* d = self(p);
        return d && d->mainThread("gui") ? d->editorSlot() : nullptr;
    }

    static bool isApiSupported(const Plugin*, const char* api, bool floating) {
        return api && std::strcmp(api, nativeApi()) == 0 && !floating;
    }
    static bool preferredApi(const Plugin*, const char** api, bool* floating) {
        if (!api || !floating) return false;
        *api = nativeApi();
        *floating = false;
        return true;
    }
    static bool create(const Plugin* p, const char* api, bool floating) {
        ClapDecoder* d = self(p);
        if (!d || !d->mainThread("gui.create") || d->editorSlot() || !isApiSupported(p, api, floating)) return false;
        std::unique_ptr<ClapEditorHost> host(new (std::nothrow) ClapEditorHost(*d));
        if (!host || !host->start()) return false;
        d->editorSlot() = host.release();
        return true;
    }
    static void destroy(const Plugin* p) {
        ClapDecoder* d = self(p);
        if (d && d->mainThread("gui.destroy")) destroyEditor(*d);
    }
    static bool setScale(const Plugin* p, double scale) {
        ClapEditorHost* e = editor(p);
        return e && e->setScale(scale);
    }
    static bool getSize(const Plugin* p, uint32_t* width, uint32_t* height) {
        ClapEditorHost* e = editor(p);
        if (!e || !width || !height) return false;
        e->size(*width, *height);
        return true;
    }
    static bool canResize(const Plugin*) { return false; }
    static bool resizeHints(const Plugin*, GuiResizeHints* hints) {
        if (!hints) return false;
        hints->can_resize_horizontally = false;
        hints->can_resize_vertically = false;
        hints->preserve_aspect_ratio = false;
        hints->aspect_ratio_width = 0;
        hints->aspect_ratio_height = 0;
        return true;
    }
    static bool adjustSize(const Plugin* p, uint32_t* width, uint32_t* height) { return getSize(p, width, height); }
    static bool setSize(const Plugin* p, uint32_t width, uint32_t height) {
        uint32_t w = 0, h = 0;
        return getSize(p, &w, &h) && w == width && h == height;
    }
    static bool setParent(const Plugin* p, const Window* window) {
        ClapEditorHost* e = editor(p);
        if (!e || !window || !window->api || std::strcmp(window->api, nativeApi()) != 0 || parentOf(*window) == 0)
            return false;
        return e->setParent(parentOf(*window));
    }
    static bool setTransient(const Plugin*, const Window*) { return false; }
    static void suggestTitle(const Plugin*, const char*) {}
    static bool show(const Plugin* p) {
        ClapEditorHost* e = editor(p);
        if (!e) return false;
        e->show(true);
        return true;
    }
    static bool hide(const Plugin* p) {
        ClapEditorHost* e = editor(p);
        if (!e) return false;
        e->show(false);
        return true;
    }

    static void onTimer(const Plugin* p, Id id) {
        if (ClapEditorHost* e = editor(p)) e->onTimer(id);
    }
    // The event flags are ignored, so an error on the descriptor runs the same idle pass as
    // readable data.
    static void onFd(const Plugin* p, int fd, uint32_t) {
        if (ClapEditorHost* e = editor(p)) e->onFd(fd);
    }
};

namespace {

// Positional: the order must match the fields of PluginGui, and neighbours with the same
// signature, such as show and hide, would swap without a compile error.
const PluginGui kGui = {GuiCalls::isApiSupported, GuiCalls::preferredApi, GuiCalls::create,
                        GuiCalls::destroy,        GuiCalls::setScale,     GuiCalls::getSize,
                        GuiCalls::canResize,      GuiCalls::resizeHints,  GuiCalls::adjustSize,
                        GuiCalls::setSize,        GuiCalls::setParent,    GuiCalls::setTransient,
                        GuiCalls::suggestTitle,   GuiCalls::show,         GuiCalls::hide};
const PluginTimerSupport kTimer = {GuiCalls::onTimer};
const PluginPosixFdSupport kFd = {GuiCalls::onFd};

}  // namespace

// id must not be null, since strcmp reads it at once.
const void* guiExtension(const char* id) {
    if (std::strcmp(id, kExtGui) == 0) return &kGui;
    if (std::strcmp(id, kExtTimerSupport) == 0) return &kTimer;
    if (std::strcmp(id, kExtPosixFdSupport) == 0) return &kFd;
    return nullptr;
}

// The delete has to be in this file, where ClapEditorHost is a complete type and its destructor
// runs. Clearing the slot makes a repeated call harmless and lets create succeed again.
void destroyEditor(ClapDecoder& decoder) {
    delete decoder.editorSlot();
    decoder.editorSlot() = nullptr;
}

}  // namespace clapformat
}  // namespace brisomel

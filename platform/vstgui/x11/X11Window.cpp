// The frame's window on X11: a child of the host's parent window on a
// connection of its own (XCB, so a protocol error is only an event and never
// ends the process).  Events are taken without waiting on the host's idle
// calls; the frame's image is copied in with PutImage.
#include <xcb/xcb.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../CFrame.h"
#include "../PlatformWindow.h"

namespace VSTGUI {

namespace {

// X core button numbers and modifier masks.
constexpr uint8_t kButtonLeft = 1;
constexpr uint8_t kButtonMiddle = 2;
constexpr uint8_t kButtonRight = 3;
// The core protocol has no wheel event: a turn of the wheel arrives as a press and release of
// button 4 (up) or 5 (down), so dispatch must sort these out before it treats a press as a click.
constexpr uint8_t kButtonWheelUp = 4;
constexpr uint8_t kButtonWheelDown = 5;
// Two presses this close in time and place make a double click.
constexpr int64_t kDoubleClickMilliseconds = 400;
constexpr int32_t kDoubleClickDistance = 4;

// X reports in state the buttons and modifiers as they were just before the event, so a press is
// missing from its own state. The caller passes the event's button as pressedButton to add it: a
// left press with Shift held has only the Shift bit in state, and detail 1 adds kLButton. Motion
// and wheel events pass 0, which adds nothing.
int32_t buttonState(uint16_t state, uint8_t pressedButton) {
    int32_t buttons = 0;
    if ((state & XCB_BUTTON_MASK_1) || pressedButton == kButtonLeft) buttons |= kLButton;
    if ((state & XCB_BUTTON_MASK_2) || pressedButton == kButtonMiddle) buttons |= kMButton;
    if ((state & XCB_BUTTON_MASK_3) || pressedButton == kButtonRight) buttons |= kRButton;
    if (state & XCB_MOD_MASK_SHIFT) buttons |= kShift;
    if (state & XCB_MOD_MASK_CONTROL) buttons |= kControl;
    if (state & XCB_MOD_MASK_1) buttons |= kAlt;
    return buttons;
}

// Takes the same three modifier bits as buttonState but returns the kit's key flags, which are a
// separate set of constants. Mod1 is taken as Alt, and other bits, such as Caps Lock, are dropped.
int32_t keyModifiers(uint16_t state) {
    int32_t modifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT) modifiers |= kKeyModifierShift;
    if (state & XCB_MOD_MASK_CONTROL) modifiers |= kKeyModifierControl;
    if (state & XCB_MOD_MASK_1) modifiers |= kKeyModifierAlt;
    return modifiers;
}

// The keysyms the kit uses (X11/keysymdef.h values).
int32_t virtualKey(uint32_t keysym) {
    switch (keysym) {
        case 0xff52: return kVirtualKeyUp;
        case 0xff54: return kVirtualKeyDown;
        case 0xff51: return kVirtualKeyLeft;
        case 0xff53: return kVirtualKeyRight;
        case 0xff55: return kVirtualKeyPageUp;
        case 0xff56: return kVirtualKeyPageDown;
        case 0xff50: return kVirtualKeyHome;
        case 0xff57: return kVirtualKeyEnd;
        default: return kVirtualKeyNone;
    }
}

// Ties one CFrame to one X window. create() either returns a fully opened window or nothing; after
// that the owner calls handleEvents() to pass input to the frame and present() to copy the frame's
// pixels out. Both return early once the connection has failed. window_ becomes 0 when the server
// reports the window destroyed, which also stops present() and keeps the destructor from
// destroying it again.
class X11Window final : public PlatformWindow {
public:
    // When open() fails part way, the unique_ptr destroys the half-opened object, and its
    // destructor closes whatever connection was made. open() can therefore return false at any
    // step without closing the connection itself.
    static std::unique_ptr<PlatformWindow> create(CFrame& frame, uint32_t parent) {
        std::unique_ptr<X11Window> window(new X11Window(frame));
        if (!window->open(parent)) return nullptr;
        return window;
    }

    // Also runs after a failed open(), so both members may still be unset. The graphics context
    // needs no call of its own, as the server frees a client's resources when its connection
    // closes.
    ~X11Window() override {
        if (!connection_) return;
        if (window_) {
            xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }

    uintptr_t getWindowId() const override { return window_; }
    // Gives -1 when there is no working connection, so a caller must check before it polls the
    // descriptor.
    int getConnectionFd() const override {
        return connection_ && !xcb_connection_has_error(connection_) ? xcb_get_file_descriptor(connection_) : -1;
    }

    // Drains every event that is ready and returns without blocking. Expose rectangles are only
    // gathered in the loop and lead to one invalidRect at the end, so a burst of them does not
    // cause one invalidation each.
    void handleEvents() override {
        if (!connection_ || xcb_connection_has_error(connection_)) return;
        CRect exposed;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // Checked for each event, because a handler may close the frame half way through the
            // queue. The remaining events are still taken and freed, but no longer reach it.
            if (!frame_.isClosed()) dispatch(event, exposed);
            std::free(event);
        }
        // Exposed device pixels, back in the frame's units.
        if (!exposed.isEmpty()) {
            // At scale 2, an exposed span of 100 to 200 pixels becomes 50 to 100 in frame units.
            const double scale = frame_.getScale();
            frame_.invalidRect(CRect(exposed.left / scale, exposed.top / scale, exposed.right / scale, exposed.bottom / scale));
        }
    }

    // area is in device pixels, like the surface. It is widened to whole pixels and clipped to the
    // frame, so an edge that covers part of a pixel is still copied: 10.4 to 20.2 becomes columns
    // 10 up to, but not including, 21. An area wholly outside the frame ends at the size check.
    void present(const CRect& area) override {
        if (!connection_ || !window_ || xcb_connection_has_error(connection_)) return;
        cairo_surface_t* surface = frame_.getSurface();
        const int32_t width = frame_.getWidth();
        const int32_t height = frame_.getHeight();
        const int32_t x0 = std::max(0, static_cast<int32_t>(area.left));
        const int32_t y0 = std::max(0, static_cast<int32_t>(area.top));
        const int32_t x1 = std::min(width, static_cast<int32_t>(std::ceil(area.right)));
        const int32_t y1 = std::min(height, static_cast<int32_t>(std::ceil(area.bottom)));
        if (x1 <= x0 || y1 <= y0) return;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int32_t stride = cairo_image_surface_get_stride(surface);
        const int32_t rowBytes = (x1 - x0) * 4;
        // Stay inside the server's request size: a few rows per PutImage.
        const uint64_t maxBytes = static_cast<uint64_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
        // With a limit of 65535 four-byte units, maxBytes is 262076; a row 600 pixels wide takes
        // 2400 bytes, so 109 rows fit, and 600 rows go out as five full requests and one of 55.
        // The 64 bytes held back leave room for the request's header. The minimum of 1 keeps the
        // loop moving forward.
        const int32_t rowsPerRequest = static_cast<int32_t>(std::max<uint64_t>(1, maxBytes / rowBytes));
        std::vector<uint8_t> rows;
        for (int32_t y = y0; y < y1; y += rowsPerRequest) {
            const int32_t count = std::min(rowsPerRequest, y1 - y);
            // The size is set again on each pass because the last band may be shorter, and
            // rows.size() is the data length given to the request.
            rows.resize(static_cast<size_t>(count) * rowBytes);
            for (int32_t r = 0; r < count; ++r) {
                // Source rows are stride bytes apart and start at column x0, while target rows are
                // packed with no gap. At four bytes a pixel a packed row already meets the 32-bit
                // padding X asks of image rows.
                const unsigned char* source = data + (y + r) * stride + x0 * 4;
                uint8_t* target = rows.data() + static_cast<size_t>(r) * rowBytes;
                if (swapBytes_) {
                    for (int32_t i = 0; i < rowBytes; i += 4) {
                        // Reverses the four bytes of a pixel, so blue, green, red, unused becomes
                        // unused, red, green, blue, for a server that takes the most significant
                        // byte first.
                        target[i] = source[i + 3];
                        target[i + 1] = source[i + 2];
                        target[i + 2] = source[i + 1];
                        target[i + 3] = source[i];
                    }
                } else {
                    std::memcpy(target, source, rowBytes);
                }
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(x1 - x0),
                          static_cast<uint16_t>(count), static_cast<int16_t>(x0), static_cast<int16_t>(y), 0, depth_,
                          static_cast<uint32_t>(rows.size()), rows.data());
        }
        // XCB only queues requests; without the flush the new image could sit in the buffer until
        // something else sent it.
        xcb_flush(connection_);
    }

private:
    explicit X11Window(CFrame& frame) : frame_(frame) {}

    // Each step relies on the one before: connect, find the parent's screen, check its pixel
    // layout, create the window, then its graphics context, and map it last. The keyboard table is
    // loaded before the window can receive keys.
    bool open(uint32_t parent) {
        // A server that has just dropped another client can refuse the very
        // next connection; asking again at once gets in.  No display at all
        // (a parse error of DISPLAY) is final.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Even a failed attempt returns a connection object that has to be released before the
            // next try.
            if (connection_) xcb_disconnect(connection_);
            connection_ = xcb_connect(nullptr, nullptr);
            if (!connection_ || xcb_connection_has_error(connection_) != XCB_CONN_ERROR) break;
        }
        if (!connection_ || xcb_connection_has_error(connection_)) return false;
        // The parent must be a live window; its root tells us the screen.
        xcb_generic_error_t* error = nullptr;
        // Waits for the answer, so a bad parent id shows up here as a missing reply rather than
        // later as an error event.
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent), &error);
        std::free(error);
        if (!geometry) return false;
        const xcb_window_t root = geometry->root;
        std::free(geometry);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_screen_t* screen = nullptr;
        // The parent may be on a screen other than the default one, so the screen is matched by
        // its root window.
        for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
            if (it.data->root == root) screen = it.data;
        if (!screen || !(screen->root_depth == 24 || screen->root_depth == 32)) return false;
        // The image is 32 bits a pixel (x8r8g8b8); the server must take that layout.
        bool layoutFits = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == screen->root_depth && it.data->bits_per_pixel == 32) layoutFits = true;
        if (!layoutFits) return false;
        swapBytes_ = setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
        depth_ = screen->root_depth;

        window_ = xcb_generate_id(connection_);
        // The server reads the values in ascending order of their mask bits, so the array below
        // must keep this order. Border pixel and colormap are given explicitly because a parent of
        // another depth or visual would otherwise make the server refuse the window with a match
        // error.
        const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
        const uint32_t values[] = {
            screen->white_pixel, 0,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
            screen->default_colormap};
        // The checked call waits for the server's verdict, so a refused window makes open() fail.
        // The requests after it are unchecked, and their errors would arrive as events in
        // dispatch.
        error = xcb_request_check(
            connection_, xcb_create_window_checked(connection_, depth_, window_, parent, 0, 0,
                                                   static_cast<uint16_t>(frame_.getWidth()),
                                                   static_cast<uint16_t>(frame_.getHeight()), 0,
                                                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values));
        if (error) {
            std::free(error);
            // The id was generated but names no window, so the destructor must not try to destroy
            // it.
            window_ = 0;
            return false;
        }
        gc_ = xcb_generate_id(connection_);
        const uint32_t gcValues[] = {0};
        xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);
        loadKeyboardMapping(setup);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        return true;
    }

    // Fetches the keysyms of all keycodes in one round trip. The usual range of 8 to 255 gives a
    // count of 248, which fits the request's byte. Without a reply keysymsPerKeycode_ stays 0, and
    // keyCode then reports modifiers only.
    void loadKeyboardMapping(const xcb_setup_t* setup) {
        minKeycode_ = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        if (!reply) return;
        keysymsPerKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }

    // The table holds keysymsPerKeycode_ entries for each keycode, starting at minKeycode_. With 7
    // per key and a minimum of 8, keycode 38 starts at (38 - 8) * 7 = 210. Only that first,
    // unshifted entry is used, so Shift with the A key gives the character 'a' plus the Shift
    // modifier.
    CKeyCode keyCode(uint8_t detail, uint16_t state) const {
        CKeyCode key;
        key.modifiers = keyModifiers(state);
        if (keysymsPerKeycode_ == 0 || detail < minKeycode_) return key;
        const size_t index = static_cast<size_t>(detail - minKeycode_) * keysymsPerKeycode_;
        if (index >= keysyms_.size()) return key;
        const uint32_t keysym = keysyms_[index];
        key.virt = virtualKey(keysym);
        // Keysyms from 0x20 to 0x7e have the same values as printable ASCII, so no table is
        // needed.
        if (keysym >= 0x20 && keysym <= 0x7e) key.character = static_cast<int32_t>(keysym);
        return key;
    }

    void dispatch(xcb_generic_event_t* event, CRect& exposed) {
        // The top bit marks an event sent by another client with SendEvent; masking it off treats
        // such events like the server's own.
        switch (event->response_type & 0x7f) {
            case XCB_EXPOSE: {
                auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
                exposed.unite(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
                break;
            }
            case XCB_BUTTON_PRESS: {
                auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
                CPoint where = frame_.fromDevice(CPoint(e->event_x, e->event_y));
                if (e->detail == kButtonWheelUp || e->detail == kButtonWheelDown) {
                    frame_.onWheel(where, e->detail == kButtonWheelUp ? 1.0f : -1.0f, CButtonState(buttonState(e->state, 0)));
                    break;
                }
                int32_t buttons = buttonState(e->state, e->detail);
                if (e->detail == kButtonLeft) {
                    if (isDoubleClick(e->time, e->event_x, e->event_y)) {
                        buttons |= kDoubleClick;
                        // Forgetting the click makes a third quick press start afresh: presses at
                        // 0, 200 and 350 ms give a single, a double and a single.
                        lastClickTime_ = -1;
                    } else {
                        lastClickTime_ = e->time;
                        lastClickX_ = e->event_x;
                        lastClickY_ = e->event_y;
                    }
                }
                frame_.onMouseDown(where, CButtonState(buttons));
                break;
            }
            case XCB_BUTTON_RELEASE: {
                auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
                // The matching press was reported as onWheel, so passing this on would give the
                // frame a mouse up without a mouse down.
                if (e->detail == kButtonWheelUp || e->detail == kButtonWheelDown) break;
                CPoint where = frame_.fromDevice(CPoint(e->event_x, e->event_y));
                frame_.onMouseUp(where, CButtonState(buttonState(e->state, e->detail)));
                break;
            }
            case XCB_MOTION_NOTIFY: {
                auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
                CPoint where = frame_.fromDevice(CPoint(e->event_x, e->event_y));
                frame_.onMouseMoved(where, CButtonState(buttonState(e->state, 0)));
                break;
            }
            case XCB_LEAVE_NOTIFY:
                frame_.onMouseExited();
                break;
            case XCB_KEY_PRESS: {
                auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
                frame_.onKeyDown(keyCode(e->detail, e->state));
                break;
            }
            case XCB_KEY_RELEASE: {
                auto* e = reinterpret_cast<xcb_key_release_event_t*>(event);
                frame_.onKeyUp(keyCode(e->detail, e->state));
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                // The host tore down its window (and ours with it): nothing left to draw into.
                if (e->window == window_) window_ = 0;
                break;
            }
            default:
                // Errors arrive here too (response type 0); the window simply stays as it is.
                break;
        }
    }

    // Compares with the last left press that did not itself complete a double click. Both limits
    // are inclusive: 400 ms later and 4 pixels away on each axis still counts, 401 ms does not.
    // Positions are in device pixels, whatever the frame's scale. A time earlier than the stored
    // one, as after the server's 32-bit clock wraps, gives a negative difference and counts as a
    // new click.
    bool isDoubleClick(xcb_timestamp_t time, int32_t x, int32_t y) const {
        if (lastClickTime_ < 0) return false;
        const int64_t elapsed = static_cast<int64_t>(time) - lastClickTime_;
        return elapsed >= 0 && elapsed <= kDoubleClickMilliseconds && std::abs(x - lastClickX_) <= kDoubleClickDistance &&
               std::abs(y - lastClickY_) <= kDoubleClickDistance;
    }

    // Borrowed, not owned: the frame must stay alive while events are handled or images presented.
    CFrame& frame_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    uint8_t depth_ = 24;
    bool swapBytes_ = false;
    uint8_t minKeycode_ = 8;
    uint8_t keysymsPerKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    // Server time in milliseconds, or -1 when no press is waiting for its second. It is 64 bits
    // wide so that every 32-bit server time fits beside the -1.
    int64_t lastClickTime_ = -1;
    int32_t lastClickX_ = 0;
    int32_t lastClickY_ = 0;
};

}  // namespace

WindowSystem windowSystem() { return WindowSystem::X11; }

// The parent pointer is not an address but carries the X window id as a number. Ids are 32 bits
// wide and 0 means no window, so anything else is refused here rather than cut down to some other
// window's id.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    const auto id = reinterpret_cast<uintptr_t>(parent);
    if (id == 0 || id > 0xffffffffu) return nullptr;
    return X11Window::create(frame, static_cast<uint32_t>(id));
}

}  // namespace VSTGUI

// The frame's window on Windows: a child of the host's parent HWND, in the
// parent's DPI awareness, whose messages come through the host's own
// message loop.  It shows the frame's image (GDI+ pixels in memory) with
// StretchDIBits, ticks on a timer of its own (30 ms) for the editor's idle,
// captures the mouse for the length of a press, tells a double click and
// the wheel as the X11 window does, and hands the keyboard back to the
// window that had it before a click once a key comes that no control uses.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../CFrame.h"
#include "../PlatformWindow.h"
#include "../gdiplus/GdiplusTypes.h"

namespace VSTGUI {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMilliseconds = 30;
constexpr wchar_t kClassName[] = L"BrisomelKitFrame";

// Any object of this module: its address names the module.
const char anchor = 0;

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&anchor), &module);
    return module;
}

int32_t buttonState(WPARAM keys) {
    int32_t buttons = 0;
    if (keys & MK_LBUTTON) buttons |= kLButton;
    if (keys & MK_MBUTTON) buttons |= kMButton;
    if (keys & MK_RBUTTON) buttons |= kRButton;
    if (keys & MK_SHIFT) buttons |= kShift;
    if (keys & MK_CONTROL) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    return buttons;
}

int32_t keyModifiers() {
    int32_t modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= kKeyModifierShift;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= kKeyModifierControl;
    if (GetKeyState(VK_MENU) < 0) modifiers |= kKeyModifierAlt;
    return modifiers;
}

CKeyCode keyCode(WPARAM key) {
    CKeyCode code;
    code.modifiers = keyModifiers();
    switch (key) {
        case VK_UP: code.virt = kVirtualKeyUp; break;
        case VK_DOWN: code.virt = kVirtualKeyDown; break;
        case VK_LEFT: code.virt = kVirtualKeyLeft; break;
        case VK_RIGHT: code.virt = kVirtualKeyRight; break;
        case VK_PRIOR: code.virt = kVirtualKeyPageUp; break;
        case VK_NEXT: code.virt = kVirtualKeyPageDown; break;
        case VK_HOME: code.virt = kVirtualKeyHome; break;
        case VK_END: code.virt = kVirtualKeyEnd; break;
        default: {
            const UINT character = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) & 0x7fffffffu;
            if (character >= 0x20 && character <= 0x7e) code.character = static_cast<int32_t>(character);
            break;
        }
    }
    return code;
}

// GetWindowDpiAwarenessContext and SetThreadDpiAwarenessContext (Windows 10 1607).
using DpiContext = HANDLE;
using GetWindowDpiContextFn = DpiContext(WINAPI*)(HWND);
using SetThreadDpiContextFn = DpiContext(WINAPI*)(DpiContext);

template <class Function>
Function user32(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

// The thread makes windows in the parent's DPI awareness for the scope.
class ParentDpiAwareness {
public:
    explicit ParentDpiAwareness(HWND parent) {
        auto get = user32<GetWindowDpiContextFn>("GetWindowDpiAwarenessContext");
        set_ = user32<SetThreadDpiContextFn>("SetThreadDpiAwarenessContext");
        if (get && set_)
            if (DpiContext context = get(parent)) previous_ = set_(context);
    }
    ~ParentDpiAwareness() {
        if (set_ && previous_) set_(previous_);
    }
    ParentDpiAwareness(const ParentDpiAwareness&) = delete;
    ParentDpiAwareness& operator=(const ParentDpiAwareness&) = delete;

private:
    SetThreadDpiContextFn set_ = nullptr;
    DpiContext previous_ = nullptr;
};

// The window class, registered while any window of this module is open.
int32_t& classUsers() {
    static int32_t users = 0;
    return users;
}

class Win32Window final : public PlatformWindow {
public:
    static std::unique_ptr<PlatformWindow> create(CFrame& frame, HWND parent) {
        if (!IsWindow(parent)) return nullptr;
        std::unique_ptr<Win32Window> window(new Win32Window(frame, parent));
        if (!window->open()) return nullptr;
        return window;
    }

    ~Win32Window() override {
        if (window_) {
            KillTimer(window_, kTimerId);
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        if (registered_ && --classUsers() == 0) UnregisterClassW(kClassName, thisModule());
    }

    void handleEvents() override {}

    void present(const CRect& area) override {
        if (!window_) return;
        if (HDC dc = GetDC(window_)) {
            const RECT r = {static_cast<LONG>(std::floor(area.left)), static_cast<LONG>(std::floor(area.top)),
                            static_cast<LONG>(std::ceil(area.right)), static_cast<LONG>(std::ceil(area.bottom))};
            show(dc, r);
            ReleaseDC(window_, dc);
        }
    }

    uintptr_t getWindowId() const override { return reinterpret_cast<uintptr_t>(window_); }
    int getConnectionFd() const override { return -1; }

private:
    Win32Window(CFrame& frame, HWND parent) : frame_(frame), parent_(parent) {}

    bool open() {
        HINSTANCE module = thisModule();
        if (classUsers() == 0) {
            WNDCLASSEXW windowClass = {};
            windowClass.cbSize = sizeof windowClass;
            windowClass.style = CS_DBLCLKS;
            windowClass.lpfnWndProc = &Win32Window::procedure;
            windowClass.hInstance = module;
            windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            windowClass.lpszClassName = kClassName;
            if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        }
        ++classUsers();
        registered_ = true;
        ParentDpiAwareness awareness(parent_);
        window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                  frame_.getWidth(), frame_.getHeight(), parent_, nullptr, module, this);
        if (!window_) return false;
        SetTimer(window_, kTimerId, kTimerMilliseconds, nullptr);
        return true;
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) return self->handle(window, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The frame's image in the rectangle (device pixels), onto the DC.
    void show(HDC dc, const RECT& area) {
        // Areas the frame repaints now, to bring its image up to date, are
        // shown by a paint of their own (this DC may show only `area`).
        const uint64_t paints = frame_.getPaintCount();
        gdiplus::Image* image = frame_.getSurface();
        if (frame_.getPaintCount() != paints && window_)
            for (const CRect& painted : frame_.getLastPainted()) {
                const RECT r = {static_cast<LONG>(painted.left), static_cast<LONG>(painted.top),
                                static_cast<LONG>(painted.right), static_cast<LONG>(painted.bottom)};
                InvalidateRect(window_, &r, FALSE);
            }
        const LONG left = std::max<LONG>(0, area.left), top = std::max<LONG>(0, area.top);
        const LONG right = std::min<LONG>(image->width, area.right), bottom = std::min<LONG>(image->height, area.bottom);
        if (right <= left || bottom <= top) return;
        // Only the rows shown, as a bitmap of their own (top row first), so
        // that no reading of where a top-down bitmap's rows start comes in.
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = image->width;
        info.bmiHeader.biHeight = -(bottom - top);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, left, top, right - left, bottom - top, left, 0, right - left, bottom - top,
                      image->pixels.data() + static_cast<size_t>(top) * image->width, &info, DIB_RGB_COLORS, SRCCOPY);
    }

    CPoint where(LPARAM lParam) const { return frame_.fromDevice(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); }

    void press(HWND window, WPARAM wParam, LPARAM lParam, int32_t extra) {
        if (GetCapture() != window) SetCapture(window);
        pressed_ = true;
        // The keys follow the click; the window that had them gets them back later.
        HWND focus = GetFocus();
        if (focus != window) {
            focusBefore_ = focus;
            SetFocus(window);
        }
        CPoint at = where(lParam);
        lastMouse_ = at;
        frame_.onMouseDown(at, CButtonState(buttonState(wParam) | extra));
    }

    void release(WPARAM wParam, LPARAM lParam) {
        CPoint at = where(lParam);
        lastMouse_ = at;
        const bool anyHeld = (wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0;
        if (!anyHeld) pressed_ = false;
        frame_.onMouseUp(at, CButtonState(buttonState(wParam)));
        if (!anyHeld && window_ && GetCapture() == window_) ReleaseCapture();
    }

    // A key no control takes goes back to the host, with the keyboard.
    void giveKeyBack(UINT message, WPARAM wParam, LPARAM lParam) {
        HWND target = focusBefore_ && IsWindow(focusBefore_) ? focusBefore_ : parent_;
        focusBefore_ = nullptr;
        if (!IsWindow(target)) return;
        SetFocus(target);
        PostMessageW(target, message, wParam, lParam);
    }

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                if (HDC dc = BeginPaint(window, &paint)) {
                    show(dc, paint.rcPaint);
                    EndPaint(window, &paint);
                }
                return 0;
            }
            case WM_TIMER:
                if (wParam == kTimerId) frame_.onWindowTimer();
                return 0;
            case WM_LBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN:
                press(window, wParam, lParam, 0);
                return 0;
            case WM_LBUTTONDBLCLK:
                // The second press of a double click, as on X11: a press marked so.
                press(window, wParam, lParam, kDoubleClick);
                return 0;
            case WM_MBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
                press(window, wParam, lParam, 0);
                return 0;
            case WM_LBUTTONUP:
            case WM_MBUTTONUP:
            case WM_RBUTTONUP:
                release(wParam, lParam);
                return 0;
            case WM_MOUSEMOVE: {
                if (!tracking_) {
                    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
                    tracking_ = TrackMouseEvent(&track) != FALSE;
                }
                CPoint at = where(lParam);
                lastMouse_ = at;
                frame_.onMouseMoved(at, CButtonState(buttonState(wParam)));
                return 0;
            }
            case WM_MOUSELEAVE:
                tracking_ = false;
                frame_.onMouseExited();
                return 0;
            case WM_CAPTURECHANGED:
                // Another window took the mouse in the middle of a press: the press ends here.
                if (pressed_ && reinterpret_cast<HWND>(lParam) != window) {
                    pressed_ = false;
                    CPoint at = lastMouse_;
                    frame_.onMouseUp(at, CButtonState(0));
                }
                return 0;
            case WM_MOUSEWHEEL: {
                POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ScreenToClient(window, &p);
                const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
                if (frame_.onWheel(frame_.fromDevice(CPoint(p.x, p.y)), notches,
                                   CButtonState(buttonState(GET_KEYSTATE_WPARAM(wParam)))))
                    return 0;
                break;  // to the parent
            }
            case WM_KEYDOWN:
                if (frame_.onKeyDown(keyCode(wParam)) == 1) return 0;
                giveKeyBack(message, wParam, lParam);
                return 0;
            case WM_KEYUP:
                if (frame_.onKeyUp(keyCode(wParam)) == 1) return 0;
                return 0;
            case WM_GETDLGCODE:
                return DLGC_WANTARROWS | DLGC_WANTCHARS;
            case WM_DESTROY:
                // The host tore down its window (and ours with it): nothing left to draw into.
                KillTimer(window, kTimerId);
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                window_ = nullptr;
                return 0;
            default:
                break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    CFrame& frame_;
    HWND parent_;
    HWND window_ = nullptr;
    HWND focusBefore_ = nullptr;
    bool registered_ = false;
    bool tracking_ = false;
    bool pressed_ = false;
    CPoint lastMouse_;
};

}  // namespace

WindowSystem windowSystem() { return WindowSystem::Win32; }

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    if (!parent) return nullptr;
    return Win32Window::create(frame, static_cast<HWND>(parent));
}

}  // namespace VSTGUI

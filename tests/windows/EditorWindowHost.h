// What the Windows editor tests do as a host does: a top-level window of
// their own for an editor to open in, a message loop that also idles the
// editor, pictures taken from the window as the screen shows it, real mouse
// input through SendInput, PNG files read and written with WIC, and what a
// process holds of the window system and of memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// 0x00RRGGBB per pixel, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool readPNG(const std::string& path, Picture& picture);
bool writePNG(const std::string& path, const Picture& picture);

class HostWindow {
public:
    // A visible top-level window whose client area starts at (left, top) of the screen.
    HostWindow(int left, int top, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window_; }
    // The parent as the host loaders take it.
    unsigned long parent() const { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window_)); }
    // Runs the message loop for `milliseconds`, calling `idle` every 20 ms
    // (a host's editor idle); returns early when `until` turns true.
    void pump(int milliseconds, const std::function<void()>& idle,
              const std::function<bool()>& until = std::function<bool()>());
    // The client area's top-left `width` × `height` pixels as the screen shows them.
    Picture snapshot(int width, int height) const;
    // The child windows the editor left in this window.
    std::vector<HWND> children() const;
    // A client point of this window on the screen.
    POINT toScreen(int x, int y) const;
    // The keys this window itself was sent (WM_KEYDOWN), in order.
    const std::vector<WPARAM>& keysReceived() const { return keys_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    std::vector<WPARAM> keys_;
};

// Real input at points of the host window's client area.
void mouseMove(const HostWindow& window, int x, int y);
void mouseDown(const HostWindow& window, int x, int y);
void mouseUp(const HostWindow& window, int x, int y);
void wheel(const HostWindow& window, int x, int y, int notches);
// A real key press and release (a virtual-key code) to whichever window has the keyboard.
void key(WORD virtualKey);

// What the process holds: GDI and USER objects, and bytes in use on its heaps.
struct Holdings {
    long gdiObjects = 0;
    long userObjects = 0;
    size_t heapBytes = 0;
};
Holdings holdings();

}  // namespace wintest

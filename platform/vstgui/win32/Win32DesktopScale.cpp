// The scale Windows asks for: the DPI of the monitor the parent window is on
// (the primary monitor without one) over the 96 of scale 1, as the calling
// thread sees it.  A host that is not DPI-aware sees 96 everywhere, and
// Windows then stretches its windows, ours with them.  GetDpiForWindow
// (Windows 10) and GetDpiForMonitor (Windows 8.1) are looked up at run time;
// older systems have only the screen's one DPI.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "../PlatformWindow.h"

namespace VSTGUI {

namespace {

constexpr double kDpiAtScaleOne = 96.0;

template <class Function>
Function lookUp(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    if (!handle) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

UINT monitorDpi(HMONITOR monitor) {
    // GetDpiForMonitor lives in shcore.dll, which is loaded only for it.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!shcore || !monitor) return 0;
    auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    if (!getDpi || FAILED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) return 0;
    return x;
}

UINT screenDpi() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

}  // namespace

double getDesktopScale(void* parent) {
    HWND window = static_cast<HWND>(parent);
    UINT dpi = 0;
    if (window && IsWindow(window)) {
        using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
        if (auto getDpi = lookUp<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow")) dpi = getDpi(window);
        if (!dpi) dpi = monitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    } else {
        const POINT origin = {0, 0};
        dpi = monitorDpi(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
    }
    if (!dpi) dpi = screenDpi();
    return dpi > 0 ? dpi / kDpiAtScaleOne : 0;
}

}  // namespace VSTGUI

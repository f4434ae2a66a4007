// The Windows editor tests' host side: window, message loop, pictures,
// input, PNG files and the process's holdings (see EditorWindowHost.h).
#include "EditorWindowHost.h"

#include <wincodec.h>
#include <winternl.h>

#include <chrono>

namespace wintest {

namespace {

// The constructor registers the window class under this name and creates the window from the same
// name, so both uses must stay the same.
constexpr wchar_t kClassName[] = L"BrisomelTestHost";

// A length of -1 makes Windows count the terminator too, so the string is made one unit too long
// and trimmed at the end. "abc" gives 4 units and ends with 3. A failed conversion gives 0 units,
// a string of length 1, and so an empty result.
std::wstring wide(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 1), L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], units);
    out.resize(out.size() - 1);
    return out;
}

// Owns one COM reference and releases it on destruction. `out()` does not release a pointer
// already held, so fill each object once, and don't copy one: both copies would release the same
// reference.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// Declare this before any `Com` in a function. Locals are destroyed in reverse order, so the
// interfaces are released while COM is still running. `CoUninitialize` has to balance successful
// joins alone, which `joined` records.
struct ComApartment {
    ComApartment() { joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    ~ComApartment() {
        if (joined) CoUninitialize();
    }
    bool joined;
};

bool factory(Com<IWICImagingFactory>& f) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(f.out())));
}

// Moves the pointer first, then sends the event with zero dx and dy, so a press or wheel turn
// happens at `at`.
void send(DWORD flags, const POINT& at, DWORD data = 0) {
    SetCursorPos(at.x, at.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Where SetCursorPos put the pointer: no further movement.
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// The GDI handle table Windows (and Wine) keep in the process environment
// block, for where GetGuiResources gives no count.
struct GdiHandleEntry {
    // The table is read in place through this layout, so field sizes and order must stay: 8 + 4 +
    // 2 + 1 + 1 + 8 makes 24 bytes per entry.
    uint64_t kernelObject;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t userObject;
};
constexpr size_t kGdiHandles = 0x10000;
constexpr size_t kPebGdiHandleTable = 0xF8;  // x64

// Counts the table slots with a nonzero type; -1 means that the table could not be reached.
long gdiTableCount() {
    PROCESS_BASIC_INFORMATION basic = {};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        !basic.PebBaseAddress)
        return -1;
    auto* peb = reinterpret_cast<unsigned char*>(basic.PebBaseAddress);
    // The environment block holds a pointer to the table, not the table itself, hence the extra
    // dereference.
    auto* table = *reinterpret_cast<GdiHandleEntry**>(peb + kPebGdiHandleTable);
    if (!table) return -1;
    long count = 0;
    for (size_t i = 0; i < kGdiHandles; ++i)
        if (table[i].type) ++count;
    return count;
}

BOOL CALLBACK countChildren(HWND, LPARAM counter) {
    ++*reinterpret_cast<long*>(counter);
    return TRUE;
}

// `EnumChildWindows` already descends into grandchildren, so `countChildren` only adds one per
// call. Returning TRUE for another process's window keeps the enumeration going.
BOOL CALLBACK countTopLevel(HWND window, LPARAM counter) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    ++*reinterpret_cast<long*>(counter);
    EnumChildWindows(window, countChildren, counter);
    return TRUE;
}

// The windows of this process, top-level, child and message-only.
long windowCount() {
    long count = 0;
    EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&count));
    // `EnumWindows` does not report message-only windows, so these are walked separately, each
    // search resuming after the window found last.
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
        countTopLevel(w, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

// The first failing step ends the chain and leaves `picture` untouched. If only the final pixel
// copy fails, `picture` already has its new size, with the pixels set to 0.
bool readPNG(const std::string& path, Picture& picture) {
    ComApartment com;
    Com<IWICImagingFactory> f;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    if (!factory(f) ||
        FAILED(f->CreateDecoderFromFilename(wide(path).c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(f->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    UINT width = 0, height = 0;
    converter->GetSize(&width, &height);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.assign(static_cast<size_t>(width) * height, 0);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(picture.pixels.data()))))
        return false;
    // A BGRA pixel reads as 0xAARRGGBB in a little-endian integer. Dropping the alpha gives the
    // form that `snapshot` also returns, so the two can be compared directly.
    for (uint32_t& p : picture.pixels) p &= 0x00FFFFFFu;
    return true;
}

bool writePNG(const std::string& path, const Picture& picture) {
    ComApartment com;
    Com<IWICImagingFactory> f;
    Com<IWICBitmap> source;
    Com<IWICBitmapSource> rgb;
    Com<IWICStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    // Pictures carry 0 in the top byte, which as BGRA would mean fully transparent, so a copy gets
    // full alpha before the conversion to 24 bits.
    std::vector<uint32_t> opaque = picture.pixels;
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    const UINT width = static_cast<UINT>(picture.width), height = static_cast<UINT>(picture.height);
    // `SetPixelFormat` may write back the format the encoder chose, so it needs a variable it can
    // change.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The order matters to WIC: the stream is opened before the encoder uses it, the frame is set
    // up before its pixels are written, and the frame is committed before the encoder.
    return factory(f) &&
           SUCCEEDED(f->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                               static_cast<UINT>(opaque.size() * 4),
                                               reinterpret_cast<BYTE*>(opaque.data()), source.out())) &&
           SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, source.p, rgb.out())) &&
           SUCCEEDED(f->CreateStream(stream.out())) &&
           SUCCEEDED(stream->InitializeFromFilename(wide(path).c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(f->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) &&
           SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.out(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(frame->WriteSource(rgb.p, nullptr)) && SUCCEEDED(frame->Commit()) &&
           SUCCEEDED(encoder->Commit());
}

HostWindow::HostWindow(int left, int top, int width, int height) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HostWindow::procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    // With a second `HostWindow` the class already exists and this call fails, but the window can
    // still be created from the earlier registration.
    RegisterClassExW(&windowClass);
    // A popup without border or caption has a client area equal to its whole rectangle, so (left,
    // top) is also the client origin. `WS_CLIPCHILDREN` keeps the black background from being
    // painted over the editor's child window.
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    window_ = CreateWindowExW(0, kClassName, L"Brisomel test host", style, left, top, width, height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_) {
        SetForegroundWindow(window_);
        UpdateWindow(window_);
    }
}

LRESULT CALLBACK HostWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The `this` given to `CreateWindowExW` arrives here and is kept with the window. Messages
    // that come before it find a null `self` and get default handling alone.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_KEYDOWN) self->keys_.push_back(wParam);
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

HostWindow::~HostWindow() {
    // Destroying the window first and then emptying the queue lets messages still waiting on this
    // thread be handled before the next test opens a window.
    if (window_) DestroyWindow(window_);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Even with 0 milliseconds one full round runs: waiting messages are handled and `idle` is called
// once. Either function may be empty.
void HostWindow::pump(int milliseconds, const std::function<void()>& idle, const std::function<bool()>& until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto nextIdle = std::chrono::steady_clock::now();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const auto now = std::chrono::steady_clock::now();
        if (idle && now >= nextIdle) {
            idle();
            // Counted from now, not from the missed time, so a slow round causes no burst: if idle
            // calls at 0 and 50 ms follow each other, the next is due at 70.
            nextIdle = now + std::chrono::milliseconds(20);
        }
        // Tested after messages and idle, so `until` sees what they changed.
        if ((until && until()) || now >= end) return;
        // Sleeps until input arrives, but for at most 5 ms, so that idle calls and the deadline
        // are still noticed when no messages come.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Copies from the screen, so anything covering the window is in the picture too. If no bitmap can
// be made, the result is an empty 0 x 0 picture.
Picture HostWindow::snapshot(int width, int height) const {
    Picture picture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from the top down, the order `Picture` uses.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const POINT origin = toScreen(0, 0);
        BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        // GDI may batch the copy; it must be finished before the bits are read directly.
        GdiFlush();
        picture.width = width;
        picture.height = height;
        const auto* p = static_cast<const uint32_t*>(bits);
        picture.pixels.assign(p, p + static_cast<size_t>(width) * height);
        for (uint32_t& v : picture.pixels) v &= 0x00FFFFFFu;
        // The bitmap owns `bits`, so the pixels are copied out before this. It must leave the
        // device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

// Lists direct children only, in their stacking order from the top.
std::vector<HWND> HostWindow::children() const {
    std::vector<HWND> out;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) out.push_back(child);
    return out;
}

POINT HostWindow::toScreen(int x, int y) const {
    POINT p = {x, y};
    ClientToScreen(window_, &p);
    return p;
}

void mouseMove(const HostWindow& window, int x, int y) { send(MOUSEEVENTF_MOVE, window.toScreen(x, y)); }

void mouseDown(const HostWindow& window, int x, int y) { send(MOUSEEVENTF_LEFTDOWN, window.toScreen(x, y)); }

void mouseUp(const HostWindow& window, int x, int y) { send(MOUSEEVENTF_LEFTUP, window.toScreen(x, y)); }

void wheel(const HostWindow& window, int x, int y, int notches) {
    // One notch is 120, positive away from the user. -2 notches give -240, which travels as its
    // unsigned bit pattern.
    send(MOUSEEVENTF_WHEEL, window.toScreen(x, y), static_cast<DWORD>(notches * WHEEL_DELTA));
}

void key(WORD virtualKey) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = virtualKey;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, input, sizeof input[0]);
}

Holdings holdings() {
    Holdings h;
    HANDLE process = GetCurrentProcess();
    // Clears any older error, so that a count of 0 is not taken for "not implemented" because of
    // an earlier call.
    SetLastError(0);
    h.gdiObjects = static_cast<long>(GetGuiResources(process, GR_GDIOBJECTS));
    h.userObjects = static_cast<long>(GetGuiResources(process, GR_USEROBJECTS));
    // Wine answers 0 and "not implemented": count the handle table and the windows instead.
    if (h.gdiObjects == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) h.gdiObjects = gdiTableCount();
    if (h.userObjects == 0) h.userObjects = windowCount();
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    // `GetProcessHeaps` can report more heaps than the array holds, hence both limits.
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i])) continue;
        // The zeroed entry tells `HeapWalk` to start at the beginning. The heap stays locked so
        // that other threads can't change it during the walk.
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) h.heapBytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return h;
}

}  // namespace wintest

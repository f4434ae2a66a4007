// Inside the GDI+ back end: what a context and an image are, the GDI+
// session (started with the first frame, shut down with the last), the
// fonts it keeps while it runs, and UTF-8 to UTF-16 for Windows' calls.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// GDI+'s headers use min and max unqualified.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "VSTGUIBase.h"

namespace VSTGUI {
namespace gdiplus {

struct Context {
    Gdiplus::Graphics* graphics;
    std::vector<Gdiplus::GraphicsState> saved;
};

// Premultiplied B, G, R, A bytes (0xAARRGGBB words), rows of `width` pixels
// top first: the layout of GDI+'s PixelFormat32bppPARGB and WIC's 32bppPBGRA.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // A frame's image keeps the GDI+ session running.
    bool holdsSession = false;
};

// The image as a GDI+ bitmap over its pixels (no copy), for one drawing.
class ImageBitmap {
public:
    explicit ImageBitmap(Image& image)
        : bitmap_(image.width, image.height, image.width * 4, PixelFormat32bppPARGB,
                  reinterpret_cast<BYTE*>(image.pixels.data())) {}
    Gdiplus::Bitmap* get() { return &bitmap_; }

private:
    Gdiplus::Bitmap bitmap_;
};

// GDI+ runs while any session is held; the first acquire starts it, the last
// release shuts it down (fonts first).  All on the window's thread.
void acquireSession();
void releaseSession();

// The session's font for a description (a sans-serif family where the name
// has none); null when GDI+ has no font at all.
Gdiplus::Font* font(const CFontDesc& description);
// Its family's ascent and descent in pixels at its size.
double fontAscent(const CFontDesc& description);
double fontDescent(const CFontDesc& description);

std::wstring wide(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace gdiplus
}  // namespace VSTGUI

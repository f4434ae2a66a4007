// The second seam between the kit and a platform, beside PlatformWindow.h:
// the drawing back end's images.  Each back end (cairo/, gdiplus/) defines
// PlatformImage in its PlatformGraphics.h and implements these calls; the
// frame, the bitmaps and their sharing are written once above them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "CDrawContext.h"

namespace VSTGUI {
namespace platform {

// A PNG file's bytes decoded into an image with pixels; null when they do
// not decode (or the image is empty).  Safe on any thread.
PlatformImage* decodePNG(const unsigned char* data, size_t size);
// Drops an image made by decodePNG() or createFrameImage().
void releaseImage(PlatformImage* image);
// In pixels.
int32_t imageWidth(PlatformImage* image);
int32_t imageHeight(PlatformImage* image);

// An opaque image of width × height device pixels for a frame to paint into.
PlatformImage* createFrameImage(int32_t width, int32_t height);
// Paints the area (device pixels) of the image: `paint` draws through a
// context clipped to it, in view units of `scale` device pixels each.
void paintImage(PlatformImage* image, const CRect& area, double scale,
                const std::function<void(CDrawContext& context)>& paint);
// A pixel of a frame's image as 0x00RRGGBB.
uint32_t imagePixel(PlatformImage* image, int32_t x, int32_t y);
bool writeImagePNG(PlatformImage* image, const std::string& path);

}  // namespace platform
}  // namespace VSTGUI

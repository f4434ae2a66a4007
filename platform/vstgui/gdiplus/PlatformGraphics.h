// The drawing back end's own types, as the kit's headers name them: on GDI+,
// a drawing context is a Graphics with the states saved on it, and an image
// premultiplied BGRA pixels in memory (GdiplusTypes.h has both).
#pragma once

namespace VSTGUI {

namespace gdiplus {
struct Context;
struct Image;
}  // namespace gdiplus

using PlatformContext = gdiplus::Context;
using PlatformImage = gdiplus::Image;

}  // namespace VSTGUI

// The drawing back end's own types, as the kit's headers name them: on
// cairo, a drawing context is a cairo_t and an image a cairo image surface
// (the frame's image in x8r8g8b8, a bitmap's in premultiplied a8r8g8b8).
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

using PlatformContext = cairo_t;
using PlatformImage = cairo_surface_t;

}  // namespace VSTGUI

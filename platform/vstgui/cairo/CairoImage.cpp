// Images on cairo: PNG bytes decoded by cairo into image surfaces, and the
// frame's x8r8g8b8 image painted through a cairo context of its own.
#include <cairo.h>

#include <cstring>

#include "../PlatformImage.h"

namespace VSTGUI {
namespace platform {

namespace {

// A read position over borrowed bytes; at never passes size, which keeps the subtraction in
// readBytes from wrapping.
struct ByteSource {
    const unsigned char* data;
    size_t size;
    size_t at;
};

// All or nothing: with 10 bytes left, a request for 12 copies none and fails, so a truncated PNG
// ends in an error surface.
cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* source = static_cast<ByteSource*>(closure);
    if (length > source->size - source->at) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PlatformImage* decodePNG(const unsigned char* data, size_t size) {
    if (!data || size == 0) return nullptr;
    ByteSource source{data, size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &source);
    // Cairo reports failure through a surface in an error state, not a null pointer, and that
    // surface still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

void releaseImage(PlatformImage* image) {
    if (image) cairo_surface_destroy(image);
}

int32_t imageWidth(PlatformImage* image) { return image ? cairo_image_surface_get_width(image) : 0; }

int32_t imageHeight(PlatformImage* image) { return image ? cairo_image_surface_get_height(image) : 0; }

// The caller owns the result and gives it back through releaseImage().
PlatformImage* createFrameImage(int32_t width, int32_t height) {
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// The clip is set before the scale, so area is in image pixels while paint draws in view units: at
// scale 2, an area from 10 to 20 lets through units 5 to 10.
void paintImage(PlatformImage* image, const CRect& area, double scale,
                const std::function<void(CDrawContext& context)>& paint) {
    cairo_t* cr = cairo_create(image);
    cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
    cairo_clip(cr);
    if (scale != 1.0) cairo_scale(cr, scale, scale);
    CDrawContext context(cr);
    paint(context);
    cairo_destroy(cr);
    // Pending drawing must reach the pixel memory before imagePixel() reads it directly.
    cairo_surface_flush(image);
}

uint32_t imagePixel(PlatformImage* image, int32_t x, int32_t y) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // The stride counts bytes, so the row is found before the cast to 32-bit pixels. The mask
    // drops the top byte, which this format leaves undefined.
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0x00FFFFFFu;
}

bool writeImagePNG(PlatformImage* image, const std::string& path) {
    return cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform
}  // namespace VSTGUI

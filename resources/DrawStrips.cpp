// Draws the VST 2.4 editor's six film strips with cairo at build time: four
// knobs of 101 frames (360°, red, blue, red-blue) and the two- and
// four-position switches, each frame 60 × 60 pixels.  The art is the
// editor's own (ControlArt), which the newer formats' editor draws at run
// time at any scale; only the VST 2.4 editor reads strips.
//
//   brisomel-draw-strips <output folder>
#include <cairo.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ControlArt.h"
#include "EditorPanels.h"
#include "FilmStrip.h"

namespace {

// PNG bytes in memory.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

struct PngSource {
    const std::vector<unsigned char>* bytes;
    size_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + length > source->bytes->size()) png_error(png, "short PNG");
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

// Writes the surface as cairo writes it (the same pixel bytes, so the same
// image once read back), but with no row filter and the strongest deflate:
// a strip then decodes in well under half the time (row filters are what
// the decoder spends most on), and the file is smaller too.
bool writeQuickPng(cairo_surface_t* surface, const std::string& path) {
    std::vector<unsigned char> bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) return false;

    png_structp in = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop inInfo = in ? png_create_info_struct(in) : nullptr;
    if (!inInfo) {
        png_destroy_read_struct(&in, nullptr, nullptr);
        return false;
    }
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    PngSource source{&bytes, 0};
    if (setjmp(png_jmpbuf(in))) {
        png_destroy_read_struct(&in, &inInfo, nullptr);
        return false;
    }
    png_set_read_fn(in, &source, readBytes);
    png_read_info(in, inInfo);
    png_get_IHDR(in, inInfo, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    const size_t rowBytes = png_get_rowbytes(in, inInfo);
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + rowBytes * y;
    png_read_image(in, rows.data());
    png_read_end(in, nullptr);
    png_destroy_read_struct(&in, &inInfo, nullptr);

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp out = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop outInfo = out ? png_create_info_struct(out) : nullptr;
    if (!outInfo) {
        png_destroy_write_struct(&out, nullptr);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(out))) {
        png_destroy_write_struct(&out, &outInfo);
        std::fclose(file);
        return false;
    }
    png_init_io(out, file);
    png_set_filter(out, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(out, 9);
    png_set_IHDR(out, outInfo, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(out, outInfo);
    png_write_image(out, rows.data());
    png_write_end(out, outInfo);
    png_destroy_write_struct(&out, &outInfo);
    return std::fclose(file) == 0;
}

bool writeStrip(const std::string& folder, const char* name, brisomel::ControlArt art) {
    const int frames = brisomel::controlArtFrames(art);
    const VSTGUI::FilmStrip strip(brisomel::kControlArtSize, brisomel::kControlArtSize, frames);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(strip.frameWidth),
                                                          static_cast<int>(strip.totalHeight()));
    cairo_t* cr = cairo_create(surface);
    VSTGUI::CDrawContext context(cr);
    for (int k = 0; k < frames; ++k) {
        const VSTGUI::CRect where = strip.frameRect(k);
        VSTGUI::CDrawContext::SavedState saved(context);
        context.clipRect(where);
        context.translate(where.left, where.top);
        brisomel::drawControlArt(context, art, VSTGUI::CRect(0, 0, strip.frameWidth, strip.frameHeight), k);
    }
    cairo_destroy(cr);
    const std::string path = folder + "/" + name;
    const bool ok = writeQuickPng(surface, path);
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "brisomel-draw-strips: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisomel-draw-strips <output folder>\n");
        return 2;
    }
    static_assert(std::size(brisomel::kStripArt) == brisomel::kStripCount, "one art for each strip file");
    bool ok = true;
    for (int i = 0; i < brisomel::kStripCount; ++i)
        ok &= writeStrip(argv[1], brisomel::kStripFiles[i], brisomel::kStripArt[i]);
    return ok ? 0 : 1;
}

// Draws the editor's film strips with cairo at build time: four knobs of
// 101 frames (360°, red, blue, red-blue) and the two- and four-position
// switches, each frame 60 × 60 pixels (times --scale: the art is drawn again
// at that size, never enlarged from the small pixels).  --plugin-editor adds
// the input-convention switch of the newer formats' editor; --suffix puts a
// text before ".png" (e.g. "@2x").
//
//   brisomel-draw-strips <output folder> [--scale N] [--suffix S] [--plugin-editor]
#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FilmStrip.h"
#include "Parameters.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFrameSize = 60;
constexpr int kKnobFrames = 101;

struct Rgb {
    double r, g, b;
};

Rgb rgb(int r, int g, int b) { return Rgb{r / 255.0, g / 255.0, b / 255.0}; }

void setSource(cairo_t* cr, const Rgb& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

const Rgb kTrack = rgb(58, 62, 68);
const Rgb kRed = rgb(218, 64, 52);
const Rgb kBlue = rgb(50, 118, 218);
const Rgb kTeal = rgb(32, 168, 150);
const Rgb kPointer = rgb(34, 38, 44);
const Rgb kCaption = rgb(82, 116, 193);

// How a knob spreads its values over the dial.
struct KnobStyle {
    double sweepDegrees;  // 270 for a pot, 360 for a full turn
    bool bipolar;         // the value arc grows from the top (value 0.5) both ways
    Rgb low;              // arc colour below the middle (and for unipolar knobs)
    Rgb high;             // arc colour above the middle
};

// Angle measured clockwise from twelve o'clock, in cairo's convention (from +x, y down).
double dialAngle(double clockwiseFromTop) { return clockwiseFromTop - kPi / 2; }

void drawKnobFrame(cairo_t* cr, double scale, double value, const KnobStyle& style) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    const double cx = kFrameSize / 2, cy = kFrameSize / 2;
    const double sweep = style.sweepDegrees * kPi / 180;
    const double start = -sweep / 2;
    const double pointer = start + sweep * value;
    const bool fullTurn = style.sweepDegrees >= 360;

    // Scale ticks: the ends, the middle, and the quarters of a full turn.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setSource(cr, kTrack, 0.55);
    cairo_set_line_width(cr, 1.2);
    const int ticks = fullTurn ? 8 : 11;
    for (int i = 0; i < ticks; ++i) {
        const double a = dialAngle(fullTurn ? i * 2 * kPi / ticks : start + sweep * i / (ticks - 1));
        const double inner = (i % (fullTurn ? 2 : 5) == 0) ? 26.6 : 27.6;
        cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cr, cx + 29.2 * std::cos(a), cy + 29.2 * std::sin(a));
        cairo_stroke(cr);
    }

    // The track ring and the value arc over it.
    const double ring = 24.0;
    cairo_set_line_width(cr, 3.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setSource(cr, kTrack);
    if (fullTurn)
        cairo_arc(cr, cx, cy, ring, 0, 2 * kPi);
    else
        cairo_arc(cr, cx, cy, ring, dialAngle(start), dialAngle(start + sweep));
    cairo_stroke(cr);
    const double from = style.bipolar ? 0.0 : start;
    const Rgb arc = (style.bipolar && value > 0.5) ? style.high : style.low;
    if (std::fabs(pointer - from) > 1e-9) {
        cairo_set_line_width(cr, 3.0);
        setSource(cr, arc);
        if (pointer > from)
            cairo_arc(cr, cx, cy, ring, dialAngle(from), dialAngle(pointer));
        else
            cairo_arc_negative(cr, cx, cy, ring, dialAngle(from), dialAngle(pointer));
        cairo_stroke(cr);
    }

    // Shadow, then the body: a lit dome with a rim.
    const double body = 18.5;
    cairo_arc(cr, cx + 0.8, cy + 1.6, body + 0.6, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    cairo_fill(cr);
    cairo_pattern_t* dome = cairo_pattern_create_radial(cx - 6, cy - 7, 1.5, cx, cy, body);
    cairo_pattern_add_color_stop_rgb(dome, 0.0, 0.97, 0.97, 0.98);
    cairo_pattern_add_color_stop_rgb(dome, 0.55, 0.80, 0.82, 0.85);
    cairo_pattern_add_color_stop_rgb(dome, 1.0, 0.52, 0.55, 0.60);
    cairo_arc(cr, cx, cy, body, 0, 2 * kPi);
    cairo_set_source(cr, dome);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(dome);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, 0.18, 0.20, 0.23, 1.0);
    cairo_stroke(cr);
    // An inner cap ring gives the body a machined look.
    cairo_arc(cr, cx, cy, body - 4.5, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // The pointer: a dark line from near the centre to the rim, with a coloured tip.
    const double a = dialAngle(pointer);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.2);
    setSource(cr, kPointer);
    cairo_move_to(cr, cx + 5.0 * std::cos(a), cy + 5.0 * std::sin(a));
    cairo_line_to(cr, cx + 16.0 * std::cos(a), cy + 16.0 * std::sin(a));
    cairo_stroke(cr);
    cairo_arc(cr, cx + 14.5 * std::cos(a), cy + 14.5 * std::sin(a), 1.6, 0, 2 * kPi);
    setSource(cr, arc);
    cairo_fill(cr);
    cairo_restore(cr);
}

// One switch frame: N buttons side by side, button `selected` lit.
void drawSwitchFrame(cairo_t* cr, double scale, int positions, int selected, const char* const* labels, bool vertical) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    const double column = kFrameSize / positions;
    // The housing.
    cairo_rectangle(cr, 0.5, 0.5, kFrameSize - 1, kFrameSize - 1);
    setSource(cr, rgb(64, 70, 77));
    cairo_fill_preserve(cr);
    setSource(cr, rgb(30, 33, 37));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int k = 0; k < positions; ++k) {
        const bool lit = k == selected;
        const double x = k * column + 2, y = 2, w = column - 4, h = kFrameSize - 4;
        cairo_pattern_t* face = cairo_pattern_create_linear(0, y, 0, y + h);
        if (lit) {
            cairo_pattern_add_color_stop_rgb(face, 0, kCaption.r * 1.15, kCaption.g * 1.15, std::fmin(1.0, kCaption.b * 1.15));
            cairo_pattern_add_color_stop_rgb(face, 1, kCaption.r * 0.75, kCaption.g * 0.75, kCaption.b * 0.75);
        } else {
            cairo_pattern_add_color_stop_rgb(face, 0, 0.70, 0.72, 0.75);
            cairo_pattern_add_color_stop_rgb(face, 1, 0.50, 0.53, 0.57);
        }
        cairo_rectangle(cr, x, y, w, h);
        cairo_set_source(cr, face);
        cairo_fill(cr);
        cairo_pattern_destroy(face);
        // A lamp at the top of each button.
        cairo_arc(cr, x + w / 2, y + 5, vertical && positions > 2 ? 1.8 : 2.4, 0, 2 * kPi);
        if (lit)
            cairo_set_source_rgb(cr, 0.55, 1.0, 0.55);
        else
            cairo_set_source_rgb(cr, 0.25, 0.28, 0.30);
        cairo_fill(cr);

        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, vertical ? (positions > 2 ? 7.5 : 10.0) : 13);
        cairo_text_extents_t ext{};
        cairo_text_extents(cr, labels[k], &ext);
        if (lit)
            cairo_set_source_rgb(cr, 1, 1, 1);
        else
            cairo_set_source_rgb(cr, 0.16, 0.18, 0.20);
        cairo_save(cr);
        if (vertical) {
            // Read from bottom to top, centred in the column below the lamp.
            cairo_translate(cr, x + w / 2, y + 10 + (h - 10) / 2);
            cairo_rotate(cr, -kPi / 2);
            cairo_move_to(cr, -ext.width / 2 - ext.x_bearing, -ext.height / 2 - ext.y_bearing);
        } else {
            cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing, y + 8 + (h - 8 - ext.height) / 2 - ext.y_bearing);
        }
        cairo_show_text(cr, labels[k]);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

std::string gSuffix;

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

bool writeStrip(const std::string& folder, const char* name, int frames, double scale,
                void (*drawFrame)(cairo_t*, double, int, int, const void*), const void* data) {
    const VSTGUI::FilmStrip strip(kFrameSize * scale, kFrameSize * scale, frames);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(strip.frameWidth),
                                                          static_cast<int>(strip.totalHeight()));
    cairo_t* cr = cairo_create(surface);
    for (int k = 0; k < frames; ++k) {
        const VSTGUI::CRect where = strip.frameRect(k);
        cairo_save(cr);
        cairo_rectangle(cr, where.left, where.top, where.getWidth(), where.getHeight());
        cairo_clip(cr);
        cairo_translate(cr, where.left, where.top);
        drawFrame(cr, scale, k, frames, data);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::string file = name;
    if (!gSuffix.empty()) file.insert(file.size() - 4, gSuffix);
    const std::string path = folder + "/" + file;
    const bool ok = writeQuickPng(surface, path);
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "brisomel-draw-strips: cannot write %s\n", path.c_str());
    return ok;
}

void knobFrame(cairo_t* cr, double scale, int k, int frames, const void* data) {
    drawKnobFrame(cr, scale, static_cast<double>(k) / (frames - 1), *static_cast<const KnobStyle*>(data));
}

struct SwitchArt {
    const char* const* labels;
    bool vertical;
};

void switchFrame(cairo_t* cr, double scale, int k, int frames, const void* data) {
    const auto* art = static_cast<const SwitchArt*>(data);
    drawSwitchFrame(cr, scale, frames, k, art->labels, art->vertical);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brisomel-draw-strips <output folder> [--scale N] [--suffix S] [--plugin-editor]\n");
        return 2;
    }
    double scale = 1;
    bool pluginEditor = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--suffix") == 0 && i + 1 < argc) {
            gSuffix = argv[++i];
            if (gSuffix.find('/') != std::string::npos) {
                std::fprintf(stderr, "brisomel-draw-strips: a suffix has no folders\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--plugin-editor") == 0) {
            pluginEditor = true;
        } else {
            std::fprintf(stderr, "brisomel-draw-strips: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!(scale >= 1 && scale <= 4)) {
        std::fprintf(stderr, "brisomel-draw-strips: --scale takes 1 to 4\n");
        return 2;
    }
    const std::string folder = argv[1];
    const KnobStyle turn{360, true, kTeal, kTeal};
    const KnobStyle red{270, false, kRed, kRed};
    const KnobStyle blue{270, false, kBlue, kBlue};
    const KnobStyle redBlue{270, true, kBlue, kRed};
    // The switches' words are the parameter table's choices.
    const SwitchArt mode2{brisomel::parameterInfo(brisomel::kMode).choices, false};
    const SwitchArt mode4{brisomel::parameterInfo(brisomel::kZoomMethod).choices, true};
    const SwitchArt convention{brisomel::parameterInfo(brisomel::kInputConvention).choices, true};
    bool ok = true;
    ok &= writeStrip(folder, "360_knob.png", kKnobFrames, scale, knobFrame, &turn);
    ok &= writeStrip(folder, "red_knob.png", kKnobFrames, scale, knobFrame, &red);
    ok &= writeStrip(folder, "blue_knob.png", kKnobFrames, scale, knobFrame, &blue);
    ok &= writeStrip(folder, "red_blue_knob.png", kKnobFrames, scale, knobFrame, &redBlue);
    ok &= writeStrip(folder, "mode2_knob.png", 2, scale, switchFrame, &mode2);
    ok &= writeStrip(folder, "mode4_knob.png", 4, scale, switchFrame, &mode4);
    if (pluginEditor) ok &= writeStrip(folder, "convention_switch.png", 2, scale, switchFrame, &convention);
    cairo_debug_reset_static_data();
    return ok ? 0 : 1;
}

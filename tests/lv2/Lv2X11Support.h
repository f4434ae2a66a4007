// X for the LV2 UI tests: windows found by title or size, where they are on
// the screen, and what they show.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UsageSupport.h"

namespace lv2test {

// Owns one connection. Its queries send a request and wait for the reply, which the caller must
// free; a null reply means failure, for instance because the window has gone.
class Display {
public:
    // A null name takes the display from DISPLAY. xcb_connect never returns null, so a failed
    // connection shows in ok() and is still disconnected.
    Display() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(c_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    bool ok() const { return !xcb_connection_has_error(c_); }

    xcb_window_t windowNamed(const std::string& title) {
        // Gives the first match, parents before their children, or XCB_NONE. The root itself is
        // not tested.
        return find(root(), [&](xcb_window_t w) { return name(w) == title; });
    }
    // The innermost window of exactly this size under `top`.
    xcb_window_t windowSized(xcb_window_t top, int width, int height) {
        xcb_window_t found = XCB_NONE;
        // Returning false keeps the search going through the whole tree. A parent is seen before
        // its children, so the last match stays: with a 600 by 600 window inside another of that
        // size, the inner one. `top` itself is not compared.
        find(top, [&](xcb_window_t w) {
            int wi = 0, he = 0;
            if (size(w, wi, he) && wi == width && he == height) found = w;
            return false;
        });
        return found;
    }
    bool size(xcb_window_t w, int& width, int& height) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        // On failure width and height keep their old values.
        if (!g) return false;
        width = g->width;
        height = g->height;
        free(g);
        return true;
    }
    // Where the window's origin is on the screen.
    bool screenPosition(xcb_window_t w, int& x, int& y) {
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr);
        if (!t) return false;
        x = t->dst_x;
        y = t->dst_y;
        free(t);
        return true;
    }
    // The window's pixels (24-bit visuals, 32 bits a pixel), read in bands
    // that each fit in one reply; only the part on the screen (X reads no
    // more of a window).
    bool snapshot(xcb_window_t w, usage::Picture& picture) {
        int width = 0, height = 0, x = 0, y = 0;
        if (!size(w, width, height) || !screenPosition(w, x, y)) return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        // Cuts off what lies past the right edge: a window 1200 wide at x 1000 on a 1920 screen
        // gives 920. The picture can thus be smaller than the window.
        width = std::min(width, screen->width_in_pixels - x);
        height = std::min(height, screen->height_in_pixels - y);
        if (width <= 0 || height <= 0) return false;
        picture.width = width;
        picture.height = height;
        // Sized once for the whole picture, so that each band can be copied straight to its own
        // rows.
        picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const int band = 100;
        for (int top = 0; top < height; top += band) {
            // The last band may be shorter: 250 rows are read as 100, 100 and 50.
            const int rows = std::min(band, height - top);
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, static_cast<int16_t>(top),
                                  static_cast<uint16_t>(width), static_cast<uint16_t>(rows), ~0u),
                nullptr);
            if (!image) return false;
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
            // A reply with fewer than four bytes a pixel must not be copied, as that would read
            // past its end. The result is kept in a variable so the reply is freed on both paths.
            const bool whole = static_cast<size_t>(xcb_get_image_data_length(image)) >= count * 4;
            if (whole)
                std::memcpy(&picture.pixels[static_cast<size_t>(top) * static_cast<size_t>(width)],
                            xcb_get_image_data(image), count * 4);
            free(image);
            if (!whole) return false;
        }
        return true;
    }

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

private:
    std::string name(xcb_window_t w) {
        // Reads at most 256 units of four bytes, so a title is cut at 1024 bytes. A window without
        // a title gives an empty string.
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (!p) return "";
        // The property's value has no closing zero, so its length must be passed.
        std::string s(static_cast<const char*>(xcb_get_property_value(p)),
                      static_cast<size_t>(xcb_get_property_value_length(p)));
        free(p);
        return s;
    }
    // Depth first over the windows below `w`, stopping at the first one `match` accepts. A window
    // that vanishes during the search counts as having no children.
    template <class Match>
    xcb_window_t find(xcb_window_t w, Match&& match) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!tree) return XCB_NONE;
        xcb_window_t found = XCB_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i) {
            if (match(children[i])) found = children[i];
            else found = find(children[i], match);
        }
        free(tree);
        return found;
    }
    xcb_connection_t* c_;
};

// Picture pixels already have the layout of cairo's RGB24, 32 bits with the top byte unused, so
// rows are copied unchanged.
inline bool writePng(const usage::Picture& p, const std::filesystem::path& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Copied row by row because cairo chooses the stride, which may be more than four bytes times
    // the width.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    &p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width)], static_cast<size_t>(p.width) * 4);
    // Cairo must be told when a surface's memory was changed directly.
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace lv2test

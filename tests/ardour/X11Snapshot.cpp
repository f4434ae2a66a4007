// x11-snapshot: writes what an X window shows as a PNG, for tests that
// drive real hosts under Xvfb and must look at the result.
//
//   x11-snapshot (--root | --window ID | --name TEXT) OUT.png
//
// --name takes the first viewable window whose name contains TEXT.  Prints
// the window's id and size; status 1 when there is no such window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Window findByName(Display* d, Window w, const char* text) {
    XWindowAttributes a{};
    char* name = nullptr;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && XFetchName(d, w, &name) && name) {
        const bool match = std::strstr(name, text) != nullptr;
        XFree(name);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = findByName(d, children[i], text);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 3 && std::strcmp(argv[1], "--root") == 0)) {
        std::fprintf(stderr, "usage: x11-snapshot (--root | --window ID | --name TEXT) OUT.png\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x11-snapshot: no X display\n");
        return 1;
    }
    Window w = 0;
    if (std::strcmp(argv[1], "--root") == 0) w = DefaultRootWindow(d);
    else if (std::strcmp(argv[1], "--window") == 0) w = std::strtoul(argv[2], nullptr, 0);
    else if (std::strcmp(argv[1], "--name") == 0) w = findByName(d, DefaultRootWindow(d), argv[2]);
    const char* out = argv[argc - 1];
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(d, w, &a)) {
        std::fprintf(stderr, "x11-snapshot: no such window\n");
        return 1;
    }
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x11-snapshot: cannot read the window\n");
        return 1;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x) = uint32_t(XGetPixel(image, x, y) & 0xFFFFFFu);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    XDestroyImage(image);
    std::printf("window 0x%lx %dx%d\n", w, a.width, a.height);
    XCloseDisplay(d);
    return ok ? 0 : 1;
}

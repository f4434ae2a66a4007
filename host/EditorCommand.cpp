// brisomel-host editor: shows a plug-in's editor in a real top-level X11
// window on $DISPLAY, idles it every 20 ms until the window is closed (or
// for --seconds), can save a PNG of the window and print the parameters,
// and the edit gestures the editor sent, when it ends.
//
//   brisomel-host editor <plugin> [--seconds N] [--snapshot out.png]
//                        [--set NAME=V]... [--print-params]
#include "Command.h"
#include "HostedPlugin.h"
#include "ParameterArgs.h"
#include "SafeOutput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr auto kIdlePeriod = std::chrono::milliseconds(20);

// A protocol error in this tool is reported, never fatal: plug-ins on their
// own X connections are not affected, and this host keeps going.
int logXError(Display* display, XErrorEvent* error) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "editor: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

struct Options {
    std::string plugin;
    double seconds = -1;
    std::string snapshot;
    std::vector<hostcmd::Assignment> sets;
    bool printParams = false;
};

const char kEditorUsage[] =
    "usage: brisomel-host editor <plugin> [--seconds N] [--snapshot out.png|-] [--set NAME=VALUE]...\n"
    "                            [--set-text NAME=TEXT]... [--print-params]\n"
    "Shows the plug-in's editor in an X11 window on $DISPLAY until the window is closed.\n"
    "  --seconds N     close it after N seconds (0 to 86400)\n"
    "  --snapshot F    save a PNG of the window when it closes (after 1 s if --seconds is not given)\n"
    "  --set, --set-text   set parameters first, as for render (brisomel-host help render)\n"
    "  --print-params  print the edit gestures the editor sent and every parameter at the end\n"
    "Exit status: 0 done, 1 a failure while running, 2 a usage error.\n";

int bad(const std::string& message) { return hostcmd::usageError("editor", message); }

// 0 when the options are good, else the exit status (message printed).
int parse(int argc, char** argv, Options& o) {
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool takesValue = a == "--seconds" || a == "--snapshot" || a == "--set" || a == "--set-text";
        if (takesValue && i + 1 >= argc) return bad(a + " needs a value");
        if (a == "--seconds") {
            char* end = nullptr;
            o.seconds = std::strtod(argv[++i], &end);
            if (!end || *end || end == argv[i] || !(o.seconds >= 0) || o.seconds > 86400)
                return bad("--seconds takes a number of seconds from 0 to 86400");
        } else if (a == "--snapshot") {
            o.snapshot = argv[++i];
        } else if (a == "--set" || a == "--set-text") {
            hostcmd::Assignment set;
            std::string problem;
            if (!hostcmd::parseAssignment(argv[++i], a == "--set-text", set, problem)) return bad(problem);
            o.sets.push_back(set);
        } else if (a == "--print-params") {
            o.printParams = true;
        } else if (!a.empty() && a[0] != '-' && o.plugin.empty()) {
            o.plugin = a;
        } else {
            return bad("unexpected argument '" + hostplug::printable(a) + "'");
        }
    }
    if (o.plugin.empty()) return bad("no plug-in given; usage: brisomel-host editor <plugin> [options]");
    // A snapshot alone gives the editor a moment to draw itself first.
    if (!o.snapshot.empty() && o.seconds < 0) o.seconds = 1.0;
    return 0;
}

int channelShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    return hostout::writeAllTo(*static_cast<const int*>(closure), data, length) ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

// Reads the window's pixels from the server (children included) into a PNG on `fd`.
bool saveWindow(Display* display, Window window, int width, int height, int fd) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int rs = channelShift(image->red_mask), gs = channelShift(image->green_mask), bs = channelShift(image->blue_mask);
    const unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs, bm = image->blue_mask >> bs;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const auto scale = [](unsigned long v, unsigned long max) { return max ? static_cast<uint32_t>(v * 255 / max) : 0u; };
            row[x] = (scale((p >> rs) & rm, rm) << 16) | (scale((p >> gs) & gm, gm) << 8) | scale((p >> bs) & bm, bm);
        }
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool ok = cairo_surface_write_to_png_stream(surface, &writeToFd, &fd) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

int runEditor(int argc, char** argv) {
    Options o;
    if (const int status = parse(argc, argv, o)) return status;
    // A snapshot to standard output owns it before the plug-in can print anything there.
    if (hostout::isStandardOutput(o.snapshot)) hostout::reserveStandardOutput();
    std::string error;
    auto plugin = hostplug::HostedPlugin::open(o.plugin, error);
    if (!plugin) {
        std::fprintf(stderr, "editor: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    for (const auto& set : o.sets) {
        std::string problem;
        if (!hostcmd::applyAssignment(*plugin, set, problem)) {
            std::fprintf(stderr, "editor: %s\n", problem.c_str());
            return 1;
        }
    }
    if (!plugin->hasEditor()) {
        std::fprintf(stderr, "editor: the plug-in has no editor\n");
        return 1;
    }
    // The snapshot's file is checked before anything is shown: never the plug-in or its bundle.
    std::unique_ptr<hostout::SafeOutput> snapshot;
    if (!o.snapshot.empty()) {
        snapshot = hostout::SafeOutput::create(o.snapshot,
                                               {{plugin->modulePath(), "the plug-in's module"},
                                                {plugin->bundlePath(), "the plug-in's bundle", true}},
                                               error);
        if (!snapshot) {
            std::fprintf(stderr, "editor: %s\n", hostplug::printable(error).c_str());
            return 1;
        }
    }
    std::FILE* report = hostout::messages();
    // Some plug-ins know their size only once open: ask now for a first
    // guess, open the editor, then ask again and fit the window to it.
    int width = 0, height = 0;
    if (!plugin->editorSize(width, height)) width = height = 0;
    const int firstWidth = width > 0 ? width : 1, firstHeight = height > 0 ? height : 1;

    // A server that has just dropped another client can refuse the next connection; ask again.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 3 && !display; ++attempt) display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "editor: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    XSetErrorHandler(&logXError);
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(firstWidth),
                      static_cast<unsigned>(firstHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    const std::string title = "brisomel-host: " + hostplug::printable(plugin->name());
    XStoreName(display, window, title.c_str());
    // A window manager, if there is one, asks before closing; without one this is inert.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XSync(display, False);

    const bool opened = plugin->openEditor(window);
    int shownWidth = 0, shownHeight = 0;
    if (opened && plugin->editorSize(shownWidth, shownHeight)) {
        width = shownWidth;
        height = shownHeight;
    }
    const bool sized = width > 0 && height > 0;
    if (opened && sized) {
        XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSizeHints* hints = XAllocSizeHints();
        if (hints) {
            hints->flags = PMinSize | PMaxSize | PPosition;
            hints->min_width = hints->max_width = width;
            hints->min_height = hints->max_height = height;
            XSetWMNormalHints(display, window, hints);
            XFree(hints);
        }
        XSync(display, False);
    }
    if (opened && !sized)
        std::fprintf(stderr, "editor: the plug-in's editor reports no size, even once open\n");
    std::fprintf(report, "editor window 0x%lx %dx%d%s\n", static_cast<unsigned long>(window), width, height,
                opened ? "" : " (the plug-in refused to open)");
    std::fflush(report);

    const auto start = std::chrono::steady_clock::now();
    bool running = opened && sized;
    while (running) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) running = false;
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                running = false;
        }
        if (!running) break;
        plugin->idleEditor();
        if (o.seconds >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(o.seconds))
            break;
        std::this_thread::sleep_for(kIdlePeriod);
    }

    int status = opened && sized ? 0 : 1;
    if (opened && sized && !o.snapshot.empty()) {
        plugin->idleEditor();
        XSync(display, False);
        std::string why;
        if (!saveWindow(display, window, width, height, snapshot->fd())) {
            std::fprintf(stderr, "editor: cannot write %s; it is left as it was\n", o.snapshot.c_str());
            status = 1;
        } else if (!snapshot->commit(why)) {
            std::fprintf(stderr, "editor: %s; the old file is left as it was\n", why.c_str());
            status = 1;
        } else {
            std::fprintf(report, "snapshot %s\n", snapshot->toStandardOutput() ? "standard output" : o.snapshot.c_str());
        }
    }
    if (opened) plugin->closeEditor();
    XDestroyWindow(display, window);
    XCloseDisplay(display);

    if (o.printParams) {
        for (const hostplug::EditEvent& e : plugin->editEvents()) {
            if (e.kind == hostplug::EditEvent::Kind::Begin)
                std::fprintf(report, "begin edit %" PRId32 "\n", e.index);
            else if (e.kind == hostplug::EditEvent::Kind::End)
                std::fprintf(report, "end edit %" PRId32 "\n", e.index);
            else
                std::fprintf(report, "automate %" PRId32 " %.6g\n", e.index, e.value);
        }
        for (int32_t i = 0; i < plugin->parameterCount(); ++i)
            std::fprintf(report, "parameter %" PRId32 " \"%s\" %.6g \"%s\"\n", i,
                        hostplug::printable(plugin->parameterName(i)).c_str(), plugin->parameterValue(i),
                        hostplug::printable(plugin->parameterDisplay(i)).c_str());
    }
    return status;
}

}  // namespace

// Sanitizer builds: fontconfig (drawing the plug-in's text in this process)
// keeps its configuration where LeakSanitizer cannot see it until FcFini,
// which neither this host nor a plug-in may call.  Only that memory is excused.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

BRISOMEL_HOST_COMMAND("editor",
                      "<plugin> [--seconds N] [--snapshot out.png] [--set NAME=V] [--print-params]  show the editor in an "
                      "X11 window",
                      kEditorUsage, runEditor);

// The editor inside a real X window, as a Linux host embeds it: opened and
// closed 200 times in the host's window while another thread processes,
// idle and key events with and without the window, parameters set around
// it, the effect closed with its editor still open, and every way the
// window cannot be made answered as a failure.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

constexpr int32_t kKeyDown = 59;
constexpr int32_t kKeyUp = 60;

class HostWindow {
public:
    HostWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 600, 600, 0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~HostWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    bool ok() const { return display_ != nullptr; }
    void* parent() const { return reinterpret_cast<void*>(window_); }
    Display* display() const { return display_; }
    std::vector<Window> children(Window of) const {
        Window root = 0, up = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        XSync(display_, False);
        if (XQueryTree(display_, of, &root, &up, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }
    size_t childCount() const { return children(window_).size(); }
    // Handles what the server sent the host's own connection.
    void pump() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

private:
    Display* display_;
    Window window_ = 0;
};

TEST(EditorX11, OpenCloseInAHostWindowWhileProcessing) {
    HostWindow host;
    ASSERT_TRUE(host.ok()) << "no X display; these tests run under scripts/test.sh's Xvfb";
    Plugin plugin(fullPlugin());
    plugin.instance().start(44100.0, 256);

    std::atomic<bool> done{false};
    std::atomic<int> badBlocks{0};
    std::thread audio([&] {
        ChannelSet input(256);
        fillSignal(input, Signal::Noise, 8);
        ChannelSet out(256);
        while (!done.load()) {
            out.fillCanary();
            ChannelSet in = input;
            plugin.process(in.pointers(), out.pointers(), 256);
            if (!out.guardsIntact() || !out.channelIsCanary(2)) badBlocks.fetch_add(1);
        }
    });

    ReferenceModel model;
    Random random(21);
    std::size_t applied = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(plugin.dispatch(abi::effEditOpen, 0, 0, host.parent()), 1) << "cycle " << cycle;
        for (int n = 0; n < 2; ++n) {
            const int32_t index = random.below(12) - 1;
            const float value = random.unit();
            plugin.setParameter(index, value);
            model.set(index, value);
            plugin.dispatch(abi::effEditIdle);
            plugin.dispatch(kKeyDown, 0, 12, nullptr, 0.0f);  // arrow up
            plugin.dispatch(kKeyUp, 0, 12, nullptr, 0.0f);
            // A key the editor used moves a parameter and tells the host;
            // the model follows what the host was told.
            const auto automated = plugin.host().log(abi::audioMasterAutomate);
            for (std::size_t k = applied; k < automated.size(); ++k) model.set(automated[k].index, automated[k].opt);
            applied = automated.size();
        }
        host.pump();
        plugin.dispatch(abi::effEditClose);
        // With the window gone nothing may take a key.
        EXPECT_EQ(plugin.dispatch(kKeyDown, 'a', 0, nullptr, 0.0f), 0);
        plugin.dispatch(abi::effEditIdle);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(badBlocks.load(), 0);

    ChannelSet input(256);
    fillSignal(input, Signal::Noise, 9);
    EXPECT_EQ(checkAgainstModel(fullPlugin(), model, input, renderThrough(plugin, input, {256}, false), false), "");
}

TEST(EditorX11, EffectClosedWithItsEditorOpenInAHostWindow) {
    HostWindow host;
    ASSERT_TRUE(host.ok());
    for (int n = 0; n < 20; ++n) {
        Plugin plugin(fullPlugin());
        ASSERT_EQ(plugin.dispatch(abi::effEditOpen, 0, 0, host.parent()), 1);
        if (n % 2) {
            ASSERT_EQ(plugin.dispatch(abi::effEditOpen, 0, 0, host.parent()), 1);  // a second open replaces
        }
        plugin.dispatch(abi::effEditIdle);
        host.pump();
        plugin.close();
        host.pump();
    }
}

size_t openDescriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Every parent a host might pass: the editor answers 1 only with a window of
// its own inside that parent; 0 otherwise, with no window, no connection and
// no open editor left behind.
TEST(EditorX11, EffEditOpenAnswersWhetherAWindowWasMade) {
    HostWindow host;
    ASSERT_TRUE(host.ok());
    // Asking the server about windows that do not exist is part of the test.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = host.display();
    const Window root = DefaultRootWindow(d);
    struct Case {
        const char* what;
        std::function<Window()> makeParent;  // made on the test's own connection
        const char* display;                 // the editor's DISPLAY; nullptr: as set
        intptr_t answer;
    };
    const std::vector<Case> cases = {
        {"no parent", [] { return Window(0); }, nullptr, 0},
        {"an id that names no window", [] { return Window(0x3ffffffe); }, nullptr, 0},
        {"a destroyed window",
         [&] {
             const Window w = XCreateSimpleWindow(d, root, 0, 0, 50, 50, 0, 0, 0);
             XSync(d, False);
             XDestroyWindow(d, w);
             XSync(d, False);
             return w;
         },
         nullptr, 0},
        {"an input-only window (the server refuses a child that draws)",
         [&] {
             XSetWindowAttributes a{};
             const Window w = XCreateWindow(d, root, 0, 0, 50, 50, 0, 0, InputOnly, CopyFromParent, 0, &a);
             XSync(d, False);
             return w;
         },
         nullptr, 0},
        {"no X connection", [&] { return reinterpret_cast<Window>(host.parent()); }, ":987", 0},
        {"the host's window", [&] { return reinterpret_cast<Window>(host.parent()); }, nullptr, 1},
        {"the root window", [&] { return root; }, nullptr, 1},
    };
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    for (const Case& c : cases) {
        Plugin plugin(fullPlugin());
        const Window parent = c.makeParent();
        const size_t childrenBefore = parent ? host.children(parent).size() : 0;
        const size_t fds = openDescriptors();
        if (c.display) setenv("DISPLAY", c.display, 1);
        const intptr_t answer = plugin.dispatch(abi::effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        if (c.display) setenv("DISPLAY", saved.c_str(), 1);
        EXPECT_EQ(answer, c.answer) << c.what;
        if (c.answer == 0) {
            EXPECT_EQ(openDescriptors(), fds) << c.what << ": a connection was left open";
            if (parent && parent != 0x3ffffffe) {
                EXPECT_EQ(host.children(parent).size(), childrenBefore) << c.what;
            }
            // Nothing is open: no key is taken, and closing is harmless.
            EXPECT_EQ(plugin.dispatch(kKeyDown, 0, 12, nullptr, 0.0f), 0) << c.what;
            plugin.dispatch(abi::effEditIdle);
        } else {
            EXPECT_EQ(host.children(parent).size(), childrenBefore + 1) << c.what;
        }
        plugin.dispatch(abi::effEditClose);
        if (parent && parent != 0x3ffffffe) {
            EXPECT_EQ(host.children(parent).size(), childrenBefore) << c.what;
        }
        EXPECT_EQ(openDescriptors(), fds) << c.what;
        EXPECT_EQ(plugin.host().count(abi::audioMasterAutomate), 0u) << c.what;
        if (std::string(c.what).find("input-only") != std::string::npos) XDestroyWindow(d, parent);
    }
    XSetErrorHandler(previous);
}

// Many editors open at once, until the X server takes no more clients: every
// one that answers 1 has its window, every one that answers 0 has none.
TEST(EditorX11, ThreeHundredEditorsAtOnceEachAnswerTruthfully) {
    HostWindow host;
    ASSERT_TRUE(host.ok());
    std::vector<std::unique_ptr<Plugin>> plugins;
    size_t opened = 0, refused = 0;
    for (int n = 0; n < 300; ++n) {
        plugins.push_back(std::make_unique<Plugin>(fullPlugin()));
        const intptr_t answer = plugins.back()->dispatch(abi::effEditOpen, 0, 0, host.parent());
        ASSERT_TRUE(answer == 0 || answer == 1) << answer;
        (answer == 1 ? opened : refused) += 1;
        ASSERT_EQ(host.childCount(), opened) << "editor " << n;
    }
    // The server's client limit (256 here, less the test's own) refuses the rest.
    EXPECT_GT(opened, 100u);
    EXPECT_GT(refused, 0u);
    for (auto& plugin : plugins) plugin->dispatch(abi::effEditIdle);
    plugins.clear();
    EXPECT_EQ(host.childCount(), 0u);
}

}  // namespace
}  // namespace validation

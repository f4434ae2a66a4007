// The editor inside a real X window, as a Linux host embeds it: opened and
// closed 200 times in the host's window while another thread processes,
// idle and key events with and without the window, parameters set around
// it, and the effect closed with its editor still open.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace validation

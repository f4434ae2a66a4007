// The CLAP GUI while another thread processes, as hosts run it: clicks on
// the main thread reach the audio thread's process as output events, and
// the values the editor sets reach the audio.  ThreadSanitizer builds run it.
#include "ClapTestSupport.h"
#include "ClapX11Support.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace clap_test;

namespace {

TEST(ClapGuiThreads, ClicksReachTheHostFromTheAudioThreadsProcess) {
    REQUIRE_DISPLAY();
    HostWindow host(600, 600);
    ASSERT_TRUE(host.ok());
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 128, error)) << error;
    ASSERT_TRUE(plugin->openGui(host.window(), 1.0, error)) << error;
    ASSERT_TRUE(waitFor([&] { return host.hasViewableChild(); }, [&] { plugin->idle(0); }));

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        const Signal in(128, 4);
        std::vector<float> left(128), right(128);
        const float* inputs[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(),
                                  in.channels[3].data()};
        float* outputs[2] = {left.data(), right.data()};
        while (!done.load()) {
            if (!plugin->process(inputs, outputs, 128)) failures.fetch_add(1);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 5; ++i) plugin->idle(10);
    host.click(kMsX, kMsY);
    const bool mode = waitFor([&] { return hasEdits(*plugin, kMode, 1.0, true); }, [&] { plugin->idle(5); });
    host.click(kFumaX, kFumaY);
    const bool convention =
        waitFor([&] { return hasEdits(*plugin, kInputConvention, 1.0, true); }, [&] { plugin->idle(5); });
    done.store(true);
    audio.join();
    EXPECT_TRUE(mode);
    EXPECT_TRUE(convention);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(plugin->threadViolations(), 0);
    double v = 0;
    ASSERT_TRUE(plugin->value(plugin->indexOf(kMode), v));
    EXPECT_EQ(v, 1.0);
}

}  // namespace

// The CLAP build across threads, as a host runs it: the audio thread
// processes blocks with value events while the main thread loads states and
// reads values and texts.  ThreadSanitizer builds run this (label threads).
#include <atomic>
#include <string>
#include <thread>

#include "ClapTestSupport.h"

using namespace clap_test;

namespace {

TEST(ClapThreads, StateLoadsOnMainWhileAudioProcesses) {
    auto source = loadModule();
    auto plugin = loadModule();
    ASSERT_TRUE(source && plugin);
    // Two states to alternate between.
    std::vector<uint8_t> states[2];
    const double rotations[2] = {30.0, -120.0};
    for (int k = 0; k < 2; ++k) {
        source->queueValue(source->indexOf(kRotate), rotations[k]);
        source->queueValue(source->indexOf(kMode), static_cast<double>(k));
        ASSERT_TRUE(source->flush());
        ASSERT_TRUE(source->saveState(states[k]));
    }
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 128, error)) << error;

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        const Signal in(128, 3);
        std::vector<float> left(128), right(128);
        const float* inputs[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(),
                                  in.channels[3].data()};
        float* outputs[2] = {left.data(), right.data()};
        int step = 0;
        while (!done.load()) {
            // Width moves inside every block; the states never set it.
            plugin->queueValue(plugin->indexOf(kWidth), static_cast<double>(step++ % 90), 64);
            if (!plugin->process(inputs, outputs, 128)) failures.fetch_add(1);
        }
    });
    int loaded = 0;
    for (int i = 0; i < 400; ++i) {
        if (plugin->loadState(states[i % 2])) ++loaded;
        double v = 0;
        std::string text;
        if (!plugin->value(plugin->indexOf(kRotate), v) || !plugin->valueText(plugin->indexOf(kRotate), v, text))
            failures.fetch_add(1);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(loaded, 400);
    double rotate = 0, mode = 0;
    ASSERT_TRUE(plugin->value(plugin->indexOf(kRotate), rotate));
    ASSERT_TRUE(plugin->value(plugin->indexOf(kMode), mode));
    EXPECT_EQ(rotate, rotations[1]);
    EXPECT_EQ(mode, 1.0);
    EXPECT_EQ(plugin->threadViolations(), 0);
}

}  // namespace

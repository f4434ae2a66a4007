// The CLAP build across threads, as a host runs it: the audio thread
// processes blocks with value events while the main thread loads states and
// reads values and texts.  ThreadSanitizer builds run this (label threads).
#include <atomic>
#include <chrono>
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

namespace {

// A state loaded on the main thread while the audio thread runs applies as a
// whole at one block boundary: every block sounds wholly as the old state or
// wholly as the new one, never as a mix of the two or as a switch half-way.
// The blocks are longer than the engine's interval between two looks at its
// settings, so a state taken in mid-block would show.
TEST(ClapThreads, AStateLoadedWhileAudioRunsAppliesWholeAtABlockBoundary) {
    constexpr int kBlock = 1024;
    const double settings[2][kParamCount] = {
        {0, 30, 0.25, 40, -10, 5, 35, 1, 6, 0, 0},
        {1, 70, 0.75, -120, 25, -35, -50, 3, 0, 9, 1},
    };
    auto source = loadModule();
    auto plugin = loadModule();
    ASSERT_TRUE(source && plugin);
    std::vector<uint8_t> states[2];
    for (int k = 0; k < 2; ++k) {
        for (uint32_t id = 0; id < kParamCount; ++id) source->queueValue(source->indexOf(id), settings[k][id]);
        ASSERT_TRUE(source->flush());
        ASSERT_TRUE(source->saveState(states[k]));
    }
    // What each state gives for the one input block the audio thread repeats.
    const Signal in(kBlock, 17);
    std::vector<float> expected[2][2];
    for (int k = 0; k < 2; ++k) {
        expected[k][0].assign(kBlock, 0.0f);
        expected[k][1].assign(kBlock, 0.0f);
        double decoderSettings[10];
        std::copy(settings[k], settings[k] + 10, decoderSettings);
        Decoder d = decoderWithSettings(decoderSettings);
        referenceRun(d, in, settings[k][kInputConvention] == 0.0, 0, kBlock, expected[k][0], expected[k][1]);
    }
    ASSERT_TRUE(plugin->loadState(states[0]));
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, kBlock, error)) << error;

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0}, mixed{0}, failures{0};
    std::atomic<int> heard[2] = {{0}, {0}};
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        const float* inputs[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(),
                                  in.channels[3].data()};
        float* outputs[2] = {left.data(), right.data()};
        while (!done.load()) {
            if (!plugin->process(inputs, outputs, kBlock)) failures.fetch_add(1);
            bool matched = false;
            for (int k = 0; k < 2 && !matched; ++k) {
                if (left == expected[k][0] && right == expected[k][1]) {
                    heard[k].fetch_add(1);
                    matched = true;
                }
            }
            if (!matched) mixed.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    // Loads go on until the audio thread has run its blocks and heard both
    // states: on a busy machine it may get few turns while the loads run.
    // The limit in time only ends a run that could never pass.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; (blocks.load() < 3000 || heard[0].load() == 0 || heard[1].load() == 0) &&
                    std::chrono::steady_clock::now() < giveUp;
         ++i) {
        if (!plugin->loadState(states[(i + 1) % 2])) failures.fetch_add(1);
        // An odd stride, so that the audio thread is let in after either state.
        if (i % 97 == 96) std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mixed.load(), 0) << "blocks that are neither state, of " << blocks.load();
    EXPECT_GT(heard[0].load(), 0);
    EXPECT_GT(heard[1].load(), 0);
    EXPECT_EQ(plugin->threadViolations(), 0);
}

}  // namespace

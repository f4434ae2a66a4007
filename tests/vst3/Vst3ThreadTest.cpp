// A state restored from another thread while the processor runs (as Ardour
// restores a session after activating) is applied whole between blocks:
// every block is the output of one of the two states, never of a mix.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Vst3Plugin.h"

namespace {

constexpr int kBlock = 128;

std::unique_ptr<vst3host::Vst3Plugin> openPlugin() {
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

struct Block {
    std::vector<float> in[4], left, right;
    Block() : left(kBlock), right(kBlock) {
        for (int c = 0; c < 4; ++c) {
            in[c].resize(kBlock);
            for (int i = 0; i < kBlock; ++i) in[c][size_t(i)] = float((i * (c + 3)) % 17) / 17.0f - 0.5f;
        }
    }
    bool run(vst3host::Vst3Plugin& p) {
        const float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
        float* outs[2] = {left.data(), right.data()};
        return p.process(ins, outs, kBlock);
    }
};

// The state of a plug-in whose settings are all moved (the texts are the
// settings in real units).
std::vector<uint8_t> movedState() {
    auto p = openPlugin();
    const char* texts[] = {"MS", "70", "0.2", "-120", "30", "15", "-60", "Focus", "12", "6", "FuMa", "On"};
    for (int32_t i = 0; i < 12; ++i) EXPECT_TRUE(p->setParameterText(i, texts[i]));
    EXPECT_TRUE(p->flushChanges());
    std::vector<uint8_t> data;
    EXPECT_TRUE(p->componentState(data));
    return data;
}

std::vector<float> outputFor(const std::vector<uint8_t>& state) {
    auto p = openPlugin();
    EXPECT_TRUE(p->setComponentState(state).first);
    std::string error;
    EXPECT_TRUE(p->start(48000, kBlock, error)) << error;
    Block b;
    EXPECT_TRUE(b.run(*p));
    std::vector<float> out = b.left;
    out.insert(out.end(), b.right.begin(), b.right.end());
    return out;
}

TEST(Vst3Threads, AStateFromAnotherThreadAppliesWholeBetweenBlocks) {
    std::vector<uint8_t> a;
    {
        auto fresh = openPlugin();
        ASSERT_TRUE(fresh->componentState(a));
    }
    const std::vector<uint8_t> b = movedState();
    ASSERT_NE(a, b);
    const std::vector<float> outA = outputFor(a), outB = outputFor(b);
    ASSERT_NE(outA, outB);

    auto plugin = openPlugin();
    std::string error;
    ASSERT_TRUE(plugin->start(48000, kBlock, error)) << error;
    std::atomic<bool> done{false};
    std::atomic<int> restores{0};
    std::thread restorer([&] {
        for (int i = 0; !done.load(); ++i) {
            plugin->setComponentState(i % 2 ? a : b);
            restores.fetch_add(1);
            std::this_thread::yield();
        }
    });
    int sawA = 0, sawB = 0, mixed = 0;
    Block block;
    // Until both states have been heard many times (or ten seconds).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && (sawA < 50 || sawB < 50 || restores.load() < 5000)) {
        ASSERT_TRUE(block.run(*plugin));
        std::vector<float> out = block.left;
        out.insert(out.end(), block.right.begin(), block.right.end());
        if (out == outA) ++sawA;
        else if (out == outB) ++sawB;
        else ++mixed;
    }
    done.store(true);
    restorer.join();
    EXPECT_EQ(mixed, 0) << "blocks that were neither state's output";
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    EXPECT_GT(restores.load(), 1);
}

}  // namespace

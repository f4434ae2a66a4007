// The plug-in's audio path neither allocates nor locks: processReplacing of
// the loaded module, for every combination of stages, with parameters set
// between blocks, makes no allocator or mutex call at all; nor does the block
// processor on each of its kernel sets (the module runs the widest one).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallCounter.h"
#include "Decoder.h"
#include "PluginLoader.h"
#include "StereoChain.h"

namespace {

constexpr int kMaxBlock = 512;

enum : int { kMode, kWidth, kPattern, kRotate, kTilt, kTumble, kZoom, kZoomMethod, kRearVerb, kHiVerb };

struct Counts {
    long allocations;
    long releases;
    long locks;
};

Counts stopCounting() {
    callcounter::stop();
    return {callcounter::allocations.load(), callcounter::releases.load(), callcounter::locks.load()};
}

class RealtimeSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin->start(48000.0, kMaxBlock));
        effect = plugin.effect();
        for (int c = 0; c < 6; ++c) {
            in[c].assign(kMaxBlock, 0.0f);
            out[c].assign(kMaxBlock, 0.0f);
            for (int i = 0; i < kMaxBlock; ++i) in[c][i] = static_cast<float>((i * (c + 3)) % 97) / 97.0f - 0.5f;
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }

    // processReplacing straight through the record, as a host calls it.
    Counts processCounted(int frames) {
        callcounter::start();
        effect->processReplacing(effect, inputs, outputs, frames);
        return stopCounting();
    }

    brisomel_test::Plugin plugin{brisomel_test::fullPlugin()};
    vsthost::abi::Effect* effect = nullptr;
    std::vector<float> in[6];
    std::vector<float> out[6];
    float* inputs[6];
    float* outputs[6];
};

// The counters do see calls made inside the module and in the C++ library:
// creating and deleting an effect allocates and frees, and a std::mutex locks.
TEST_F(RealtimeSafety, CountersSeeCallsFromInsideTheModule) {
    std::string error;
    vsthost::HostCallback otherHost;
    callcounter::start();
    auto other = vsthost::PluginInstance::create(brisomel_test::moduleAt(brisomel_test::fullPlugin().path), otherHost, error);
    other.reset();
    const Counts made = stopCounting();
    EXPECT_GT(made.allocations, 0);
    EXPECT_GT(made.releases, 0);

    std::mutex mutex;
    callcounter::start();
    mutex.lock();
    mutex.unlock();
    EXPECT_GT(stopCounting().locks, 0);
}

struct Combination {
    int turns;   // bit 0 rotate, 1 tilt, 2 tumble
    int zoom;    // -1 off, else the method 0..3
    int mode;    // 0 XY, 1 MS
    int feeds;   // bit 0 rear, 1 high
};

std::string name(const Combination& c) {
    return "turns " + std::to_string(c.turns) + " zoom " + std::to_string(c.zoom) + " mode " +
           std::to_string(c.mode) + " feeds " + std::to_string(c.feeds);
}

TEST_F(RealtimeSafety, ProcessReplacingNeverAllocatesNorLocks) {
    const float methodValues[] = {0.1f, 0.35f, 0.65f, 0.9f};
    const int blockSizes[] = {1, 7, 64, 129, kMaxBlock};
    int step = 0;
    for (int turns = 0; turns < 8; ++turns)
        for (int zoom = -1; zoom < 4; ++zoom)
            for (int mode = 0; mode < 2; ++mode)
                for (int feeds = 0; feeds < 4; ++feeds) {
                    const Combination c{turns, zoom, mode, feeds};
                    plugin->setParameter(kRotate, (turns & 1) ? 0.3f : 0.5f);
                    plugin->setParameter(kTilt, (turns & 2) ? 0.6f : 0.5f);
                    plugin->setParameter(kTumble, (turns & 4) ? 0.45f : 0.5f);
                    plugin->setParameter(kZoom, zoom >= 0 ? 0.8f : 0.5f);
                    if (zoom >= 0) plugin->setParameter(kZoomMethod, methodValues[zoom]);
                    plugin->setParameter(kMode, mode == 1 ? 0.9f : 0.2f);
                    plugin->setParameter(kRearVerb, (feeds & 1) ? 0.3f : 0.0f);
                    plugin->setParameter(kHiVerb, (feeds & 2) ? 0.1f : 0.0f);
                    for (int frames : blockSizes) {
                        const Counts counts = processCounted(frames);
                        ASSERT_EQ(counts.allocations, 0) << name(c) << ", block of " << frames;
                        ASSERT_EQ(counts.releases, 0) << name(c) << ", block of " << frames;
                        ASSERT_EQ(counts.locks, 0) << name(c) << ", block of " << frames;
                        // A changed value between blocks: the next block
                        // refreshes the chain on the audio path.
                        plugin->setParameter(kWidth, 0.25f + 0.01f * static_cast<float>(++step % 50));
                        plugin->setParameter(kPattern, 0.1f * static_cast<float>(step % 11));
                    }
                }
}

// The block processor alone, on every kernel set and both input scalings:
// refreshing and processing every stage combination (no decoder included),
// through processBlock as the plug-in drives it, makes no allocator or mutex
// call.
class BlockProcessorSafety : public ::testing::TestWithParam<brisomel::KernelInstructions> {};

TEST_P(BlockProcessorSafety, NeverAllocatesNorLocks) {
    if (!brisomel::StereoChain::supports(GetParam())) GTEST_SKIP() << "instruction set not on this processor";
    std::vector<float> channels[4];
    for (int c = 0; c < 4; ++c) {
        channels[c].resize(kMaxBlock);
        for (int i = 0; i < kMaxBlock; ++i) channels[c][i] = static_cast<float>((i * (c + 5)) % 89) / 89.0f - 0.5f;
    }
    const float* in[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
    std::vector<float> left(kMaxBlock), right(kMaxBlock);
    brisomel::StereoChain chain(GetParam());
    Decoder d{};
    d.Width = 45.0;
    d.Pattern = 0.5;
    uint64_t version = 0;
    const int blockSizes[] = {1, 3, 64, 257, kMaxBlock};
    for (int scaled = 0; scaled < 2; ++scaled) {
        chain.setInputScaling(scaled ? brisomel::InputScaling::AmbixW : brisomel::InputScaling::None);
        for (int index = 0; index < 8 * 5 * 3 * 4; ++index) {
            d.Rotate = (index & 1) ? 30.0 + index : 0.0;
            d.Tilt = (index & 2) ? -20.0 : 0.0;
            d.Tumble = (index & 4) ? 15.0 : 0.0;
            const int zoom = (index / 8) % 5;  // 0 off, else method + 1
            d.Zoom = zoom ? 40.0 + index : 0.0;
            d.ZoomMethod = zoom ? zoom - 1 : 0;
            d.Mode = (index / 40) % 3;  // 2: no decoder
            d.RearVerb = (index / 120) & 1 ? 6.0 : 0.0;
            d.HiVerb = (index / 120) & 2 ? 3.0 : 0.0;
            ++version;
            for (int frames : blockSizes) {
                callcounter::start();
                chain.processBlock(
                    in, left.data(), right.data(), frames, [&](int) { return version; },
                    [&]() -> const Decoder& { return d; });
                const Counts counts = stopCounting();
                ASSERT_EQ(counts.allocations, 0) << "combination " << index << ", block of " << frames;
                ASSERT_EQ(counts.releases, 0) << "combination " << index << ", block of " << frames;
                ASSERT_EQ(counts.locks, 0) << "combination " << index << ", block of " << frames;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlockProcessorSafety,
                         ::testing::Values(brisomel::KernelInstructions::Baseline,
                                           brisomel::KernelInstructions::Avx2),
                         [](const auto& param) {
                             return std::string(param.param == brisomel::KernelInstructions::Avx2 ? "Avx2"
                                                                                                  : "Baseline");
                         });

}  // namespace

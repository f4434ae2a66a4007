// Parameters set on one thread while another runs processReplacing: every
// frame comes out as the reference chain gives it for one of the values in
// flight, bit for bit, and once the setter stops the last value holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "ChainCases.h"
#include "PluginLoader.h"

using brisomel_test::bitsOf;
using namespace chaincases;

namespace {

constexpr int kFrames = 256;
constexpr int kRotate = 3;
constexpr int kZoom = 6;

std::vector<float> referenceFor(const Decoder& settings, std::vector<std::vector<float>>& in, bool left) {
    Decoder d = settings;
    const std::vector<float*> channels = brisomel_test::pointers(in);
    std::vector<float> out(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        float l, r;
        referenceFrame(d, Convention::Wxyz, channels.data(), i, l, r);
        out[i] = left ? l : r;
    }
    return out;
}

TEST(CrossThread, EveryFrameIsTheChainForAValueInFlight) {
    brisomel_test::Plugin plugin(brisomel_test::fullPlugin());
    ASSERT_TRUE(plugin->start(48000.0, kFrames));
    vsthost::abi::Effect* effect = plugin.effect();

    Generator g(99);
    std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
    std::vector<std::vector<float>> in(6, std::vector<float>(kFrames));
    for (auto& channel : in)
        for (float& s : channel) s = audio(g.rng());
    std::vector<std::vector<float>> out(6, std::vector<float>(kFrames));
    float* inputs[6];
    float* outputs[6];
    for (int c = 0; c < 6; ++c) {
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }

    // Zoom stays on throughout; Rotate flips between two values.
    const float values[2] = {0.3f, 0.8f};
    effect->setParameter(effect, kZoom, 0.7f);
    std::vector<float> expected[2][2];
    for (int v = 0; v < 2; ++v) {
        Decoder s = brisomel_test::ReferenceModel().decoder();
        applyParameter(s, kZoom, 0.7f);
        applyParameter(s, kRotate, values[v]);
        expected[v][0] = referenceFor(s, in, true);
        expected[v][1] = referenceFor(s, in, false);
    }
    effect->setParameter(effect, kRotate, values[0]);

    std::atomic<bool> stop{false};
    std::atomic<long> sets{0};
    std::thread setter([&] {
        while (!stop.load()) {
            effect->setParameter(effect, kRotate, values[sets.load() & 1]);
            sets.fetch_add(1);
        }
    });

    long mismatches = 0;
    // Until the setter has made plenty of changes during processing (and at
    // least a few thousand blocks), within a few seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    long setsWhileProcessing = 0;
    for (int block = 0; block < 3000 || (setsWhileProcessing < 20000 && std::chrono::steady_clock::now() < deadline);
         ++block) {
        const long before = sets.load();
        effect->processReplacing(effect, inputs, outputs, kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const uint32_t l = bitsOf(out[0][i]);
            const uint32_t r = bitsOf(out[1][i]);
            bool matched = false;
            for (int v = 0; v < 2; ++v) {
                if (l == bitsOf(expected[v][0][i]) && r == bitsOf(expected[v][1][i])) {
                    matched = true;
                    break;
                }
            }
            if (!matched) ++mismatches;
        }
        setsWhileProcessing += sets.load() - before;
    }
    stop.store(true);
    setter.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(setsWhileProcessing, 0);

    // With the setter gone, the last value holds for every frame.
    effect->setParameter(effect, kRotate, values[1]);
    effect->processReplacing(effect, inputs, outputs, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(bitsOf(out[0][i]), bitsOf(expected[1][0][i])) << "frame " << i;
        ASSERT_EQ(bitsOf(out[1][i]), bitsOf(expected[1][1][i])) << "frame " << i;
    }
}

}  // namespace

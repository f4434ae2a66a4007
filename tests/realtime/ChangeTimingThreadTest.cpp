// A setting changed on another thread while the block processor runs a long
// call: the audio thread hands over to the setter right after one of its
// version reads and waits until the change is made, so the change lands at a
// known frame of the call.  The frames before it run with the old settings,
// and from at most the stated bound of frames after it the new ones, bit for
// bit as the reference chain gives them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ChainCases.h"
#include "StereoChain.h"

using brisomel::KernelInstructions;
using brisomel::StereoChain;
using namespace chaincases;

namespace {

// The bound the README states.
constexpr int kStatedBound = 256;

class ChangeOnAnotherThread : public ::testing::TestWithParam<std::tuple<int, KernelInstructions>> {};

TEST_P(ChangeOnAnotherThread, AppliesWithinTheBound) {
    const int handOverAt = std::get<0>(GetParam());  // the first read at or after this frame hands over
    const KernelInstructions set = std::get<1>(GetParam());
    if (!StereoChain::supports(set)) GTEST_SKIP() << "instruction set not on this processor";
    const int frames = 4096;
    Generator g(31 + static_cast<uint64_t>(handOverAt));
    Block block(frames);
    block.fill(g);

    // The two settings, made before either thread runs and never written
    // again; the crossing is `chosen` and `version`, as in the plug-in.
    const Decoder fresh = brisomel_test::ReferenceModel().decoder();
    Decoder settings[2] = {fresh, fresh};
    settings[0].Rotate = 30.0;
    settings[0].Zoom = 40.0;
    settings[1].Rotate = -75.0;
    settings[1].Zoom = 40.0;
    settings[1].HiVerb = 6.0;
    std::atomic<int> chosen{0};
    std::atomic<uint32_t> version{0};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};

    std::thread setter([&] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        chosen.store(1, std::memory_order_relaxed);
        version.fetch_add(1, std::memory_order_release);
        done.store(true, std::memory_order_release);
    });

    StereoChain chain(set);
    std::vector<float> left(frames), right(frames);
    int handedOverAfterFrame = -1;
    chain.processBlock(
        block.pointers(), left.data(), right.data(), frames,
        [&](int i) {
            const uint32_t v = version.load(std::memory_order_acquire);
            if (handedOverAfterFrame < 0 && i >= handOverAt) {
                handedOverAfterFrame = i;
                go.store(true, std::memory_order_release);
                while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
            }
            return v;
        },
        [&]() -> const Decoder& { return settings[chosen.load(std::memory_order_relaxed)]; });
    if (!go.load()) go.store(true);  // never handed over: let the setter finish
    setter.join();
    ASSERT_GE(handedOverAfterFrame, 0) << "no version read at or after frame " << handOverAt;

    // The change was made right after the read for frame handedOverAfterFrame
    // (so that frame itself may already run with it).
    std::vector<float> expected[2][2];
    for (int s = 0; s < 2; ++s) {
        Decoder d{};
        copySettings(settings[s], d);
        expected[s][0].resize(frames);
        expected[s][1].resize(frames);
        for (int i = 0; i < frames; ++i) referenceFrame(d, Convention::Wxyz, block.pointers(), i, expected[s][0][i], expected[s][1][i]);
    }
    // Any NaN matches any NaN (the operand order picks which one comes out).
    auto runsWith = [&](int s, int i) {
        return brisomel_test::sameSample(expected[s][0][i], left[i]) && brisomel_test::sameSample(expected[s][1][i], right[i]);
    };
    // The first frame the old settings do not give (some inputs, zeros for
    // one, give the same output under both).
    int first = handedOverAfterFrame;
    while (first < frames && runsWith(0, first)) ++first;
    EXPECT_LE(first - handedOverAfterFrame, kStatedBound) << "the change made at frame " << handedOverAfterFrame
                                                          << " applies from frame " << first;
    for (int i = 0; i < first; ++i) ASSERT_TRUE(runsWith(0, i)) << "frame " << i << " before the change";
    for (int i = first; i < frames; ++i) ASSERT_TRUE(runsWith(1, i)) << "frame " << i << " after the change";
}

INSTANTIATE_TEST_SUITE_P(HandOver, ChangeOnAnotherThread,
                         ::testing::Combine(::testing::Values(0, 1, 100, 256, 1000, 3000),
                                            ::testing::Values(KernelInstructions::Baseline, KernelInstructions::Avx2)),
                         [](const auto& param) {
                             return std::string(std::get<1>(param.param) == KernelInstructions::Avx2 ? "Avx2"
                                                                                                    : "Baseline") +
                                    "_frame" + std::to_string(std::get<0>(param.param));
                         });

}  // namespace

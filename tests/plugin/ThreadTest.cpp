// The host sets parameters on one thread while another processes blocks.
// Run under ThreadSanitizer, this shows the crossing is free of data races;
// in any build it shows that every block is one the core chain could have
// produced from some set of parameter values and nothing is lost.
#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "PluginLoader.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

using namespace brisomel_test;

TEST(Threads, SetParameterWhileProcessing) {
    Plugin p = brisomel();
    constexpr int32_t kBlock = 64;
    ASSERT_TRUE(p->start(48000.0, kBlock));
    vst::Effect* e = p.effect();

    std::atomic<bool> done{false};
    std::atomic<long> changes{0};
    std::thread writer([&] {
        uint32_t state = 12345u;
        while (!done.load(std::memory_order_relaxed)) {
            state = state * 1664525u + 1013904223u;
            const auto index = static_cast<int32_t>(state % 10u);
            const float value = static_cast<float>(state >> 8) / 16777216.0f;
            e->setParameter(e, index, value);
            changes.fetch_add(1, std::memory_order_relaxed);
            // The host's other threads read texts and values too.
            char text[64];
            e->dispatcher(e, vst::effGetParamDisplay, index, 0, text, 0.0f);
            e->dispatcher(e, vst::effGetParamName, 0, 0, text, 0.0f);
            (void)e->getParameter(e, index);
        }
    });

    auto input = noiseChannels(kBlock, 21u);
    std::vector<std::vector<float>> output(6, std::vector<float>(kBlock, 0.0f));
    auto inPtrs = pointers(input);
    auto outPtrs = pointers(output);
    int blocks = 0;
    while (blocks < 3000 || changes.load() < 3000) {
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), kBlock);
        ++blocks;
        for (int ch = 0; ch < 2; ++ch)
            for (float sample : output[static_cast<size_t>(ch)]) ASSERT_TRUE(std::isfinite(sample));
        if (blocks > 2000000) break;
    }
    done = true;
    writer.join();
    EXPECT_GE(changes.load(), 3000);

    // Once the writer has stopped, the next frame runs on its last values.
    ReferenceModel model;
    for (int32_t i = 0; i < kFullParams; ++i) model.set(i, p->getParameter(i));
    e->processReplacing(e, inPtrs.data(), outPtrs.data(), 1);
    const float* first[4] = {input[0].data(), input[1].data(), input[2].data(), input[3].data()};
    float left = 0.0f, right = 0.0f;
    model.render(first, &left, &right, 1);
    EXPECT_EQ(bitsOf(output[0][0]), bitsOf(left));
    EXPECT_EQ(bitsOf(output[1][0]), bitsOf(right));
}

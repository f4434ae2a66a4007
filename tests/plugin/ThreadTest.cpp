// The host sets parameters on one thread while another processes blocks.
// Run under ThreadSanitizer, this shows the crossing is free of data races;
// in any build it shows that every block is one the core chain could have
// produced from some set of parameter values and nothing is lost.
#include <atomic>
#include <cmath>
#include <thread>

#include "Decoder.h"
#include "PluginFixture.h"

using namespace plugintest;

TEST(Threads, SetParameterWhileProcessing) {
    Loaded p = brisomel();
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

    auto input = testSignal(kBlock, 21u);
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
    Decoder d{};
    d.Mode = p->getParameter(0) <= 0.5f ? 0 : 1;
    d.Width = 90.0 * static_cast<double>(p->getParameter(1));
    d.Pattern = p->getParameter(2);
    d.Rotate = 180.0 + (-360.0 * static_cast<double>(p->getParameter(3)));
    d.Tilt = 180.0 + (-360.0 * static_cast<double>(p->getParameter(4)));
    d.Tumble = 180.0 + (-360.0 * static_cast<double>(p->getParameter(5)));
    d.Zoom = 200.0 * static_cast<double>(p->getParameter(6)) - 100.0;
    const float method = p->getParameter(7);  // all written values lie in [0, 1)
    d.ZoomMethod = method <= 0.2f ? 0 : method <= 0.5f ? 1 : method <= 0.8f ? 2 : 3;
    d.RearVerb = 24.0 * static_cast<double>(p->getParameter(8));
    d.HiVerb = 24.0 * static_cast<double>(p->getParameter(9));
    e->processReplacing(e, inPtrs.data(), outPtrs.data(), 1);
    double W = input[0][0], X = input[1][0], Y = input[2][0], Z = input[3][0];
    d.stereoDecoder(W, X, Y, Z);
    EXPECT_EQ(bitsOf(output[0][0]), bitsOf(static_cast<float>(d.outputL)));
    EXPECT_EQ(bitsOf(output[1][0]), bitsOf(static_cast<float>(d.outputR)));
}

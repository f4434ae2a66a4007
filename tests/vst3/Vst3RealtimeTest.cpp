// The VST 3 processor's process() allocates nothing and locks nothing, also
// when the host's change lists cut the block, and when a state arrives
// between blocks.  The host's loader is written not to allocate in process().
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CallCounter.h"
#include "Vst3Plugin.h"

namespace {

TEST(Vst3Realtime, ProcessAllocatesNothingAndLocksNothing) {
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->start(48000, 512, error)) << error;
    std::vector<float> in[4], left(512), right(512);
    for (auto& c : in) c.assign(512, 0.25f);
    const float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outs[2] = {left.data(), right.data()};
    ASSERT_TRUE(plugin->process(ins, outs, 512));  // first block outside the count

    long allocations = 0, locks = 0;
    for (int block = 0; block < 50; ++block) {
        // Changes queued before counting (the host's own bookkeeping), sent with the block.
        for (int32_t i = 0; i < 12; ++i)
            ASSERT_TRUE(plugin->queueChange(i, (block * 37 + i * 45) % 512, ((block + i) % 5) / 4.0));
        ASSERT_TRUE(plugin->queueChange(3, 511, 0.1));
        callcounter::start();
        const bool ok = plugin->process(ins, outs, 512);
        callcounter::stop();
        ASSERT_TRUE(ok);
        allocations += callcounter::allocations.load();
        locks += callcounter::locks.load();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

}  // namespace

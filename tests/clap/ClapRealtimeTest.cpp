// The CLAP build's process allocates nothing and takes no lock: blocks of
// several sizes, with value events for every parameter inside them, with and
// without an input buffer.  Counted process-wide by the call counter, which
// sees the module's calls because this executable exports it.
#include <cmath>
#include <string>

#include "CallCounter.h"
#include "ClapTestSupport.h"

using namespace clap_test;

namespace {

TEST(ClapRealtime, ProcessNeverAllocatesNorLocks) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 1024, error)) << error;
    const Signal in(1024, 2);
    std::vector<float> left(1024), right(1024);
    const float* inputs[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(),
                              in.channels[3].data()};
    float* outputs[2] = {left.data(), right.data()};

    // The counter sees what it should: the loader's own queueing allocates.
    callcounter::start();
    std::string grow(1000, 'x');
    callcounter::stop();
    ASSERT_GT(callcounter::allocations.load(), 0);

    int step = 0;
    for (const uint32_t frames : {1u, 7u, 64u, 129u, 512u, 1024u}) {
        for (const bool withInput : {true, false}) {
            // A value for every parameter somewhere in the block.
            for (uint32_t id = 0; id < kParamCount; ++id) {
                const claphost::ParamDesc& p = plugin->params()[plugin->indexOf(id)];
                const double v = p.min + (p.max - p.min) * ((step++ % 7) / 6.0);
                plugin->queueValue(plugin->indexOf(id), (p.flags & clapwire::kStepped) ? std::round(v) : v,
                                   (id * 37u) % frames);
            }
            callcounter::start();
            const bool ok = plugin->process(withInput ? inputs : nullptr, outputs, frames);
            callcounter::stop();
            ASSERT_TRUE(ok);
            EXPECT_EQ(callcounter::allocations.load(), 0) << frames << " frames";
            EXPECT_EQ(callcounter::releases.load(), 0) << frames << " frames";
            EXPECT_EQ(callcounter::locks.load(), 0) << frames << " frames";
        }
    }
}

}  // namespace

// run() of the loaded module allocates nothing and locks nothing, whatever
// the controls do between blocks: the call counter sees every allocator and
// mutex call of the process, the module's included.
#include <mutex>
#include <string>
#include <vector>

#include "CallCounter.h"
#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;

const std::string kBundle = std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2/";
constexpr uint32_t kBlock = 512;

struct Counts {
    long allocations, releases, locks;
};

Counts stopCounting() {
    callcounter::stop();
    return {callcounter::allocations.load(), callcounter::releases.load(), callcounter::locks.load()};
}

class Lv2Realtime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module.descriptor(), nullptr) << module.error();
        plugin = std::make_unique<Instance>(module.descriptor(), kBundle);
        ASSERT_TRUE(*plugin);
        const std::vector<float> input = testSignal(kBlock, 2u);
        for (int ch = 0; ch < 4; ++ch) {
            channels[ch].resize(kBlock);
            for (size_t i = 0; i < kBlock; ++i) channels[ch][i] = input[4 * i + ch];
            plugin->connect(kIn1 + static_cast<uint32_t>(ch), channels[ch].data());
        }
        left.resize(kBlock);
        right.resize(kBlock);
        plugin->connect(kLeft, left.data());
        plugin->connect(kRight, right.data());
        plugin->activate();
    }

    Module module{BRISOMEL_LV2_MODULE};
    std::unique_ptr<Instance> plugin;
    std::vector<float> channels[4], left, right;
};

// The counters do see calls made inside the module and in the C++ library.
TEST_F(Lv2Realtime, CountersSeeCallsFromInsideTheModule) {
    callcounter::start();
    { Instance other(module.descriptor(), kBundle); }
    const Counts made = stopCounting();
    EXPECT_GT(made.allocations, 0);
    EXPECT_GT(made.releases, 0);
    std::mutex mutex;
    callcounter::start();
    { std::lock_guard<std::mutex> hold(mutex); }
    EXPECT_GT(stopCounting().locks, 0);
}

TEST_F(Lv2Realtime, RunNeitherAllocatesNorLocks) {
    // Every stage on and off, every choice, values out of range and NaN,
    // both conventions, and blocks of odd sizes.
    const std::vector<std::vector<Control>> steps = {
        {},
        {{"rotate", 30}, {"tilt", -20}, {"tumble", 10}},
        {{"zoom", 50}, {"zoom_method", 0}},
        {{"zoom_method", 1}},
        {{"zoom_method", 2}, {"mode", 1}, {"rear_feed", 6}, {"high_feed", 3}},
        {{"zoom_method", 3}, {"input_convention", 1}},
        {{"width", 400}, {"rotate", std::nanf("")}, {"mode", std::nanf("")}, {"zoom_method", 9}},
        {{"rotate", 0}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0}, {"rear_feed", 0}, {"high_feed", 0}},
        {{"input_convention", 0}, {"mode", 0}},
    };
    const uint32_t sizes[] = {kBlock, 1, 17, 0, 256};
    callcounter::start();
    for (int round = 0; round < 3; ++round)
        for (const auto& step : steps) {
            for (const Control& c : step) plugin->set(c.symbol, c.value);
            for (uint32_t n : sizes) plugin->run(n);
        }
    const Counts counts = stopCounting();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
}

}  // namespace

// The built plug-in, loaded as a host loads it, against the core's reference
// chain: random parameter changes between blocks of random sizes, separate and
// in-place buffers, every output frame compared bit for bit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChainCases.h"
#include "PluginHost.h"

using namespace chaincases;

namespace {

// Both the block size announced to the plug-in and the length of every buffer, so no block may
// exceed it.
constexpr int kMaxBlock = 1024;

// A constructor cannot use the fatal assertions, so a failure is left in problem and instance
// stays null. Tests check problem before touching instance.
struct LoadedPlugin {
    LoadedPlugin() {
        std::string error;
        module = vsthost::PluginModule::load(BRISOMEL_MODULE, error);
        if (!module) {
            problem = "load: " + error;
            return;
        }
        instance = vsthost::PluginInstance::create(*module, host, error);
        if (!instance) {
            problem = "create: " + error;
            return;
        }
        instance->start(48000.0, kMaxBlock);
    }
    // Members are destroyed in reverse order, so the instance goes before the host callback and
    // the module whose code it runs. Keep this order.
    std::unique_ptr<vsthost::PluginModule> module;
    vsthost::HostCallback host;
    std::unique_ptr<vsthost::PluginInstance> instance;
    std::string problem;
};

// Comparing bits tells 0.0 from -0.0, which == would treat as equal.
bool sameSample(float expected, float actual) {
    if (expected != expected) return actual != actual;  // which NaN is the operand order's choice
    return floatBits(expected) == floatBits(actual);
}

// The parameter seeds the generator, so a failing case can be replayed by its seed.
class ModuleAgainstChain : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ModuleAgainstChain, EveryFrameMatchesTheReferenceChain) {
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.problem.empty()) << plugin.problem;
    Generator g(GetParam());
    // Lives through all the blocks, so changes pile up here just as they do in the plug-in.
    Decoder reference = startSettings();

    std::vector<std::vector<float>> in(6, std::vector<float>(kMaxBlock));
    std::vector<std::vector<float>> out(6, std::vector<float>(kMaxBlock));
    const int blockSizes[] = {1, 2, 3, 17, 64, 65, 128, 257, 512, 1000, kMaxBlock};
    for (int block = 0; block < 300; ++block) {
        // Between blocks: none, one or several parameters, mirrored into the
        // reference through the plug-in's mapping.
        const int changes = g.chance(20) ? 0 : 1 + g.below(4);
        // One index may be drawn twice. Both sides take the values in the same order, so the last
        // one wins in both.
        for (int c = 0; c < changes; ++c) {
            const int index = g.below(10);
            const float value = g.normalised();
            plugin.instance->setParameter(index, value);
            applyParameter(reference, index, value);
        }
        // The 11 passed to below must match the number of entries in blockSizes.
        const int n = g.chance(30) ? blockSizes[g.below(11)] : 1 + g.below(kMaxBlock);
        for (auto& channel : in)
            for (int i = 0; i < n; ++i) channel[i] = g.sample();
        // Taken before processing, because an in-place run overwrites the input that the reference
        // still has to read.
        const std::vector<std::vector<float>> original = in;

        const bool inPlace = g.chance(30);
        float* inputs[6];
        float* outputs[6];
        for (int c = 0; c < 6; ++c) {
            inputs[c] = in[c].data();
            outputs[c] = inPlace ? in[c].data() : out[c].data();
        }
        ASSERT_TRUE(plugin.instance->processReplacing(inputs, outputs, n));

        // Only outputs 0 and 1 are compared, the stereo pair that the reference yields.
        for (int i = 0; i < n; ++i) {
            float left, right;
            referenceFrame(reference, original, i, left, right);
            ASSERT_TRUE(sameSample(left, outputs[0][i]) && sameSample(right, outputs[1][i]))
                << "block " << block << " frame " << i << " of " << n << (inPlace ? " in place" : "")
                << ": expected " << left << " " << right << ", got " << outputs[0][i] << " " << outputs[1][i]
                << "\n  settings: " << describe(reference);
        }
    }
}

// The end of the range is excluded, so the seeds are 1 to 10, each running 300 blocks.
INSTANTIATE_TEST_SUITE_P(Seeds, ModuleAgainstChain, ::testing::Range<uint64_t>(1, 11));

}  // namespace

// Processing: odd and changing block sizes, in-place and separate buffers,
// silence, full scale, NaN, infinities, subnormals and huge values, rate and
// block-size changes between blocks and blocks longer than announced.  The
// full plug-in must match the core's chain bit for bit (NaN equal to NaN)
// and leave outputs 2 to 5 alone; the reduced one passes its inputs through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

// Parameter settings that switch on different stages of the chain.
struct ParameterSet {
    const char* name;
    std::map<int32_t, float> values;
};

const std::vector<ParameterSet>& parameterSets() {
    static const std::vector<ParameterSet> sets = {
        {"Defaults", {}},
        {"EveryStageMSPress", {{0, 0.7f}, {1, 0.3f}, {2, 0.2f}, {3, 0.3f}, {4, 0.6f}, {5, 0.8f}, {6, 0.9f}, {7, 0.45f}, {8, 0.5f}, {9, 0.25f}}},
        {"XYDominanceRotated", {{0, 0.1f}, {3, 0.75f}, {6, 0.2f}, {7, 0.1f}, {2, 0.9f}}},
        {"PushBackFeeds", {{6, 0.05f}, {7, 0.7f}, {8, 1.0f}, {9, 1.0f}, {4, 0.0f}}},
        {"FocusFront", {{6, 1.0f}, {7, 0.9f}, {5, 1.0f}, {1, 1.0f}}},
    };
    return sets;
}

void apply(const ParameterSet& set, Plugin& plugin, ReferenceModel& model) {
    for (const auto& entry : set.values) {
        plugin.setParameter(entry.first, entry.second);
        model.set(entry.first, entry.second);
    }
}

// ------------------------------------------------------------ block sizes

using BlockCase = std::tuple<PluginKind, int32_t, bool>;
class BlockSizes : public ::testing::TestWithParam<BlockCase> {};

// One block of the given size into guarded buffers, for every parameter set:
// nothing written past the frame count, and nothing at all for 0 frames.
TEST_P(BlockSizes, OneBlockMatchesAndStaysInside) {
    const PluginKind kind = std::get<0>(GetParam());
    const int32_t frames = std::get<1>(GetParam());
    const bool inPlace = std::get<2>(GetParam());
    for (const auto& set : parameterSets()) {
        Plugin plugin(kind);
        plugin.instance().start(44100.0, frames > 0 ? frames : 1);
        ReferenceModel model;
        apply(set, plugin, model);

        ChannelSet input(frames);
        fillSignal(input, Signal::Noise, static_cast<uint32_t>(frames) + 11);
        ChannelSet io = input;  // the buffers handed to the plug-in
        ChannelSet out(frames);
        float** outputs = inPlace ? io.pointers() : out.pointers();
        plugin.process(io.pointers(), outputs, frames);

        const ChannelSet& result = inPlace ? io : out;
        EXPECT_TRUE(result.guardsIntact()) << set.name << ": wrote past " << frames << " frames";
        std::vector<std::vector<float>> channels(kChannels);
        for (int c = 0; c < kChannels; ++c)
            channels[c].assign(result.channel(c), result.channel(c) + frames);
        EXPECT_EQ(checkAgainstModel(kind, model, input, channels, inPlace), "") << set.name;
        if (!inPlace) {
            for (int c = 0; c < kChannels; ++c) {
                EXPECT_EQ(firstDifference(io.channel(c), input.channel(c), static_cast<std::size_t>(frames)), -1)
                    << set.name << ": input " << c << " changed";
            }
        }
        if (frames == 0 && !inPlace) {
            for (int c = 0; c < kChannels; ++c) {
                EXPECT_TRUE(out.channelIsCanary(c)) << "0 frames wrote output " << c;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, BlockSizes,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()),
                                            ::testing::Values(0, 1, 2, 3, 17, 64, 511, 4096),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BlockCase>& param) {
                             return kindName(std::get<0>(param.param)) + "_" + std::to_string(std::get<1>(param.param)) +
                                    (std::get<2>(param.param) ? "_InPlace" : "_Separate");
                         });

// ------------------------------------------------------------ streams

class Streams : public ::testing::TestWithParam<PluginKind> {};

// A long stream cut into blocks whose size changes every time, with a
// parameter moved at many block boundaries: the same as the chain run over
// the whole stream at once.
TEST_P(Streams, ChangingBlockSizesAndAutomation) {
    const PluginKind kind = GetParam();
    const std::vector<int32_t> sizes = {1, 4096, 0, 3, 511, 17, 2, 64, 1000, 5, 0, 0, 777, 128};
    for (bool inPlace : {false, true}) {
        Plugin plugin(kind);
        plugin.instance().start(48000.0, 4096);
        ReferenceModel model;
        Random random(inPlace ? 5 : 6);
        ChannelSet input(30000);
        fillSignal(input, Signal::Noise, 21);

        std::vector<std::vector<float>> io(kChannels), out(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            io[c].assign(input.channel(c), input.channel(c) + input.frames());
            out[c].assign(static_cast<std::size_t>(input.frames()), canary());
        }
        std::vector<std::vector<float>> expected(2, std::vector<float>(static_cast<std::size_t>(input.frames())));
        int32_t done = 0;
        for (std::size_t b = 0; done < input.frames(); ++b) {
            if (b % 3 == 0) {
                const int32_t index = random.below(kFullParams);
                const float value = random.unit();
                plugin.setParameter(index, value);
                model.set(index, value);
            }
            const int32_t n = std::min(sizes[b % sizes.size()], input.frames() - done);
            float* inPtr[kChannels];
            float* outPtr[kChannels];
            for (int c = 0; c < kChannels; ++c) {
                inPtr[c] = io[c].data() + done;
                outPtr[c] = inPlace ? inPtr[c] : out[c].data() + done;
            }
            plugin.process(inPtr, outPtr, n);
            const float* ref[4] = {input.channel(0) + done, input.channel(1) + done, input.channel(2) + done,
                                   input.channel(3) + done};
            model.render(ref, expected[0].data() + done, expected[1].data() + done, n);
            done += n;
        }
        const auto& result = inPlace ? io : out;
        std::string why;
        if (kind.full) {
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(firstDifference(result[c].data(), expected[c].data(), expected[c].size(), &why), -1)
                    << (inPlace ? "in place" : "separate") << ", output " << c << ": " << why;
        } else {
            for (int c = 0; c < kChannels; ++c)
                EXPECT_EQ(firstDifference(result[c].data(), input.channel(c), expected[0].size(), &why), -1)
                    << (inPlace ? "in place" : "separate") << ", channel " << c << ": " << why;
        }
    }
}

// Rate and block-size changes between blocks, with and without the suspend
// and resume a host is supposed to wrap them in: the output does not depend
// on either, so it stays the chain's.
TEST_P(Streams, RateAndBlockSizeChangesBetweenBlocks) {
    const PluginKind kind = GetParam();
    const float rates[] = {44100.0f, 96000.0f, 8000.0f, 192000.0f, 0.0f, -48000.0f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 22050.0f};
    const intptr_t blockSizes[] = {512, 1, 4096, 0, -64, 1 << 30, 64, 3, 17};
    Plugin plugin(kind);
    plugin.instance().start(44100.0, 512);
    ReferenceModel model;
    apply(parameterSets()[1], plugin, model);
    ChannelSet input(512);
    fillSignal(input, Signal::Noise, 4);
    for (int round = 0; round < 18; ++round) {
        const bool wrapped = round % 2 == 0;
        if (wrapped) plugin.dispatch(abi::effMainsChanged, 0, 0);
        plugin.dispatch(abi::effSetSampleRate, 0, 0, nullptr, rates[round % 9]);
        plugin.dispatch(abi::effSetBlockSize, 0, blockSizes[(round + 4) % 9]);
        if (wrapped) plugin.dispatch(abi::effMainsChanged, 0, 1);
        auto out = renderThrough(plugin, input, {512}, round % 3 == 0);
        EXPECT_EQ(checkAgainstModel(kind, model, input, out, round % 3 == 0), "") << "round " << round;
    }
}

// Hosts have been seen to pass more frames than they announced: the block
// is processed whole, as the plug-in reads no block size.
TEST_P(Streams, MoreFramesThanAnnounced) {
    const PluginKind kind = GetParam();
    for (int32_t frames : {65, 4096, 65536}) {
        Plugin plugin(kind);
        plugin.instance().start(44100.0, 64);
        ReferenceModel model;
        apply(parameterSets()[2], plugin, model);
        ChannelSet input(frames);
        fillSignal(input, Signal::Mixed, static_cast<uint32_t>(frames));
        auto out = renderThrough(plugin, input, {frames}, false);
        EXPECT_EQ(checkAgainstModel(kind, model, input, out, false), "") << frames << " frames announced as 64";
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, Streams, ::testing::ValuesIn(bothPlugins()),
                         [](const ::testing::TestParamInfo<PluginKind>& param) { return kindName(param.param); });

// ------------------------------------------------------------ awkward inputs

using InputCase = std::tuple<PluginKind, Signal>;
class AwkwardInputs : public ::testing::TestWithParam<InputCase> {};

// Every parameter set, separate and in place: NaN in gives NaN out exactly
// where the chain gives it, and every other sample is the chain's too.
TEST_P(AwkwardInputs, MatchTheChain) {
    const PluginKind kind = std::get<0>(GetParam());
    const Signal signal = std::get<1>(GetParam());
    for (const auto& set : parameterSets()) {
        for (bool inPlace : {false, true}) {
            Plugin plugin(kind);
            plugin.instance().start(44100.0, 512);
            ReferenceModel model;
            apply(set, plugin, model);
            ChannelSet input(1024);
            fillSignal(input, signal, 99);
            auto out = renderThrough(plugin, input, {512, 511, 1}, inPlace);
            EXPECT_EQ(checkAgainstModel(kind, model, input, out, inPlace), "")
                << set.name << (inPlace ? ", in place" : ", separate");
            if (kind.full && signal == Signal::NaN) {
                // The chain itself must give NaN here, or the case tests nothing.
                auto expected = renderReference(model, input, {1024});
                bool anyNaN = false;
                for (float v : expected[0]) anyNaN = anyNaN || std::isnan(v);
                EXPECT_TRUE(anyNaN) << set.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, AwkwardInputs,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::ValuesIn(allSignals())),
                         [](const ::testing::TestParamInfo<InputCase>& param) {
                             return kindName(std::get<0>(param.param)) + "_" + signalName(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace validation

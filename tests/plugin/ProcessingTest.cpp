// The modules' audio through processReplacing, as a host calls it, against
// the core's own chain Decoder::stereoDecoder run on the same widened inputs
// and rounded to float (the reference model): bit for bit on outputs 0 and
// 1, NaN equal to NaN, outputs 2 to 5 never written, the inputs only read,
// nothing written past the frame count.  BrisomelPlain passes every input
// through.  One table of settings, one of blocks (sizes, announced sizes,
// signals, separate or in-place buffers) and one of automation schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceModel.h"
#include "RenderCheck.h"
#include "TestSignal.h"

using namespace brisomel_test;

namespace {

using Values = std::vector<std::pair<int32_t, float>>;

// All ten values, in parameter order.
Values allTen(const float (&v)[kFullParams]) {
    Values values;
    for (int32_t i = 0; i < kFullParams; ++i) values.emplace_back(i, v[i]);
    return values;
}

// Parameter settings that switch on different stages of the chain; the
// parameters not named keep a fresh instance's values.
struct Setting {
    const char* name;
    Values values;
};

const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = {
        {"Defaults", {}},
        {"Dominance", allTen({0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.1f, 0.0f, 0.0f})},
        {"Press", allTen({0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.3f, 0.0f, 0.0f})},
        {"Push", allTen({0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.6f, 0.0f, 0.0f})},
        {"Focus", allTen({0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.95f, 0.9f, 0.0f, 0.0f})},
        {"FocusBackwards", allTen({0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 1.0f, 0.0f, 0.0f})},
        {"XYFeeds", allTen({0.0f, 0.7f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f, 0.6f})},
        {"MSFeeds", allTen({1.0f, 0.3f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.1f, 0.9f})},
        {"AllTurns", allTen({0.0f, 0.5f, 0.4f, 0.1f, 0.7f, 0.35f, 0.5f, 0.0f, 0.0f, 0.0f})},
        {"Everything", allTen({1.0f, 0.6f, 0.1f, 0.9f, 0.2f, 0.65f, 0.3f, 0.85f, 0.5f, 0.25f})},
        {"OutsideRange", allTen({0.0f, 1.5f, -0.5f, 2.0f, -1.0f, 0.5f, 1.2f, 0.6f, 0.0f, 0.0f})},
        {"EveryStageMSPress",
         {{0, 0.7f}, {1, 0.3f}, {2, 0.2f}, {3, 0.3f}, {4, 0.6f}, {5, 0.8f}, {6, 0.9f}, {7, 0.45f}, {8, 0.5f}, {9, 0.25f}}},
        {"XYDominanceRotated", {{0, 0.1f}, {3, 0.75f}, {6, 0.2f}, {7, 0.1f}, {2, 0.9f}}},
        {"PushBackFeeds", {{6, 0.05f}, {7, 0.7f}, {8, 1.0f}, {9, 1.0f}, {4, 0.0f}}},
        {"FocusFront", {{6, 1.0f}, {7, 0.9f}, {5, 1.0f}, {1, 1.0f}}},
    };
    return table;
}

const Setting& settingNamed(const std::string& name) {
    for (const Setting& s : settings())
        if (name == s.name) return s;
    ADD_FAILURE() << "no setting " << name;
    return settings().front();
}

void apply(const Values& values, Plugin& plugin, ReferenceModel& model) {
    for (const auto& [index, value] : values) {
        plugin.setParameter(index, value);
        model.set(index, value);
    }
}

// ------------------------------------------------------------ blocks

struct BlockCase {
    std::string name;
    Signal signal;
    int32_t frames;               // the whole stream
    std::vector<int32_t> blocks;  // block sizes, cycled
    int32_t announced;            // the block size the host announces
};

std::vector<BlockCase> blockCases() {
    std::vector<BlockCase> cases;
    // One block of each size, announced as it is.
    for (int32_t frames : {0, 1, 2, 3, 7, 17, 64, 511, 4096})
        cases.push_back({"OneBlockOf" + std::to_string(frames), Signal::Noise, frames, {frames}, frames > 0 ? frames : 1});
    // Hosts have been seen to pass more frames than they announced: the
    // block is processed whole, as the plug-in reads no block size.
    cases.push_back({"ThreeThousandAnnouncedAs32", Signal::Noise, 3000, {3000}, 32});
    for (int32_t frames : {65, 4096, 65536})
        cases.push_back({std::to_string(frames) + "AnnouncedAs64", Signal::Mixed, frames, {frames}, 64});
    // Every kind of input, in blocks of 512, 511 and 1.
    for (Signal signal : allSignals())
        cases.push_back({signalName(signal) + "InThreeBlocks", signal, 1024, {512, 511, 1}, 512});
    return cases;
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

using BlockParam = std::tuple<PluginKind, BlockCase, bool>;
class Blocks : public ::testing::TestWithParam<BlockParam> {};

TEST_P(Blocks, EverySettingMatchesTheChain) {
    const auto& [kind, c, inPlace] = GetParam();
    ChannelSet input(c.frames);
    fillSignal(input, c.signal, static_cast<uint32_t>(c.frames) * 7u + 11u);
    for (const Setting& setting : settings()) {
        SCOPED_TRACE(setting.name);
        Plugin plugin(kind);
        ASSERT_TRUE(plugin->start(44100.0, c.announced));
        ReferenceModel model;
        apply(setting.values, plugin, model);

        ChannelSet io = input;  // the buffers handed to the plug-in
        ChannelSet out(c.frames);
        int32_t done = 0;
        for (std::size_t b = 0; done < c.frames; ++b) {
            const int32_t n = std::min(c.blocks[b % c.blocks.size()], c.frames - done);
            float* inPtr[kChannels];
            float* outPtr[kChannels];
            for (int ch = 0; ch < kChannels; ++ch) {
                inPtr[ch] = io.channel(ch) + done;
                outPtr[ch] = inPlace ? inPtr[ch] : out.channel(ch) + done;
            }
            plugin.process(inPtr, outPtr, n);
            done += n;
        }
        if (c.frames == 0) plugin.process(io.pointers(), inPlace ? io.pointers() : out.pointers(), 0);

        const ChannelSet& result = inPlace ? io : out;
        EXPECT_TRUE(result.guardsIntact()) << "wrote past " << c.frames << " frames";
        EXPECT_EQ(checkAgainstModel(kind, model, input, result.frameData(), inPlace), "");
        if (!inPlace) {
            for (int ch = 0; ch < kChannels; ++ch)
                EXPECT_EQ(firstDifference(io.channel(ch), input.channel(ch), static_cast<std::size_t>(c.frames)), -1)
                    << "input " << ch << " changed";
        }
        if (kind.full && c.signal == Signal::NaN) {
            // The chain itself must give NaN here, or the case tests nothing.
            const auto expected = renderReference(model, input);
            bool anyNaN = false;
            for (float v : expected[0]) anyNaN = anyNaN || std::isnan(v);
            EXPECT_TRUE(anyNaN);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Blocks,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::ValuesIn(blockCases()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BlockParam>& param) {
                             return kindName(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name +
                                    (std::get<2>(param.param) ? "_InPlace" : "_Separate");
                         });

// ------------------------------------------------------------ automation

// Before each block, the parameters the host changes; then the block, with
// separate or in-place buffers.
struct Step {
    Values changes;
    int32_t frames;
    bool inPlace;
};

struct Stream {
    std::vector<Step> steps;
    std::function<void(ChannelSet&)> fill;
};

struct Schedule {
    std::string name;
    std::function<Stream()> make;
};

constexpr int32_t kAnnounced = 4096;

// Two blocks of 33 with all ten parameters moved between them.
Stream allTenBetweenTwoBlocks(bool inPlace) {
    return {{{settingNamed("Defaults").values, 33, inPlace}, {settingNamed("Everything").values, 33, inPlace}},
            [](ChannelSet& in) { fillSignal(in, Signal::Noise, 17); }};
}

// Single frames, one parameter moved before each: each frame sees exactly
// the parameters set before it.
Stream oneAtATimeBetweenSingleFrames(bool inPlace) {
    const float targets[kFullParams] = {1.0f, 0.3f, 0.8f, 0.2f, 0.9f, 0.4f, 0.7f, 0.55f, 0.2f, 0.4f};
    Stream s{{}, [](ChannelSet& in) { fillSignal(in, Signal::Noise, 3); }};
    for (int32_t i = 0; i < kFullParams; ++i) s.steps.push_back({{{i, targets[i]}}, 1, inPlace});
    return s;
}

// A long stream cut into blocks whose size changes every time (empty blocks
// included), with a parameter moved at every third boundary.
Stream everyThirdOfChangingBlocks(bool inPlace) {
    const int32_t sizes[] = {1, 4096, 0, 3, 511, 17, 2, 64, 1000, 5, 0, 0, 777, 128};
    Random random(inPlace ? 5 : 6);
    Stream s{{}, [](ChannelSet& in) { fillSignal(in, Signal::Noise, 21); }};
    int32_t done = 0;
    for (std::size_t b = 0; done < 30000; ++b) {
        Values changes;
        if (b % 3 == 0) {
            const int32_t index = random.below(kFullParams);
            changes.emplace_back(index, random.unit());
        }
        const int32_t n = std::min(sizes[b % 14], 30000 - done);
        s.steps.push_back({changes, n, inPlace});
        done += n;
    }
    return s;
}

// 300 blocks of random sizes up to 1024, none to four parameters moved
// between them (boundary values, values outside 0..1 and NaN among them),
// separate or in-place buffers drawn per block, and samples with the edges
// of float arithmetic and any bit pattern among them.
Stream randomBlocksAndChanges(uint64_t seed) {
    CaseGenerator g(seed);
    const int blockSizes[] = {1, 2, 3, 17, 64, 65, 128, 257, 512, 1000, 1024};
    Stream s;
    for (int block = 0; block < 300; ++block) {
        Values changes;
        const int count = g.chance(20) ? 0 : 1 + g.below(4);
        for (int c = 0; c < count; ++c) {
            const int32_t index = g.below(kFullParams);
            changes.emplace_back(index, g.normalised());
        }
        const int n = g.chance(30) ? blockSizes[g.below(11)] : 1 + g.below(1024);
        s.steps.push_back({changes, n, g.chance(30)});
    }
    s.fill = [seed](ChannelSet& in) {
        CaseGenerator samples(seed + 1000);
        for (int ch = 0; ch < kChannels; ++ch)
            for (int32_t i = 0; i < in.frames(); ++i) in.channel(ch)[i] = samples.sample();
    };
    return s;
}

std::vector<Schedule> schedules() {
    std::vector<Schedule> table;
    for (bool inPlace : {false, true}) {
        const std::string buffers = inPlace ? "_InPlace" : "_Separate";
        table.push_back({"AllTenBetweenTwoBlocks" + buffers, [inPlace] { return allTenBetweenTwoBlocks(inPlace); }});
        table.push_back(
            {"OneAtATimeBetweenSingleFrames" + buffers, [inPlace] { return oneAtATimeBetweenSingleFrames(inPlace); }});
        table.push_back({"EveryThirdOfChangingBlocks" + buffers, [inPlace] { return everyThirdOfChangingBlocks(inPlace); }});
    }
    for (uint64_t seed = 1; seed <= 10; ++seed)
        table.push_back({"RandomBlocksAndChanges_seed" + std::to_string(seed), [seed] { return randomBlocksAndChanges(seed); }});
    return table;
}

void PrintTo(const Schedule& s, std::ostream* os) { *os << s.name; }

using ScheduleParam = std::tuple<PluginKind, Schedule>;
class Automation : public ::testing::TestWithParam<ScheduleParam> {};

TEST_P(Automation, EveryBlockRunsOnTheValuesSetBeforeIt) {
    const auto& [kind, schedule] = GetParam();
    const Stream stream = schedule.make();
    int32_t frames = 0;
    for (const Step& step : stream.steps) frames += step.frames;
    ChannelSet input(frames);
    stream.fill(input);

    Plugin plugin(kind);
    ASSERT_TRUE(plugin->start(48000.0, kAnnounced));
    ReferenceModel model;
    ReferenceModel frozen;  // the first block's values throughout
    for (const auto& [index, value] : stream.steps.front().changes) frozen.set(index, value);
    ChannelSet io = input, out(frames);
    std::vector<std::vector<float>> result(kChannels, std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<std::vector<float>> expected(2, std::vector<float>(static_cast<std::size_t>(frames)));
    int32_t done = 0;
    for (std::size_t b = 0; b < stream.steps.size(); ++b) {
        const Step& step = stream.steps[b];
        apply(step.changes, plugin, model);
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int ch = 0; ch < kChannels; ++ch) {
            inPtr[ch] = io.channel(ch) + done;
            outPtr[ch] = step.inPlace ? inPtr[ch] : out.channel(ch) + done;
        }
        plugin.process(inPtr, outPtr, step.frames);
        const float* ref[4] = {input.channel(0) + done, input.channel(1) + done, input.channel(2) + done,
                               input.channel(3) + done};
        model.render(ref, expected[0].data() + done, expected[1].data() + done, step.frames);
        for (int ch = 0; ch < kChannels; ++ch) {
            std::copy(outPtr[ch], outPtr[ch] + step.frames, result[ch].begin() + done);
            // Outputs 2 to 5 are never written: the input stays in place, the canary elsewhere.
            if (kind.full && ch >= 2) {
                for (int32_t i = 0; i < step.frames; ++i)
                    ASSERT_TRUE(step.inPlace ? bitsOf(outPtr[ch][i]) == bitsOf(input.channel(ch)[done + i])
                                             : isCanary(outPtr[ch][i]))
                        << "block " << b << ": output " << ch << " written at frame " << i;
            }
        }
        done += step.frames;
    }
    EXPECT_TRUE(io.guardsIntact() && out.guardsIntact()) << "wrote past the stream";
    std::string why;
    if (kind.full) {
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(firstDifference(result[ch].data(), expected[ch].data(), expected[ch].size(), &why), -1)
                << "output " << ch << ": " << why;
        // The changes sound: the first block's values held throughout give another output.
        std::vector<std::vector<float>> still = renderReference(frozen, input);
        EXPECT_NE(firstDifference(still[0].data(), expected[0].data(), expected[0].size()), -1)
            << "the schedule's changes do not change the output";
    } else {
        for (int ch = 0; ch < kChannels; ++ch)
            EXPECT_EQ(firstDifference(result[ch].data(), input.channel(ch), result[ch].size(), &why), -1)
                << "channel " << ch << ": " << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Automation,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::ValuesIn(schedules())),
                         [](const ::testing::TestParamInfo<ScheduleParam>& param) {
                             return kindName(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name;
                         });

// ------------------------------------------------------------ host calls around the blocks

class HostCalls : public ::testing::TestWithParam<PluginKind> {};

// Rate and block-size changes between blocks, with and without the suspend
// and resume a host is supposed to wrap them in: the output does not depend
// on either, so it stays the chain's.
TEST_P(HostCalls, RateAndBlockSizeChangesBetweenBlocks) {
    const PluginKind kind = GetParam();
    const float rates[] = {44100.0f, 96000.0f, 8000.0f, 192000.0f, 0.0f, -48000.0f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 22050.0f};
    const intptr_t blockSizes[] = {512, 1, 4096, 0, -64, 1 << 30, 64, 3, 17};
    Plugin plugin(kind);
    plugin->start(44100.0, 512);
    ReferenceModel model;
    apply(settingNamed("EveryStageMSPress").values, plugin, model);
    ChannelSet input(512);
    fillSignal(input, Signal::Noise, 4);
    for (int round = 0; round < 18; ++round) {
        const bool wrapped = round % 2 == 0;
        if (wrapped) plugin.dispatch(vst::effMainsChanged, 0, 0);
        plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rates[round % 9]);
        plugin.dispatch(vst::effSetBlockSize, 0, blockSizes[(round + 4) % 9]);
        if (wrapped) plugin.dispatch(vst::effMainsChanged, 0, 1);
        auto out = renderThrough(plugin, input, {512}, round % 3 == 0);
        EXPECT_EQ(checkAgainstModel(kind, model, input, out, round % 3 == 0), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, HostCalls, ::testing::ValuesIn(bothPlugins()),
                         [](const ::testing::TestParamInfo<PluginKind>& param) { return kindName(param.param); });

TEST(Processing, ZeroOrNegativeFramesAndNullArraysTouchNothing) {
    Plugin p = brisomel();
    ASSERT_TRUE(p->start(48000.0, 64));
    ChannelSet in(64);
    fillSignal(in, Signal::Noise, 5);
    ChannelSet out(64);
    for (int32_t frames : {0, -1, -4096, std::numeric_limits<int32_t>::min()}) p.process(in.pointers(), out.pointers(), frames);
    for (int ch = 0; ch < kChannels; ++ch) ASSERT_TRUE(out.channelIsCanary(ch)) << ch;
    // Null channel arrays from a confused host are ignored as well.
    p.process(nullptr, out.pointers(), 64);
    p.process(in.pointers(), nullptr, 64);
    for (int ch = 0; ch < kChannels; ++ch) ASSERT_TRUE(out.channelIsCanary(ch)) << ch;
}

TEST(Processing, DeprecatedProcessSlotReplacesToo) {
    Plugin p = brisomel();
    ASSERT_TRUE(p->start(48000.0, 100));
    ReferenceModel model;
    apply(settingNamed("MSFeeds").values, p, model);
    vst::Effect* e = p.effect();
    ASSERT_NE(e->accumulatingProcess, nullptr);
    ChannelSet in(100);
    fillSignal(in, Signal::Noise, 4);
    ChannelSet out(100);
    for (int ch = 0; ch < kChannels; ++ch) std::fill(out.channel(ch), out.channel(ch) + 100, 0.25f);
    e->accumulatingProcess(e, in.pointers(), out.pointers(), 100);
    const auto expected = renderReference(model, in);
    std::string why;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(firstDifference(out.channel(ch), expected[static_cast<std::size_t>(ch)].data(), 100, &why), -1)
            << "output " << ch << ": " << why;
}

}  // namespace

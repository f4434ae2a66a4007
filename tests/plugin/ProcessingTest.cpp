// Brisomel's block processing through the AEffect's processReplacing,
// compared bit for bit with the core's own chain Decoder::stereoDecoder run
// on the same widened inputs and rounded to float.
#include <cmath>
#include <limits>

#include "Decoder.h"
#include "PluginFixture.h"

using namespace plugintest;

namespace {

// The ten parameter values of one test setting, in parameter order.
struct Setting {
    const char* label;
    float values[10];
};

// The decoder settings a set of parameter values stands for.
Decoder decoderFor(const float (&v)[10]) {
    Decoder d{};
    d.Mode = v[0] <= 0.5f ? 0 : 1;
    d.Width = 90.0 * static_cast<double>(v[1]);
    d.Pattern = v[2];
    d.Rotate = 180.0 + (-360.0 * static_cast<double>(v[3]));
    d.Tilt = 180.0 + (-360.0 * static_cast<double>(v[4]));
    d.Tumble = 180.0 + (-360.0 * static_cast<double>(v[5]));
    d.Zoom = 200.0 * static_cast<double>(v[6]) - 100.0;
    d.ZoomMethod = v[7] <= 0.2f ? 0 : v[7] <= 0.5f ? 1 : v[7] <= 0.8f ? 2 : 3;
    d.RearVerb = 24.0 * static_cast<double>(v[8]);
    d.HiVerb = 24.0 * static_cast<double>(v[9]);
    return d;
}

// Frames [from, to) of the input channels through the chain.
void referenceChain(Decoder& d, const std::vector<std::vector<float>>& in, size_t from, size_t to,
                    std::vector<float>& left, std::vector<float>& right) {
    for (size_t i = from; i < to; ++i) {
        double W = in[0][i], X = in[1][i], Y = in[2][i], Z = in[3][i];
        d.stereoDecoder(W, X, Y, Z);
        left[i] = static_cast<float>(d.outputL);
        right[i] = static_cast<float>(d.outputR);
    }
}

const Setting kSettings[] = {
    {"defaults", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f}},
    {"dominance", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.1f, 0.0f, 0.0f}},
    {"press", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.3f, 0.0f, 0.0f}},
    {"push", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.6f, 0.0f, 0.0f}},
    {"focus", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.95f, 0.9f, 0.0f, 0.0f}},
    {"focusBackwards", {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 1.0f, 0.0f, 0.0f}},
    {"xyFeeds", {0.0f, 0.7f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f, 0.6f}},
    {"msFeeds", {1.0f, 0.3f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.1f, 0.9f}},
    {"allTurns", {0.0f, 0.5f, 0.4f, 0.1f, 0.7f, 0.35f, 0.5f, 0.0f, 0.0f, 0.0f}},
    {"everything", {1.0f, 0.6f, 0.1f, 0.9f, 0.2f, 0.65f, 0.3f, 0.85f, 0.5f, 0.25f}},
    {"outsideRange", {0.0f, 1.5f, -0.5f, 2.0f, -1.0f, 0.5f, 1.2f, 0.6f, 0.0f, 0.0f}},
};

struct BlockCase {
    Setting setting;
    int32_t frames;
};

std::vector<BlockCase> blockCases() {
    std::vector<BlockCase> cases;
    for (const Setting& s : kSettings)
        for (int32_t frames : {0, 1, 7, 4096}) cases.push_back({s, frames});
    return cases;
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.setting.label << ", " << c.frames << " frames"; }

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

constexpr float kSentinel = -12345.5f;
constexpr int32_t kMaxBlock = 4096;

Loaded startedWith(const float (&values)[10]) {
    Loaded p = brisomel();
    EXPECT_TRUE(p->start(48000.0, kMaxBlock));
    for (int32_t i = 0; i < 10; ++i) p->setParameter(i, values[i]);
    return p;
}

}  // namespace

TEST_P(BlockTest, EqualsTheCoreChainBitForBit) {
    const BlockCase& c = GetParam();
    Loaded p = startedWith(c.setting.values);
    const auto frames = static_cast<size_t>(c.frames);

    auto in = testSignal(c.frames, static_cast<unsigned>(c.frames) * 7u + 1u);
    const auto inCopy = in;
    std::vector<std::vector<float>> out(6, std::vector<float>(frames, kSentinel));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), c.frames));

    Decoder d = decoderFor(c.setting.values);
    std::vector<float> left(frames), right(frames);
    referenceChain(d, inCopy, 0, frames, left, right);
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(bitsOf(out[0][i]), bitsOf(left[i])) << "left, frame " << i;
        ASSERT_EQ(bitsOf(out[1][i]), bitsOf(right[i])) << "right, frame " << i;
    }
    // Outputs 2..5 are declared but never written; inputs are only read.
    for (size_t ch = 2; ch < 6; ++ch)
        for (size_t i = 0; i < frames; ++i) ASSERT_EQ(bitsOf(out[ch][i]), bitsOf(kSentinel)) << ch << "/" << i;
    EXPECT_EQ(in, inCopy);
}

TEST_P(BlockTest, InPlaceBuffersGiveTheSameResult) {
    const BlockCase& c = GetParam();
    Loaded separate = startedWith(c.setting.values);
    Loaded inPlace = startedWith(c.setting.values);
    const auto frames = static_cast<size_t>(c.frames);

    auto in = testSignal(c.frames, 99u);
    std::vector<std::vector<float>> out(6, std::vector<float>(frames, kSentinel));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    ASSERT_TRUE(separate->processReplacing(inPtrs.data(), outPtrs.data(), c.frames));

    auto shared = testSignal(c.frames, 99u);
    auto sharedPtrs = pointers(shared);
    ASSERT_TRUE(inPlace->processReplacing(sharedPtrs.data(), sharedPtrs.data(), c.frames));
    EXPECT_EQ(shared[0], out[0]);
    EXPECT_EQ(shared[1], out[1]);
    for (size_t ch = 2; ch < 6; ++ch) EXPECT_EQ(shared[ch], in[ch]) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Settings, BlockTest, ::testing::ValuesIn(blockCases()),
                         [](const ::testing::TestParamInfo<BlockCase>& param) {
                             return std::string(param.param.setting.label) + "_" +
                                    std::to_string(param.param.frames);
                         });

TEST(Processing, ZeroOrNegativeFramesTouchNothing) {
    Loaded p = brisomel();
    ASSERT_TRUE(p->start(48000.0, 64));
    auto in = testSignal(64, 5u);
    std::vector<std::vector<float>> out(6, std::vector<float>(64, kSentinel));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    vst::Effect* e = p.effect();
    for (int32_t frames : {0, -1, -4096, std::numeric_limits<int32_t>::min()})
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), frames);
    for (auto& channel : out)
        for (float sample : channel) ASSERT_EQ(bitsOf(sample), bitsOf(kSentinel));
    // Null channel arrays from a confused host are ignored as well.
    e->processReplacing(e, nullptr, outPtrs.data(), 64);
    e->processReplacing(e, inPtrs.data(), nullptr, 64);
    for (auto& channel : out)
        for (float sample : channel) ASSERT_EQ(bitsOf(sample), bitsOf(kSentinel));
}

TEST(Processing, ParameterChangeBetweenBlocksAppliesAtTheNextSample) {
    const Setting& first = kSettings[0];
    const Setting& second = kSettings[9];
    Loaded p = startedWith(first.values);
    constexpr int32_t kBlock = 33;
    auto in = testSignal(2 * kBlock, 17u);
    std::vector<std::vector<float>> out(6, std::vector<float>(2 * kBlock, kSentinel));
    std::vector<float*> inPtrs, outPtrs;
    for (int ch = 0; ch < 6; ++ch) inPtrs.push_back(in[ch].data()), outPtrs.push_back(out[ch].data());
    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), kBlock));
    for (int32_t i = 0; i < 10; ++i) p->setParameter(i, second.values[i]);
    for (int ch = 0; ch < 6; ++ch) inPtrs[ch] += kBlock, outPtrs[ch] += kBlock;
    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), kBlock));

    std::vector<float> left(2 * kBlock), right(2 * kBlock);
    Decoder before = decoderFor(first.values);
    referenceChain(before, in, 0, kBlock, left, right);
    Decoder after = decoderFor(second.values);
    referenceChain(after, in, kBlock, 2 * kBlock, left, right);
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
    // The two settings really do sound different from the first changed sample.
    Decoder unchanged = decoderFor(first.values);
    std::vector<float> oldLeft(2 * kBlock), oldRight(2 * kBlock);
    referenceChain(unchanged, in, kBlock, kBlock + 1, oldLeft, oldRight);
    EXPECT_NE(bitsOf(oldLeft[kBlock]), bitsOf(left[kBlock]));
}

TEST(Processing, OneParameterAtATimeBetweenSingleFrames) {
    // Each frame sees exactly the parameters set before it.
    Loaded p = startedWith(kSettings[0].values);
    float values[10];
    std::copy(std::begin(kSettings[0].values), std::end(kSettings[0].values), values);
    const float targets[10] = {1.0f, 0.3f, 0.8f, 0.2f, 0.9f, 0.4f, 0.7f, 0.55f, 0.2f, 0.4f};
    auto in = testSignal(10, 3u);
    for (size_t i = 0; i < 10; ++i) {
        p->setParameter(static_cast<int32_t>(i), targets[i]);
        values[i] = targets[i];
        float* inPtrs[6];
        float outL = kSentinel, outR = kSentinel, spare[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
        float* outPtrs[6] = {&outL, &outR, &spare[0], &spare[1], &spare[2], &spare[3]};
        for (size_t ch = 0; ch < 6; ++ch) inPtrs[ch] = &in[ch][i];
        ASSERT_TRUE(p->processReplacing(inPtrs, outPtrs, 1));
        Decoder d = decoderFor(values);
        double W = in[0][i], X = in[1][i], Y = in[2][i], Z = in[3][i];
        d.stereoDecoder(W, X, Y, Z);
        EXPECT_EQ(bitsOf(outL), bitsOf(static_cast<float>(d.outputL))) << "after parameter " << i;
        EXPECT_EQ(bitsOf(outR), bitsOf(static_cast<float>(d.outputR))) << "after parameter " << i;
    }
}

TEST(Processing, MoreFramesThanAnnouncedAreProcessed) {
    Loaded p = brisomel();
    ASSERT_TRUE(p->start(48000.0, 32));
    for (int32_t i = 0; i < 10; ++i) p->setParameter(i, kSettings[9].values[i]);
    constexpr int32_t kFrames = 3000;
    auto in = testSignal(kFrames, 8u);
    std::vector<std::vector<float>> out(6, std::vector<float>(kFrames, kSentinel));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    vst::Effect* e = p.effect();
    e->processReplacing(e, inPtrs.data(), outPtrs.data(), kFrames);
    Decoder d = decoderFor(kSettings[9].values);
    std::vector<float> left(kFrames), right(kFrames);
    referenceChain(d, in, 0, kFrames, left, right);
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

TEST(Processing, DeprecatedProcessSlotReplacesToo) {
    Loaded p = startedWith(kSettings[7].values);
    vst::Effect* e = p.effect();
    ASSERT_NE(e->accumulatingProcess, nullptr);
    auto in = testSignal(100, 4u);
    std::vector<std::vector<float>> out(6, std::vector<float>(100, 0.25f));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    e->accumulatingProcess(e, inPtrs.data(), outPtrs.data(), 100);
    Decoder d = decoderFor(kSettings[7].values);
    std::vector<float> left(100), right(100);
    referenceChain(d, in, 0, 100, left, right);
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

TEST(Processing, NonFiniteInputsPassThroughTheChainLikeTheCore) {
    Loaded p = startedWith(kSettings[9].values);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::max(), -0.0f, 1e-40f};
    constexpr int32_t kFrames = 7 * 7;
    auto in = testSignal(kFrames, 1u);
    for (size_t i = 0; i < static_cast<size_t>(kFrames); ++i) {
        in[i % 4][i] = specials[i % 7];
        in[(i / 7) % 4][i] = specials[(i / 7) % 7];
    }
    std::vector<std::vector<float>> out(6, std::vector<float>(kFrames, kSentinel));
    auto inPtrs = pointers(in);
    auto outPtrs = pointers(out);
    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), kFrames));
    Decoder d = decoderFor(kSettings[9].values);
    std::vector<float> left(kFrames), right(kFrames);
    referenceChain(d, in, 0, kFrames, left, right);
    for (size_t i = 0; i < static_cast<size_t>(kFrames); ++i) {
        EXPECT_TRUE(bitsOf(out[0][i]) == bitsOf(left[i]) || (std::isnan(out[0][i]) && std::isnan(left[i]))) << i;
        EXPECT_TRUE(bitsOf(out[1][i]) == bitsOf(right[i]) || (std::isnan(out[1][i]) && std::isnan(right[i]))) << i;
    }
}

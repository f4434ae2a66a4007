// BrisomelPlain through the host interface: its parameters that keep
// nothing, its labels, and audio passed through channel for channel
// without touching the host's array of output addresses.
#include <gtest/gtest.h>

#include "PluginLoader.h"
#include "TestSignal.h"

using namespace brisomel_test;

namespace {

// Checks that the plain module stores no parameter and does nothing to audio but copy it. The
// audio tests that use separate buffers fill the outputs with this marker, run a block and
// compare: a channel that was copied equals its input, one that was skipped still holds the marker
// throughout. The value is exact in a float, so plain equality is enough.
constexpr float kSentinel = 777.25f;

struct LabelCase {
    int32_t index;
    const char* label;  // nullptr: nothing written
};

const LabelCase kLabels[] = {
    {0, "Mode"}, {1, "Degrees"}, {2, "Order"}, {3, "Dec Type"}, {4, "Source"},
};

}  // namespace

TEST(Plain, ParametersKeepNothing) {
    Plugin p = plain();
    // Runs from one below to one above the valid indices 0 to 4; valid and invalid ones must
    // behave alike.
    for (int32_t i = -1; i <= 5; ++i) {
        EXPECT_EQ(p->getParameter(i), 0.0f) << i;
        for (float v : {0.7f, 1.0f, -3.0f}) {
            p->setParameter(i, v);
            // The bit comparison insists on +0.0.
            EXPECT_EQ(bitsOf(p->getParameter(i)), bitsOf(0.0f)) << i;
        }
    }
    p->setParameter(2, 0.7f);
    EXPECT_EQ(p->getParameter(2), 0.0f);
    EXPECT_EQ(p.host().log().size(), 1u);  // only the entry's version question
}

TEST(Plain, NamesLabelsAndDisplays) {
    Plugin p = plain();
    EXPECT_EQ(p->paramName(0), "Mode");
    // Only parameter 0 has a name. For the others the buffer must stay as it was, which is
    // stricter than reading back an empty text.
    for (int32_t i = 1; i < 5; ++i) EXPECT_TRUE(askText(p, vst::effGetParamName, i).untouched) << i;
    for (const LabelCase& c : kLabels) EXPECT_EQ(p->paramLabel(c.index), c.label) << c.index;
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(askText(p, vst::effGetParamDisplay, i).untouched) << i;
    for (int32_t bad : {-1, 5, 6, 100})
        for (int32_t opcode : {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay})
            EXPECT_TRUE(askText(p, opcode, bad).untouched) << "opcode " << opcode << " index " << bad;
}

struct PassCase {
    const char* label;
    // 0 is a real arrangement without channels, in which all six outputs keep the marker, so "not
    // arranged" needs a negative value.
    int32_t arrangedChannels;  // -1: the starting arrangement
    // With 0 frames the sample vectors are empty and compare equal; that row checks the call
    // itself and the pointer arrays.
    int32_t frames;
};

const PassCase kPassCases[] = {
    {"start_1", -1, 1},   {"start_512", -1, 512}, {"stereo_64", 2, 64},
    {"four_7", 4, 7},     {"empty_64", 0, 64},    {"mono_3", 1, 3},
    {"start_0", -1, 0},
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.label; }

class PlainPassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PlainPassTest, CopiesArrangedChannelsAndLeavesThePointerArray) {
    const PassCase& c = GetParam();
    Plugin p = plain();
    ASSERT_TRUE(p->start(48000.0, 512));
    // The count in force as long as no arrangement is set.
    int32_t channels = 6;
    if (c.arrangedChannels >= 0) {
        vsthost::SpeakerLayout in(-2, c.arrangedChannels), out(-2, c.arrangedChannels);
        EXPECT_TRUE(p->setSpeakerArrangement(in, out));
        channels = c.arrangedChannels;
    }
    const auto frames = static_cast<size_t>(c.frames);
    auto input = noiseChannels(c.frames, 11u);
    const auto inputCopy = input;
    // Six output channels are offered whatever the arrangement, so those past it can be seen to
    // stay unwritten: with stereo, 0 and 1 are copied and 2 to 5 keep the marker.
    std::vector<std::vector<float>> output(6, std::vector<float>(frames, kSentinel));
    auto inPtrs = pointers(input);
    auto outPtrs = pointers(output);
    // The pointer arrays belong to the host, which may use them again for the next block, so the
    // addresses themselves are compared after the call as well as the samples.
    const auto inPtrsCopy = inPtrs;
    const auto outPtrsCopy = outPtrs;

    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), c.frames));

    EXPECT_EQ(inPtrs, inPtrsCopy);
    EXPECT_EQ(outPtrs, outPtrsCopy);
    EXPECT_EQ(input, inputCopy);
    for (int32_t ch = 0; ch < 6; ++ch) {
        if (ch < channels)
            EXPECT_EQ(output[static_cast<size_t>(ch)], input[static_cast<size_t>(ch)]) << "channel " << ch;
        else
            EXPECT_EQ(output[static_cast<size_t>(ch)], std::vector<float>(frames, kSentinel)) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Arrangements, PlainPassTest, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& param) { return std::string(param.param.label); });

TEST(Plain, InPlaceBuffersKeepTheirSamples) {
    Plugin p = plain();
    ASSERT_TRUE(p->start(48000.0, 256));
    auto shared = noiseChannels(256, 12u);
    const auto copy = shared;
    auto ptrs = pointers(shared);
    // One pointer array serves as both input and output, so each channel is copied onto itself.
    ASSERT_TRUE(p->processReplacing(ptrs.data(), ptrs.data(), 256));
    EXPECT_EQ(shared, copy);
}

TEST(Plain, RefusedArrangementFallsBackToSixChannels) {
    Plugin p = plain();
    ASSERT_TRUE(p->start(48000.0, 16));
    vsthost::SpeakerLayout in(-2, 8), out(-2, 8);
    // 8 is more than the six channels the module has. After the refusal a block must still fill
    // all six, which the comparison of the whole output with the input shows.
    EXPECT_FALSE(p->setSpeakerArrangement(in, out));
    auto input = noiseChannels(16, 13u);
    std::vector<std::vector<float>> output(6, std::vector<float>(16, kSentinel));
    auto inPtrs = pointers(input);
    auto outPtrs = pointers(output);
    ASSERT_TRUE(p->processReplacing(inPtrs.data(), outPtrs.data(), 16));
    EXPECT_EQ(output, input);
}

TEST(Plain, NullChannelsAndCountsAreSkipped) {
    Plugin p = plain();
    ASSERT_TRUE(p->start(48000.0, 16));
    auto input = noiseChannels(16, 14u);
    std::vector<std::vector<float>> output(6, std::vector<float>(16, kSentinel));
    auto inPtrs = pointers(input);
    auto outPtrs = pointers(output);
    // The gaps sit at different channels so each is seen on its own: channel 1 has nothing to
    // read, channel 2 nowhere to write.
    inPtrs[1] = nullptr;
    outPtrs[2] = nullptr;
    vst::Effect* e = p.effect();
    // These three calls have to run before the valid one, since the check after them relies on
    // outputs that still hold nothing but the marker.
    e->processReplacing(e, inPtrs.data(), outPtrs.data(), -5);
    e->processReplacing(e, nullptr, outPtrs.data(), 16);
    e->processReplacing(e, inPtrs.data(), nullptr, 16);
    for (auto& channel : output) EXPECT_EQ(channel, std::vector<float>(16, kSentinel));
    e->processReplacing(e, inPtrs.data(), outPtrs.data(), 16);
    EXPECT_EQ(output[0], input[0]);
    EXPECT_EQ(output[1], std::vector<float>(16, kSentinel));
    EXPECT_EQ(output[2], std::vector<float>(16, kSentinel));
    // A null channel is passed over without ending the copy, so the channels after both gaps still
    // arrive.
    for (size_t ch = 3; ch < 6; ++ch) EXPECT_EQ(output[ch], input[ch]);
}

// Speaker-arrangement proposals to both effects, as a table of outcomes: the
// answer, and what the effect's own input and output records hold afterwards.
#include <cstring>

#include <gtest/gtest.h>

#include "PluginLoader.h"

using namespace brisomel_test;

namespace {

struct Effects {
    const char* label;
    const char* path;
};
const Effects kEffects[] = {{"Brisomel", BRISOMEL_PLUGIN_PATH}, {"BrisomelPlain", BRISOMEL_PLAIN_PLUGIN_PATH}};

// Where a record's content is expected to come from.
enum class From { InputProposal, OutputProposal, Fallback, InputRecord };

struct Case {
    const char* label;
    int32_t inChannels;
    int32_t outChannels;
    bool accepted;
    From input;   // InputProposal or Fallback
    From output;  // OutputProposal or InputRecord
};

const Case kCases[] = {
    {"stereo", 2, 2, true, From::InputProposal, From::OutputProposal},
    {"six", 6, 6, true, From::InputProposal, From::OutputProposal},
    {"mono", 1, 1, true, From::InputProposal, From::OutputProposal},
    {"empty", 0, 0, true, From::InputProposal, From::OutputProposal},
    {"eightSix", 8, 6, false, From::Fallback, From::OutputProposal},
    {"sevenSix", 7, 6, false, From::Fallback, From::OutputProposal},
    {"eightEight", 8, 8, false, From::Fallback, From::InputRecord},
    {"fourTwo", 4, 2, false, From::InputProposal, From::InputRecord},
    {"twoSix", 2, 6, false, From::InputProposal, From::InputRecord},
    {"manyMany", 300, 300, false, From::Fallback, From::InputRecord},
    {"negativeSix", -1, 6, false, From::Fallback, From::OutputProposal},
    {"negativeNegative", -5, -5, false, From::Fallback, From::InputRecord},
    {"threeNegative", 3, -2, false, From::InputProposal, From::InputRecord},
    {"hugeNegative", INT32_MIN, 6, false, From::Fallback, From::OutputProposal},
};

// A host's proposal: a record with room for `room` speakers whose channel
// count field may claim anything, speakers numbered so copies can be told apart.
struct Proposal {
    std::vector<unsigned char> bytes;
    Proposal(int32_t type, int32_t channels, int32_t room, int32_t speakerBase) {
        bytes.assign(offsetof(vst::SpeakerArrangement, speakers) +
                         sizeof(vst::SpeakerProperties) * static_cast<size_t>(std::max(room, 8)),
                     0);
        record()->type = type;
        record()->numChannels = channels;
        for (int32_t i = 0; i < room; ++i) {
            vst::SpeakerProperties& s = speaker(i);
            s.type = speakerBase + i;
            s.azimuth = 0.1f * static_cast<float>(i + 1);
            std::snprintf(s.name, sizeof s.name, "speaker %d", speakerBase + i);
        }
    }
    vst::SpeakerArrangement* record() { return reinterpret_cast<vst::SpeakerArrangement*>(bytes.data()); }
    vst::SpeakerProperties& speaker(int32_t i) {
        return *reinterpret_cast<vst::SpeakerProperties*>(bytes.data() + offsetof(vst::SpeakerArrangement, speakers) +
                                                          sizeof(vst::SpeakerProperties) * static_cast<size_t>(i));
    }
};

struct Records {
    vst::SpeakerArrangement* input = nullptr;
    vst::SpeakerArrangement* output = nullptr;
};

Records recordsOf(Plugin& p) {
    Records r;
    EXPECT_EQ(p->dispatch(vst::effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&r.input), &r.output), 1);
    return r;
}

const unsigned char* speakerBytes(const vst::SpeakerArrangement* record) {
    return reinterpret_cast<const unsigned char*>(record) + offsetof(vst::SpeakerArrangement, speakers);
}

// The record is `type` with `channels` speakers equal to `source`'s first ones
// (or all zero when source is null), and zero beyond them up to the declared eight.
void expectRecord(const vst::SpeakerArrangement* record, int32_t type, int32_t channels,
                  const vst::SpeakerArrangement* source, const char* what) {
    ASSERT_NE(record, nullptr) << what;
    EXPECT_EQ(record->type, type) << what;
    ASSERT_EQ(record->numChannels, channels) << what;
    const size_t used = sizeof(vst::SpeakerProperties) * static_cast<size_t>(channels);
    std::vector<unsigned char> zeros(used, 0);
    EXPECT_EQ(std::memcmp(speakerBytes(record), source ? speakerBytes(source) : zeros.data(), used), 0) << what;
    for (size_t b = used; b < 8 * sizeof(vst::SpeakerProperties); ++b)
        ASSERT_EQ(speakerBytes(record)[b], 0) << what << ", byte " << b;
}

struct ArrangementCase {
    Effects effect;
    Case c;
};

std::vector<ArrangementCase> allCases() {
    std::vector<ArrangementCase> result;
    for (const Effects& e : kEffects)
        for (const Case& c : kCases) result.push_back({e, c});
    return result;
}

void PrintTo(const ArrangementCase& c, std::ostream* os) { *os << c.effect.label << " " << c.c.label; }

class ArrangementTest : public ::testing::TestWithParam<ArrangementCase> {};

}  // namespace

TEST_P(ArrangementTest, OutcomeOfAProposal) {
    const Case& c = GetParam().c;
    Plugin p = Plugin(moduleAt(GetParam().effect.path));
    // Room for the speakers a proposal claims, as a real host allocates it.
    const int32_t inRoom = std::clamp(c.inChannels, 0, 300);
    const int32_t outRoom = std::clamp(c.outChannels, 0, 300);
    auto in = std::make_unique<Proposal>(-2, c.inChannels, inRoom, 1000);
    auto out = std::make_unique<Proposal>(1, c.outChannels, outRoom, 2000);
    Proposal inCopy = *in, outCopy = *out;

    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in->record()), out->record()),
              c.accepted ? 1 : 0);
    // The proposals are the host's and stay as they were.
    EXPECT_EQ(in->bytes, inCopy.bytes);
    EXPECT_EQ(out->bytes, outCopy.bytes);

    Records r = recordsOf(p);
    ASSERT_NE(r.input, nullptr);
    ASSERT_NE(r.output, nullptr);
    EXPECT_NE(static_cast<void*>(r.input), static_cast<void*>(in->record()));
    EXPECT_NE(static_cast<void*>(r.output), static_cast<void*>(out->record()));
    EXPECT_NE(r.input, r.output);

    if (c.input == From::InputProposal)
        expectRecord(r.input, -2, c.inChannels, inCopy.record(), "input");
    else
        expectRecord(r.input, 15, 6, nullptr, "input fallback");

    // The proposals may go away: the records are copies.
    in.reset();
    out.reset();
    if (c.output == From::OutputProposal)
        expectRecord(r.output, 1, c.outChannels, outCopy.record(), "output");
    else
        expectRecord(r.output, r.input->type, r.input->numChannels, r.input, "output mirrors input");
}

INSTANTIATE_TEST_SUITE_P(Proposals, ArrangementTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<ArrangementCase>& param) {
                             return std::string(param.param.effect.label) + "_" + param.param.c.label;
                         });

namespace {
void PrintTo(const Effects& e, std::ostream* os) { *os << e.label; }
}  // namespace

class ArrangementEffectTest : public ::testing::TestWithParam<Effects> {};

TEST_P(ArrangementEffectTest, NewInstanceHasTwoSixChannelRecordsOfType15) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    Records r = recordsOf(p);
    expectRecord(r.input, 15, 6, nullptr, "input");
    expectRecord(r.output, 15, 6, nullptr, "output");
    vsthost::ArrangementInfo input, output;
    EXPECT_TRUE(p->getSpeakerArrangement(input, output));
    EXPECT_EQ(input.numChannels, 6);
    EXPECT_EQ(output.type, 15);
}

TEST_P(ArrangementEffectTest, NullProposalsAreRefusedAndChangeNothing) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    Proposal in(1, 2, 2, 10), out(1, 2, 2, 20);
    ASSERT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in.record()), out.record()), 1);
    Records before = recordsOf(p);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, 0, out.record()), 0);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in.record()), nullptr), 0);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, 0, nullptr), 0);
    Records after = recordsOf(p);
    EXPECT_EQ(after.input, before.input);
    EXPECT_EQ(after.output, before.output);
    expectRecord(after.input, 1, 2, in.record(), "input");
    expectRecord(after.output, 1, 2, out.record(), "output");
    // Asking without somewhere to put the answer is refused, not a crash.
    vst::SpeakerArrangement* one = nullptr;
    EXPECT_EQ(p->dispatch(vst::effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&one), nullptr), 0);
    EXPECT_EQ(p->dispatch(vst::effGetSpeakerArrangement, 0, 0, &one), 0);
}

TEST_P(ArrangementEffectTest, RepeatedProposalsReplaceTheRecords) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    for (int round = 0; round < 200; ++round) {
        const int32_t n = round % 9;
        Proposal in(round, n, n, round * 10), out(round + 1, n, n, round * 10 + 5);
        const bool expected = n <= 6;
        EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in.record()), out.record()),
                  expected ? 1 : 0);
        Records r = recordsOf(p);
        if (expected) {
            expectRecord(r.input, round, n, in.record(), "input");
            expectRecord(r.output, round + 1, n, out.record(), "output");
        } else {
            expectRecord(r.input, 15, 6, nullptr, "input fallback");
            expectRecord(r.output, 15, 6, nullptr, "output mirror");
        }
    }
}

// A host that hands the effect's own records back as the proposal.  The
// input record is replaced while the output proposal is still to be read, so
// the output proposal must be read from a copy, not from the freed record
// (AddressSanitizer reports the read otherwise).
TEST_P(ArrangementEffectTest, OwnRecordsHandedBackAsProposals) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    Proposal stereo(1, 2, 2, 10);
    Records own = recordsOf(p);

    // Input: a new stereo record.  Output: the effect's own 6-channel input
    // record, which no longer matches the new input and so is mirrored.
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(stereo.record()), own.input),
              0);
    Records r = recordsOf(p);
    expectRecord(r.input, 1, 2, stereo.record(), "input");
    expectRecord(r.output, 1, 2, stereo.record(), "output mirrors input");

    // Both records handed back as they are: a 2-channel input and a
    // 2-channel output, accepted, and the records keep their content.
    own = recordsOf(p);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(own.input), own.output), 1);
    r = recordsOf(p);
    expectRecord(r.input, 1, 2, stereo.record(), "input kept");
    expectRecord(r.output, 1, 2, stereo.record(), "output kept");

    // The same record as both proposals.
    own = recordsOf(p);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(own.input), own.input), 1);
    r = recordsOf(p);
    expectRecord(r.input, 1, 2, stereo.record(), "input once more");
    expectRecord(r.output, 1, 2, stereo.record(), "output a copy of the input");
    EXPECT_NE(r.input, r.output);

    // Swapped: the output record as the input proposal and the input record
    // as the output proposal.
    Proposal six(-2, 6, 6, 30), sixOut(-2, 6, 6, 40);
    ASSERT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(six.record()), sixOut.record()),
              1);
    own = recordsOf(p);
    EXPECT_EQ(p->dispatch(vst::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(own.output), own.input), 1);
    r = recordsOf(p);
    expectRecord(r.input, -2, 6, sixOut.record(), "input from the old output");
    expectRecord(r.output, -2, 6, six.record(), "output from the old input");
}

INSTANTIATE_TEST_SUITE_P(Effects, ArrangementEffectTest, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<Effects>& param) { return std::string(param.param.label); });

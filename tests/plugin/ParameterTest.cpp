// Brisomel's ten parameters through the host interface: names, labels and
// display texts at the edge values, stored values returned exactly, the
// single-precision thresholds of the two switches, and bounded texts for
// values far outside 0..1.
#include <cmath>
#include <iomanip>
#include <limits>

#include <gtest/gtest.h>

#include "ExactFloat.h"
#include "PluginLoader.h"

using namespace brisomel_test;

namespace {

// Sets parameters on a fresh ten-parameter plug-in and reads back the number, name, label and
// display text a host would see. Two tables drive parameterized suites, one for values at and
// around the edges and one for values far outside the range; the remaining tests loop over indices
// and values themselves. Numbers are mostly compared as bit patterns, texts byte for byte. The
// degree sign takes two bytes in UTF-8, and both count against the 11 bytes a text may have.
const std::string kDeg = "\xC2\xB0";

struct TextCase {
    int32_t index;
    float value;
    const char* name;
    const char* label;
    // An owning string, because many rows join a number and kDeg at run time.
    std::string display;
};

const TextCase kTextCases[] = {
    {0, 0.0f, "XY", "Microphones", "XY"},
    {0, 0.5f, "XY", "Microphones", "XY"},
    {0, std::nextafter(0.5f, 1.0f), "MS", "Microphones", "MS"},
    {0, 1.0f, "MS", "Microphones", "MS"},
    {0, std::numeric_limits<float>::quiet_NaN(), "MS", "Microphones", "MS"},
    {1, 0.0f, "Width", "Degrees", "0.0" + kDeg},
    {1, 0.5f, "Width", "Degrees", "45.0" + kDeg},
    {1, 1.0f, "Width", "Degrees", "90.0" + kDeg},
    {1, 2.0f, "Width", "Degrees", "180.0" + kDeg},
    {2, 0.0f, "Pattern", "Omni", "Fig-of-8"},
    {2, 0.125f, "Pattern", "Omni", "Fig-of-8"},
    {2, std::nextafter(0.125f, 1.0f), "Pattern", "Omni", "Hyper-Card."},
    {2, 0.375f, "Pattern", "Omni", "Hyper-Card."},
    {2, 0.5f, "Pattern", "Omni", "Cardioid"},
    {2, 0.625f, "Pattern", "Omni", "Cardioid"},
    {2, 0.875f, "Pattern", "Omni", "Sub-Card."},
    {2, 0.9f, "Pattern", "Omni", "Omni."},
    {2, std::numeric_limits<float>::quiet_NaN(), "Pattern", "Omni", "Omni."},
    {3, 0.0f, "Rotate", "Degrees", "180.0" + kDeg},
    {3, 0.25f, "Rotate", "Degrees", "90.0" + kDeg},
    {3, 0.5f, "Rotate", "Degrees", "0.0" + kDeg},
    {3, 0.75f, "Rotate", "Degrees", "-90.0" + kDeg},
    {3, 1.0f, "Rotate", "Degrees", "-180.0" + kDeg},
    {4, 0.0f, "Tilt", "Degrees", "180.0" + kDeg},
    {4, 0.5f, "Tilt", "Degrees", "0.0" + kDeg},
    {4, 1.0f, "Tilt", "Degrees", "-180.0" + kDeg},
    {5, 0.0f, "Tumble", "Degrees", "180.0" + kDeg},
    {5, 0.5f, "Tumble", "Degrees", "0.0" + kDeg},
    {5, 1.0f, "Tumble", "Degrees", "-180.0" + kDeg},
    {6, 0.0f, "Zoom", "Precentage", "-100.0"},
    {6, 0.5f, "Zoom", "Precentage", "0.0"},
    {6, 1.0f, "Zoom", "Precentage", "100.0"},
    {7, 0.0f, "Zoom Method", "Selection", "Dominance"},
    {7, -0.1f, "Zoom Method", "Selection", "Dominance"},
    {7, 0.2f, "Zoom Method", "Selection", "Dominance"},
    {7, std::nextafter(0.2f, 1.0f), "Zoom Method", "Selection", "Press"},
    {7, 0.5f, "Zoom Method", "Selection", "Press"},
    {7, std::nextafter(0.5f, 1.0f), "Zoom Method", "Selection", "Push"},
    {7, 0.8f, "Zoom Method", "Selection", "Push"},
    {7, std::nextafter(0.8f, 1.0f), "Zoom Method", "Selection", "Focus"},
    {7, 1.0f, "Zoom Method", "Selection", "Focus"},
    {8, 0.0f, "RearVerb", "dB", "0.00 dB"},
    {8, 0.5f, "RearVerb", "dB", "12.00 dB"},
    {8, 1.0f, "RearVerb", "dB", "24.00 dB"},
    {9, 0.0f, "HiVerb", "dB", "0.00 dB"},
    {9, 0.25f, "HiVerb", "dB", "6.00 dB"},
    {9, 1.0f, "HiVerb", "dB", "24.00 dB"},
};

// Nine significant digits tell any two floats apart, so 0.5 and its nextafter neighbour print
// differently.
void PrintTo(const TextCase& c, std::ostream* os) { *os << "index " << c.index << " value " << std::setprecision(9) << c.value; }

class ParameterTextTest : public ::testing::TestWithParam<TextCase> {};

}  // namespace

TEST_P(ParameterTextTest, NameLabelAndDisplay) {
    const TextCase& c = GetParam();
    Plugin p = brisomel();
    // Must come before the name is read: the name of parameter 0 changes with its value.
    p->setParameter(c.index, c.value);
    EXPECT_EQ(p->paramName(c.index), c.name);
    EXPECT_EQ(p->paramLabel(c.index), c.label);
    EXPECT_EQ(p->paramDisplay(c.index), c.display);
    // The texts stay within 12 bytes with the terminator.
    EXPECT_LE(askText(p, vst::effGetParamDisplay, c.index).text.size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(EdgeValues, ParameterTextTest, ::testing::ValuesIn(kTextCases));

TEST(Parameters, NewInstanceStartValues) {
    Plugin p = brisomel();
    const float expected[10] = {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
    // Comparing bits also rejects -0.0, which == would accept as 0.0.
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(bitsOf(p->getParameter(i)), bitsOf(expected[i])) << i;
    const char* names[10] = {"XY", "Width", "Pattern", "Rotate", "Tilt", "Tumble", "Zoom", "Zoom Method",
                             "RearVerb", "HiVerb"};
    const std::string displays[10] = {"XY", "45.0" + kDeg, "Cardioid", "0.0" + kDeg, "0.0" + kDeg, "0.0" + kDeg,
                                      "0.0", "Dominance", "0.00 dB", "0.00 dB"};
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(p->paramName(i), names[i]);
        EXPECT_EQ(p->paramDisplay(i), displays[i]);
    }
}

TEST(Parameters, StoredValuesComeBackExactly) {
    const float values[] = {0.0f, -0.0f, 1.0f, 0.3f, 1e-30f, -7.25f, 2.0f, 1e30f, 123456.789f,
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
    Plugin p = brisomel();
    for (int32_t i = 0; i < 10; ++i)
        for (float v : values) {
            // Nothing is clamped on the way in: -7.25 and infinity have to come back as they were
            // sent, even though the display range is passed.
            p->setParameter(i, v);
            EXPECT_EQ(bitsOf(p->getParameter(i)), bitsOf(v)) << "index " << i << " value " << v;
        }
    // NaN keeps its bit pattern too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so only the bit comparison can show that it was kept.
    p->setParameter(3, nan);
    EXPECT_EQ(bitsOf(p->getParameter(3)), bitsOf(nan));
}

TEST(Parameters, OutOfRangeIndexChangesNothing) {
    Plugin p = brisomel();
    std::vector<std::string> before;
    // Taken before the bad writes and compared at the end, to notice a write that landed on a
    // valid parameter. The 0.9 used below would change every one of these texts, for example Width
    // from 45.0 to 81.0.
    for (int32_t i = 0; i < 10; ++i) before.push_back(p->paramDisplay(i));
    for (int32_t bad : {-1, 10, 11, 1 << 30, -(1 << 30)}) {
        p->setParameter(bad, 0.9f);
        EXPECT_EQ(p->getParameter(bad), 0.0f) << bad;
        for (int32_t opcode : {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay}) {
            TextAnswer answer = askText(p, opcode, bad);
            // An unchanged buffer is required, not just an empty text: a lone terminator written
            // by the plug-in would fail here.
            EXPECT_TRUE(answer.untouched) << "opcode " << opcode << " index " << bad;
            EXPECT_EQ(answer.result, 0);
        }
    }
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(p->paramDisplay(i), before[static_cast<size_t>(i)]) << i;
}

TEST(Parameters, ZoomMethodAboveOneOrNaNKeepsTheMethod) {
    Plugin p = brisomel();
    const float keep[] = {1.5f, std::nextafter(1.0f, 2.0f), std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
    // Two starting methods, Press and Focus, are needed. With Focus alone, a plug-in that sent
    // every value above 0.8 to Focus would pass too.
    for (float start : {0.3f, 0.9f}) {
        p->setParameter(7, start);
        const std::string method = p->paramDisplay(7);
        for (float v : keep) {
            p->setParameter(7, v);
            EXPECT_EQ(p->paramDisplay(7), method) << v;
            // The stored number does change while the method stays, so after such a write the two
            // no longer agree.
            EXPECT_EQ(bitsOf(p->getParameter(7)), bitsOf(v));
        }
    }
}

TEST(Parameters, ModeNameFollowsTheMode) {
    Plugin p = brisomel();
    p->setParameter(0, 0.75f);
    EXPECT_EQ(p->paramName(0), "MS");
    // Anything up to 0.5 selects XY, negative values included.
    p->setParameter(0, -3.0f);
    EXPECT_EQ(p->paramName(0), "XY");
    // The plug-in does not tell the host that the name changed.
    EXPECT_EQ(p.host().log().size(), 1u);
}

struct FarCase {
    int32_t index;
    float value;
    // The full text is cut at 11 bytes. 1e5 gives "9000000.0", 9 bytes, and the two-byte degree
    // sign just fits; 1e6 gives "90000000.0", 10 bytes, so the sign is dropped whole. The odd
    // digits in the 1e30 rows come from the nearest float, about 1.000000015e30, multiplied by the
    // scale and printed in full before the cut.
    std::string display;
};

// Numbers whose printed form is longer than the limit are cut to 11 bytes,
// and never between the two bytes of the degree sign.
const FarCase kFarCases[] = {
    {1, 1e30f, "90000001354"},
    {1, 1e8f, "9000000000."},
    {1, 1e7f, "900000000.0"},  // "900000000.0" and the degree sign would need 14 bytes
    {1, 1e6f, "90000000.0"},   // the degree sign does not fit whole, so it goes
    {1, -1e6f, "-90000000.0"},
    {1, 1e5f, "9000000.0" + kDeg},  // exactly 12 bytes with the terminator
    {3, -1e30f, "36000000541"},
    {6, 1e30f, "20000000300"},
    {8, 1e30f, "24000000361"},
    {9, -1e10f, "-2400000000"},
    {1, std::numeric_limits<float>::infinity(), "inf" + kDeg},
    {3, std::numeric_limits<float>::infinity(), "-inf" + kDeg},
    {1, std::numeric_limits<float>::quiet_NaN(), "nan" + kDeg},
    {6, std::numeric_limits<float>::quiet_NaN(), "nan"},
    {8, -std::numeric_limits<float>::infinity(), "-inf dB"},
};

void PrintTo(const FarCase& c, std::ostream* os) { *os << "index " << c.index << " value " << std::setprecision(9) << c.value; }

class FarValueTest : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarValueTest, TextIsBounded) {
    const FarCase& c = GetParam();
    Plugin p = brisomel();
    p->setParameter(c.index, c.value);
    TextAnswer answer = askText(p, vst::effGetParamDisplay, c.index);
    EXPECT_EQ(answer.text, c.display);
    // The terminator is counted here, so this is the same limit as the 11 bytes checked elsewhere.
    EXPECT_LE(answer.text.size() + 1, 12u);
}

INSTANTIATE_TEST_SUITE_P(FarOutside, FarValueTest, ::testing::ValuesIn(kFarCases));

TEST(Parameters, TextsWriteNothingPastTheirTerminator) {
    Plugin p = brisomel();
    for (float v : {0.0f, 0.5f, 1.0f, 1e30f, -1e30f})
        for (int32_t i = 0; i < 10; ++i) {
            // Values stay set from one pass to the next, but each parameter is overwritten before
            // its own texts are read.
            p->setParameter(i, v);
            for (int32_t opcode : {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay}) {
                TextAnswer answer = askText(p, opcode, i);
                // 1 reports that a text was written; an index out of range answers 0.
                EXPECT_EQ(answer.result, 1);
                EXPECT_LE(answer.text.size(), 11u) << "opcode " << opcode << " index " << i << " value " << v;
                // askText fills its buffer with a marker first, so this fails if a long text is
                // written whole and then shortened by placing a terminator inside it.
                EXPECT_TRUE(answer.tailIntact) << "opcode " << opcode << " index " << i << " value " << v;
            }
        }
}

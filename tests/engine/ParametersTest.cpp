// The parameter table on its own: the settings a normalised value selects
// (literal worked values), the way back for hosts that speak normalised
// values, real-unit values from the newer formats' hosts, texts in small
// buffers, and typed text.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ExactDouble.h"
#include "Parameters.h"

using namespace brisomel;

namespace {

// Serves two purposes here: as an input that some mappings refuse, and as the starting value of a
// result. NaN passes neither EXPECT_EQ nor EXPECT_NEAR, so a conversion that returned true without
// writing its result would still fail the test.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the VST 2.4 mapping, in which a float from the host either selects a setting or
// selects nothing.
struct MappingCase {
    int32_t index;
    // Kept as a float so that std::nextafter gives the very next value a host could send above a
    // threshold. Widening it to double is exact, so that one step is not lost.
    float normalised;
    // The expected return value. When it is false, the output argument has to keep what it held.
    bool selects;
    double setting;  // when it selects
};

// Width is 90 times the value and is not held to its range, so 2.0 gives 180. Rotation runs
// downwards as 180 - 360 x value, so 0.25 gives 90 and 1.0 gives -180. The steps include their
// upper edge: 0.2f is still zoom method 0 and the next float up is 1, and a mode value of exactly
// 0.5 is still 0. NaN differs by row: mode takes it as 1, while the zoom method refuses it, as it
// does 1.5. The pattern expects 0.3f widened, which is not the double 0.3.
const MappingCase kMappingCases[] = {
    {kMode, 0.5f, true, 0.0},
    {kMode, std::nextafter(0.5f, 1.0f), true, 1.0},
    {kMode, std::numeric_limits<float>::quiet_NaN(), true, 1.0},
    {kWidth, 0.5f, true, 45.0},
    {kWidth, 2.0f, true, 180.0},
    {kPattern, 0.3f, true, static_cast<double>(0.3f)},
    {kRotate, 0.0f, true, 180.0},
    {kRotate, 0.25f, true, 90.0},
    {kRotate, 0.5f, true, 0.0},
    {kRotate, 0.75f, true, -90.0},
    {kTumble, 1.0f, true, -180.0},
    {kZoom, 0.0f, true, -100.0},
    {kZoom, 0.5f, true, 0.0},
    {kZoom, 1.0f, true, 100.0},
    {kZoomMethod, -0.1f, true, 0.0},
    {kZoomMethod, 0.2f, true, 0.0},
    {kZoomMethod, std::nextafter(0.2f, 1.0f), true, 1.0},
    {kZoomMethod, 0.5f, true, 1.0},
    {kZoomMethod, 0.8f, true, 2.0},
    {kZoomMethod, std::nextafter(0.8f, 1.0f), true, 3.0},
    {kZoomMethod, 1.0f, true, 3.0},
    {kZoomMethod, 1.5f, false, 0.0},
    {kZoomMethod, std::numeric_limits<float>::quiet_NaN(), false, 0.0},
    {kRearVerb, 1.0f, true, 24.0},
    {kHiVerb, 0.0f, true, 0.0},
    {kInputConvention, 0.0f, true, 0.0},
    {kInputConvention, 1.0f, true, 1.0},
};

TEST(ParameterTable, NormalisedValuesSelectTheWorkedSettings) {
    for (const auto& c : kMappingCases) {
        // A value beyond every range in the table, so an output that was left alone cannot be
        // mistaken for a selected setting.
        double setting = 12345.0;
        EXPECT_EQ(settingFromNormalised(c.index, c.normalised, setting), c.selects)
            << "index " << c.index << " value " << c.normalised;
        // Rows that select nothing carry 0.0 only as a filler, which is not compared; for them the
        // check is that the starting value survived.
        if (c.selects)
            EXPECT_SAME_DOUBLE(setting, c.setting);
        else
            EXPECT_EQ(setting, 12345.0) << "a value that selects nothing leaves the setting";
    }
}

// 180 - 360 x 0.5 is zero, and -0.0 == 0.0 is true, so an ordinary comparison would not notice a
// wrong sign. Only the sign bit tells the two zeros apart.
TEST(ParameterTable, RotationAtTheMiddleIsPositiveZero) {
    double setting = 1.0;
    ASSERT_TRUE(settingFromNormalised(kRotate, 0.5f, setting));
    EXPECT_FALSE(std::signbit(setting));
}

// Checks every row, the input convention included, against itself and against the VST 2.4 mapping,
// so a new parameter with a mismatched range, default or choice count fails here by name.
TEST(ParameterTable, EveryRowDescribesItself) {
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        const ParameterInfo& info = parameterInfo(i);
        EXPECT_EQ(info.index, i);
        // The range must not be empty: the linear mapping sends the minimum to 0 and the maximum
        // to 1, which cannot both hold if the two are equal.
        EXPECT_LT(info.minimum, info.maximum);
        EXPECT_GE(info.defaultValue, info.minimum);
        EXPECT_LE(info.defaultValue, info.maximum);
        // The VST 2.4 default normalised value selects the default setting,
        // bit for bit (the effect ignores a value sent again, the first
        // default included, so the two must agree even in the sign of zero).
        double setting = 0.0;
        ASSERT_TRUE(settingFromNormalised(i, info.defaultNormalised, setting)) << info.name;
        // Compares bytes because == would accept -0.0 for +0.0.
        EXPECT_EQ(std::memcmp(&setting, &info.defaultValue, sizeof setting), 0) << info.name << " " << setting;
        if (info.kind == ParameterKind::Choice) {
            // A choice's setting is its index, counted from 0, so four zoom methods mean a maximum
            // of 3.
            EXPECT_EQ(info.maximum, info.choiceCount - 1) << info.name;
            ASSERT_NE(info.choices, nullptr);
        }
    }
    EXPECT_STREQ(parameterInfo(kZoomMethod).name, "Zoom Method");
    // The two bytes are the degree sign in UTF-8, spelled out so that the test does not depend on
    // the source file's encoding.
    EXPECT_STREQ(parameterInfo(kWidth).unit, "\xC2\xB0");
    EXPECT_STREQ(parameterInfo(kRearVerb).unit, "dB");
}

// Goes from setting to normalised value and back through the VST 2.4 mapping. For a choice, the
// value has to land inside that choice's band: zoom method 1 needs one above 0.2 and below the
// start of method 2. The rotation rows cover the reversed direction, where 180 belongs at 0 and
// -90 at 0.75.
TEST(ParameterTable, NormalisedFromSettingSelectsThatSettingAgain) {
    const struct {
        int32_t index;
        double setting;
    } cases[] = {{kMode, 1}, {kWidth, 30}, {kPattern, 0.25}, {kRotate, -90}, {kRotate, 180}, {kTilt, 45},
                 {kZoom, -50}, {kZoom, 100}, {kZoomMethod, 0}, {kZoomMethod, 1}, {kZoomMethod, 2},
                 {kZoomMethod, 3}, {kRearVerb, 6}, {kHiVerb, 24}, {kInputConvention, 1}};
    for (const auto& c : cases) {
        const double v = normalisedFromSetting(c.index, c.setting);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        double back = kNaN;
        ASSERT_TRUE(settingFromNormalised(c.index, v, back));
        // The tolerance allows for rounding in the scaling only; it is far too small to let a
        // neighbouring choice pass.
        EXPECT_NEAR(back, c.setting, 1e-12) << parameterInfo(c.index).name;
    }
    // Unlike the forward mapping, which lets a width of 180 through, the way back holds its result
    // to 0 .. 1. NaN has no position of its own and gets 0.5, which is where the default width of
    // 45 lies.
    EXPECT_EQ(normalisedFromSetting(kWidth, 500.0), 1.0);
    EXPECT_EQ(normalisedFromSetting(kWidth, -5.0), 0.0);
    EXPECT_EQ(normalisedFromSetting(kWidth, kNaN), 0.5);
}

// The newer formats' one rule for a value in real units from a host or an
// editor: NaN changes nothing, anything else is held to the range
// (infinities and the float limit included), a choice takes its nearest index.
TEST(ParameterTable, RealValuesAreHeldToTheRangeAndNaNSelectsNothing) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kHuge = std::numeric_limits<float>::max();
    // A choice value of 2.4 goes to 2, and the tie at 0.5 goes up to 1. 3.6 is nearest to 4, which
    // is not in the list, so it ends at 3. Width stops at 90 here, where the VST 2.4 mapping would
    // go past it.
    const struct {
        int32_t index;
        double value;
        bool selects;
        double setting;
    } cases[] = {{kZoomMethod, 2.0, true, 2.0},  {kZoomMethod, 2.4, true, 2.0},   {kZoomMethod, 3.4, true, 3.0},
                 {kZoomMethod, 3.6, true, 3.0},  {kZoomMethod, -1.0, true, 0.0},  {kZoomMethod, kNaN, false, 0},
                 {kZoomMethod, kInf, true, 3.0}, {kMode, 1.0, true, 1.0},         {kMode, 0.5, true, 1.0},
                 {kMode, -kHuge, true, 0.0},     {kInputConvention, 0.0, true, 0.0}, {kInputConvention, 7, true, 1.0},
                 {kWidth, 500.0, true, 90.0},    {kWidth, -kInf, true, 0.0},     {kWidth, 33.3, true, 33.3},
                 {kRotate, -720.0, true, -180.0}, {kRotate, kHuge, true, 180.0}, {kRotate, kNaN, false, 0},
                 {kPattern, kNaN, false, 0},     {kPattern, 1e6, true, 1.0},     {kZoom, -kInf, true, -100.0},
                 {kRearVerb, kInf, true, 24.0},  {kHiVerb, -1e6, true, 0.0},     {kHiVerb, 6.5, true, 6.5}};
    for (const auto& c : cases) {
        // No row expects -7, so finding it afterwards shows that the output was not written.
        double setting = -7.0;
        EXPECT_EQ(settingFromReal(c.index, c.value, setting), c.selects) << c.index << " " << c.value;
        // Exact equality is intended: a value already inside the range, such as 33.3, has to come
        // through unchanged.
        EXPECT_EQ(setting, c.selects ? c.setting : -7.0) << c.index << " " << c.value;
    }
    double setting = -7.0;
    // The first index past the table is refused in the same way as NaN, with the output left
    // alone.
    EXPECT_FALSE(settingFromReal(kNumEngineParams, 1.0, setting));
    EXPECT_EQ(setting, -7.0);
}

// The newer formats' normalised values: 0 the minimum, 1 the maximum, linear
// in between, a choice at its nearest index; outside 0 .. 1 held to it, NaN
// selects nothing.  And back again.
TEST(ParameterTable, LinearNormalisedValuesRunFromTheMinimumToTheMaximum) {
    // Rotation runs the opposite way from the VST 2.4 mapping: 0.25 is -90 here and 90 there. The
    // zoom method is the value times 3, taken to the nearest index: 0.16 gives 0.48 and so 0, 0.17
    // gives 0.51 and so 1, and 0.5 gives 1.5, which goes up to 2. Mode 0.5 is therefore 1 here but
    // 0 in VST 2.4, so the two mappings cannot stand in for each other.
    const struct {
        int32_t index;
        double normalised;
        bool selects;
        double setting;
    } cases[] = {{kRotate, 0.0, true, -180.0},   {kRotate, 0.25, true, -90.0},  {kRotate, 0.5, true, 0.0},
                 {kRotate, 0.75, true, 90.0},    {kRotate, 1.0, true, 180.0},   {kTilt, 0.25, true, -90.0},
                 {kTumble, 1.0, true, 180.0},    {kWidth, 0.5, true, 45.0},     {kZoom, 0.75, true, 50.0},
                 {kRearVerb, 0.25, true, 6.0},   {kPattern, 0.3, true, 0.3},    {kZoomMethod, 0.0, true, 0.0},
                 {kZoomMethod, 0.16, true, 0.0}, {kZoomMethod, 0.17, true, 1.0}, {kZoomMethod, 0.5, true, 2.0},
                 {kZoomMethod, 1.0, true, 3.0},  {kMode, 0.49, true, 0.0},      {kMode, 0.5, true, 1.0},
                 {kInputConvention, 1.0, true, 1.0}, {kWidth, 2.0, true, 90.0}, {kRotate, -1.0, true, -180.0},
                 {kWidth, kNaN, false, 0},       {kZoomMethod, kNaN, false, 0}};
    for (const auto& c : cases) {
        double setting = -7.0;
        EXPECT_EQ(settingFromLinear(c.index, c.normalised, setting), c.selects) << c.index << " " << c.normalised;
        EXPECT_EQ(setting, c.selects ? c.setting : -7.0) << c.index << " " << c.normalised;
    }
    double setting = 1.0;
    ASSERT_TRUE(settingFromLinear(kRotate, 0.5, setting));
    EXPECT_FALSE(std::signbit(setting)) << "the middle of a turn is +0, which switches the stage off";
    // For every parameter the ends and the default are compared exactly, without a tolerance, so a
    // default sent out to a host and read back does not drift.
    for (int32_t i = 0; i < kNumEngineParams; ++i) {
        const ParameterInfo& row = parameterInfo(i);
        EXPECT_EQ(linearFromSetting(i, row.minimum), 0.0) << row.name;
        EXPECT_EQ(linearFromSetting(i, row.maximum), 1.0) << row.name;
        double back = kNaN;
        ASSERT_TRUE(settingFromLinear(i, linearFromSetting(i, row.defaultValue), back));
        EXPECT_EQ(back, row.defaultValue) << row.name;
    }
    // (90 + 180) / 360 is 0.75, and zoom method 2 of 0 .. 3 is two thirds.
    EXPECT_EQ(linearFromSetting(kRotate, 90.0), 0.75);
    EXPECT_EQ(linearFromSetting(kZoomMethod, 2.0), 2.0 / 3.0);
    EXPECT_EQ(linearFromSetting(kWidth, 500.0), 1.0);
    EXPECT_EQ(linearFromSetting(kWidth, kNaN), 0.5) << "NaN: the default's";
}

std::string text(int32_t index, double setting, std::size_t size = 64) {
    char buffer[64];
    // With this fill, a text that lacked its terminator would show # characters in the result.
    std::memset(buffer, '#', sizeof buffer);
    if (!formatSetting(index, setting, buffer, size)) return "<none>";
    return buffer;
}

TEST(ParameterTable, TextsOfSettings) {
    const std::string deg = "\xC2\xB0";
    EXPECT_EQ(text(kMode, 0), "XY");
    EXPECT_EQ(text(kMode, 1), "MS");
    EXPECT_EQ(text(kWidth, 45), "45.0" + deg);
    EXPECT_EQ(text(kRotate, -90), "-90.0" + deg);
    EXPECT_EQ(text(kPattern, 0.5), "Cardioid");
    // A NaN pattern still gets a word, the same one as the top of the range.
    EXPECT_EQ(text(kPattern, kNaN), "Omni.");
    EXPECT_EQ(text(kZoom, -100), "-100.0");
    EXPECT_EQ(text(kZoomMethod, 3), "Focus");
    // Formatting does not round or hold a choice: 4 is past the list and 1.5 lies between two
    // entries, so neither has a name.
    EXPECT_EQ(text(kZoomMethod, 4), "<none>");
    EXPECT_EQ(text(kZoomMethod, 1.5), "<none>");
    EXPECT_EQ(text(kRearVerb, 6), "6.00 dB");
    EXPECT_EQ(text(kInputConvention, 0), "ambiX");
    EXPECT_EQ(text(kInputConvention, 1), "FuMa");
    // 63 characters and the terminator fill the 64 bytes.
    EXPECT_EQ(text(kWidth, 1e300).size(), 63u) << "a huge number is cut to the buffer";
}

TEST(ParameterTable, TextsAreCutToTheBufferOutsideUtf8Sequences) {
    // "-180.0°" is 8 bytes; with 8 bytes of room the degree sign's two bytes
    // do not fit after "-180.0", and half of it is never written.
    EXPECT_EQ(text(kRotate, -180, 8), "-180.0");
    // Six characters, two bytes of degree sign and the terminator make exactly 9.
    EXPECT_EQ(text(kRotate, -180, 9), "-180.0\xC2\xB0");
    EXPECT_EQ(text(kZoomMethod, 0, 4), "Dom");
    // One byte has room for the terminator alone, and that still counts as success; only a size of
    // 0 is refused, with nothing written.
    EXPECT_EQ(text(kZoomMethod, 0, 1), "");
    char one = 'x';
    EXPECT_FALSE(formatSetting(kWidth, 1.0, &one, 0));
    EXPECT_EQ(one, 'x');
}

// The newer formats' texts: the VST 2.4 texts, but a number that rounds to
// zero shows no minus sign, so that it reads back through a normalised
// value as itself.  The VST 2.4 build keeps printf's "-0.0°".
TEST(ParameterTable, TheNewerFormatsShowNoNegativeZero) {
    const std::string deg = "\xC2\xB0";
    // The sign goes by the rounded text and not by the value: -0.01 prints as zero at one decimal
    // and loses its minus, while -0.06 rounds to -0.1 and keeps it. Gains have two decimals, so
    // -0.001 is also a zero. Words are the same in both.
    const struct {
        int32_t index;
        double setting;
        const char* vst2;
        const char* newer;
    } cases[] = {{kRotate, -0.01, "-0.0\xC2\xB0", "0.0\xC2\xB0"}, {kRotate, -0.0, "-0.0\xC2\xB0", "0.0\xC2\xB0"},
                 {kRotate, -0.06, "-0.1\xC2\xB0", "-0.1\xC2\xB0"}, {kZoom, -0.04, "-0.0", "0.0"},
                 {kZoom, -100, "-100.0", "-100.0"},               {kRearVerb, -0.001, "-0.00 dB", "0.00 dB"},
                 {kPattern, -0.1, "Fig-of-8", "Fig-of-8"},        {kMode, 1, "MS", "MS"}};
    for (const auto& c : cases) {
        char text[64];
        ASSERT_TRUE(formatSetting(c.index, c.setting, text, sizeof text));
        EXPECT_STREQ(text, c.vst2) << c.setting;
        ASSERT_TRUE(showSetting(c.index, c.setting, text, sizeof text));
        EXPECT_STREQ(text, c.newer) << c.setting;
    }
    char one = 'x';
    // The refusal comes from the choice 7, which is not in the list, and not from the size, since
    // one byte is enough for an empty text.
    EXPECT_FALSE(showSetting(kZoomMethod, 7, &one, 1));
}

// Typed numbers outside the range are refused and not held to it, unlike values from
// settingFromReal: 180.5 is no rotation. A unit may be left out, but a wrong one is refused.
// Choices are accepted by name in any case or by whole index. A full stop is accepted only where
// the displayed word has one, so "Omni." passes and "Cardioid." does not.
TEST(ParameterTable, TypedTextBecomesASettingOrIsRefused) {
    const std::string deg = "\xC2\xB0";
    const struct {
        int32_t index;
        std::string typed;
        bool accepted;
        double setting;
    } cases[] = {
        {kRotate, "90", true, 90},
        {kRotate, "90" + deg, true, 90},
        {kRotate, " -45.5 " + deg + " ", true, -45.5},
        {kRotate, "90 deg", true, 90},
        {kRotate, "180.5", false, 0},
        {kRotate, "90 dB", false, 0},
        {kRotate, "90x", false, 0},
        {kRotate, "", false, 0},
        {kRotate, "nan", false, 0},
        {kRotate, "inf", false, 0},
        {kRearVerb, "-6 dB", false, 0},
        {kRearVerb, "6 dB", true, 6},
        {kRearVerb, "6dB", true, 6},
        {kRearVerb, "6 db", true, 6},
        {kRearVerb, "6", true, 6},
        {kRearVerb, "6 " + deg, false, 0},
        {kZoom, "-100", true, -100},
        {kZoom, "50 %", false, 0},
        {kPattern, "0.25", true, 0.25},
        {kZoomMethod, "focus", true, 3},
        {kZoomMethod, "Press", true, 1},
        {kZoomMethod, "2", true, 2},
        {kZoomMethod, "2.5", false, 0},
        {kZoomMethod, "4", false, 0},
        {kZoomMethod, "Zoom", false, 0},
        {kMode, "ms", true, 1},
        {kMode, "XY", true, 0},
        {kInputConvention, "AMBIX", true, 0},
        {kInputConvention, "fuma", true, 1},
        {kZoomMethod, "DOMINANCE", true, 0},
        // The pattern's words stand for the middle of their bands.
        {kPattern, "Fig-of-8", true, 0},
        {kPattern, "hyper-card.", true, 0.25},
        {kPattern, "Hyper-Card", true, 0.25},
        {kPattern, "CARDIOID", true, 0.5},
        {kPattern, "Sub-Card.", true, 0.75},
        {kPattern, "omni", true, 1},
        {kPattern, "Omni.", true, 1},
        {kPattern, "Cardioid.", false, 0},
        {kPattern, "Omni..", false, 0},
        {kPattern, "Card", false, 0},
        {kWidth, "45 DEG", true, 45},
        {kWidth, "45 degrees", true, 45},
    };
    for (const auto& c : cases) {
        double setting = -1.0;
        EXPECT_EQ(parseSetting(c.index, c.typed.c_str(), setting), c.accepted) << "'" << c.typed << "'";
        // Only accepted texts have their setting compared; this test does not fix what a refusal
        // leaves in the output.
        if (c.accepted) {
            EXPECT_EQ(setting, c.setting) << "'" << c.typed << "'";
        }
    }
    double setting = 0.0;
    // A null text, an index outside the table and a 300-digit number are refused too. The digits
    // make a finite double of about 1.1e299, far above the width's 90.
    EXPECT_FALSE(parseSetting(kWidth, nullptr, setting));
    EXPECT_FALSE(parseSetting(99, "1", setting));
    EXPECT_FALSE(parseSetting(kWidth, std::string(300, '1').c_str(), setting));
}

}  // namespace

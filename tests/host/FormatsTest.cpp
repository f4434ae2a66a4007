// brisomel-host with every build of the decoder (VST 2.4, VST 3, CLAP, LV2):
// inspect and render say which B-format each takes and how that is known,
// so that a user with an ambiX file learns the VST 2.4 build takes W X Y Z;
// --raw leaves every plug-in with the input convention it has, so an ambiX
// file decodes the same through the three newer builds; and a --set value
// a plug-in cannot take is refused with what the parameter does take.
#include "ExactFloat.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

const std::string kVst2 = BRISOMEL_VST2_BUNDLE;
const std::string kVst3 = BRISOMEL_VST3_BUNDLE;
const std::string kClap = BRISOMEL_CLAP_BUNDLE;
const std::string kLv2 = BRISOMEL_LV2_BUNDLE;

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::string nameOf(std::string text) {
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return text;
}

// The same frames, channels and sample bits, and not silence.
void expectSameSound(const std::string& a, const std::string& b) {
    const Sound x = readSound(a), y = readSound(b);
    ASSERT_EQ(x.channels, y.channels);
    ASSERT_EQ(x.frames(), y.frames());
    for (std::size_t i = 0; i < x.samples.size(); ++i)
        ASSERT_EQ(brisomel_test::bitsOf(x.samples[i]), brisomel_test::bitsOf(y.samples[i]))
            << "frame " << i / 2 << " channel " << i % 2;
    double energy = 0;
    for (float v : x.samples) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 0.1);
}

struct TakesCase {
    const char* name;
    std::string plugin;
    const char* takes;  // what inspect and render name, with how it is known
    const char* other;  // the file form render converts
};
void PrintTo(const TakesCase& c, std::ostream* os) { *os << c.name; }

class BFormatTaken : public ::testing::TestWithParam<TakesCase> {};

TEST_P(BFormatTaken, IsSaidByInspectAndByRendersFormatLine) {
    const TakesCase& c = GetParam();
    const RunResult i = runHost({"inspect", c.plugin});
    ASSERT_EQ(i.status, 0) << i.err;
    const std::string line = std::string("b-format input: ") + c.takes + "; " + c.other +
                             " file is converted by render, not by --raw or by other hosts";
    EXPECT_TRUE(hasLine(i.out, line)) << "no line '" << line << "' in\n" << i.out;

    ScratchDir dir;
    ASSERT_EQ(runHost({"scene", dir.path("in.wav")}).status, 0);
    const RunResult r = runHost({"render", c.plugin, dir.path("in.wav"), dir.path("out.wav"), "--raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string format =
        std::string("format: raw, the file's channels as they are (--raw); passed to the plug-in unconverted; the "
                    "plug-in takes ") +
        c.takes;
    EXPECT_TRUE(hasLine(r.out, format)) << "no line '" << format << "' in\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryBuild, BFormatTaken,
    ::testing::Values(
        TakesCase{"Vst2", kVst2,
                  "W X Y Z with W at 1/sqrt2 (VST 2.4 cannot say otherwise; decoders of this format take it)",
                  "an ambiX"},
        TakesCase{"Vst3", kVst3, "ambiX (ACN W Y Z X, SN3D) (its input arrangement is first-order ambisonic ACN)",
                  "a W X Y Z"},
        TakesCase{"Clap", kClap, "ambiX (ACN W Y Z X, SN3D) (its ambisonic input port says ACN SN3D)", "a W X Y Z"},
        TakesCase{"Lv2", kLv2, "ambiX (ACN W Y Z X, SN3D) (its Input Convention port is at ambiX)", "a W X Y Z"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --raw: the file's channels as they are, and every plug-in keeps the input
// convention it has (ambiX, by default, in the three newer builds); none is
// switched to W X Y Z behind the user's back.  Without --raw the ambiX file
// goes to each unconverted too, and the outputs are the same again.
TEST(RawRender, AnAmbixFileDecodesTheSameThroughClapVst3AndLv2) {
    ScratchDir dir;
    const RunResult s = runHost({"scene", dir.path("in.wav")});
    ASSERT_EQ(s.status, 0) << s.err;
    std::vector<std::string> outputs;
    for (const std::string& plugin : {kClap, kVst3, kLv2}) {
        for (const bool raw : {true, false}) {
            const std::string out = dir.path("out" + std::to_string(outputs.size()) + ".wav");
            std::vector<std::string> args{"render", plugin, dir.path("in.wav"), out, "--block", "480"};
            if (raw) args.push_back("--raw");
            const RunResult r = runHost(args);
            ASSERT_EQ(r.status, 0) << plugin << ": " << r.err;
            EXPECT_NE(r.out.find("passed to the plug-in unconverted; the plug-in takes ambiX"), std::string::npos)
                << plugin << ": " << r.out;
            outputs.push_back(out);
        }
    }
    for (std::size_t k = 1; k < outputs.size(); ++k) {
        SCOPED_TRACE(outputs[k] + " against " + outputs[0]);
        expectSameSound(outputs[k], outputs[0]);
    }
}

struct SetCase {
    std::string plugin;
    const char* assignment;  // --set's argument
    const char* message;     // after "bad value '...' for parameter '...': "
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.plugin << " " << c.assignment; }

class RefusedValue : public ::testing::TestWithParam<SetCase> {};

// The range in real units (lower end first, whatever the normalised
// direction), the choices by name, or that the plug-in reads no text.
TEST_P(RefusedValue, SaysWhatTheParameterTakes) {
    const SetCase& c = GetParam();
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, std::vector<float>(400, 0.1f));
    const RunResult r = runHost({"render", c.plugin, dir.path("in.wav"), dir.path("out.wav"), "--set", c.assignment});
    EXPECT_EQ(r.status, 1);
    const std::string assignment = c.assignment;
    const std::size_t eq = assignment.find('=');
    const std::string expected = "render: bad value '" + assignment.substr(eq + 1) + "' for parameter '" +
                                 assignment.substr(0, eq) + "': " + c.message + "\n";
    EXPECT_NE(r.err.find(expected), std::string::npos) << "expected: " << expected << "got: " << r.err;
    EXPECT_EQ(r.err.find("may not read values from text"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    EveryBuild, RefusedValue,
    ::testing::Values(
        SetCase{kVst3, "Rotate=400\xC2\xB0", "outside the range of Rotate, -180.0\xC2\xB0 to 180.0\xC2\xB0"},
        SetCase{kClap, "Rotate=400\xC2\xB0", "outside the range of Rotate, -180.0\xC2\xB0 to 180.0\xC2\xB0"},
        SetCase{kLv2, "Rotate=400\xC2\xB0", "outside the range of Rotate, -180 deg to 180 deg"},
        SetCase{kVst2, "Rotate=400\xC2\xB0", "outside the range of Rotate, -180.0\xC2\xB0 to 180.0\xC2\xB0"},
        SetCase{kClap, "Tilt=-200 deg", "outside the range of Tilt, -180.0\xC2\xB0 to 180.0\xC2\xB0"},
        SetCase{kVst3, "Rear Feed=30 dB", "outside the range of Rear Feed, 0.00 dB to 24.00 dB"},
        SetCase{kLv2, "High Feed=-3 dB", "outside the range of High Feed, 0 dB to 24 dB"},
        SetCase{kClap, "Zoom Method=Twist",
                "the plug-in did not read it; Zoom Method takes one of Dominance, Press, Push or Focus (or a bare "
                "number 0..1, a normalised value)"},
        SetCase{kLv2, "Mode=XZ",
                "the plug-in did not read it; Mode takes one of XY or MS (or a bare number 0..1, a normalised value)"},
        SetCase{kVst3, "Rotate=left",
                "the plug-in did not read it; Rotate takes -180.0\xC2\xB0 to 180.0\xC2\xB0 (or a bare number 0..1, "
                "a normalised value)"},
        // The VST 2.4 build reads no text; its mapping is its own (+180 at 0).
        SetCase{kVst2, "Rotate=90\xC2\xB0",
                "the plug-in reads no values from text (not even its own '0.0\xC2\xB0'); give a normalised value 0..1 "
                "(Rotate shows 180.0\xC2\xB0 at 0 and -180.0\xC2\xB0 at 1)"},
        SetCase{kVst2, "Zoom Method=Press",
                "the plug-in reads no values from text (not even its own 'Dominance'); give a normalised value 0..1 "
                "(Zoom Method shows one of Dominance, Press, Push or Focus from 0 to 1)"}),
    [](const auto& testInfo) {
        const std::string& p = testInfo.param.plugin;
        return nameOf(p.substr(p.rfind('/') + 1) + "_" + testInfo.param.assignment);
    });

}  // namespace

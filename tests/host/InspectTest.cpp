// brisomel-host inspect on real plug-ins: the IEM suite as it reports
// itself, and our own two bundles.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

// Runs the host's inspect command and checks the printed report against expected lines. Three IEM
// plug-ins go through one parametrised test, with the lines they share written in its body and the
// rest in the case; our two bundles have tests of their own. Nearly all of these checks go through
// hasLine, which compares whole lines. The last group gives inspect arguments it must refuse, and
// expects a message on standard error and nothing on standard output.
struct IemCase {
    const char* plugin;
    const char* effectName;
    const char* uniqueId;  // the line as inspect prints it
    std::vector<std::string> lines;  // further lines that must appear exactly
};

// gtest prints the case by its name.
void PrintTo(const IemCase& c, std::ostream* os) { *os << c.plugin; }

// Holds no state; it ties the test body to the list of cases below.
class IemInspect : public ::testing::TestWithParam<IemCase> {};

// The newline put in front lets the report's first line match too, and the one behind makes the
// match cover the whole line: "inputs: 6" is not found in a report that says "inputs: 64". A last
// line without a newline does not count.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_P(IemInspect, ReportsIdentityAndParametersAsThePluginDoes) {
    // The report is checked with EXPECT, so one run shows every line that differs; only a failed
    // run of the host stops the test early.
    const IemCase& c = GetParam();
    const RunResult r = runHost({"inspect", iemPlugin(c.plugin)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, std::string("effect name: ") + c.effectName)) << r.out;
    EXPECT_TRUE(hasLine(r.out, std::string("product: ") + c.effectName)) << r.out;
    EXPECT_TRUE(hasLine(r.out, "vendor: IEM")) << r.out;
    EXPECT_TRUE(hasLine(r.out, c.uniqueId)) << r.out;
    EXPECT_TRUE(hasLine(r.out, "entry: VSTPluginMain")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "vst version: 2400")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "category: 1 effect")) << r.out;
    // The names stand in rising bit order: 0x231 = 0x1 + 0x10 + 0x20 + 0x200, one name for each
    // bit.
    EXPECT_TRUE(hasLine(r.out, "flags: 0x231 hasEditor canReplacing programChunks noSoundInStop")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "inputs: 64")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outputs: 64")) << r.out;
    // Lines that hold for this plug-in alone. The text must agree to the letter, number format
    // included.
    for (const auto& line : c.lines) EXPECT_TRUE(hasLine(r.out, line)) << "missing: " << line << "\n" << r.out;
}

// A unique id is four ASCII bytes, highest first: 'S' 0x53, 'c' 0x63, 'R' 0x52, 'o' 0x6f make
// 0x5363526f. Parameter values are the normalised 0 to 1 ones while the display is in the
// plug-in's own unit, so a yaw of 0.00 degrees stands at value 0.5.
INSTANTIATE_TEST_SUITE_P(
    Suite, IemInspect,
    ::testing::Values(
        IemCase{"SceneRotator",
                "SceneRotator",
                "unique id: 'ScRo' 0x5363526f",
                {"parameters: 14", "parameter 2: name \"Yaw Angle\" label \"°\" display \"0.00\" value 0.5",
                 "parameter 3: name \"Pitch Angle\" label \"°\" display \"0.00\" value 0.5",
                 "parameter 13: name \"Sequence of Rotations\" label \"\" display \"Roll->Pitch->Yaw\" value 1",
                 "programs: 1"}},
        IemCase{"StereoEncoder",
                "StereoEncoder",
                "unique id: 'StEn' 0x5374456e",
                {"parameters: 11", "parameter 6: name \"Azimuth Angle\" label \"°\" display \"0.00\" value 0.5",
                 "parameter 9: name \"Stereo Width\" label \"°\" display \"0.00\" value 0.5"}},
        IemCase{"SimpleDecoder",
                "SimpleDecoder",
                "unique id: 'SiDe' 0x53694465",
                // A name and a display longer than the format's 8 bytes come through whole.
                {"parameters: 9",
                 "parameter 2: name \"LowPass Cutoff Frequency\" label \"Hz\" display \"80\" value 0.214286",
                 "programs: 11", "program 1: \"IEM CUBE\"", "program 3: \"Stereo\""}}),
    [](const auto& testInfo) { return std::string(testInfo.param.plugin); });

TEST(BrisomelInspect, ListsIdentityAndAllTenParameters) {
    const RunResult r = runHost({"inspect", bundleDir() + "/Brisomel.vst"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Names, labels and displays are compared letter for letter, so a text changed in the plug-in
    // has to change here as well.
    const std::vector<std::string> expected = {
        "binary: " + bundleDir() + "/Brisomel.vst/Contents/x86_64-linux/Brisomel.so",
        "entry: VSTPluginMain",
        "effect name: Brisomel Decoder",
        "vendor: Tessaly",
        "product: Brisomel Decoder",
        "unique id: 'Zxqt' 0x5a787174",
        "vendor version: 1000",
        "vst version: 2400",
        "category: 1 effect",
        "inputs: 6",
        "outputs: 6",
        "parameters: 10",
        "parameter 0: name \"XY\" label \"Microphones\" display \"XY\" value 0",
        "parameter 1: name \"Width\" label \"Degrees\" display \"45.0°\" value 0.5",
        "parameter 2: name \"Pattern\" label \"Omni\" display \"Cardioid\" value 0.5",
        "parameter 3: name \"Rotate\" label \"Degrees\" display \"0.0°\" value 0.5",
        "parameter 4: name \"Tilt\" label \"Degrees\" display \"0.0°\" value 0.5",
        "parameter 5: name \"Tumble\" label \"Degrees\" display \"0.0°\" value 0.5",
        "parameter 6: name \"Zoom\" label \"Precentage\" display \"0.0\" value 0.5",
        "parameter 7: name \"Zoom Method\" label \"Selection\" display \"Dominance\" value 0",
        "parameter 8: name \"RearVerb\" label \"dB\" display \"0.00 dB\" value 0",
        "parameter 9: name \"HiVerb\" label \"dB\" display \"0.00 dB\" value 0",
        "programs: 1",
        "program 0: \"Default\"",
    };
    for (const auto& line : expected) EXPECT_TRUE(hasLine(r.out, line)) << "missing: " << line << "\n" << r.out;
    // Indices start at 0, so ten parameters end at 9. The colon keeps the search to the start of a
    // parameter line.
    EXPECT_EQ(r.out.find("parameter 10:"), std::string::npos);
    // The editor flag depends on whether the editor is built in; replacing is always there.
    EXPECT_NE(r.out.find("canReplacing"), std::string::npos) << r.out;
}

TEST(BrisomelInspect, BundleFolderAndBinaryGiveTheSameReport) {
    const RunResult folder = runHost({"inspect", bundleDir() + "/Brisomel.vst"});
    const RunResult binary = runHost({"inspect", bundleDir() + "/Brisomel.vst/Contents/x86_64-linux/Brisomel.so"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    ASSERT_EQ(binary.status, 0) << binary.err;
    // The report names the binary it loaded, so equal output also means that the folder led to the
    // same path, spelled the same way.
    EXPECT_EQ(folder.out, binary.out);
}

TEST(BrisomelInspect, PlainBuildReportsItsTenPrograms) {
    const RunResult r = runHost({"inspect", bundleDir() + "/BrisomelPlain.vst"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "unique id: 'gfrd' 0x67667264")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "parameters: 5")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "programs: 10")) << r.out;
    // The last of ten programs. Its name is left open, so this searches for the start of the line
    // and not for a whole line.
    EXPECT_NE(r.out.find("program 9: "), std::string::npos) << r.out;
}

// The message is a fragment that may stand anywhere in standard error. Empty args run a bare
// "inspect".
struct InspectFailure {
    const char* name;
    std::vector<std::string> args;  // after "inspect"
    const char* message;
};

// gtest prints the case by its name.
void PrintTo(const InspectFailure& c, std::ostream* os) { *os << c.name; }

class InspectRefuses : public ::testing::TestWithParam<InspectFailure> {};

TEST_P(InspectRefuses, WithAMessageAndNonZeroStatus) {
    std::vector<std::string> args{"inspect"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult r = runHost(args);
    // Any failure status will do, a signal's 128 + n included; it is the message that shows the
    // host refused in the expected way.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // A refusal must not leave part of a report on standard output.
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// The cases fail at different points: no path given, a path that does not exist, a file that
// exists but is not a loadable binary, and a folder that holds no plug-in.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectRefuses,
    ::testing::Values(InspectFailure{"NoArgument", {}, "usage: brisomel-host inspect"},
                      InspectFailure{"MissingFile", {"/nonexistent/Nothing.vst"}, "no such file or folder"},
                      InspectFailure{"NotABinary", {BRISOMEL_TEST_SOURCE_FILE}, "cannot load"},
                      InspectFailure{"FolderWithoutBinary", {BRISOMEL_TEST_SOURCE_DIR}, "no .so plug-in binary"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

// brisomel-host behaves like a command-line tool: --help and help COMMAND
// print the command's usage and exit 0; a usage error exits 2 with one line
// naming the problem; a failure while running exits 1.  And --set takes a
// value in the parameter's own units where the plug-in reads text, while a
// bare number stays a normalised value.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

std::string brisomel() { return bundleDir() + "/Brisomel.vst"; }
std::string fake(const std::string& name) { return std::string(FAKE_PLUGIN_DIR) + "/" + name + ".so"; }

// Counts newline characters, so a last line without its newline is not counted: an unterminated
// message gives 0, and a check for 1 also demands the closing newline.
std::size_t lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// One row per command, holding a call that must be refused as misuse (status 2) and one that must
// fail while running (status 1). Both argument lists leave out the command itself, and both
// messages are matched as substrings of stderr, so they need not hold the whole line.
struct CommandCase {
    const char* command;
    std::vector<std::string> usageError;  // arguments after the command; IN and OUT are files of the fixture
    const char* usageMessage;
    // Expanded by the same placeholders as usageError. These arguments have to pass the command's
    // usage checks, or the run would end with 2 instead of 1.
    std::vector<std::string> failure;
    const char* failureMessage;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the command name for a
// failing parameter, where it would otherwise dump the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.command; }

class EveryCommand : public ::testing::TestWithParam<CommandCase> {
protected:
    // 400 frames of four channels at a constant 0.1, so a case that names IN has a real sound file
    // and can only fail for the reason it is meant to show.
    void SetUp() override { writeSound(dir.path("in.wav"), 4, 48000, std::vector<float>(400 * 4, 0.1f)); }
    // Puts the command first and swaps placeholders that match a whole word; everything else
    // passes unchanged. For render, {"PLUGIN", "/nonexistent/in.wav", "OUT"} becomes render, the
    // bundle's path, /nonexistent/in.wav and the scratch out.wav.
    std::vector<std::string> args(const std::vector<std::string>& words) const {
        std::vector<std::string> out{GetParam().command};
        for (const auto& w : words)
            out.push_back(w == "IN" ? dir.path("in.wav") : w == "OUT" ? dir.path("out.wav") : w == "PLUGIN" ? brisomel()
                                                                                                            : w);
        return out;
    }
    ScratchDir dir;
};

TEST_P(EveryCommand, HelpUsageErrorsAndFailures) {
    const CommandCase& c = GetParam();
    // The trailing space ends the command's name, so a usage line for a longer name starting with
    // the same letters would not match.
    const std::string usage = std::string("usage: brisomel-host ") + c.command + " ";

    const RunResult help = runHost({c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can only match at the very start, so this means "begins with" and not
    // "contains".
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos) << help.out;
    // -h, help COMMAND and --help after other arguments print the same.
    for (const std::vector<std::string>& ask : {std::vector<std::string>{"help", c.command},
                                                std::vector<std::string>{c.command, "-h"},
                                                std::vector<std::string>{c.command, "x", "--help"}}) {
        // Compared with the first help text in full, so the three other ways of asking cannot
        // drift from it. In the last one the stray x must not turn the request into a usage error.
        const RunResult again = runHost(ask);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, help.out);
    }

    const RunResult wrong = runHost(args(c.usageError));
    EXPECT_EQ(wrong.status, 2) << wrong.err;
    EXPECT_EQ(lines(wrong.err), 1u) << wrong.err;
    EXPECT_EQ(wrong.err.rfind(std::string(c.command) + ": ", 0), 0u) << wrong.err;
    EXPECT_NE(wrong.err.find(c.usageMessage), std::string::npos) << wrong.err;
    EXPECT_TRUE(wrong.out.empty()) << wrong.out;

    // The option is passed without the command's usual arguments, so only the status and the
    // single line are checked, not which problem the line names.
    const RunResult unknown = runHost(args({"--no-such-option"}));
    EXPECT_EQ(unknown.status, 2) << unknown.err;
    EXPECT_EQ(lines(unknown.err), 1u) << unknown.err;

    // Unlike the usage errors, a failure while running may write more than one line to stderr;
    // only the status and the message are fixed here.
    const RunResult failed = runHost(args(c.failure));
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find(c.failureMessage), std::string::npos) << failed.err;
}

// The lambda makes the command the test's name suffix, so commands must stay unique and use only
// characters GoogleTest accepts in names. Each usageError row carries one deliberate fault, such
// as a width of 100 where 90 is the most.
INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCommand,
    ::testing::Values(
        CommandCase{"editor", {"PLUGIN", "--seconds", "-1"}, "--seconds takes a number of seconds",
                    {"/nonexistent/Nothing.vst"}, "no such file or folder"},
        CommandCase{"inspect", {"PLUGIN", "PLUGIN"}, "expected one argument", {"/nonexistent/Nothing.vst"},
                    "no such file or folder"},
        CommandCase{"polar", {"OUT", "--width", "100"}, "--width wants a number of degrees from 0 to 90",
                    {"/nonexistent/folder/p.png"}, "the output's folder does not exist"},
        CommandCase{"render", {"PLUGIN", "IN", "OUT", "--block", "0"}, "bad block size '0'",
                    {"PLUGIN", "/nonexistent/in.wav", "OUT"}, "input file not found"},
        CommandCase{"scene", {"OUT", "--rate", "1"}, "--rate wants a whole sample rate",
                    {"OUT", "--source", "/nonexistent/word.wav"}, "cannot read /nonexistent/word.wav"}),
    [](const auto& testInfo) { return std::string(testInfo.param.command); });

struct TopLevelCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* text;  // on stdout for 0, on stderr otherwise
};
void PrintTo(const TopLevelCase& c, std::ostream* os) { *os << c.name; }

class TopLevel : public ::testing::TestWithParam<TopLevelCase> {};

TEST_P(TopLevel, AnswersWithItsStatus) {
    const TopLevelCase& c = GetParam();
    const RunResult r = runHost(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Picks the stream by the expected status, so a text printed to the wrong stream fails the
    // test.
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    if (c.status != 0) {
        EXPECT_EQ(lines(r.err), 1u) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopLevel,
    ::testing::Values(TopLevelCase{"Help", {"help"}, 0, "  render    "},
                      TopLevelCase{"DashDashHelp", {"--help"}, 0, "exit status: 0 done, 1 a failure while running"},
                      TopLevelCase{"NoCommand", {}, 2, "no command given"},
                      TopLevelCase{"UnknownCommand", {"mix"}, 2, "unknown command 'mix'"},
                      TopLevelCase{"HelpForAnUnknownCommand", {"help", "mix"}, 2, "no command 'mix' to help with"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- --set in the parameter's own units

struct SetCase {
    const char* name;
    std::vector<std::string> sets;  // option, NAME=VALUE, ...
    int status;
    double gainDb;          // what output 0 carries, for status 0
    float curve;            // output 1: 0 soft, 1 hard
    const char* message;    // on stderr otherwise
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetInUnits : public ::testing::TestWithParam<SetCase> {};

// Measures the setting from the rendered sound: a constant 0.01 goes into channel 0 with the other
// three silent, and the level of output 0 against 0.01 gives the gain that was really applied.
TEST_P(SetInUnits, ReachesThePluginAsTextOrNormalised) {
    const SetCase& c = GetParam();
    ScratchDir dir;
    std::vector<float> in(1000 * 4, 0.0f);
    for (std::size_t i = 0; i < 1000; ++i) in[i * 4] = 0.01f;
    writeSound(dir.path("in.wav"), 4, 48000, in);
    std::vector<std::string> args{"render", fake("gain"), dir.path("in.wav"), dir.path("out.wav"), "--raw"};
    args.insert(args.end(), c.sets.begin(), c.sets.end());
    const RunResult r = runHost(args);
    ASSERT_EQ(r.status, c.status) << r.err;
    // A refused value ends the test here, before out.wav is read, so gainDb and curve are mere
    // fillers in those rows.
    if (c.status != 0) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        return;
    }
    const Sound out = readSound(dir.path("out.wav"));
    ASSERT_EQ(out.frames(), 1000u);
    // 6 dB should give about 0.01995, and 20 log10(0.01995 / 0.01) is 6.0 again. The tolerance
    // covers float rounding; the curve below is compared exactly because 0 and 1 have exact float
    // values.
    EXPECT_NEAR(20.0 * std::log10(static_cast<double>(out.at(500, 0)) / 0.01), c.gainDb, 1e-3);
    EXPECT_EQ(out.at(500, 1), c.curve);
}

// Gain runs from -60 to 12 dB, so a bare 0.5 is -60 + 0.5 * 72 = -24 dB. A bare 6 is a usage error
// (2) with --set but means 6 dB with --set-text, while text the plug-in refuses or that lies out
// of range ends with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetInUnits,
    ::testing::Values(
        SetCase{"Defaults", {}, 0, 0.0, 0.0f, ""},
        SetCase{"DecibelsWithTheUnit", {"--set", "Gain=6 dB"}, 0, 6.0, 0.0f, ""},
        SetCase{"DecibelsWithoutSpaceAndInLowerCaseName", {"--set", "gain=-12dB"}, 0, -12.0, 0.0f, ""},
        SetCase{"AChoiceByItsName", {"--set", "Curve=hard"}, 0, 0.0, 1.0f, ""},
        SetCase{"ABareNumberIsNormalised", {"--set", "Gain=0.5"}, 0, -24.0, 0.0f, ""},
        SetCase{"SetTextTakesABareNumberInUnits", {"--set-text", "Gain=6"}, 0, 6.0, 0.0f, ""},
        SetCase{"IndexWithUnits", {"--set", "0=-6 dB", "--set", "1=1"}, 0, -6.0, 1.0f, ""},
        SetCase{"ABareNumberOutsideZeroToOneIsRefused", {"--set", "Gain=6"}, 2,
                0.0, 0.0f, "a bare number is a normalised value 0..1; in the parameter's own units write its unit"},
        // Beyond the ends the plug-in shows (its display with its label), refused with the range.
        SetCase{"BeyondTheRange", {"--set", "Gain=100 dB"}, 1, 0.0, 0.0f,
                "bad value '100 dB' for parameter 'Gain': outside the range of Gain, -60.0 dB to 12.0 dB\n"},
        SetCase{"TextThePluginRefuses", {"--set", "Gain=loud"}, 1, 0.0, 0.0f,
                "bad value 'loud' for parameter 'Gain': the plug-in did not read it; Gain takes -60.0 dB to 12.0 dB "
                "(or a bare number 0..1, a normalised value)\n"},
        SetCase{"AWordThePluginRefuses", {"--set", "Curve=wobbly"}, 1, 0.0, 0.0f,
                "bad value 'wobbly' for parameter 'Curve': the plug-in did not read it; Curve takes one of Soft or "
                "Hard (or a bare number 0..1, a normalised value)\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A plain TEST, so it has no parameter and does not use the fixture class above. The parameterised
// cases are registered as Cases/SetInUnits, which keeps the two suites apart.
TEST(SetInUnits, APluginThatReadsNoTextSaysSo) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, std::vector<float>(400 * 4, 0.1f));
    const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--set", "Rotate=90°"});
    // The expected message quotes the plug-in's own display and both ends of Rotate, which runs
    // downwards in this bundle: 180° at 0 and -180° at 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad value '90°' for parameter 'Rotate': the plug-in reads no values from text (not even "
                         "its own '0.0°'); give a normalised value 0..1 (Rotate shows 180.0° at 0 and -180.0° at 1)\n"),
              std::string::npos)
        << r.err;
}

}  // namespace

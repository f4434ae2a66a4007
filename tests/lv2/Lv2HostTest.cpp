// brisomel-host with the LV2 build, read through lilv: inspect reads the
// bundle folder and the plug-in's URI on LV2_PATH; render gives the very
// samples lv2apply gives for the same file and the same port values (ambiX
// and W X Y Z files, values in units, by symbol and normalised, any block
// size, the host's own scene).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ExactFloat.h"
#include "HostTestSupport.h"
#include "TestSignal.h"

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

const std::string kLv2Dir = BRISOMEL_LV2_DIR;
const std::string kBundle = kLv2Dir + "/Brisomel.lv2";
constexpr const char* kUri = "urn:tessaly:brisomel";

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

RunResult runHostOnLv2Path(const std::vector<std::string>& args) {
    HostProcess host(args, {{"LV2_PATH", kLv2Dir}});
    return host.wait(120);
}

// lv2apply on LV2_PATH = the build's folder, with "-c symbol value" for each control.
brisomel_test::ChildResult lv2apply(const std::string& in, const std::string& out,
                                    const std::vector<std::pair<std::string, std::string>>& controls) {
    std::vector<std::string> argv{"/usr/bin/env", "LV2_PATH=" + kLv2Dir};
    // A sanitizer-built module needs its runtime preloaded into lv2apply.
    const std::string extra = BRISOMEL_LV2_HOST_ENV;
    for (std::size_t at = 0; at < extra.size();) {
        const std::size_t space = extra.find(' ', at);
        const std::string word = extra.substr(at, space == std::string::npos ? std::string::npos : space - at);
        if (!word.empty()) argv.push_back(word);
        at = space == std::string::npos ? extra.size() : space + 1;
    }
    argv.insert(argv.end(), {"lv2apply", "-i", in, "-o", out});
    for (const auto& [symbol, value] : controls) argv.insert(argv.end(), {"-c", symbol, value});
    argv.push_back(kUri);
    return brisomel_test::runChild(argv, "", brisomel_test::ChildStdin::devNull, std::chrono::seconds(120));
}

// The same frames, channels, rate and sample bits.
void expectSameSound(const std::string& a, const std::string& b) {
    const Sound x = readSound(a), y = readSound(b);
    ASSERT_EQ(x.channels, 2);
    ASSERT_EQ(y.channels, 2);
    ASSERT_EQ(x.rate, y.rate);
    ASSERT_EQ(x.frames(), y.frames());
    ASSERT_GT(x.frames(), 0u);
    for (std::size_t i = 0; i < x.samples.size(); ++i)
        ASSERT_EQ(brisomel_test::bitsOf(x.samples[i]), brisomel_test::bitsOf(y.samples[i]))
            << "frame " << i / 2 << " channel " << i % 2 << ": " << x.samples[i] << " against " << y.samples[i];
    double energy = 0;
    for (float v : x.samples) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 0.1) << "not silence";
}

TEST(Lv2Host, InspectReadsTheBundleAndTheUri) {
    for (const std::string& given : {kBundle, std::string(kUri)}) {
        const RunResult r = runHostOnLv2Path({"inspect", given});
        ASSERT_EQ(r.status, 0) << given << ": " << r.err;
        for (const std::string& line : std::vector<std::string>{
                 "format: LV2", "binary: " + kBundle + "/Contents/x86_64-linux/Brisomel.so", "bundle: " + kBundle,
              "name: Brisomel Decoder", "vendor: Tessaly", std::string("uri: ") + kUri,
              "ui: urn:tessaly:brisomel#ui (X11)", "b-format input: ambiX (ACN W Y Z X, SN3D) (its Input Convention port is at ambiX); a W X Y Z file is "
              "converted by render, not by --raw or by other hosts",
              "inputs: 4", "outputs: 2", "latency: 0 frames", "editor: yes", "parameters: 12",
              "parameter 0: name \"Mode\" label \"\" display \"XY\" value 0 symbol \"mode\"",
              "parameter 3: name \"Rotate\" label \"deg\" display \"0 deg\" value 0.5 symbol \"rotate\"",
              "parameter 8: name \"Rear Feed\" label \"dB\" display \"0 dB\" value 0 symbol \"rear_feed\"",
              "parameter 10: name \"Input Convention\" label \"\" display \"ambiX\" value 0 symbol "
              "\"input_convention\""})
            EXPECT_TRUE(hasLine(r.out, line)) << given << ": no line '" << line << "' in\n" << r.out;
    }
}

TEST(Lv2Host, AUriNotOnTheLv2PathIsNamed) {
    const RunResult r = runHostOnLv2Path({"inspect", "urn:tessaly:no-such-plugin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no LV2 plug-in urn:tessaly:no-such-plugin in LV2_PATH (" + kLv2Dir + ")"), std::string::npos)
        << r.err;
}

struct ApplyCase {
    const char* name;
    bool wxyzScene;                    // the scene written as W X Y Z (else ambiX)
    std::vector<std::string> options;  // brisomel-host's, after the files
    std::vector<std::pair<std::string, std::string>> controls;  // lv2apply's, the same values
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class Lv2HostRender : public ::testing::TestWithParam<ApplyCase> {};

// The host's scene is the input: a sound from each side over an ambience.
TEST_P(Lv2HostRender, GivesWhatLv2ApplyGivesBitForBit) {
    const ApplyCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> scene{"scene", dir.path("in.wav"), "--rate", "44100"};
    if (c.wxyzScene) scene.insert(scene.end(), {"--format", "wxyz"});
    const RunResult s = runHost(scene);
    ASSERT_EQ(s.status, 0) << s.err;

    std::vector<std::string> args{"render", kBundle, dir.path("in.wav"), dir.path("host.wav")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runHost(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // lv2apply passes the file as it is: so must the host, for the comparison to mean anything.
    EXPECT_NE(r.out.find("; passed to the plug-in unconverted;"), std::string::npos) << r.out;

    const brisomel_test::ChildResult a = lv2apply(dir.path("in.wav"), dir.path("lv2apply.wav"), c.controls);
    ASSERT_TRUE(a.exited && a.status == 0) << a.err;
    expectSameSound(dir.path("host.wav"), dir.path("lv2apply.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2HostRender,
    ::testing::Values(
        ApplyCase{"Defaults", false, {}, {}},
        ApplyCase{"UnitsSymbolsAndNormalised",
                  false,
                  {"--block", "37", "--set", "Rotate=30\xC2\xB0", "--set", "rear_feed=6 dB", "--set", "Mode=MS", "--set",
                   "Width=0.25", "--set", "tilt=-20 deg"},
                  {{"rotate", "30"}, {"rear_feed", "6"}, {"mode", "1"}, {"width", "22.5"}, {"tilt", "-20"}}},
        ApplyCase{"WxyzFileWithFuMaInput",
                  true,
                  {"--format", "wxyz", "--block", "4096", "--set", "Input Convention=FuMa", "--set",
                   "Zoom Method=Push", "--set-text", "Zoom=50", "--set", "High Feed=0.5"},
                  {{"input_convention", "1"}, {"zoom_method", "2"}, {"zoom", "50"}, {"high_feed", "12"}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

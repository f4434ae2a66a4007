// brisomel-host render refuses bad input with a message on standard error,
// a non-zero status and no output file.
#include "HostTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

// A real shared object that is not a plug-in: the libsndfile this test links.
std::string sharedObjectWithoutEntry() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&sf_open), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

struct ErrorCase {
    const char* name;
    // Arguments after "render"; the words PLUGIN, GOOD, OUT and any
    // file name of the fixture are replaced by paths in the scratch folder.
    std::vector<std::string> args;
    const char* message;
};

// gtest prints the case by its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class RenderRefuses : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override {
        std::vector<float> four(400 * 4, 0.1f), two(400 * 2, 0.1f), nine(400 * 9, 0.1f), sixteen(400 * 16, 0.1f);
        writeSound(dir.path("good.wav"), 4, 48000, four);
        writeSound(dir.path("stereo.wav"), 2, 48000, two);
        writeSound(dir.path("nine.wav"), 9, 48000, nine);
        writeSound(dir.path("sixteen.wav"), 16, 48000, sixteen);
        std::ofstream(dir.path("text.wav")) << "This is not a sound file, only words.\n";
        std::filesystem::create_directory(dir.path("empty.vst"));
    }

    std::string resolve(const std::string& word) const {
        if (word == "PLUGIN") return bundleDir() + "/Brisomel.vst";
        if (word == "OUT") return dir.path("out.wav");
        if (word == "LSP") return "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";
        if (word == "NOENTRY") return sharedObjectWithoutEntry();
        for (const char* f : {"good.wav", "stereo.wav", "nine.wav", "sixteen.wav", "text.wav", "empty.vst",
                              "missing.wav", "missing.vst"})
            if (word == f) return dir.path(f);
        return word;
    }

    ScratchDir dir;
};

TEST_P(RenderRefuses, WithItsMessage) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args{"render"};
    for (const auto& a : c.args) args.push_back(resolve(a));
    const RunResult r = runHost(args);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_LT(r.status, 128) << "the host died of a signal";
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefuses,
    ::testing::Values(
        ErrorCase{"MissingInput", {"PLUGIN", "missing.wav", "OUT"}, "input file not found"},
        ErrorCase{"NotAudio", {"PLUGIN", "text.wav", "OUT"}, "not a readable audio file"},
        ErrorCase{"StereoInput", {"PLUGIN", "stereo.wav", "OUT"}, "has 2 channels; first-order B-format needs exactly 4"},
        ErrorCase{"SecondOrderInput", {"PLUGIN", "nine.wav", "OUT"}, "9 channels, which looks like second-order Ambisonics"},
        ErrorCase{"ThirdOrderInput", {"PLUGIN", "sixteen.wav", "OUT"}, "16 channels, which looks like third-order Ambisonics"},
        ErrorCase{"MissingPlugin", {"missing.vst", "good.wav", "OUT"}, "no such file or folder"},
        ErrorCase{"FolderWithoutBinary", {"empty.vst", "good.wav", "OUT"}, "no .so plug-in binary inside folder"},
        ErrorCase{"ModuleThatDoesNotLoad", {"text.wav", "good.wav", "OUT"}, "cannot load"},
        ErrorCase{"ModuleWithoutEntry", {"NOENTRY", "good.wav", "OUT"}, "no VST entry point"},
        ErrorCase{"PluginWithTwoInputs", {"LSP", "good.wav", "OUT"}, "the plug-in has 2 inputs; first-order B-format needs 4"},
        ErrorCase{"UnknownParameterName", {"PLUGIN", "good.wav", "OUT", "--set", "Breadth=0.5"}, "unknown parameter name 'Breadth'"},
        ErrorCase{"ParameterIndexTooHigh", {"PLUGIN", "good.wav", "OUT", "--set", "10=0.5"}, "parameter index 10 is out of range"},
        ErrorCase{"ParameterIndexNegative", {"PLUGIN", "good.wav", "OUT", "--set", "-1=0.5"}, "parameter index -1 is out of range"},
        ErrorCase{"ValueNotANumber", {"PLUGIN", "good.wav", "OUT", "--set", "Width=wide"}, "bad value 'wide'"},
        ErrorCase{"ValueAboveOne", {"PLUGIN", "good.wav", "OUT", "--set", "Width=1.5"}, "bad value '1.5'"},
        ErrorCase{"ValueNan", {"PLUGIN", "good.wav", "OUT", "--set", "Width=nan"}, "bad value 'nan'"},
        ErrorCase{"SetWithoutValue", {"PLUGIN", "good.wav", "OUT", "--set", "Width"}, "bad --set 'Width'"},
        ErrorCase{"TooManyOutputs", {"PLUGIN", "good.wav", "OUT", "--outputs", "7"}, "asked for 7 outputs but the plug-in has 6"},
        ErrorCase{"BadBlock", {"PLUGIN", "good.wav", "OUT", "--block", "0"}, "bad block size '0'"},
        ErrorCase{"HugeBlock", {"PLUGIN", "good.wav", "OUT", "--block", "99999999999999999999"}, "bad block size"},
        ErrorCase{"BadBits", {"PLUGIN", "good.wav", "OUT", "--bits", "8"}, "unknown output bits '8'"},
        ErrorCase{"BadFormat", {"PLUGIN", "good.wav", "OUT", "--format", "hoa"}, "unknown input format 'hoa'"},
        ErrorCase{"BadRate", {"PLUGIN", "good.wav", "OUT", "--rate", "-5"}, "bad sample rate '-5'"},
        ErrorCase{"OptionWithoutValue", {"PLUGIN", "good.wav", "OUT", "--block"}, "--block needs a value"},
        ErrorCase{"UnknownOption", {"PLUGIN", "good.wav", "OUT", "--loud"}, "unknown option '--loud'"},
        ErrorCase{"MissingOperand", {"PLUGIN", "good.wav"}, "usage: brisomel-host render"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenderRefusesToOverwrite, ItsOwnInput) {
    ScratchDir dir;
    std::vector<float> four(400 * 4, 0.1f);
    writeSound(dir.path("in.wav"), 4, 48000, four);
    const RunResult r = runHost({"render", bundleDir() + "/Brisomel.vst", dir.path("in.wav"), dir.path("in.wav")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("would overwrite the input"), std::string::npos) << r.err;
    EXPECT_EQ(readSound(dir.path("in.wav")).samples, four);
}

// A write that fails part of the way through (here: the file size limit) is
// an error, and the file that was there stays as it was, with no temporary
// file left beside it.
struct WriteFailure {
    std::size_t seconds;  // of input; a second is 384 KB of stereo float out
    long limit;           // bytes the output may have
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.seconds << " s, " << c.limit << " bytes"; }

class RenderWriteFails : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(RenderWriteFails, ReportedAndTheOldFileKept) {
    ScratchDir dir;
    const std::size_t frames = 48000 * GetParam().seconds;
    std::vector<float> in(frames * 4);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 1000) / 2000.0f;
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const std::vector<float> old(300 * 2, 0.25f);
    writeSound(dir.path("out.wav"), 2, 48000, old);

    // The limit holds for this process's writes too, so only around the run;
    // an ignored SIGXFSZ stays ignored in the child, whose write then fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(GetParam().limit);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const RunResult r = runHost({"render", bundleDir() + "/Brisomel.vst", dir.path("in.wav"), dir.path("out.wav")});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("render: cannot write " + dir.path("out.wav")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("peak:"), std::string::npos) << r.out;
    EXPECT_EQ(readSound(dir.path("out.wav")).samples, old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));
}

// The limit holds for the child's messages, captured in files, too: never
// below a few kilobytes.  The failing write is the only one, the first of
// several, or one after several.
INSTANTIATE_TEST_SUITE_P(Limits, RenderWriteFails,
                         ::testing::Values(WriteFailure{1, 4096}, WriteFailure{20, 4096},
                                           WriteFailure{20, 5L * 1024 * 1024}),
                         [](const auto& testInfo) {
                             return std::to_string(testInfo.param.seconds) + "s_" + std::to_string(testInfo.param.limit) +
                                    "bytes";
                         });

TEST(HostProgram, UnknownCommandListsTheCommandsInOneLine) {
    const RunResult r = runHost({"bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "brisomel-host: unknown command 'bogus' (commands: editor, inspect, polar, render, scene; "
                     "brisomel-host help)\n");
}

}  // namespace

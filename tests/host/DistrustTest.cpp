// brisomel-host trusts no plug-in blindly: pins that grow, absurd counts,
// latency and tail, NaN output, control characters; and the loader takes
// paths as paths and bundles only of a known layout.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

std::string brisomel() { return bundleDir() + "/Brisomel.vst"; }
std::string brisomelBinary() { return brisomel() + "/Contents/x86_64-linux/Brisomel.so"; }
// FAKE_PLUGIN_DIR is a macro the build must define as a string. The name picks one variant of the
// fake plug-in, so fake("wide") is wide.so in that folder.
std::string fake(const std::string& name) { return std::string(FAKE_PLUGIN_DIR) + "/" + name + ".so"; }

// Matches a whole line, not a part of one. The newline put in front lets the first line match too;
// a last line without a closing newline is not found.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Four channels, each a different steady signal, so every output can be told apart.
std::vector<float> fourSignals(std::size_t frames) {
    // Interleaved, frame by frame. Channel 2 at frame 7 is 0.01 * 3 + 0.001 * 7 = 0.037. Within a
    // frame neighbouring channels differ by 0.01, so a swapped channel shows; the ramp repeats
    // after 50 frames, so a small shift in time shows too.
    std::vector<float> s(frames * 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            s[i * 4 + static_cast<std::size_t>(c)] = 0.01f * static_cast<float>(c + 1) +
                                                     0.001f * static_cast<float>(i % 50);
    return s;
}

// --------------------------------------------------------------- row 6: pins that grow at resume and while running

struct GrowCase {
    const char* name;
    // Two is what the fake has when created, eight what it has after resume. The twelve it claims
    // inside its fourth process call are not asked for.
    int outputs;  // --outputs
    int block;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case is printed as raw bytes.
void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.name; }

class PinsThatGrow : public ::testing::TestWithParam<GrowCase> {};

// The fake writes every output it claims, so the host must have buffers ready for pins that appear
// inside a running call. At 512 frames a call, the fourth call covers frames 1536 to 2047, well
// within the 10000 frames, so the comparison sees sound from both sides of the growth.
TEST_P(PinsThatGrow, AreReadAgainAndEveryOutputIsRight) {
    const GrowCase& c = GetParam();
    ScratchDir dir;
    const std::vector<float> in = fourSignals(10000);
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const RunResult r = runHost({"render", fake("grows_pins"), dir.path("in.wav"), dir.path("out.wav"), "--outputs",
                                 std::to_string(c.outputs), "--block", std::to_string(c.block), "--raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    // These have to be ASSERTs: the loops below index by the expected channels and the reported
    // frames, and must not run on a file of another shape.
    ASSERT_EQ(out.channels, c.outputs);
    // The step of 97 shares no factor with the 50-frame ramp or with the block sizes, so the 104
    // frames looked at fall at changing places in both. For output 5 the rule gives input 1 times
    // 6, at frame 0 that is 0.02 * 6 = 0.12.
    ASSERT_EQ(out.frames(), 10000u);
    // Output k is input (k mod 4) times k + 1, before and after the plug-in grew inside a call.
    for (std::size_t i = 0; i < out.frames(); i += 97)
        for (int k = 0; k < c.outputs; ++k)
            EXPECT_FLOAT_EQ(out.at(i, k), in[i * 4 + static_cast<std::size_t>(k % 4)] * static_cast<float>(k + 1))
                << "frame " << i << " output " << k;
}

// The block of 37 does not divide 10000: 270 full blocks leave 10 frames, so a short last block is
// covered as well. The lambda turns the name field into the test name, which must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PinsThatGrow,
                         ::testing::Values(GrowCase{"TwoOutputs", 2, 512}, GrowCase{"EightOutputsAfterResume", 8, 512},
                                           GrowCase{"SmallBlocks", 8, 37}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Nine lies between the 8 outputs after resume and the 12 claimed later, so the request is judged
// by the count at resume and refused without leaving an output file. A plain TEST can share the
// suite name because the parameterized runs are registered as Cases/PinsThatGrow.
TEST(PinsThatGrow, MoreOutputsThanTheResumedPluginHasAreRefused) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, fourSignals(1000));
    const RunResult r = runHost({"render", fake("grows_pins"), dir.path("in.wav"), dir.path("out.wav"), "--outputs", "9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("asked for 9 outputs but the plug-in has 8"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path("out.wav")));
}

// --------------------------------------------------------------- row 7: absurd counts

struct CountCase {
    const char* name;
    // FAKE stands for the many_params plug-in and is replaced too. An element is replaced if it
    // equals the placeholder exactly, so "Gain=0.5" passes through unchanged.
    std::vector<std::string> args;  // IN and OUT replaced
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class AbsurdCounts : public ::testing::TestWithParam<CountCase> {};

// The fake claims INT_MAX, 2147483647, for parameters and for programs; the refusal must quote the
// parameter count. Standard output must stay empty, which shows that no partial listing was
// printed before the count was checked.
TEST_P(AbsurdCounts, AreRefusedAtOnceWithTheNumber) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, fourSignals(1000));
    std::vector<std::string> args;
    for (const auto& a : GetParam().args)
        args.push_back(a == "IN" ? dir.path("in.wav") : a == "OUT" ? dir.path("out.wav") : a == "FAKE" ? fake("many_params") : a);
    // A steady clock does not jump when the system time is set. The 10-second bound is what
    // catches a host that starts walking through two billion parameters before it gives up.
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runHost(args, 60);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the plug-in reports 2147483647 parameters; this host accepts 0 to 65536"), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 300);
    EXPECT_FALSE(fs::exists(dir.path("out.wav")));
}

// The three cases reach the count by different routes. Setting a parameter by name matters because
// finding "Gain" means going through parameter names, so the count has to be refused before that
// search.
INSTANTIATE_TEST_SUITE_P(Cases, AbsurdCounts,
                         ::testing::Values(CountCase{"Inspect", {"inspect", "FAKE"}},
                                           CountCase{"Render", {"render", "FAKE", "IN", "OUT"}},
                                           CountCase{"RenderSettingByName", {"render", "FAKE", "IN", "OUT", "--set", "Gain=0.5"}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 14: latency and tail

struct LatencyCase {
    const char* name;
    int block;
    std::vector<std::string> extra;
    // In frames, not seconds. The input has 3000 frames, so 480 here means a file of 3480.
    std::size_t tailFrames;  // expected output length beyond the input
    const char* timing;      // the one line of report
};
void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }

class LatencyAndTail : public ::testing::TestWithParam<LatencyCase> {};

// The fake reports its 240 frames of latency only once resumed, so a host that reads the delay at
// creation would render everything 240 frames late. Only input channel 0 carries sound, since that
// is the one the fake reads.
TEST_P(LatencyAndTail, LineUpWithTheInputAndAreReported) {
    const LatencyCase& c = GetParam();
    constexpr std::size_t kFrames = 3000;
    ScratchDir dir;
    std::vector<float> in(kFrames * 4, 0.0f);
    in[0] = 1.0f;                          // an impulse at the first frame
    // This impulse leaves the plug-in at frame 2999 + 240 = 3239. It reaches the file only if the
    // host goes on feeding silence after the input has ended.
    in[(kFrames - 1) * 4] = 0.5f;          // and one at the last
    writeSound(dir.path("in.wav"), 4, 48000, in);
    std::vector<std::string> args{"render", fake("latency"), dir.path("in.wav"), dir.path("out.wav"), "--raw",
                                  "--block", std::to_string(c.block)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = runHost(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, std::string("timing: ") + c.timing)) << r.out;

    const Sound out = readSound(dir.path("out.wav"));
    ASSERT_EQ(out.frames(), kFrames + c.tailFrames);
    // Output frame n lines up with input frame n: the impulses land where they went in.
    EXPECT_FLOAT_EQ(out.at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(out.at(kFrames - 1, 0), 0.5f);
    // Output 0 is a pure delay, with no arithmetic on the samples, so everything between the two
    // impulses must be exactly zero and needs no tolerance. A frame doubled or lost at a block
    // edge would move an impulse and show up here or in the checks above.
    double elsewhere = 0.0;
    for (std::size_t i = 1; i < out.frames(); ++i)
        if (i != kFrames - 1) elsewhere = std::max(elsewhere, std::fabs(static_cast<double>(out.at(i, 0))));
    EXPECT_EQ(elsewhere, 0.0);
    // The echo 400 frames later: of the first impulse always, of the last only if the tail was rendered.
    EXPECT_FLOAT_EQ(out.at(400, 1), 0.5f);
    // The last echo falls on frame 2999 + 400 = 3399, which is the final frame of a file with
    // exactly 400 extra frames. Its level is the impulse of 0.5 times the echo gain of 0.5, so
    // 0.25.
    if (c.tailFrames >= 400) {
        EXPECT_FLOAT_EQ(out.at(kFrames - 1 + 400, 1), 0.25f);
    }
}

// The block sizes place the end of the dropped 240 frames differently: inside the first block of
// 512, exactly on the edge of a 240 block, and 18 frames into the seventh block of 37. In TailCut,
// 0.005 seconds at 48000 Hz are 240 frames; that this equals the latency is a coincidence of the
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatencyAndTail,
    ::testing::Values(
        LatencyCase{"Block512", 512, {}, 480,
                    "latency 240 frames compensated (dropped at the start, silence fed at the end); tail of 480 frames rendered"},
        LatencyCase{"BlockOfTheLatency", 240, {}, 480,
                    "latency 240 frames compensated (dropped at the start, silence fed at the end); tail of 480 frames rendered"},
        LatencyCase{"OddBlock", 37, {}, 480,
                    "latency 240 frames compensated (dropped at the start, silence fed at the end); tail of 480 frames rendered"},
        LatencyCase{"TailCut", 512, {"--tail", "0.005"}, 240,
                    "latency 240 frames compensated (dropped at the start, silence fed at the end); tail of 480 frames cut after 240"},
        LatencyCase{"NoTail", 512, {"--tail", "0"}, 0,
                    "latency 240 frames compensated (dropped at the start, silence fed at the end); tail of 480 frames cut after 0"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The counterpart to the fake: with nothing to compensate, the output must be exactly as long as
// the input.
TEST(LatencyAndTail, BrisomelHasNeither) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, fourSignals(2000));
    const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "timing: no latency; no tail")) << r.out;
    EXPECT_EQ(readSound(dir.path("out.wav")).frames(), 2000u);
}

// --------------------------------------------------------------- row 8: NaN and infinity in the output

struct LevelCase {
    const char* name;
    float value;       // every sample of the input
    const char* bits;
    // 1000 frames times two outputs gives the 2000 used in the cases.
    long long nonFinite;  // samples expected NaN or infinite in the two outputs
    const char* peak;     // the peak line
    const char* warning;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteOutput : public ::testing::TestWithParam<LevelCase> {};

// NaN compares false with everything, so a peak search over nothing but NaN can end at zero and
// look like silence. That is why the report must carry its own peak line and must not say
// "(silence)".
TEST_P(NonFiniteOutput, IsCountedAndNeverFullScale) {
    const LevelCase& c = GetParam();
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, std::vector<float>(1000 * 4, c.value));
    const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--bits", c.bits});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, c.peak)) << r.out;
    EXPECT_EQ(r.out.find("(silence)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    ASSERT_EQ(out.frames(), 1000u);
    long long bad = 0;
    double loudest = 0.0;
    // Non-finite samples are counted apart and kept out of the maximum, because an infinity would
    // swamp it and a NaN would make the comparison meaningless.
    for (float v : out.samples) {
        if (!std::isfinite(v)) ++bad;
        else loudest = std::max(loudest, std::fabs(static_cast<double>(v)));
    }
    if (std::string(c.bits) == "float") {
        EXPECT_EQ(bad, c.nonFinite) << "a float file keeps them";
    } else {
        // Integer samples cannot hold NaN, so the count alone would prove little. The loudest
        // value does the work: a NaN or infinity turned into full scale would read back as about
        // 1.0 instead of 0.
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(loudest, 0.0) << "an integer file gets 0 for them, never full scale";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NonFiniteOutput,
    ::testing::Values(
        LevelCase{"NanTo16Bit", std::numeric_limits<float>::quiet_NaN(), "16", 2000,
                  "peak: none (every sample is NaN or infinite)", "2000 samples were NaN or infinite, written as 0 in the 16-bit PCM output"},
        LevelCase{"InfinityTo24Bit", std::numeric_limits<float>::infinity(), "24", 2000,
                  "peak: none (every sample is NaN or infinite)", "2000 samples were NaN or infinite, written as 0 in the 24-bit PCM output"},
        LevelCase{"NanToFloat", std::numeric_limits<float>::quiet_NaN(), "float", 2000,
                  "peak: none (every sample is NaN or infinite)", "2000 samples were NaN or infinite, kept as they are in the float output"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Ten bad frames on both outputs make the 20 samples in the warning. The peak line must show a
// negative level, which rules out "none", and the next check rules out "-inf", the level of
// silence.
TEST(NonFiniteOutput, SomeNanAmongRealSoundKeepsTheRealPeak) {
    ScratchDir dir;
    std::vector<float> in(1000 * 4, 0.0f);
    for (std::size_t i = 0; i < 1000; ++i) in[i * 4] = 0.25f;  // W only: both outputs get sound
    for (std::size_t i = 500; i < 510; ++i) in[i * 4] = std::numeric_limits<float>::quiet_NaN();
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--bits", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("peak: -"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("peak: -inf"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("20 samples were NaN or infinite, written as 0"), std::string::npos) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    for (std::size_t i = 500; i < 510; ++i) EXPECT_EQ(out.at(i, 0), 0.0f) << i;
    // The frame just before the gap still has sound, so the zeros above come from the replaced NaN
    // and not from an output that is silent throughout.
    EXPECT_NE(out.at(499, 0), 0.0f);
}

// Where the peak is: the first sample in frame order (channels in order
// within a frame) of the largest finite magnitude, also past the first
// chunks the output is written in; only finite samples above 1 count as
// clipped.  Four outputs that are the four inputs (the wide fake, --raw).
struct Placed {
    std::size_t frame;
    // Counted from 0, as in the peak line of the report.
    int channel;
    float value;
};

struct PeakCase {
    const char* name;
    std::vector<Placed> samples;  // on silence, 300000 frames
    const char* bits;
    const char* peak;     // the peak line
    const char* warning;  // on standard error, or "" for none
};
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class PeakReport : public ::testing::TestWithParam<PeakCase> {};

// The wide fake repeats its four inputs over 64 outputs, so the first four are exact copies and a
// sample placed in the input must be reported at the same channel and frame.
TEST_P(PeakReport, NamesTheFirstLoudestSample) {
    const PeakCase& c = GetParam();
    ScratchDir dir;
    std::vector<float> in(300000 * 4, 0.0f);
    for (const Placed& p : c.samples) in[p.frame * 4 + static_cast<std::size_t>(p.channel)] = p.value;
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const RunResult r = runHost({"render", fake("wide"), dir.path("in.wav"), dir.path("out.wav"), "--raw", "--outputs",
                                 "4", "--bits", c.bits, "--block", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, c.peak)) << r.out;
    // An empty warning is a stricter demand, not a skipped check: standard error must then be
    // empty. Otherwise the text only has to occur somewhere in it.
    if (*c.warning) EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "") << r.err;
}

// Levels are 20 * log10 of the magnitude: 0.75 gives -2.50, 0.5 gives -6.02, 0.25 gives -12.04 and
// 2.0 gives +6.02 dBFS. In the second case the winner is listed last, so the order of the list
// plays no part. In the last case 1.5 and -2.0 are the two clipped samples; 1.0 is not above 1 and
// the infinity is not finite.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeakReport,
    ::testing::Values(
        PeakCase{"LaterEqualMagnitudeDoesNotWin", {{200001, 2, 0.75f}, {250000, 0, -0.75f}, {1000, 1, 0.5f}}, "float",
                 "peak: -2.50 dBFS (channel 2, frame 200001)", ""},
        PeakCase{"LowerChannelFirstWithinAFrame", {{70000, 3, 0.5f}, {70000, 1, -0.5f}}, "float",
                 "peak: -6.02 dBFS (channel 1, frame 70000)", ""},
        PeakCase{"NonFiniteIsNeverThePeak",
                 {{100, 0, std::numeric_limits<float>::quiet_NaN()},
                  {5000, 3, std::numeric_limits<float>::infinity()},
                  {131075, 1, 0.25f}},
                 "float", "peak: -12.04 dBFS (channel 1, frame 131075)",
                 "2 samples were NaN or infinite, kept as they are in the float output"},
        PeakCase{"OnlyFiniteSamplesAboveOneClip",
                 {{10, 0, 1.5f}, {65540, 3, -2.0f}, {65541, 3, 1.0f}, {299999, 2, -std::numeric_limits<float>::infinity()}},
                 "16", "peak: 6.02 dBFS (channel 3, frame 65540)",
                 "2 samples clipped in the 16-bit PCM output (peak 6.02 dBFS)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- rows 9 and 10: paths and folders

struct PathCase {
    const char* name;
    // Prepares the scratch folder; returns the plug-in argument, given with the scratch folder as working folder.
    std::function<std::string(const ScratchDir&)> prepare;
    int status;
    // DIR stands for the scratch folder, whose path is known only at run time.
    const char* expect;  // a line of the report (status 0) or a text of the error
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PluginPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(PluginPaths, MeanWhatTheySay) {
    const PathCase& c = GetParam();
    ScratchDir dir;
    // Runs before the clock starts, so copying the plug-in does not count against the time limit.
    const std::string arg = c.prepare(dir);
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runHostIn(dir.dir(), {"inspect", arg}, 60);
    // The case with "/" depends on this: a loader that searched folders recursively would wander
    // through the whole file system.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no folder is walked";
    ASSERT_EQ(r.status, c.status) << r.err << r.out;
    std::string expect = c.expect;
    const std::size_t at = expect.find("DIR");
    // Replaces the first DIR only, so an expected text can name the folder once.
    if (at != std::string::npos) expect.replace(at, 3, dir.dir());
    if (c.status == 0)
        EXPECT_TRUE(hasLine(r.out, expect)) << r.out;
    else
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginPaths,
    ::testing::Values(
        PathCase{"BareFileName",
                 [](const ScratchDir& d) {
                     // dlopen looks up a name without a slash in the library search path, not in
                     // the working folder, so the host has to turn the bare name into a path
                     // first.
                     fs::copy_file(brisomelBinary(), d.path("Brisomel.so"));
                     return std::string("Brisomel.so");
                 },
                 0, "binary: DIR/Brisomel.so"},
        PathCase{"NamedLikeALoadedSystemLibrary",
                 [](const ScratchDir& d) {
                     // Asked for by bare name, the dynamic linker would hand back the math library
                     // already in the process. The effect name in the report proves that the copy
                     // in the scratch folder was loaded.
                     fs::copy_file(brisomelBinary(), d.path("libm.so.6"));
                     return std::string("libm.so.6");
                 },
                 0, "effect name: Brisomel Decoder"},
        PathCase{"RelativeBundle",
                 [](const ScratchDir& d) {
                     fs::copy(brisomel(), d.path("Mine.vst"), fs::copy_options::recursive);
                     // The binary is renamed along with the bundle, so the two names still agree.
                     // The argument has a leading "./" and a trailing slash, and the reported path
                     // must have neither.
                     fs::rename(d.path("Mine.vst/Contents/x86_64-linux/Brisomel.so"),
                                d.path("Mine.vst/Contents/x86_64-linux/Mine.so"));
                     return std::string("./Mine.vst/");
                 },
                 0, "bundle: DIR/Mine.vst"},
        PathCase{"TheRootFolder", [](const ScratchDir&) { return std::string("/"); }, 1,
                 "other folders are not searched"},
        PathCase{"AFolderWithALooseModule",
                 [](const ScratchDir& d) {
                     // A working plug-in sits one level down, so the refusal shows that a plain
                     // folder is not searched, not that there was nothing to find.
                     fs::create_directories(d.path("plugins/lib"));
                     fs::copy_file(brisomelBinary(), d.path("plugins/lib/Brisomel.so"));
                     return std::string("plugins");
                 },
                 1, "no .so plug-in binary inside folder: DIR/plugins"},
        PathCase{"AnLv2Bundle",
                 [](const ScratchDir& d) {
                     fs::create_directories(d.path("Thing.lv2"));
                     // The manifest declares a prefix and nothing else, so it names no plug-in.
                     // The binary beside it is a working VST, and the host must still answer for
                     // the LV2 layout and not load it.
                     std::ofstream(d.path("Thing.lv2/manifest.ttl")) << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n";
                     fs::copy_file(brisomelBinary(), d.path("Thing.lv2/Thing.so"));
                     return std::string("Thing.lv2");
                 },
                 1, "Thing.lv2 is an LV2 bundle that describes no plug-in"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 18: control characters

bool terminalSafe(const std::string& text) {
    // Unsigned matters: where char is signed, bytes from 0x80 up would be negative, fall below
    // 0x20 and make all non-ASCII text fail. Newline is the one control character let through; tab
    // and carriage return are refused.
    for (unsigned char ch : text)
        if ((ch < 0x20 && ch != '\n') || ch == 0x7f) return false;
    // No lone C1 byte either (0x9b is CSI on some terminals).
    return text.find('\x9b') == std::string::npos;
}

struct TextCase {
    const char* name;
    std::vector<std::string> args;  // FAKE, IN, OUT replaced
    bool onStdout;
    std::vector<std::string> escaped;  // what must appear, escaped
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PluginText : public ::testing::TestWithParam<TextCase> {};

// Both streams are checked for raw control bytes in every case, while the escaped texts are looked
// for only in the stream the case names. The second check is needed because a host that simply
// dropped the bytes would pass the first.
TEST_P(PluginText, ReachesTheTerminalEscaped) {
    const TextCase& c = GetParam();
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, fourSignals(1000));
    std::vector<std::string> args;
    for (const auto& a : c.args)
        args.push_back(a == "IN" ? dir.path("in.wav") : a == "OUT" ? dir.path("out.wav") : a == "FAKE" ? fake("control_text") : a);
    const RunResult r = runHost(args);
    const std::string& text = c.onStdout ? r.out : r.err;
    EXPECT_TRUE(terminalSafe(r.out)) << r.out;
    EXPECT_TRUE(terminalSafe(r.err)) << r.err;
    for (const auto& e : c.escaped) EXPECT_NE(text.find(e), std::string::npos) << "missing " << e << " in\n" << text;
}

// The doubled backslashes mean that the report must hold a printable backslash and letter, such as
// \e for the ESC byte. No parameter is called "Loud", so the render fails to find it and lists the
// known names on standard error, which is another way for plug-in text to reach the terminal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginText,
    ::testing::Values(TextCase{"Inspect",
                               {"inspect", "FAKE"},
                               true,
                               {"name: Evil\\e[2J\\aName", "vendor: Vendor\\e]0;title\\a",
                                "parameter 0: name \"Gain\\e[31m\" label \"dB\\r\\n\" display \"\\x9b0\""}},
                      TextCase{"RenderListsTheNames", {"render", "FAKE", "IN", "OUT", "--set", "Loud=0.5"}, false,
                               {"\"Gain\\e[31m\""}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

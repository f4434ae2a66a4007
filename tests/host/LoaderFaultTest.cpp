// brisomel-host against plug-ins of every format that misbehave on purpose
// (tests/host/faulty/): bus counts that change between calls, NULL entries on
// a failure path, a factory that claims 2^32 - 1 plug-ins, calls that never
// return, process answers that mean nothing.  Each is refused with a message
// that names it (or, where it can be, coped with), never a crash, a hang or
// a file reported as written; an existing output is left byte for byte as it
// was and no temporary file stays behind.  With the fault switched off the
// same plug-ins render exactly what they are given.
#include "HostTestSupport.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFrames = 4000;

std::string faulty(const std::string& name) { return std::string(FAULTY_DIR) + "/" + name; }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(const ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
}

// Four different noises, so each output shows which input it came from.
std::vector<float> fourNoises() { return brisomel_test::uniformNoise(kFrames * 4, 29, 0.5f); }

RunResult runWithFault(const std::vector<std::string>& args, const std::string& fault) {
    HostProcess host(args, {{"BRISOMEL_FAKE_FAULT", fault}});
    return host.wait(120);
}

// Output k must be input k, sample for sample (the faulty plug-ins' good behaviour).
void expectPassedThrough(const std::string& path, const std::vector<float>& in) {
    const Sound out = readSound(path);
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(brisomel_test::bitsOf(out.at(i, k)), brisomel_test::bitsOf(in[i * 4 + static_cast<std::size_t>(k)]))
                << "frame " << i << " output " << k;
}

struct FaultCase {
    const char* name;
    const char* plugin;   // under FAULTY_DIR
    const char* fault;    // BRISOMEL_FAKE_FAULT
    const char* command;  // "render" (IN OUT --raw ...) or "inspect"
    int status;
    const char* message;  // on standard error; for status 0 none is expected
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LoaderFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LoaderFaults, AreRefusedOrCopedWithAndNoFileIsLost) {
    const FaultCase& c = GetParam();
    ScratchDir dir;
    const std::vector<float> in = fourNoises();
    writeSound(dir.path("in.wav"), 4, 48000, in);
    // An earlier result in the output's place.
    writeSound(dir.path("out.wav"), 2, 48000, std::vector<float>(200, 0.25f));
    const std::string before = bytesOf(dir.path("out.wav"));

    std::vector<std::string> args{c.command, faulty(c.plugin)};
    if (std::string(c.command) == "render")
        args.insert(args.end(), {dir.path("in.wav"), dir.path("out.wav"), "--raw", "--block", "256", "--timeout", "2"});
    const RunResult r = runWithFault(args, c.fault);

    ASSERT_EQ(r.status, c.status) << r.err << r.out;
    if (c.status == 0) {
        EXPECT_EQ(r.err, "");
        if (std::string(c.command) == "render") expectPassedThrough(dir.path("out.wav"), in);
    } else {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "no '" << c.message << "' in\n" << r.err;
        EXPECT_EQ(bytesOf(dir.path("out.wav")), before) << "the earlier output changed";
    }
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"in.wav", "out.wav"})) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderFaults,
    ::testing::Values(
        // Read once at start and held to: no buffer sized from another answer (ASan saw the overflow).
        FaultCase{"Vst3BusCountsThatChange", "Faulty.vst3", "bus-counts-change", "render", 0, ""},
        FaultCase{"ClapStartProcessingFailsWithoutDeactivate", "Faulty.clap", "start-fails-no-deactivate", "render", 1,
                  "the plug-in could not start processing"},
        FaultCase{"ClapNoStartProcessingNorDeactivate", "Faulty.clap", "no-start-processing-no-deactivate", "render", 1,
                  "the plug-in could not start processing"},
        FaultCase{"ClapFactoryCountingTwoToThe32", "Faulty.clap", "plugin-count-max", "inspect", 1,
                  "the factory reports 4294967295 plug-ins; this host accepts 0 to 1024"},
        FaultCase{"ClapActivateNeverReturns", "Faulty.clap", "activate-hangs", "render", 1,
                  "render: the plug-in's start call has not returned after 2 s; stopped"},
        FaultCase{"ClapProcessNeverReturns", "Faulty.clap", "process-hangs", "render", 1,
                  "render: the plug-in's process call has not returned after 2 s; stopped"},
        FaultCase{"Vst3ProcessNeverReturns", "Faulty.vst3", "process-hangs", "render", 1,
                  "render: the plug-in's process call has not returned after 2 s; stopped"},
        FaultCase{"Vst2ProcessNeverReturns", "faulty_vst2.so", "process-hangs", "render", 1,
                  "render: the plug-in's process call has not returned after 2 s; stopped"},
        FaultCase{"Lv2RunNeverReturns", "FaultyLv2.lv2", "process-hangs", "render", 1,
                  "render: the plug-in's process call has not returned after 2 s; stopped"},
        FaultCase{"ClapStatus77", "Faulty.clap", "status-77", "render", 1,
                  "the plug-in could not process a block: the plug-in answered process status 77, which CLAP does "
                  "not define"},
        FaultCase{"ClapProcessError", "Faulty.clap", "status-error", "render", 1,
                  "the plug-in could not process a block: the plug-in answered CLAP_PROCESS_ERROR"},
        FaultCase{"Vst3Result77", "Faulty.vst3", "result-77", "render", 1,
                  "the plug-in could not process a block: the plug-in's process answered result 77, not kResultOk"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The same plug-ins once they behave: the output is exactly the input.
class WellBehaved : public ::testing::TestWithParam<const char*> {};

TEST_P(WellBehaved, RendersExactlyWhatItIsGiven) {
    ScratchDir dir;
    const std::vector<float> in = fourNoises();
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const RunResult r = runWithFault(
        {"render", faulty(GetParam()), dir.path("in.wav"), dir.path("out.wav"), "--raw", "--block", "256", "--timeout", "2"},
        "none");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectPassedThrough(dir.path("out.wav"), in);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, WellBehaved, ::testing::Values("Faulty.clap", "Faulty.vst3", "faulty_vst2.so", "FaultyLv2.lv2"),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The watch counts the time of one call, not of the render: a plug-in that
// takes 5 ms a block renders 120 blocks (0.6 s) with 0.3 s allowed per call.
TEST(Watchdog, LetsASlowPluginFinish) {
    ScratchDir dir;
    const std::vector<float> in = brisomel_test::uniformNoise(120 * 256 * 4, 31, 0.5f);
    writeSound(dir.path("in.wav"), 4, 48000, in);
    const RunResult r = runWithFault({"render", faulty("faulty_vst2.so"), dir.path("in.wav"), dir.path("out.wav"), "--raw",
                                      "--block", "256", "--timeout", "0.3"},
                                     "slow-process");
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    ASSERT_EQ(out.frames(), 120u * 256u);
    for (std::size_t i = 0; i < out.frames(); ++i)
        ASSERT_EQ(brisomel_test::bitsOf(out.at(i, 1)), brisomel_test::bitsOf(in[i * 4 + 1])) << "frame " << i;
}

}  // namespace

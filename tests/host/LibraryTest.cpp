// The vsthost loader library in-process: finding and loading binaries, the
// checks on the record an entry returns, the host callback and its log, and
// the guard on the announced block size, with IEM, LSP and our own plug-ins.
#include "HostTestSupport.h"
#include "PluginHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;
namespace vabi = vsthost::abi;
namespace fs = std::filesystem;

namespace {

// Loads plug-ins into the test process itself and checks the loader step by step.
// PluginModule::load opens a binary, PluginInstance::create calls its entry with a HostCallback,
// and start, processReplacing, stop and close follow on the instance; load and create report
// failure as a null pointer with a text in error. The tests watch both sides, the results the host
// gets and the calls the plug-in made, as the callback logged them. Keep the callback declared
// before the instance, so that it outlives the plug-in that calls it.
std::string brisomelBinary() { return bundleDir() + "/Brisomel.vst/Contents/x86_64-linux/Brisomel.so"; }
std::string testModule(const std::string& name) { return std::string(TEST_MODULE_DIR) + "/" + name + ".so"; }

// Gives a real shared library that has no plug-in entry: dladdr names the loaded file that
// contains sf_open. If it finds none, info stays zeroed and the path is empty.
std::string sndfilePath() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&sf_open), &info);
    return info.dli_fname ? info.dli_fname : "";
}

// The message is a fragment of the expected error. The path is a std::string because some cases
// work theirs out at run time.
struct LoadFailure {
    const char* name;
    std::string path;
    const char* message;
};
void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }

class LoadRefuses : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadRefuses, WithAClearError) {
    std::string error;
    auto module = vsthost::PluginModule::load(GetParam().path, error);
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Each case stops at a different check. NotElf exists but dlopen rejects it; NoEntry is a proper
// library, so it gets as far as the search for the entry and fails there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefuses,
    ::testing::Values(LoadFailure{"MissingFile", "/nonexistent/Plugin.so", "no such file or folder: /nonexistent/Plugin.so"},
                      // dlopen's own words for a file that is no ELF object
                      LoadFailure{"NotElf", BRISOMEL_TEST_SOURCE_FILE, "invalid ELF header"},
                      LoadFailure{"NoEntry", sndfilePath(), "no VST entry point (neither VSTPluginMain nor main)"},
                      LoadFailure{"FolderWithoutSo", BRISOMEL_TEST_SOURCE_DIR, "no .so plug-in binary inside folder"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PluginModule, FindsTheBinaryOfABundleFolder) {
    ScratchDir dir;
    const std::string iem = iemPlugin("SceneRotator");
    // The bundle layout, with the binary named after the folder.
    fs::create_directories(dir.path("Turner.vst/Contents/x86_64-linux"));
    // Only a link, so the test needs no copy of the plug-in. binaryPath must then report the
    // link's path inside the bundle and not the file it points to.
    fs::create_symlink(iem, dir.path("Turner.vst/Contents/x86_64-linux/Turner.so"));
    // Any other folder is refused, never searched, whatever it holds.
    fs::create_directories(dir.path("Loose/lib"));
    // Both links lead to plug-ins that do load, so a refusal of this folder cannot come from a
    // lack of usable binaries.
    fs::create_symlink(iem, dir.path("Loose/lib/b.so"));
    fs::create_symlink(brisomelBinary(), dir.path("Loose/lib/a.so"));
    std::ofstream(dir.path("Loose/readme.txt")) << "not a binary";

    std::string error;
    auto bundle = vsthost::PluginModule::load(dir.path("Turner.vst"), error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_EQ(bundle->binaryPath(), dir.path("Turner.vst/Contents/x86_64-linux/Turner.so"));
    EXPECT_EQ(bundle->entryName(), "VSTPluginMain");
    // A trailing slash, as shell completion adds it, must change neither the binary's path nor the
    // bundle's.
    auto slash = vsthost::PluginModule::load(dir.path("Turner.vst/"), error);
    ASSERT_NE(slash, nullptr) << error;
    EXPECT_EQ(slash->binaryPath(), bundle->binaryPath());

    EXPECT_EQ(bundle->bundlePath(), dir.path("Turner.vst"));
    EXPECT_EQ(slash->bundlePath(), dir.path("Turner.vst"));

    auto loose = vsthost::PluginModule::load(dir.path("Loose"), error);
    EXPECT_EQ(loose, nullptr);
    EXPECT_NE(error.find("no .so plug-in binary inside folder: " + dir.path("Loose")), std::string::npos) << error;
    EXPECT_NE(error.find("other folders are not searched"), std::string::npos) << error;
}

TEST(PluginModule, FallsBackToTheOldEntryName) {
    std::string error;
    // This module has no VSTPluginMain, so the loader has to settle for "main". Creating an
    // instance afterwards shows that the entry found by that name really works.
    auto module = vsthost::PluginModule::load(testModule("MainOnly"), error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(module->entryName(), "main");
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->effectName(), "MainOnly");
    EXPECT_EQ(vsthost::fourCC(plugin->uniqueID()), "MOnl");
}

TEST(PluginInstance, RefusesABadRecord) {
    // Both modules load without error; the fault lies in what their entry returns, so it is create
    // that has to refuse. NullEffect returns no record at all, BadMagic one with the wrong number.
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"BadMagic", "wrong magic number"}, {"NullEffect", "entry returned no effect"}}) {
        std::string error;
        auto module = vsthost::PluginModule::load(testModule(name), error);
        ASSERT_NE(module, nullptr) << error;
        vsthost::HostCallback host;
        EXPECT_EQ(vsthost::PluginInstance::create(*module, host, error), nullptr) << name;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        // The entry asked for the host version first, before any record existed.
        const auto versions = host.log(vabi::audioMasterVersion);
        // Asserted, not just expected, because the next line reads the first record.
        ASSERT_EQ(versions.size(), 1u) << name;
        EXPECT_FALSE(versions[0].hadEffect);
    }
}

// What the plug-ins themselves ask of the host, as the callback recorded it.
TEST(HostCallback, RecordsTheCallsOfARealPlugin) {
    std::string error;
    auto module = vsthost::PluginModule::load(iemPlugin("SceneRotator"), error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    // A copy of the log, so it would keep its records when the callback's own log is cleared.
    const auto log = host.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().opcode, vabi::audioMasterVersion);
    EXPECT_FALSE(log.front().hadEffect);

    ASSERT_TRUE(plugin->start(48000.0, 256));
    // Starting the plug-in makes calls of its own; after this the log holds what setParameter
    // causes.
    host.clearLog();
    // JUCE tells the host about a change from inside setParameter itself;
    // SceneRotator also moves its quaternion to match the new yaw first.
    plugin->setParameter(2, 0.75f);
    const auto automate = host.log(vabi::audioMasterAutomate);
    ASSERT_FALSE(automate.empty());
    // The yaw itself is reported last, after the quaternion parameters that follow from it, hence
    // back(). 0.75 is exact in binary, so the float comparisons need no tolerance.
    EXPECT_EQ(automate.back().index, 2);
    EXPECT_EQ(automate.back().opt, 0.75f);
    bool quaternionZ = false;
    // A component from -1 to 1 is stored as 0 to 1: sin 45 degrees is 0.7071, and (1 + 0.7071) / 2
    // = 0.8536. If index 8 was reported more than once, the last report decides.
    for (const auto& r : automate)
        if (r.index == 8) quaternionZ = std::fabs(r.opt - (1.0 + std::sin(M_PI / 4)) / 2) < 1e-5;
    EXPECT_TRUE(quaternionZ) << "yaw +90 degrees is a quaternion z of sin 45 degrees";
    EXPECT_EQ(plugin->getParameter(2), 0.75f);
    // Yaw runs from -180 to 180 degrees, so 0.75 * 360 - 180 = 90.
    EXPECT_EQ(plugin->paramDisplay(2), "90.00");

    // One time query per block, answered with a record.
    std::vector<std::vector<float>> buffers(128, std::vector<float>(256, 0.0f));
    std::vector<float*> in, out;
    // Buffers 0 to 63 are the inputs and 64 to 127 the outputs. The pointers lead into the
    // vectors, which must not be resized from here on.
    for (int c = 0; c < 64; ++c) in.push_back(buffers[c].data()), out.push_back(buffers[64 + c].data());
    // Cleared so that the count below covers just these five blocks.
    host.clearLog();
    for (int b = 0; b < 5; ++b) ASSERT_TRUE(plugin->processReplacing(in.data(), out.data(), 256));
    EXPECT_EQ(host.count(vabi::audioMasterGetTime), 5u);
    plugin->stop();
}

TEST(HostCallback, AnswersWhatAnOfflineHostKnows) {
    vsthost::HostCallback host;
    host.setSampleRate(96000.0);
    host.setBlockSize(333);
    host.setProcessLevel(vabi::kLevelOffline);
    host.setCanDo("sendVstTimeInfo", 1);
    host.setVendor("Acme", "Tester", 7);
    host.setSamplePosition(4800.0);
    // Goes through the static entry that plug-ins call, with no effect to tell which host is
    // meant.
    auto call = [&](int32_t opcode, void* ptr = nullptr) {
        return vsthost::HostCallback::trampoline(nullptr, opcode, 0, 0, ptr, 0.0f);
    };
    // A callback not bound to an effect answers from the shared fallback;
    // call this one's handler directly.
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(call(vabi::audioMasterVersion), 2400);
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 96000);
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 333);
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f), vabi::kLevelOffline);
    char text[64] = {};
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetVendorString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Acme");
    // The same buffer again: "Tester" has to replace the "Acme" left by the call before.
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetProductString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Tester");
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f), 7);
    char yes[] = "sendVstTimeInfo", unknown[] = "flyToTheMoon";
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterCanDo, 0, 0, yes, 0.0f), 1);
    // An unknown ability gets 0, as does the unknown opcode below; neither is an error.
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterCanDo, 0, 0, unknown, 0.0f), 0);
    EXPECT_EQ(host.handle(nullptr, 9999, 0, 0, nullptr, 0.0f), 0);

    // The answer is a pointer passed as an integer, so 0 means that there is no time record.
    const auto* info = reinterpret_cast<const vabi::TimeInfo*>(
        host.handle(nullptr, vabi::audioMasterGetTime, 0, 0xff00, nullptr, 0.0f));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->samplePos, 4800.0);
    EXPECT_EQ(info->sampleRate, 96000.0);
    EXPECT_NE(info->flags & vabi::kTimeTempoValid, 0);
    // Switched off, the same query must answer 0, which a plug-in sees as a null pointer.
    host.setTimeInfoEnabled(false);
    EXPECT_EQ(host.handle(nullptr, vabi::audioMasterGetTime, 0, 0xff00, nullptr, 0.0f), 0);
}

TEST(HostCallback, LogLimitKeepsCountingPastIt) {
    std::string error;
    auto module = vsthost::PluginModule::load(iemPlugin("SceneRotator"), error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->open();
    // Ten changes from 0.0 to 0.9. One change can cause several calls, since the quaternion
    // follows the yaw, so the first sweep measures the number and the second must match it.
    auto sweep = [&] {
        for (int i = 0; i < 10; ++i) plugin->setParameter(2, static_cast<float>(i) / 10.0f);
    };
    host.clearLog();
    sweep();
    const std::size_t calls = host.log().size();
    ASSERT_GE(calls, 10u);
    EXPECT_EQ(host.count(vabi::audioMasterAutomate), host.log(vabi::audioMasterAutomate).size());
    // This has to reset the counts along with the records, or the total below would include the
    // first sweep.
    host.clearLog();
    host.setLogLimit(3);
    sweep();
    EXPECT_EQ(host.log().size(), 3u);
    std::size_t counted = 0;
    // count answers for one opcode at a time, so the total is summed over 0 to 63. Three records
    // were kept, but all the calls must have been counted.
    for (int32_t op = 0; op < 64; ++op) counted += host.count(op);
    EXPECT_EQ(counted, calls);
}

// Two instances, two callbacks: each plug-in's calls reach its own host.
TEST(HostCallback, EachInstanceReachesItsOwnHost) {
    std::string error;
    auto module = vsthost::PluginModule::load(iemPlugin("SceneRotator"), error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback hostA, hostB;
    auto a = vsthost::PluginInstance::create(*module, hostA, error);
    auto b = vsthost::PluginInstance::create(*module, hostB, error);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->open();
    b->open();
    // Drops whatever creating and opening the plug-ins logged, so the logs hold the parameter
    // changes alone.
    hostA.clearLog();
    hostB.clearLog();
    a->setParameter(3, 0.25f);
    b->setParameter(4, 0.75f);
    b->setParameter(4, 0.5f);
    auto indices = [](const vsthost::HostCallback& h) {
        std::set<int32_t> s;
        // A set, because one index may come up many times: b changes parameter 4 twice and it
        // still counts as 1. Quaternion indices may turn up in both sets, so the checks look at 3
        // and 4 alone.
        for (const auto& r : h.log(vabi::audioMasterAutomate)) s.insert(r.index);
        return s;
    };
    const auto a3 = indices(hostA), b4 = indices(hostB);
    EXPECT_EQ(a3.count(3), 1u);
    EXPECT_EQ(a3.count(4), 0u);
    EXPECT_EQ(b4.count(4), 1u);
    EXPECT_EQ(b4.count(3), 0u);
}

TEST(PluginInstance, NeverPassesMoreFramesThanAnnounced) {
    std::string error;
    auto module = vsthost::PluginModule::load(brisomelBinary(), error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    // Six inputs and six outputs of 128 frames, twice the block size announced below. Should the
    // guard let 65 frames through, the plug-in would still stay inside the buffers and the test
    // would fail cleanly.
    std::vector<std::vector<float>> buffers(12, std::vector<float>(128, 0.25f));
    std::vector<float*> in, out;
    for (int c = 0; c < 6; ++c) in.push_back(buffers[c].data()), out.push_back(buffers[6 + c].data());
    plugin->open();
    EXPECT_FALSE(plugin->processReplacing(in.data(), out.data(), 16)) << "no block size announced yet";
    ASSERT_TRUE(plugin->start(48000.0, 64));
    EXPECT_EQ(plugin->announcedBlockSize(), 64);
    EXPECT_EQ(host.blockSize(), 64);
    EXPECT_EQ(host.sampleRate(), 48000.0);
    // A marker that survives as long as the plug-in does not write. The accepted call further down
    // must overwrite it, which shows that the marker does detect a call.
    out[0][0] = 99.0f;
    EXPECT_FALSE(plugin->processReplacing(in.data(), out.data(), 65));
    EXPECT_FALSE(plugin->processReplacing(in.data(), out.data(), -1));
    EXPECT_EQ(out[0][0], 99.0f) << "a refused call must not reach the plug-in";
    EXPECT_TRUE(plugin->processReplacing(in.data(), out.data(), 64));
    EXPECT_NE(out[0][0], 99.0f);
    // Zero frames lie within the announced size and are accepted, unlike the -1 above.
    EXPECT_TRUE(plugin->processReplacing(in.data(), out.data(), 0));
    // No double routine is announced, so none is called.
    std::vector<double> d(64);
    // All the pointers share one buffer, which is enough for a call that has to be refused.
    std::vector<double*> din(6, d.data()), dout(6, d.data());
    EXPECT_FALSE(plugin->processDoubleReplacing(din.data(), dout.data(), 64));
    // A block size or sample rate of zero is refused by start itself.
    EXPECT_FALSE(plugin->start(48000.0, 0));
    EXPECT_FALSE(plugin->start(0.0, 64));
}

TEST(PluginInstance, JuceAcceptsAFourChannelArrangement) {
    std::string error;
    auto module = vsthost::PluginModule::load(iemPlugin("SceneRotator"), error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    // Four channels each way, where the plug-in reports 64 when inspected. start passes the
    // layouts on, and reading them back shows what the plug-in made of them.
    vsthost::SpeakerLayout in(vabi::kArrUserDefined, 4), out(vabi::kArrUserDefined, 4);
    ASSERT_TRUE(plugin->start(48000.0, 128, &in, &out));
    vsthost::ArrangementInfo gotIn, gotOut;
    ASSERT_TRUE(plugin->getSpeakerArrangement(gotIn, gotOut));
    EXPECT_EQ(gotIn.numChannels, 4);
    EXPECT_EQ(gotOut.numChannels, 4);
    // One speaker type for each channel.
    EXPECT_EQ(gotIn.speakerTypes.size(), 4u);
}

TEST(PluginInstance, ManyCreateOpenCloseCycles) {
    std::string error;
    for (const std::string& path : {iemPlugin("StereoEncoder"), brisomelBinary(),
                                    std::string("/usr/lib/vst/lsp-plugins/comp-delay-stereo.so")}) {
        // The module stays loaded through all ten cycles, so each new instance comes from the same
        // binary in memory. State that an earlier instance left in its globals would show up here.
        auto module = vsthost::PluginModule::load(path, error);
        ASSERT_NE(module, nullptr) << error;
        for (int cycle = 0; cycle < 10; ++cycle) {
            vsthost::HostCallback host;
            auto plugin = vsthost::PluginInstance::create(*module, host, error);
            ASSERT_NE(plugin, nullptr) << error;
            // Called without open first, so start has to bring a newly created instance all the
            // way to running.
            ASSERT_TRUE(plugin->start(44100.0, 32));
            EXPECT_TRUE(plugin->isRunning());
            plugin->stop();
            EXPECT_FALSE(plugin->isRunning());
            plugin->close();
            // close gives up the record, so from here on there is nothing to call. The name must
            // come back empty without the plug-in being asked.
            EXPECT_EQ(plugin->effect(), nullptr);
            EXPECT_EQ(plugin->effectName(), "") << "a closed instance calls nothing";
        }
    }
}

TEST(TextHelpers, FourCharacterCodesFlagsAndCategories) {
    EXPECT_EQ(vsthost::fourCC(0x5363526f), "ScRo");
    // Bytes that cannot be printed become dots: 0x00 '.', 0x41 'A', 0x7f '.', 0x42 'B'.
    EXPECT_EQ(vsthost::fourCC(0x00417f42), ".A.B");
    EXPECT_EQ(vsthost::flagNames(0x231), "hasEditor canReplacing programChunks noSoundInStop");
    // A bit without a name is not dropped: 0x10 is named and the remaining 0x40000 is printed in
    // hex.
    EXPECT_EQ(vsthost::flagNames(0x10 | 0x40000), "canReplacing 0x40000");
    // No flags give a word and not an empty string, so a report line is not left blank.
    EXPECT_EQ(vsthost::flagNames(0), "none");
    EXPECT_STREQ(vsthost::categoryName(1), "effect");
    EXPECT_STREQ(vsthost::categoryName(5), "spatializer");
    EXPECT_STREQ(vsthost::categoryName(99), "unknown");
}

}  // namespace

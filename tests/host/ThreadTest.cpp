// The host callback entered from many threads at once, as plug-ins do from
// audio and editor threads: nothing is lost and every call is answered.
#include "HostTestSupport.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vabi = vsthost::abi;

TEST(HostCallbackThreads, ConcurrentCallsAreAllRecordedAndAnswered) {
    std::string error;
    auto module = vsthost::PluginModule::load(hosttest::bundleDir() + "/Brisomel.vst", error);
    ASSERT_NE(module, nullptr) << error;
    vsthost::HostCallback host;
    auto plugin = vsthost::PluginInstance::create(*module, host, error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(plugin->start(48000.0, 64));
    host.clearLog();
    constexpr int kThreads = 8, kCalls = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                vabi::Effect* e = plugin->effect();
                if (vsthost::HostCallback::trampoline(e, vabi::audioMasterVersion, 0, 0, nullptr, 0.0f) != 2400) ++wrong;
                auto* info = reinterpret_cast<vabi::TimeInfo*>(
                    vsthost::HostCallback::trampoline(e, vabi::audioMasterGetTime, 0, 0, nullptr, 0.0f));
                if (!info || info->sampleRate != 48000.0) ++wrong;
                vsthost::HostCallback::trampoline(e, vabi::audioMasterAutomate, t, 0, nullptr, 0.5f);
            }
        });
    }
    // Meanwhile the main thread changes what the host reports and reads the log.
    for (int i = 0; i < 200; ++i) {
        host.setSamplePosition(i * 64.0);
        (void)host.log(vabi::audioMasterAutomate);
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(host.count(vabi::audioMasterVersion), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(host.count(vabi::audioMasterAutomate), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(host.log(vabi::audioMasterGetTime).size(), static_cast<std::size_t>(kThreads * kCalls));
}

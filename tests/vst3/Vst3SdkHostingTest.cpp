// The VST 3 build as hosts built on the VST 3 SDK's own hosting code take it
// (the reference editor host and every host on its plug-in provider): the
// processor and its separate controller each initialised, each connected
// through IConnectionPoint to a host proxy of the other (refused unless both
// answer kResultTrue), the processor's state handed to the controller, then
// a decode through it that is the core chain's, bit for bit; and a clean
// disconnection that leaves the plug-in holding nothing of the host's.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "TestSignal.h"
#include "Vst3Plugin.h"

namespace {

using vst3host::Vst3Plugin;

TEST(Vst3SdkHosting, ConnectsBothClassesThroughProxiesSyncsTheStateAndDecodes) {
    std::string error;
    auto plugin = Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error, Vst3Plugin::Hosting::LikeTheSdk);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->separateController());
    EXPECT_TRUE(plugin->connected());
    EXPECT_EQ(plugin->proxyReferencesHeld(), std::make_pair(1u, 1u)) << "each keeps the proxy it was given";

    // Settings through the controller, as a user types them, then a decode.
    const char* texts[] = {"MS", "60", "0.25", "-45", "10", "5", "30", "Focus", "6", "3"};
    const double settings[brisomel_test::kFullParams] = {1, 60, 0.25, -45, 10, 5, 30, 3, 6, 3};
    for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(plugin->setParameterText(i, texts[i])) << i;
    ASSERT_TRUE(plugin->start(48000.0, 512, error)) << error;
    const brisomel_test::NoiseBlock in(512, 3);
    std::vector<float> left(512), right(512);
    float* outs[2] = {left.data(), right.data()};
    ASSERT_TRUE(plugin->process(in.pointers(), outs, 512));
    plugin->stop();
    Decoder d = brisomel_test::decoderWithSettings(settings);
    for (std::size_t i = 0; i < left.size(); ++i) {
        float l = 0, r = 0;
        brisomel_test::referenceFrame(d, brisomel_test::Convention::Ambix, in.pointers(), i, l, r);
        ASSERT_EQ(brisomel_test::bitsOf(left[i]), brisomel_test::bitsOf(l)) << "frame " << i;
        ASSERT_EQ(brisomel_test::bitsOf(right[i]), brisomel_test::bitsOf(r)) << "frame " << i;
    }
    // The controller took the processor's state: a second instance given
    // this one's state shows the same values.
    std::vector<uint8_t> state;
    ASSERT_TRUE(plugin->componentState(state));
    auto second = Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error, Vst3Plugin::Hosting::LikeTheSdk);
    ASSERT_TRUE(second) << error;
    const auto answers = second->setComponentState(state);
    EXPECT_TRUE(answers.first && answers.second);
    for (int32_t i = 0; i < plugin->parameterCount(); ++i)
        EXPECT_EQ(second->parameterDisplay(i), plugin->parameterDisplay(i)) << i;

    EXPECT_TRUE(plugin->disconnect()) << "both ends take their disconnection";
    EXPECT_EQ(plugin->proxyReferencesHeld(), std::make_pair(0u, 0u)) << "and release the proxies";
}

}  // namespace

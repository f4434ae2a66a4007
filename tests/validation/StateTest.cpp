// State as a host keeps it: every value saved through getParameter, the
// parameters then thrown about (awkward values included), the saved values
// restored, and the audio rendered afterwards equal to the audio before —
// on the same instance and on a fresh one, as when a project is reopened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

std::vector<std::string> displays(Plugin& plugin) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < plugin.effect()->numParams; ++i) {
        char text[256] = {};
        plugin.dispatch(abi::effGetParamDisplay, i, 0, text);
        texts.emplace_back(text);
    }
    return texts;
}

using StateCase = std::tuple<PluginKind, uint32_t>;
class State : public ::testing::TestWithParam<StateCase> {};

TEST_P(State, RestoredValuesRenderTheSameAudio) {
    const PluginKind kind = std::get<0>(GetParam());
    const uint32_t seed = std::get<1>(GetParam());
    Random random(seed);
    ChannelSet input(4096);
    fillSignal(input, seed % 2 ? Signal::Noise : Signal::Mixed, seed);
    const std::vector<int32_t> blocks = {256, 1000, 17, 512};

    Plugin plugin(kind);
    plugin.instance().start(48000.0, 1024);
    const int32_t params = plugin.effect()->numParams;
    // A project's state: every parameter somewhere in 0..1.
    for (int32_t i = 0; i < params; ++i) plugin.setParameter(i, random.unit());
    std::vector<float> saved;
    for (int32_t i = 0; i < params; ++i) saved.push_back(plugin.getParameter(i));
    const auto first = renderThrough(plugin, input, blocks, false);
    const auto firstTexts = displays(plugin);

    // The user and the automation move things about, awkward values and
    // indices the plug-in does not have included, and audio runs meanwhile.
    for (int n = 0; n < 300; ++n) {
        const auto& values = awkwardValues();
        const float value = random.below(2) ? random.unit() : values[static_cast<std::size_t>(random.below(static_cast<int32_t>(values.size())))];
        const int32_t index = random.below(8) == 0 ? awkwardIndices()[static_cast<std::size_t>(random.below(17))]
                                                   : random.below(params);
        plugin.setParameter(index, value);
        if (n % 50 == 0) renderThrough(plugin, input, {333}, n % 100 == 0);
    }

    for (int32_t i = 0; i < params; ++i) plugin.setParameter(i, saved[static_cast<std::size_t>(i)]);
    for (int32_t i = 0; i < params; ++i)
        EXPECT_EQ(bitsOf(plugin.getParameter(i)), bitsOf(saved[static_cast<std::size_t>(i)])) << "parameter " << i;
    EXPECT_EQ(displays(plugin), firstTexts);
    const auto again = renderThrough(plugin, input, blocks, false);

    Plugin reopened(kind);
    reopened.instance().start(48000.0, 1024);
    for (int32_t i = 0; i < params; ++i) reopened.setParameter(i, saved[static_cast<std::size_t>(i)]);
    EXPECT_EQ(displays(reopened), firstTexts);
    const auto fresh = renderThrough(reopened, input, blocks, false);

    std::string why;
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_EQ(firstDifference(again[c].data(), first[c].data(), first[c].size(), &why), -1)
            << "same instance, output " << c << ": " << why;
        EXPECT_EQ(firstDifference(fresh[c].data(), first[c].data(), first[c].size(), &why), -1)
            << "fresh instance, output " << c << ": " << why;
    }
    // The first render is itself right, so that equal renders mean something.
    if (kind.full) {
        ReferenceModel model;
        for (int32_t i = 0; i < params; ++i) model.set(i, saved[static_cast<std::size_t>(i)]);
        EXPECT_EQ(checkAgainstModel(kind, model, input, first, false), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, State,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::Range(1u, 26u)),
                         [](const ::testing::TestParamInfo<StateCase>& param) {
                             return kindName(std::get<0>(param.param)) + "_seed" + std::to_string(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace validation

// States saved by the 1.0.0 builds (tests/state/fixtures) loaded by this
// build's CLAP and VST 3 modules through their exported entries: every
// setting bit for bit as it was saved, and the audio the core chain gives
// for those settings.  Each format loads the other's too: one codec reads both.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateFixtures.h"

namespace {

using namespace statefixtures;

class Fixtures : public ::testing::TestWithParam<std::tuple<Fixture, Format>> {};

TEST_P(Fixtures, LoadBitForBitAndSoundAsTheySay) {
    const auto& [fixture, format] = GetParam();
    const std::vector<uint8_t> state = readFixture(fixture.file);
    ASSERT_EQ(state.size(), 100u) << fixture.file;
    auto plugin = openFormat(format, modulePath(format, false));
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->load(state)) << fixture.file;
    const std::vector<double> want(fixture.settings, fixture.settings + 11);
    expectSettings(*plugin, want, fixture.file);
    // 1.0.0 had no bypass: its states load not bypassed, and sound as the decode.
    double bypass = -1;
    ASSERT_TRUE(settingOf(*plugin, "bypass", bypass));
    EXPECT_EQ(bypass, 0.0);
    expectChainSound(*plugin, want, fixture.file);
}

INSTANTIATE_TEST_SUITE_P(Saved, Fixtures, ::testing::Combine(::testing::ValuesIn(kFixtures),
                                                             ::testing::Values(Format::Clap, Format::Vst3)),
                         fixtureCaseName);

}  // namespace

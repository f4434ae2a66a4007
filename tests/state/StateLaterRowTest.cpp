// A later build in miniature: the CLAP and VST 3 modules built with one
// parameter row more (test_extra, 0 to 10, default 2.5; nothing else
// changed), as a version that adds a parameter will be.  It loads every
// state the 1.0.0 builds saved with the new parameter at its default; what
// it saves, today's build loads (the unknown key skipped); and what today's
// build saves, it loads.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateFixtures.h"

namespace {

using namespace statefixtures;

constexpr int32_t kRotate = 3;
constexpr int32_t kBypass = 11;
constexpr int32_t kExtra = 12;  // the later row's index
constexpr double kExtraDefault = 2.5;

class LaterRow : public ::testing::TestWithParam<std::tuple<Fixture, Format>> {};

TEST_P(LaterRow, LoadsTheOldStatesWithTheNewParameterAtItsDefault) {
    const auto& [fixture, format] = GetParam();
    auto later = openFormat(format, modulePath(format, true));
    ASSERT_TRUE(later);
    ASSERT_TRUE(later->load(readFixture(fixture.file))) << fixture.file;
    const std::vector<double> want(fixture.settings, fixture.settings + 11);
    expectSettings(*later, want, fixture.file);
    double bypass = -1;
    ASSERT_TRUE(settingOf(*later, "bypass", bypass));
    EXPECT_EQ(bypass, 0.0) << "a state from before the bypass loads not bypassed";
    double extra = -1;
    ASSERT_TRUE(settingOf(*later, "test_extra", extra)) << "the later build saves its new parameter";
    EXPECT_EQ(extra, kExtraDefault);
    expectChainSound(*later, want, fixture.file);

    // Its own state, with the new parameter moved, back in today's build:
    // the rest loads, the unknown key is passed over.
    ASSERT_TRUE(later->set(kExtra, 7.0));
    ASSERT_TRUE(settingOf(*later, "test_extra", extra));
    EXPECT_EQ(extra, 7.0);
    const std::vector<uint8_t> saved = later->save();
    EXPECT_EQ(statetest::entriesOf(saved).size(), 13u);
    for (Format today : {Format::Clap, Format::Vst3}) {
        auto plugin = openFormat(today, modulePath(today, false));
        ASSERT_TRUE(plugin);
        ASSERT_TRUE(plugin->load(saved)) << fixture.file;
        expectSettings(*plugin, want, std::string(fixture.file) + " through the later build");
        EXPECT_FALSE(settingOf(*plugin, "test_extra", extra)) << "today's build has no such parameter";
        expectChainSound(*plugin, want, std::string(fixture.file) + " through the later build");
    }
}

INSTANTIATE_TEST_SUITE_P(Saved, LaterRow, ::testing::Combine(::testing::ValuesIn(kFixtures),
                                                             ::testing::Values(Format::Clap, Format::Vst3)),
                         fixtureCaseName);

// The row marked as the host's bypass is the one CLAP and VST 3 flag, in
// today's build and in the later one (whose new row is no bypass): a row
// added later keeps the flags its row gives it, and the bypass stays where it is.
TEST(LaterRow, TheRowMarkedAsTheBypassIsTheHostsBypass) {
    std::string error;
    for (bool isLater : {false, true}) {
        const int32_t count = isLater ? 13 : 12;
        auto clap = claphost::ClapPlugin::load(modulePath(Format::Clap, isLater), error);
        ASSERT_TRUE(clap) << error;
        ASSERT_EQ(clap->params().size(), static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < clap->params().size(); ++i)
            EXPECT_EQ((clap->params()[i].flags & 0x10u) != 0, i == static_cast<std::size_t>(kBypass)) << i;
        auto vst3 = vst3host::Vst3Plugin::open(modulePath(Format::Vst3, isLater), error);
        ASSERT_TRUE(vst3) << error;
        ASSERT_EQ(vst3->parameterCount(), count);
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ((vst3->parameter(i).flags & 0x10000) != 0, i == kBypass) << i;
    }
}

// What today's build saves, the later one loads, its new parameter at its
// default; and its own value of it survives its own round trip.
TEST(LaterRow, LoadsTodaysStatesAndKeepsItsOwnParameter) {
    for (Format format : {Format::Clap, Format::Vst3}) {
        auto today = openFormat(format, modulePath(format, false));
        ASSERT_TRUE(today);
        ASSERT_TRUE(today->set(kRotate, 123.0));
        const std::vector<uint8_t> state = today->save();
        auto later = openFormat(format, modulePath(format, true));
        ASSERT_TRUE(later);
        ASSERT_TRUE(later->load(state));
        double rotate = 0, extra = -1;
        ASSERT_TRUE(settingOf(*later, "rotate", rotate));
        EXPECT_EQ(rotate, 123.0);
        ASSERT_TRUE(settingOf(*later, "test_extra", extra));
        EXPECT_EQ(extra, kExtraDefault);

        ASSERT_TRUE(later->set(kExtra, 9.25));
        auto again = openFormat(format, modulePath(format, true));
        ASSERT_TRUE(again);
        ASSERT_TRUE(again->load(later->save()));
        ASSERT_TRUE(settingOf(*again, "test_extra", extra));
        EXPECT_EQ(extra, 9.25);
        ASSERT_TRUE(settingOf(*again, "rotate", rotate));
        EXPECT_EQ(rotate, 123.0);
    }
}

}  // namespace

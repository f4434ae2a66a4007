// The state codec on its own: what it writes, stated byte for byte by the
// tests' own reading of the layout; a state with an unknown key, with a key
// missing, with bytes after it; the first layout of both formats; and every
// kind of damage refused with nothing decoded.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateCodec.h"
#include "StateLayout.h"

using namespace brisomel;
using statetest::bytesOf;
using statetest::keyedState;

namespace {

const double kSettings[kNumEngineParams] = {1, 30, 0.25, -70, 12, -5, 40, 2, 6, 3, 1, 1};
const double kDefaults[kNumEngineParams] = {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The eleven settings the first layout held (it had no bypass).
constexpr std::size_t kFirstLayoutCount = 11;

// Decodes `state`; true with the settings and how many bytes were read.
bool decode(const std::vector<uint8_t>& state, StateSettings& settings, std::size_t* read = nullptr) {
    StateBytes source(state.data(), state.size());
    const bool ok = decodeState(source, settings);
    if (read) *read = source.consumed();
    return ok;
}

std::vector<double> asVector(const StateSettings& s) { return std::vector<double>(s, s + kNumEngineParams); }

TEST(StateCodec, WritesOneKeyedEntryPerSetting) {
    uint8_t out[kStateBytes];
    StateSettings settings;
    std::memcpy(settings, kSettings, sizeof settings);
    encodeState(settings, out);
    const std::vector<uint8_t> written(out, out + kStateBytes);
    EXPECT_EQ(written, keyedState(std::vector<double>(kSettings, kSettings + kNumEngineParams)))
        << "header, then each symbol with its double, in table order";
    StateSettings back;
    std::size_t read = 0;
    ASSERT_TRUE(decode(written, back, &read));
    EXPECT_EQ(read, written.size());
    for (int32_t i = 0; i < kNumEngineParams; ++i)
        EXPECT_EQ(std::memcmp(&back[i], &settings[i], sizeof(double)), 0) << parameterInfo(i).symbol;
}

// The rules a host can rely on, each as a state and what it loads as.
struct Rule {
    const char* what;
    std::vector<uint8_t> state;
    std::vector<double> loads;
};

std::vector<uint8_t> withTail(std::vector<uint8_t> state, const std::vector<uint8_t>& tail) {
    state.insert(state.end(), tail.begin(), tail.end());
    return state;
}

TEST(StateCodec, UnknownKeysAreSkippedMissingOnesTakeTheirDefaultAndWhatFollowsIsNotRead) {
    const std::vector<double> all(kSettings, kSettings + kNumEngineParams);
    std::vector<statetest::Entry> later;  // a state from a later version, with settings this one lacks
    later.push_back({"stereo_spread", bytesOf(0.75)});
    for (std::size_t i = 0; i < all.size(); ++i) later.push_back({statetest::symbols()[i], bytesOf(all[i])});
    later.push_back({"output_trim", {1}});
    later.push_back({"curve", {'s', 'o', 'f', 't'}});
    later.push_back({std::string(255, 'x'), std::vector<uint8_t>(255, 7)});
    std::vector<double> onlyTurns(kDefaults, kDefaults + kNumEngineParams);
    onlyTurns[kRotate] = 90;
    onlyTurns[kTumble] = -30;
    const Rule rules[] = {
        {"every setting", keyedState(all), all},
        {"later settings around them", keyedState(later), all},
        {"only the turns", keyedState({{"tumble", bytesOf(-30)}, {"rotate", bytesOf(90)}}), onlyTurns},
        {"nothing at all", keyedState(std::vector<statetest::Entry>{}), std::vector<double>(kDefaults, kDefaults + kNumEngineParams)},
        {"another order",
         keyedState({{"bypass", bytesOf(1)}, {"input_convention", bytesOf(1)}, {"high_feed", bytesOf(3)}, {"rear_feed", bytesOf(6)},
                     {"zoom_method", bytesOf(2)}, {"zoom", bytesOf(40)}, {"tumble", bytesOf(-5)}, {"tilt", bytesOf(12)},
                     {"rotate", bytesOf(-70)}, {"pattern", bytesOf(0.25)}, {"width", bytesOf(30)}, {"mode", bytesOf(1)}}),
         all},
        {"another state after it", withTail(keyedState(all), keyedState(std::vector<double>(kDefaults, kDefaults + kNumEngineParams))), all},
        {"junk after it", withTail(keyedState(all), std::vector<uint8_t>(5000, 0xFF)), all},
    };
    for (const Rule& r : rules) {
        StateSettings settings;
        std::size_t read = 0;
        ASSERT_TRUE(decode(r.state, settings, &read)) << r.what;
        EXPECT_EQ(asVector(settings), r.loads) << r.what;
        // Exactly the state's own bytes: its header says how many.
        EXPECT_EQ(read, 12u + statetest::getU32(r.state, 8)) << r.what;
    }
}

// The first layout, as the 1.0.0 builds wrote it: each format's tag,
// version 1, the count 11 and eleven doubles in the parameter order of then.
std::vector<uint8_t> firstLayout(const char* tag, const std::vector<double>& values, uint32_t count = 11) {
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), tag, 4);
    statetest::putU32(out, 4, 1);
    statetest::putU32(out, 8, count);
    for (double v : values) {
        const auto b = bytesOf(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(StateCodec, ReadsTheFirstLayoutOfBothFormats) {
    const std::vector<double> all(kSettings, kSettings + kFirstLayoutCount);
    // What it loads as: those eleven, and the bypass (which it did not know) off.
    std::vector<double> loads = all;
    loads.push_back(kDefaults[kBypass]);
    for (const char* tag : {"BRSD", "BrsS"}) {
        const auto state = firstLayout(tag, all);
        StateSettings settings;
        std::size_t read = 0;
        ASSERT_TRUE(decode(withTail(state, {1, 2, 3}), settings, &read)) << tag;
        EXPECT_EQ(asVector(settings), loads) << tag;
        EXPECT_EQ(read, 100u) << tag;
        // That layout always held eleven values; any other count is damage.
        for (uint32_t count : {10u, 12u, 0u})
            EXPECT_FALSE(decode(firstLayout(tag, all, count), settings)) << tag << " " << count;
    }
    StateSettings settings;
    EXPECT_FALSE(decode(firstLayout("BRSM", all), settings)) << "the keyed tag with the first version";
}

TEST(StateCodec, DamageIsRefusedAndNothingIsDecoded) {
    const std::vector<double> all(kSettings, kSettings + kNumEngineParams);
    const std::vector<double> eleven(kSettings, kSettings + kFirstLayoutCount);
    const auto good = keyedState(all);
    auto with = [&](const char* symbol, double v) {
        auto s = good;
        statetest::putValue(s, symbol, v);
        return s;
    };
    auto firstWith = [&](int index, double v) {
        auto values = eleven;
        values[static_cast<std::size_t>(index)] = v;
        return firstLayout("BRSD", values);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto first = firstLayout("BrsS", eleven);
    const struct {
        const char* what;
        std::vector<uint8_t> state;
    } cases[] = {
        {"empty", {}},
        {"a header only", {good.begin(), good.begin() + 12}},
        {"the last byte missing", {good.begin(), good.end() - 1}},
        {"another tag", keyedState({{"zoom", bytesOf(1)}}, 2, -1, "BRSX")},
        {"a later version", keyedState({{"zoom", bytesOf(1)}}, 3)},
        {"version 0", keyedState({{"zoom", bytesOf(1)}}, 0)},
        {"a body longer than the data", keyedState({{"zoom", bytesOf(1)}}, 2, 100)},
        {"a body shorter than its entry", keyedState({{"zoom", bytesOf(1)}}, 2, 13)},
        {"a body past any state", keyedState({{"zoom", bytesOf(1)}}, 2, 0x7FFFFFFF)},
        {"an empty symbol", keyedState({{"", bytesOf(1)}})},
        {"a setting twice", keyedState({{"zoom", bytesOf(1)}, {"zoom", bytesOf(1)}})},
        {"a setting in four bytes", keyedState({{"zoom", {0, 0, 128, 63}}})},
        {"a setting with no value", keyedState({{"width", {}}})},
        {"width NaN", with("width", nan)},
        {"rotate infinite", with("rotate", INFINITY)},
        {"tilt past 180", with("tilt", 180.5)},
        {"a feed below 0", with("rear_feed", -0.01)},
        {"a mode between its choices", with("mode", 0.5)},
        {"a zoom method past its choices", with("zoom_method", 4)},
        {"a third input convention", with("input_convention", 2)},
        {"a bypass half on", with("bypass", 0.5)},
        {"the first layout with NaN", firstWith(kZoom, nan)},
        {"the first layout with a turn out of range", firstWith(kRotate, -181)},
        {"the first layout cut short", {first.begin(), first.end() - 8}},
    };
    for (const auto& c : cases) {
        StateSettings settings;
        for (int32_t i = 0; i < kNumEngineParams; ++i) settings[i] = -12345.0;
        EXPECT_FALSE(decode(c.state, settings)) << c.what;
        for (int32_t i = 0; i < kNumEngineParams; ++i) EXPECT_EQ(settings[i], -12345.0) << c.what;
    }
}

}  // namespace

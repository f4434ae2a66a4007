// B-format files rendered through the plug-in by lv2apply: for ambiX and for
// W X Y Z input, across rotations, every zoom method, both pairs and the
// feeds, and for values outside their ranges (held to them; NaN changes
// nothing), the output file holds exactly the samples the core chain gives.
#include <cstdio>
#include <string>
#include <vector>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

const fs::path kLv2Dir = BRISOMEL_LV2_DIR;
constexpr size_t kFrames = 3000;

// A case keeps two lists because the plug-in may round or refuse what it is sent. "zoom method
// between choices" sends 2.6 to lv2apply and has the chain run with 3.
struct RenderCase {
    const char* name;
    std::vector<Control> controls;  // what lv2apply sets, as "-c symbol value"
    std::vector<Control> chain;     // the settings the chain must run with; empty: the controls
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure output, where it would otherwise dump the raw bytes.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

// Nine significant digits bring any finite float back unchanged from its decimal text, so the
// plug-in gets the very value the chain gets: 0.8f goes out as 0.800000012. NaN and infinity come
// out as words.
std::string printed(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Renders `input` (four channels) through the plug-in found on `lv2Path`.
std::vector<float> lv2apply(const fs::path& lv2Path, const std::vector<float>& input,
                            const std::vector<Control>& controls, std::string& log) {
    usage::ScratchDir dir("brisomel-lv2apply");
    const fs::path in = dir / "in.wav";
    const fs::path out = dir / "out.wav";
    if (!writeFloatSound(in, 4, input, 48000)) {
        log = "cannot write " + in.string();
        return {};
    }
    // LV2_PATH replaces the default search path, so a copy of the plug-in installed elsewhere on
    // the machine is not rendered in place of this one.
    std::string command = std::string(BRISOMEL_LV2_HOST_ENV) + " LV2_PATH=" + quote(lv2Path) + " lv2apply -i " + quote(in) + " -o " + quote(out);
    for (const Control& c : controls) command += std::string(" -c ") + c.symbol + " " + printed(c.value);
    const usage::Outcome r = run(command + " " + kPluginUri);
    // The log is filled before the result is judged, so a failed render still shows its command
    // and what it printed.
    log = command + "\n" + r.output;
    usage::Sound sound;
    // Every failure returns an empty vector, a bad exit status, an unreadable file and a wrong
    // channel count alike; the log tells them apart.
    if (r.status != 0 || !usage::readSound(out, sound) || sound.channels != 2) return {};
    return sound.samples;
}

// A non-empty chain list replaces the controls as a whole, it is not merged with them. That is why
// the odd zoom methods repeat zoom 50 beside the method expected.
ChainSettings chainFor(const RenderCase& c, int convention) {
    ChainSettings s;
    s.convention = convention;
    for (const Control& control : c.chain.empty() ? c.controls : c.chain) s.set(control.symbol, control.value);
    return s;
}

// Renders one signal twice, through the plug-in and through the core chain, and compares sample by
// sample with no tolerance. A new case only needs a row in one of the tables below.
void expectTheChain(const fs::path& lv2Path, const RenderCase& c, int convention) {
    std::vector<Control> controls = c.controls;
    // The convention goes to the plug-in as one more control, while chainFor sets it as a field: 0
    // is ambiX, 1 is W X Y Z.
    controls.push_back({"input_convention", static_cast<float>(convention)});
    const std::vector<float> input = testSignal(kFrames, 7u + static_cast<unsigned>(convention));
    std::string log;
    const std::vector<float> rendered = lv2apply(lv2Path, input, controls, log);
    // 3000 frames of two channels make 6000 samples. Stopping here keeps an empty or short render
    // out of the indexing below.
    ASSERT_EQ(rendered.size(), 2 * kFrames) << log;
    const std::vector<float> expected = referenceRender(chainFor(c, convention), input);
    const long at = firstDifference(rendered, expected);
    // The position counts interleaved samples, so 7 means frame 3, right. At -1 the message is not
    // evaluated, as GoogleTest builds it only on failure, so neither vector is indexed with -1.
    EXPECT_EQ(at, -1) << "frame " << at / 2 << (at % 2 ? " right: " : " left: ") << rendered[at] << " against the chain's "
                      << expected[at] << "\n"
                      << log;
}

// The chain list is empty in all of these rows: values within range must reach the chain just as
// they were sent.
const RenderCase kCases[] = {
    {"defaults", {}, {}},
    {"rotated", {{"rotate", 30}}, {}},
    {"rotated, tilted and tumbled", {{"rotate", -135}, {"tilt", 20}, {"tumble", -75}}, {}},
    {"dominance zoom", {{"zoom", 40}, {"zoom_method", 0}, {"rotate", 90}}, {}},
    {"press zoom", {{"zoom", -65}, {"zoom_method", 1}}, {}},
    {"push zoom", {{"zoom", 80}, {"zoom_method", 2}, {"tilt", 10}}, {}},
    {"focus zoom", {{"zoom", -30}, {"zoom_method", 3}, {"tumble", -45}}, {}},
    {"mid-side with both feeds", {{"mode", 1}, {"width", 30}, {"pattern", 0.25f}, {"rear_feed", 6}, {"high_feed", 3}}, {}},
    {"wide pair backwards with feeds", {{"width", 70}, {"pattern", 0.8f}, {"rotate", 180}, {"rear_feed", 12},
                                        {"high_feed", 18}}, {}},
    {"figure-of-eight at the edge of every range",
     {{"width", 90}, {"pattern", 0}, {"rotate", -180}, {"tilt", 180}, {"zoom", 100}, {"zoom_method", 3},
      {"rear_feed", 24}, {"high_feed", 24}},
     {}},
};

// Values no host should send, by the newer formats' one rule for real
// units: a value past either end of its port's range is held to that end
// (infinities included), NaN leaves the setting as it was (here its
// default), and a choice takes its nearest index.
const RenderCase kBadCases[] = {
    {"width beyond 90", {{"width", 200}}, {{"width", 90}}},
    {"negative pattern", {{"pattern", -0.5f}}, {{"pattern", 0}}},
    {"turns of many revolutions", {{"rotate", 720}, {"tilt", -1000}, {"tumble", 361}},
     {{"rotate", 180}, {"tilt", -180}, {"tumble", 180}}},
    {"zoom beyond 100", {{"zoom", 150}, {"zoom_method", 2}}, {{"zoom", 100}, {"zoom_method", 2}}},
    {"feeds beyond 24 dB", {{"rear_feed", 40}, {"high_feed", -10}}, {{"rear_feed", 24}, {"high_feed", 0}}},
    {"NaN rotation", {{"rotate", std::nanf("")}}, {{"rotate", 0}}},
    {"NaN width", {{"width", std::nanf("")}, {"mode", 1}}, {{"width", 45}, {"mode", 1}}},
    {"NaN zoom", {{"zoom", std::nanf("")}, {"zoom_method", 1}}, {{"zoom", 0}, {"zoom_method", 1}}},
    {"infinite feed", {{"rear_feed", INFINITY}}, {{"rear_feed", 24}}},
    {"infinite turns and zoom", {{"rotate", -INFINITY}, {"tilt", INFINITY}, {"zoom", -INFINITY}},
     {{"rotate", -180}, {"tilt", 180}, {"zoom", -100}}},
    {"zoom method between choices", {{"zoom", 50}, {"zoom_method", 2.6f}}, {{"zoom", 50}, {"zoom_method", 3}}},
    {"zoom method beyond the choices", {{"zoom", 50}, {"zoom_method", 9}}, {{"zoom", 50}, {"zoom_method", 3}}},
    {"NaN zoom method", {{"zoom", 50}, {"zoom_method", std::nanf("")}}, {{"zoom", 50}, {"zoom_method", 0}}},
    {"mode beyond the choices", {{"mode", 5}}, {{"mode", 1}}},
    {"NaN mode", {{"mode", std::nanf("")}}, {{"mode", 0}}},
    {"mode near MS", {{"mode", 0.8f}}, {{"mode", 1}}},
};

class Lv2Apply : public ::testing::TestWithParam<std::tuple<RenderCase, int>> {};

TEST_P(Lv2Apply, RendersWhatTheChainGives) {
    const auto& [c, convention] = GetParam();
    expectTheChain(kLv2Dir, c, convention);
}

// GoogleTest takes only letters, digits and underscores in a test name, so the rest becomes an
// underscore: "rotated, tilted and tumbled" turns into rotated__tilted_and_tumbled_ambiX. Names in
// one table must still differ after that, since duplicates are rejected.
std::string caseName(const ::testing::TestParamInfo<std::tuple<RenderCase, int>>& info) {
    std::string name = std::get<0>(info.param).name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + (std::get<1>(info.param) == 0 ? "_ambiX" : "_WXYZ");
}

// Each of the ten cases runs with both conventions, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(Settings, Lv2Apply, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(0, 1)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(ValuesOutOfRange, Lv2Apply,
                         ::testing::Combine(::testing::ValuesIn(kBadCases), ::testing::Values(0, 1)), caseName);

// An input convention of NaN leaves ambiX; one past either end is held to it.
TEST(Lv2ApplyConvention, NaNLeavesAmbixAndTheEndsHoldTheRest) {
    const std::vector<float> input = testSignal(kFrames, 11u);
    const struct {
        float value;
        int convention;
    } cases[] = {{std::nanf(""), 0}, {4.0f, 1}, {-2.0f, 0}, {INFINITY, 1}};
    for (const auto& c : cases) {
        std::string log;
        const std::vector<float> rendered =
            lv2apply(kLv2Dir, input, {{"rotate", 40}, {"input_convention", c.value}}, log);
        ChainSettings s;
        s.convention = c.convention;
        s.set("rotate", 40);
        EXPECT_EQ(firstDifference(rendered, referenceRender(s, input)), -1) << c.value << "\n" << log;
    }
}

// A bundle whose UI module and images are gone is still a working plug-in.
TEST(Lv2ApplyBundle, WorksWithoutItsUiModuleAndImages) {
    // The test strips a copy, so the built bundle stays whole for the other tests.
    usage::ScratchDir dir("brisomel-lv2-bare");
    const fs::path copy = dir / "Brisomel.lv2";
    fs::copy(kLv2Dir / "Brisomel.lv2", copy, fs::copy_options::recursive);
    // With an error code the removals report failure instead of throwing, and a missing Resources
    // directory is no error. The loop below then looks for any UI file left behind.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.path().filename().string().find("_ui") != std::string::npos ||
            entry.path().extension() == ".png")
            fs::remove(entry.path(), ignored);
    fs::remove_all(copy / "Contents" / "Resources", ignored);
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        ASSERT_EQ(entry.path().filename().string().find("_ui"), std::string::npos) << entry.path();

    const RenderCase c{"rotated", {{"rotate", -60}, {"zoom", 20}}, {}};
    // LV2_PATH names directories that hold bundles, so the parent of the copy is passed, not the
    // copy itself.
    expectTheChain(dir.path(), c, 0);
}

}  // namespace

// The built Brisomel.vst3, loaded through its exported entry by the host's
// own VST 3 loader: classes, buses and arrangements, parameters and their
// texts, output against the core chain bit for bit, and the state.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "TestSignal.h"
#include "StateLayout.h"
#include "Vst3Plugin.h"

using brisomel_test::bitsOf;
using brisomel_test::Convention;
using vst3host::Vst3Plugin;

namespace {

// Speaker masks carry one bit per channel: 0xF00000 has four bits set and 0x3 has two, which is
// where the channel counts 4 and 2 checked below come from.
constexpr uint64_t kAmbiFirstOrder = 0xF00000;
constexpr uint64_t kStereo = 0x3;

// A fatal assertion cannot be used in a function that returns a value, so a failed load is
// recorded here and a null pointer goes back. Callers assert on the result before they use it.
std::unique_ptr<Vst3Plugin> openPlugin() {
    std::string error;
    auto plugin = Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

TEST(Vst3Module, ExportsOneProcessorWithASeparateController) {
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    const auto& classes = plugin->classes();
    // The count is fatal because the lines below index both entries. The order counts too:
    // processor first, controller second.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].category, "Audio Module Class");
    EXPECT_EQ(classes[0].name, "Brisomel Decoder");
    EXPECT_EQ(classes[0].vendor, "Tessaly");
    EXPECT_EQ(classes[0].subCategories, "Fx|Spatial|Ambisonics");
    // Hosts store the class id in a session to find the plug-in again, so a changed id would cut
    // existing sessions off from it.
    EXPECT_EQ(vst3host::hexId(classes[0].cid), "C9A5FE3EB9FC16904CA0550FCA0F1CBF");
    EXPECT_EQ(classes[1].category, "Component Controller Class");
    EXPECT_EQ(vst3host::hexId(classes[1].cid), "42005927DB0CD67DCD39237A65D71643");
    EXPECT_TRUE(plugin->separateController());
    EXPECT_EQ(plugin->factoryVendor(), "Tessaly");
    // Zero latency means output frame i belongs to input frame i, which the comparisons with the
    // reference decoder rely on.
    EXPECT_EQ(plugin->latency(), 0u);
    EXPECT_EQ(plugin->tail(), 0u);
    EXPECT_TRUE(plugin->canProcess32());
}

TEST(Vst3Module, OneFourChannelInputBusAndOneStereoOutputBus) {
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    // The first argument is the direction: 0 for inputs, 1 for outputs. arrangement() below takes
    // the same direction, followed by the bus index.
    const auto ins = plugin->buses(0), outs = plugin->buses(1);
    ASSERT_EQ(ins.size(), 1u);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(ins[0].channels, 4);
    EXPECT_EQ(outs[0].channels, 2);
    // Type 0 is a main bus, as opposed to an auxiliary one such as a side chain.
    EXPECT_EQ(ins[0].busType, 0);
    EXPECT_EQ(ins[0].flags & 1u, 1u) << "active by default";
    uint64_t mask = 0;
    ASSERT_TRUE(plugin->arrangement(0, 0, mask));
    EXPECT_EQ(mask, kAmbiFirstOrder);
    ASSERT_TRUE(plugin->arrangement(1, 0, mask));
    EXPECT_EQ(mask, kStereo);
}

// Any four-channel input (a host offers L R C Lfe for a four-channel track)
// with a two-channel output is taken; anything else is refused and the
// arrangements stay as they were.
TEST(Vst3Module, ArrangementsTakeWhatTheDecoderCanDoAndNothingElse) {
    // One mask per bus on either side, so an empty list stands for no bus at all.
    struct Case {
        std::vector<uint64_t> in, out;
        bool accepted;
    };
    // The number of set bits decides, not which speakers they name: 0x33 has bits 0, 1, 4 and 5
    // and passes as four channels, while 0x7 has three and 0x1F five, and both are refused.
    const Case cases[] = {
        {{kAmbiFirstOrder}, {kStereo}, true},
        {{0xF}, {kStereo}, true},          // what Ardour offers
        {{0x33}, {kStereo}, true},         // L R Ls Rs: four channels all the same
        {{kStereo}, {kStereo}, false},
        {{0x7}, {kStereo}, false},
        {{0x1F}, {kStereo}, false},
        {{kAmbiFirstOrder}, {0x80000}, false},  // mono out
        {{kAmbiFirstOrder}, {0xF}, false},
        {{kAmbiFirstOrder, kStereo}, {kStereo}, false},  // a second input bus
        {{kAmbiFirstOrder}, {}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        // A new instance per case keeps an arrangement accepted earlier from hiding what a later
        // refusal does.
        auto plugin = openPlugin();
        ASSERT_TRUE(plugin);
        const int32_t answer = plugin->setArrangements(c.in, c.out);
        // The answers are VST 3 result codes: 0 is kResultTrue and 1 is kResultFalse. The message
        // reads the first input mask only when there is one, since the last case has none.
        EXPECT_EQ(answer, c.accepted ? 0 : 1) << "input " << (c.in.empty() ? 0 : c.in[0]);
        uint64_t in = 0, out = 0;
        ASSERT_TRUE(plugin->arrangement(0, 0, in));
        ASSERT_TRUE(plugin->arrangement(1, 0, out));
        // This holds for accepted cases as well: offering 0xF or 0x33 is answered with yes, yet
        // the bus goes on reporting its own four-channel mask.
        EXPECT_EQ(in, kAmbiFirstOrder);
        EXPECT_EQ(out, kStereo);
        EXPECT_EQ(plugin->inputChannels(), 4);
        EXPECT_EQ(plugin->outputChannels(), 2);
    }
}

TEST(Vst3Module, WxyzInputReportsThePlainFourChannelArrangement) {
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    std::string error;
    // Parameter 10 is the input convention. The text goes in as a user's edit, and the block
    // processed below takes it to the processor before the arrangement is read again.
    ASSERT_TRUE(plugin->setParameterText(10, "FuMa"));
    ASSERT_TRUE(plugin->start(48000, 64, error)) << error;
    std::vector<float> silence(64, 0.0f), l(64), r(64);
    // The inputs are only read, so one silent buffer can serve all four channels.
    const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* out[2] = {l.data(), r.data()};
    ASSERT_TRUE(plugin->process(in, out, 64));
    uint64_t mask = 0;
    ASSERT_TRUE(plugin->arrangement(0, 0, mask));
    // 0xF still has four bits, so the channel count stays at 4 and only the speaker meaning
    // changes.
    EXPECT_EQ(mask, 0xFu);
}

// The parameter list, stated on its own: title, unit, steps, default.
TEST(Vst3Module, ParametersComeFromTheTable) {
    // The step count is one less than the number of choices, so 1 means two choices and 3 means
    // four; 0 marks a continuous parameter. Defaults are normalised: Width at 0.5 is 45 on its
    // range of 0 to 90.
    struct Row {
        const char* title;
        const char* units;
        int32_t steps;
        double defaultNormalized;
        bool list;
    };
    const Row rows[] = {
        {"Mode", "", 1, 0.0, true},
        {"Width", "", 0, 0.5, false},
        {"Pattern", "", 0, 0.5, false},
        {"Rotate", "", 0, 0.5, false},
        {"Tilt", "", 0, 0.5, false},
        {"Tumble", "", 0, 0.5, false},
        {"Zoom", "", 0, 0.5, false},
        {"Zoom Method", "", 3, 0.0, true},
        {"Rear Feed", "", 0, 0.0, false},
        {"High Feed", "", 0, 0.0, false},
        {"Input Convention", "", 1, 0.0, true},
        {"Bypass", "", 1, 0.0, true},
    };
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    // Fatal, because the loop reads twelve parameters and twelve rows by the same index.
    ASSERT_EQ(plugin->parameterCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        const auto p = plugin->parameter(i);
        // The id equals the index, which lets the other tests name a parameter by its place in
        // this table.
        EXPECT_EQ(p.id, static_cast<uint32_t>(i));
        EXPECT_EQ(p.title, rows[i].title);
        EXPECT_EQ(p.units, rows[i].units) << rows[i].title;
        EXPECT_EQ(p.stepCount, rows[i].steps) << rows[i].title;
        EXPECT_EQ(p.defaultNormalized, rows[i].defaultNormalized) << rows[i].title;
        // Flag 0x8 is kIsList, which tells the host to show named choices instead of a slider.
        EXPECT_EQ((p.flags & 0x8) != 0, rows[i].list) << rows[i].title;
        EXPECT_EQ(p.flags & 0x1, 0x1) << rows[i].title << " automatable";
        EXPECT_EQ((p.flags & 0x10000) != 0, i == 11) << rows[i].title << ": the one bypass (kIsBypass)";
        // A newly opened controller has to stand at the defaults it reports.
        EXPECT_EQ(plugin->parameterValue(i), rows[i].defaultNormalized) << rows[i].title;
    }
}

// Normalised to plain as every newer format means it: 0 is the minimum in
// real units (Rotate -180°), 1 the maximum, linear in between; a choice at
// its nearest index; outside 0..1 held to it, NaN the default.  And back.
TEST(Vst3Module, NormalisedToPlainFollowsTheMapping) {
    struct Case {
        int32_t index;
        double normalized, plain;
    };
    // Ranges follow from the cases: Rotate at 0.25 is -180 + 0.25 * 360 = -90, and Zoom at 0.75 is
    // -100 + 0.75 * 200 = 50. Choices round to the nearest index: Zoom Method has three steps, so
    // 0.16 * 3 = 0.48 gives 0 and 0.17 * 3 = 0.51 gives 1. Exactly halfway goes up, as Mode at 0.5
    // shows.
    const Case cases[] = {
        {0, 0.0, 0}, {0, 0.49, 0}, {0, 0.5, 1}, {0, 1.0, 1},
        {1, 0.5, 45}, {1, 1.0, 90},
        {3, 0.0, -180}, {3, 0.25, -90}, {3, 0.5, 0}, {3, 0.75, 90}, {3, 1.0, 180},
        {4, 0.0, -180}, {5, 1.0, 180},
        {6, 0.75, 50},
        {7, 0.16, 0}, {7, 0.17, 1}, {7, 0.3, 1}, {7, 0.6, 2}, {7, 1.0, 3}, {7, 1.5, 3},
        {8, 0.25, 6},
        {10, 0.0, 0}, {10, 1.0, 1},
        {3, -2.0, -180}, {1, std::nan(""), 45},
    };
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    for (const Case& c : cases)
        EXPECT_EQ(plugin->plainFromNormalized(c.index, c.normalized), c.plain)
            << "parameter " << c.index << " at " << c.normalized;
}

TEST(Vst3Module, TextFromValue) {
    struct Case {
        int32_t index;
        double normalized;
        const char* text;
    };
    // The degree sign is spelled as its two UTF-8 bytes, C2 B0, so the source file's encoding does
    // not matter. Zoom shows no unit, and Pattern has names at certain points although it is
    // continuous.
    const Case cases[] = {
        {0, 0.0, "XY"}, {0, 1.0, "MS"},
        {1, 0.5, "45.0\xC2\xB0"},
        {2, 0.5, "Cardioid"}, {2, 0.0, "Fig-of-8"},
        {3, 0.25, "-90.0\xC2\xB0"}, {3, 0.75, "90.0\xC2\xB0"},
        {6, 0.5, "0.0"},
        {7, 1.0 / 3.0, "Press"}, {7, 1.0, "Focus"},
        {8, 0.25, "6.00 dB"},
        {10, 0.0, "ambiX"}, {10, 1.0, "FuMa"},
        {11, 0.0, "Off"}, {11, 1.0, "On"},
    };
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // check. The out-of-range query below starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(plugin->parameterText(c.index, c.normalized, ok), c.text) << "parameter " << c.index;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // The last valid index is 11, so 12 is the first one past the end.
    plugin->parameterText(12, 0.5, ok);
    EXPECT_FALSE(ok) << "no such parameter";
}

// Value from text takes a number with its unit or none, or a choice; it
// refuses anything else and leaves the value alone.
TEST(Vst3Module, ValueFromText) {
    // The normalised value is compared only for accepted texts; the zeros in refused rows are
    // fillers.
    struct Case {
        int32_t index;
        const char* text;
        bool accepted;
        double normalized;
    };
    // Accepted numbers are in real units: "90" for Rotate is (90 + 180) / 360 = 0.75, and "6" for
    // Rear Feed is 6 / 24 = 0.25. "400" and "-6 dB" are well formed but out of range. A choice can
    // be given by name in either case or by index, so "1" is MS while "2" has no Mode to select.
    const Case cases[] = {
        {3, "90", true, 0.75},
        {3, "90\xC2\xB0", true, 0.75},
        {3, "90 \xC2\xB0", true, 0.75},
        {3, "-90", true, 0.25},
        {3, "90 dB", false, 0},
        {3, "ninety", false, 0},
        {3, "400", false, 0},
        {3, "", false, 0},
        {3, "90\xC2\xB0x", false, 0},
        {1, "45", true, 0.5},
        {8, "6 dB", true, 0.25},
        {8, "6", true, 0.25},
        {8, "6 \xC2\xB0", false, 0},
        {8, "-6 dB", false, 0},
        {0, "MS", true, 1.0},
        {0, "ms", true, 1.0},
        {0, "1", true, 1.0},
        {0, "2", false, 0},
        {0, "AB", false, 0},
        {7, "Push", true, 2.0 / 3.0},
        {7, "focus", true, 1.0},
        {10, "FuMa", true, 1.0},
        {10, "ambix", true, 0.0},
    };
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    for (const Case& c : cases) {
        // -1 lies outside 0 to 1, so no accepted text can produce it and an untouched value is
        // easy to tell.
        double v = -1.0;
        EXPECT_EQ(plugin->parameterFromText(c.index, c.text, v), c.accepted) << c.index << " '" << c.text << "'";
        // 2/3 has no exact binary form, so accepted values may differ by a few rounding steps; the
        // refused value must be exactly what was put in.
        if (c.accepted) EXPECT_DOUBLE_EQ(v, c.normalized) << c.index << " '" << c.text << "'";
        else EXPECT_EQ(v, -1.0) << "a refusal leaves the value alone";
    }
}

// ---- processing against the core chain

using Signal = brisomel_test::NoiseBlock;

// A change in the next block: parameter, frame, normalised value, and the
// setting it selects (a worked value, exact in binary).
struct Change {
    // The plug-in is given the normalised value and the reference decoder the setting, so the two
    // must name the same point: Width at 0.25 is 0.25 * 90 = 22.5. For a choice, a normalised
    // value that rounds to the index will do, such as 0.3 for Zoom Method 1.
    int32_t index;
    int32_t frame;
    double normalized;
    double setting;
};

// Makes on the reference the change the plug-in received through its queue. The input convention
// is not a Decoder field, so index 10 sets the flag that picks how the frame is read. Index 11,
// Bypass, has no case and would leave the reference unchanged.
void applyToDecoder(Decoder& d, bool& ambix, int32_t index, double v) {
    switch (index) {
        case 0: d.Mode = static_cast<int>(v); break;
        case 1: d.Width = v; break;
        case 2: d.Pattern = v; break;
        case 3: d.Rotate = v; break;
        case 4: d.Tilt = v; break;
        case 5: d.Tumble = v; break;
        case 6: d.Zoom = v; break;
        case 7: d.ZoomMethod = static_cast<int>(v); break;
        case 8: d.RearVerb = v; break;
        case 9: d.HiVerb = v; break;
        case 10: ambix = v == 0.0; break;
    }
}

// Renders `blocks` of `block` frames, the changes of block b given by
// `changes[b]`, and checks every frame against Decoder::stereoDecoder with
// the same settings from the same frames.
void expectChainOutput(const std::vector<std::vector<Change>>& changes, int block, const char* what) {
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->start(44100, block, error)) << error;
    const int blocks = static_cast<int>(changes.size());
    // One signal and one output run the length of all blocks, so the reference can later be
    // compared by absolute frame number.
    Signal in(block * blocks, 11);
    std::vector<float> left(static_cast<size_t>(block * blocks)), right(left.size());
    for (int b = 0; b < blocks; ++b) {
        // Changes are queued before the block they belong to, with frames counted from that
        // block's start.
        for (const Change& c : changes[b]) ASSERT_TRUE(plugin->queueChange(c.index, c.frame, c.normalized));
        const size_t at = static_cast<size_t>(b * block);
        const float* ins[4] = {in.channels[0].data() + at, in.channels[1].data() + at, in.channels[2].data() + at,
                               in.channels[3].data() + at};
        float* outs[2] = {left.data() + at, right.data() + at};
        ASSERT_TRUE(plugin->process(ins, outs, block));
    }

    // The reference lives across all blocks, so a setting made in one block still holds in the
    // next, as it must in the plug-in.
    Decoder reference = brisomel_test::ReferenceModel().decoder();
    bool ambix = true;
    for (int b = 0; b < blocks; ++b)
        for (int f = 0; f < block; ++f) {
            // Changes are applied before the frame is computed, so one at frame 100 is already
            // heard in frame 100. Several at the same frame are applied in list order.
            for (const Change& c : changes[b])
                if (c.frame == f) applyToDecoder(reference, ambix, c.index, c.setting);
            const size_t i = static_cast<size_t>(b * block + f);
            float l, r;
            brisomel_test::referenceFrame(reference, ambix ? Convention::Ambix : Convention::Wxyz, in.pointers(), i, l, r);
            // Comparing bit patterns also tells 0.0 from -0.0, which an ordinary float comparison
            // would not. Stopping at the first difference avoids a failure for each later frame.
            ASSERT_EQ(bitsOf(left[i]), bitsOf(l)) << what << ", frame " << i;
            ASSERT_EQ(bitsOf(right[i]), bitsOf(r)) << what << ", frame " << i;
        }
}

TEST(Vst3Module, AmbixOutputIsTheChainsBitForBit) {
    // With no changes at all, this checks that the plug-in and the reference start from the same
    // defaults.
    expectChainOutput({{}, {}, {}}, 512, "defaults, ambiX");
    // The empty second block checks that the settings persist. Worked values: Rotate 0.875 * 360 -
    // 180 = 135, Tumble 0.4375 * 360 - 180 = -22.5, High Feed 0.125 * 24 = 3.
    expectChainOutput({{{1, 0, 0.25, 22.5}, {3, 0, 0.875, 135}, {4, 0, 0.625, 45}, {5, 0, 0.4375, -22.5},
                        {6, 0, 0.75, 50}, {7, 0, 0.3, 1}, {8, 0, 0.25, 6}, {9, 0, 0.125, 3}, {2, 0, 0.25, 0.25}},
                       {}},
                      512, "every setting moved, ambiX");
}

TEST(Vst3Module, WxyzOutputIsTheChainsBitForBit) {
    expectChainOutput({{{10, 0, 1.0, 1}}, {}}, 512, "defaults, W X Y Z");
    // Zoom at 0.25 is -50, and Zoom Method at 0.9 gives 2.7, which rounds to choice 3.
    expectChainOutput({{{10, 0, 1.0, 1}, {0, 0, 1.0, 1}, {6, 0, 0.25, -50}, {7, 0, 0.9, 3}, {3, 0, 0.25, -90}}, {}},
                      512, "MS, focus, W X Y Z");
}

TEST(Vst3Module, AChangeAtFrame100AppliesFromFrame100) {
    // Frames 0 to 99 must still match the default Rotate, so a change applied to the whole block
    // fails here.
    expectChainOutput({{{3, 100, 0.75, 90}}, {}}, 512, "Rotate at frame 100");
    // Several parameters at several frames of one block, one of them the
    // input convention, and a change at the last frame.
    expectChainOutput({{{3, 100, 0.75, 90}, {1, 100, 0.25, 22.5}, {7, 250, 0.6, 2}, {6, 250, 0.75, 50},
                        {10, 300, 1.0, 1}, {0, 511, 1.0, 1}},
                       {{3, 0, 0.25, -90}, {10, 17, 0.0, 0}}},
                      512, "changes at frames 100, 250, 300 and 511, and in the next block");
}

// ---- state

std::vector<uint8_t> stateOf(Vst3Plugin& plugin) {
    // Reads the processor's side. The controller keeps its own values, so the state tests check
    // both this and controllerValues().
    std::vector<uint8_t> data;
    EXPECT_TRUE(plugin.componentState(data));
    return data;
}

std::vector<double> controllerValues(Vst3Plugin& plugin) {
    std::vector<double> v;
    for (int32_t i = 0; i < plugin.parameterCount(); ++i) v.push_back(plugin.parameterValue(i));
    return v;
}

// Moves every setting off its default, through the processor and the controller.
void changeEverything(Vst3Plugin& plugin) {
    // The texts are in parameter order, and none of them is a default, so a setting lost on the
    // way to or from the state shows up.
    const char* texts[] = {"MS", "30", "0.25", "90", "45", "-22.5", "50", "Push", "6", "3", "FuMa", "On"};
    for (int32_t i = 0; i < 12; ++i) ASSERT_TRUE(plugin.setParameterText(i, texts[i])) << i;
    std::string error;
    ASSERT_TRUE(plugin.start(48000, 32, error)) << error;
    std::vector<float> z(32, 0.0f), l(32), r(32);
    const float* in[4] = {z.data(), z.data(), z.data(), z.data()};
    float* out[2] = {l.data(), r.data()};
    // A processed block carries the edits to the processor; a state read before it could still
    // hold the old settings. Stopping afterwards lets callers start again with another block size.
    ASSERT_TRUE(plugin.process(in, out, 32));
    plugin.stop();
}

TEST(Vst3Module, StateRoundTripGivesTheSameSettingsAndAudio) {
    auto a = openPlugin();
    ASSERT_TRUE(a);
    changeEverything(*a);
    const auto data = stateOf(*a);
    // The 12-byte header, and for each of the twelve settings its symbol
    // (87 bytes in all), two lengths and a double.
    EXPECT_EQ(data.size(), 12u + 87u + 12u * (2u + 8u));
    // The chunk is the step in which the stream gives out its bytes. With 1 or 5, names and
    // numbers arrive in pieces, and the reader has to join them.
    for (int32_t chunk : {0, 1, 5}) {
        auto b = openPlugin();
        ASSERT_TRUE(b);
        const auto answers = b->setComponentState(data, chunk);
        EXPECT_TRUE(answers.first) << "processor, chunk " << chunk;
        EXPECT_TRUE(answers.second) << "controller, chunk " << chunk;
        // Saving again must give the same bytes, which covers the order of the settings as well as
        // their values.
        EXPECT_EQ(stateOf(*b), data);
        EXPECT_EQ(controllerValues(*b), controllerValues(*a)) << "chunk " << chunk;

        std::string error;
        // Both instances run the same input from a new start. The first one is used in all three
        // passes, so it is stopped at the end of each.
        ASSERT_TRUE(a->start(48000, 256, error));
        ASSERT_TRUE(b->start(48000, 256, error));
        Signal in(256, 5);
        std::vector<float> la(256), ra(256), lb(256), rb(256);
        const float* ins[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(),
                               in.channels[3].data()};
        float* oa[2] = {la.data(), ra.data()};
        float* ob[2] = {lb.data(), rb.data()};
        ASSERT_TRUE(a->process(ins, oa, 256));
        ASSERT_TRUE(b->process(ins, ob, 256));
        EXPECT_EQ(la, lb);
        EXPECT_EQ(ra, rb);
        a->stop();
    }
}

// Refused data leaves the processor's settings and the controller's values
// as they were: the same cases as the CLAP build's.
TEST(Vst3Module, BadStateIsRefusedAndChangesNothing) {
    auto source = openPlugin();
    ASSERT_TRUE(source);
    changeEverything(*source);
    const auto good = stateOf(*source);
    // 12 + 87 + 120 = 219. The truncation lengths and byte offsets below depend on this layout.
    ASSERT_EQ(good.size(), 219u);

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 1, 4 and 11 end inside the header, 12 leaves the header alone, 50 ends among the settings
    // and 218 lacks just the last byte.
    for (size_t n : {size_t{1}, size_t{4}, size_t{11}, size_t{12}, size_t{50}, good.size() - 1})
        cases.push_back({"truncated", {good.begin(), good.begin() + long(n)}});
    cases.push_back({"garbage", std::vector<uint8_t>(203, 0xA5)});
    {
        auto d = good;
        d[0] = 'X';
        cases.push_back({"another tag", d});
    }
    {
        auto d = good;
        // The version is stored little-endian from byte 4, so changing that one byte is enough.
        d[4] = 3;
        cases.push_back({"a future version", d});
    }
    {
        auto d = good;
        d[4] = 0;
        cases.push_back({"version 0", d});
    }
    {
        auto d = good;
        // Byte 8 is the low byte of the length. An entry takes 10 bytes besides its symbol, so a
        // length of 10 cannot hold even one.
        d[8] = 10;
        cases.push_back({"a length that cuts the first setting", d});
    }
    {
        auto d = good;
        // The other eleven settings are still valid here, so the case shows that one bad value
        // refuses the whole state.
        statetest::putValue(d, "rotate", 400.0);
        cases.push_back({"Rotate out of range", d});
    }
    {
        auto d = good;
        // NaN compares false with both ends of a range, so a check written as "below minimum or
        // above maximum" would let it through.
        statetest::putValue(d, "width", std::nan(""));
        cases.push_back({"Width NaN", d});
    }
    {
        auto d = good;
        statetest::putValue(d, "zoom_method", 1.5);
        cases.push_back({"Zoom Method between choices", d});
    }
    {
        auto d = good;
        statetest::putValue(d, "input_convention", 2.0);
        cases.push_back({"a third input convention", d});
    }
    // Both values are within Zoom's range, so the repetition is the only ground for refusal.
    cases.push_back({"a setting twice", statetest::keyedState({{"zoom", statetest::bytesOf(10)}, {"zoom", statetest::bytesOf(20)}})});
    {
        // The first layout, with one value fewer than it always holds.
        std::vector<uint8_t> d = {'B', 'r', 's', 'S', 1, 0, 0, 0, 10, 0, 0, 0};
        // The header's ten and the ten doubles that follow agree with each other, so the refusal
        // must come from the number that layout requires.
        for (int i = 0; i < 10; ++i) {
            const auto v = statetest::bytesOf(0);
            d.insert(d.end(), v.begin(), v.end());
        }
        cases.push_back({"the first layout with ten values", d});
    }

    for (const Case& c : cases) {
        for (int32_t chunk : {0, 3}) {
            auto plugin = openPlugin();
            ASSERT_TRUE(plugin);
            // The new instance stands at its defaults, while most bad cases derive from a state
            // with everything moved, so settings applied before the error was found would show.
            const auto before = stateOf(*plugin);
            const auto values = controllerValues(*plugin);
            const auto answers = plugin->setComponentState(c.data, chunk);
            EXPECT_FALSE(answers.first) << c.what << ": the processor took it";
            // If just one side took the data, the controls would show settings the processor is
            // not using.
            EXPECT_FALSE(answers.second) << c.what << ": the controller took it";
            EXPECT_EQ(stateOf(*plugin), before) << c.what << ": the processor's settings moved";
            EXPECT_EQ(controllerValues(*plugin), values) << c.what << ": the controller's values moved";
        }
    }
}

// One byte of a good state changed at a time, through streams of every
// step: the result is either refused with nothing changed, or taken whole:
// every setting the damaged state still names as itself, and a setting whose
// symbol the damage changed (a later parameter's, for all the build knows)
// at its default.
TEST(Vst3Module, ADamagedStateIsTakenWholeOrNotAtAll) {
    auto source = openPlugin();
    ASSERT_TRUE(source);
    changeEverything(*source);
    const auto good = stateOf(*source);
    // Defaults in real units, in the order of statetest::symbols(), since both are read with the
    // same index.
    const double defaults[] = {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(99);
    int taken = 0, refused = 0;
    // One instance serves all trials and keeps the last state it took. That is why the state is
    // read again before each attempt, and why a refusal is measured against it instead of the
    // defaults.
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    for (size_t at = 0; at < good.size(); ++at) {
        for (int trial = 0; trial < 3; ++trial) {
            auto data = good;
            // Flips one bit out of eight, so the byte is certain to differ from the good one.
            data[at] = static_cast<uint8_t>(data[at] ^ (1u << (random() % 8)));
            const auto before = stateOf(*plugin);
            const auto answers = plugin->setComponentState(data, int32_t(1 + random() % 7));
            ASSERT_EQ(answers.first, answers.second) << "processor and controller disagree at byte " << at;
            if (answers.first) {
                ++taken;
                const auto now = stateOf(*plugin);
                for (size_t i = 0; i < statetest::symbols().size(); ++i) {
                    const std::string& symbol = statetest::symbols()[i];
                    // valueAt() gives 0 for a symbol it does not find, which cannot be a real
                    // position because the header fills the first 12 bytes. The expected value is
                    // read from the damaged data, so a flipped bit in a number that is still valid
                    // must arrive as it is.
                    const size_t mine = statetest::valueAt(data, symbol);
                    const double want = mine ? statetest::doubleAt(data, mine) : defaults[i];
                    ASSERT_NE(statetest::valueAt(now, symbol), 0u) << symbol;
                    EXPECT_EQ(statetest::doubleAt(now, statetest::valueAt(now, symbol)), want)
                        << symbol << ", byte " << at;
                }
            } else {
                ++refused;
                EXPECT_EQ(stateOf(*plugin), before) << "byte " << at;
            }
        }
    }
    // Both outcomes must occur, or one branch above would pass without having checked anything.
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, 0);
}

// Extra bytes after one whole state are not read (Ardour hands streams that
// go on after the data).
TEST(Vst3Module, StateFollowedByMoreDataIsTaken) {
    auto source = openPlugin();
    ASSERT_TRUE(source);
    changeEverything(*source);
    auto data = stateOf(*source);
    // The stream grows from 219 to 8219 bytes, so a reader that insists on reaching its end after
    // the last setting would refuse it.
    data.resize(data.size() + 8000, 0);
    auto plugin = openPlugin();
    ASSERT_TRUE(plugin);
    const auto answers = plugin->setComponentState(data);
    EXPECT_TRUE(answers.first);
    EXPECT_TRUE(answers.second);
    EXPECT_EQ(controllerValues(*plugin), controllerValues(*source));
}

}  // namespace

// The plug-in module driven the way hosts drive it: blocks of any size,
// buffers shared between inputs and outputs, controls that change between
// blocks or take values no host should send, ports left unconnected.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;

const std::string kBundle = std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2/";

class Lv2Module : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(module.descriptor(), nullptr) << module.error(); }
    Module module{BRISOMEL_LV2_MODULE};
};

TEST_F(Lv2Module, DescribesOnePluginUnderItsUri) {
    ASSERT_NE(module.descriptor(), nullptr);
    EXPECT_STREQ(module.descriptor()->URI, kPluginUri);
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    auto entry = reinterpret_cast<Entry>(dlsym(module.handle(), "lv2_descriptor"));
    EXPECT_EQ(entry(1), nullptr);
    EXPECT_EQ(entry(~0u), nullptr);
    EXPECT_EQ(module.descriptor()->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

// One control change between two blocks.
struct Change {
    size_t beforeBlock;
    Control control;
    bool chainKeeps = false;  // the value selects nothing: the chain keeps what it had
    std::optional<double> chainTakes = {};  // the setting the value selects, when it is not the value itself
};

struct BlockCase {
    const char* name;
    std::vector<uint32_t> blocks;
    bool inPlace;  // left and right written over inputs 1 and 2
    std::vector<Change> changes;
};

// Runs `input` through an instance in the case's blocks, and the chain over
// the same frames with each change applied from the first frame of its block.
void expectBlocksEqualTheChain(const Module& module, const BlockCase& c, int convention) {
    size_t frames = 0;
    for (uint32_t b : c.blocks) frames += b;
    const std::vector<float> input = testSignal(frames, 3u);
    Instance plugin(module.descriptor(), kBundle);
    ASSERT_TRUE(plugin);
    plugin.set("input_convention", static_cast<float>(convention));
    plugin.activate();

    ChainSettings chain;
    chain.convention = convention;
    std::vector<float> rendered(2 * frames), expected(2 * frames);
    std::vector<float> channels[4], left, right;
    size_t at = 0;
    for (size_t b = 0; b < c.blocks.size(); ++b) {
        for (const Change& change : c.changes)
            if (change.beforeBlock == b) {
                plugin.set(change.control.symbol, change.control.value);
                if (!change.chainKeeps)
                    chain.set(change.control.symbol, change.chainTakes ? *change.chainTakes : change.control.value);
            }
        const uint32_t n = c.blocks[b];
        // Fresh buffers of exactly the block's length, so a read or write
        // past the block shows up under the address sanitizer.
        for (int ch = 0; ch < 4; ++ch) {
            channels[ch].assign(n, 0.0f);
            for (uint32_t i = 0; i < n; ++i) channels[ch][i] = input[4 * (at + i) + static_cast<size_t>(ch)];
            plugin.connect(kIn1 + static_cast<uint32_t>(ch), channels[ch].data());
        }
        left.assign(n, -1.0f);
        right.assign(n, -1.0f);
        float* l = c.inPlace ? channels[0].data() : left.data();
        float* r = c.inPlace ? channels[1].data() : right.data();
        plugin.connect(kLeft, l);
        plugin.connect(kRight, r);
        plugin.run(n);
        for (uint32_t i = 0; i < n; ++i) {
            rendered[2 * (at + i)] = l[i];
            rendered[2 * (at + i) + 1] = r[i];
        }
        referenceRender(chain.decoder, chain.convention, input.data() + 4 * at, n, expected.data() + 2 * at);
        at += n;
    }
    const long first = firstDifference(rendered, expected);
    EXPECT_EQ(first, -1) << c.name << ": frame " << first / 2;
    // Whatever the ports held, the audio is finite.
    const auto bad = std::find_if(rendered.begin(), rendered.end(), [](float x) { return !std::isfinite(x); });
    EXPECT_EQ(bad, rendered.end()) << c.name << ": sample " << (bad - rendered.begin()) << " is " << *bad;
}

const BlockCase kBlockCases[] = {
    {"one frame at a time", std::vector<uint32_t>(300, 1), false, {{7, {"rotate", 50}}, {150, {"zoom", 30}}}},
    {"odd sizes with empty blocks", {7, 0, 64, 1, 513, 0, 3, 1000, 2}, false,
     {{2, {"zoom", -40}}, {2, {"zoom_method", 2}}, {4, {"mode", 1}}, {7, {"tilt", 33}}}},
    {"one large block", {20000}, false, {{0, {"tumble", 12}}, {0, {"rear_feed", 6}}}},
    {"in place", {64, 300, 5, 4096}, true, {{1, {"width", 80}}, {3, {"zoom", 90}}, {3, {"zoom_method", 3}}}},
    {"values switched off again", {100, 100, 100}, false,
     {{0, {"rotate", 45}}, {1, {"rotate", 0}}, {1, {"high_feed", 9}}, {2, {"high_feed", 0}}}},
    {"NaN and back", {50, 50, 50}, false, {{1, {"rotate", std::nanf("")}, true}, {2, {"rotate", -10}}}},
};

TEST_F(Lv2Module, BlocksOfAnySizeGiveTheChainsOutput) {
    for (const BlockCase& c : kBlockCases)
        for (int convention : {0, 1}) expectBlocksEqualTheChain(module, c, convention);
}

// Every control port given every value of its type that no host should
// send: NaN leaves what the port selected before, anything past either end
// of the port's range is held to that end, and a choice takes its nearest
// index.  No NaN or infinity ever reaches the audio, and the output is the
// chain's for those settings, bit for bit.
TEST_F(Lv2Module, HostileControlValuesNeverReachTheAudio) {
    // Each port's range as the Turtle gives it, and a value in it that is
    // not the default (set first, so NaN shows what it leaves).
    const struct {
        const char* symbol;
        float minimum, maximum, before;
    } ports[] = {{"mode", 0, 1, 1},       {"width", 0, 90, 30},         {"pattern", 0, 1, 0.25f},
                 {"rotate", -180, 180, 70}, {"tilt", -180, 180, -40},     {"tumble", -180, 180, 25},
                 {"zoom", -100, 100, 60},   {"zoom_method", 0, 3, 2},     {"rear_feed", 0, 24, 6},
                 {"high_feed", 0, 24, 9},   {"input_convention", 0, 1, 1}};
    const float kMax = std::numeric_limits<float>::max();
    enum Lands { Kept, AtMinimum, AtMaximum };
    const struct {
        float value;
        Lands lands;
    } values[] = {{std::nanf(""), Kept},   {-std::nanf(""), Kept},   {INFINITY, AtMaximum}, {-INFINITY, AtMinimum},
                  {1e6f, AtMaximum},       {-1e6f, AtMinimum},       {3.4e38f, AtMaximum},  {-3.4e38f, AtMinimum},
                  {kMax, AtMaximum},       {-kMax, AtMinimum},       {1e30f, AtMaximum},    {-1e30f, AtMinimum},
                  {16777217.0f, AtMaximum}, {-16777217.0f, AtMinimum}};
    for (const auto& port : ports) {
        for (const auto& v : values) {
            const float lands = v.lands == Kept ? port.before : (v.lands == AtMinimum ? port.minimum : port.maximum);
            const BlockCase c{port.symbol, {64, 64}, false,
                              {{0, {port.symbol, port.before}}, {1, {port.symbol, v.value}, false, lands}}};
            for (int convention : {0, 1}) expectBlocksEqualTheChain(module, c, convention);
        }
    }
}

// Audio ports a host has not connected yet, or has disconnected, make run()
// do nothing; unconnected controls keep their defaults.
TEST_F(Lv2Module, UnconnectedPortsAreLeftAlone) {
    const LV2_Descriptor* d = module.descriptor();
    const LV2_Feature* const features[] = {nullptr};
    LV2_Handle h = d->instantiate(d, 44100.0, kBundle.c_str(), features);
    ASSERT_NE(h, nullptr);
    d->activate(h);
    d->run(h, 64);  // nothing connected at all
    const std::vector<float> input = testSignal(64, 9u);
    std::vector<float> channels[4], left(64, 2.0f), right(64, 2.0f);
    for (int ch = 0; ch < 4; ++ch) {
        channels[ch].resize(64);
        for (size_t i = 0; i < 64; ++i) channels[ch][i] = input[4 * i + ch];
    }
    for (uint32_t ch = 0; ch < 3; ++ch) d->connect_port(h, kIn1 + ch, channels[ch].data());
    d->connect_port(h, kLeft, left.data());
    d->connect_port(h, kRight, right.data());
    d->run(h, 64);  // one input missing
    EXPECT_EQ(left, std::vector<float>(64, 2.0f));
    d->connect_port(h, kIn4, channels[3].data());
    d->run(h, 64);
    std::vector<float> rendered, expected(128);
    for (size_t i = 0; i < 64; ++i) {
        rendered.push_back(left[i]);
        rendered.push_back(right[i]);
    }
    ChainSettings defaults;
    referenceRender(defaults.decoder, defaults.convention, input.data(), 64, expected.data());
    EXPECT_EQ(firstDifference(rendered, expected), -1);
    d->connect_port(h, kLeft, nullptr);
    d->run(h, 64);
    d->connect_port(h, 1000, left.data());  // no such port
    d->deactivate(h);
    d->cleanup(h);
}

// Hosts create and drop instances freely, and may run two side by side.
TEST_F(Lv2Module, InstancesAreIndependent) {
    const std::vector<float> input = testSignal(256, 4u);
    std::vector<float> outs[2];
    for (int round = 0; round < 50; ++round) {
        Instance a(module.descriptor(), kBundle), b(module.descriptor(), kBundle);
        ASSERT_TRUE(a && b);
        a.set("rotate", 90);
        b.set("rotate", -90);
        a.activate();
        b.activate();
        for (Instance* p : {&a, &b}) {
            std::vector<float> channels[4], l(256), r(256);
            for (int ch = 0; ch < 4; ++ch) {
                channels[ch].resize(256);
                for (size_t i = 0; i < 256; ++i) channels[ch][i] = input[4 * i + ch];
                p->connect(kIn1 + static_cast<uint32_t>(ch), channels[ch].data());
            }
            p->connect(kLeft, l.data());
            p->connect(kRight, r.data());
            p->run(256);
            if (round == 0) outs[p == &a ? 0 : 1] = l;
            else EXPECT_EQ(l, outs[p == &a ? 0 : 1]);
        }
    }
    EXPECT_NE(outs[0], outs[1]);
}

}  // namespace

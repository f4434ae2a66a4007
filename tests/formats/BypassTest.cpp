// The bypass, as each format's host finds and switches it: the CLAP
// parameter flagged as the bypass, the VST 3 one flagged kIsBypass, the LV2
// port designated lv2:enabled (0 bypasses).  Through the built modules, a
// decode far from the neutral one is bypassed and un-bypassed mid-stream:
// before the switch the output is the decode's, bit for bit; a fade of
// 10 ms leads to the neutral decode (every decoding setting at its default),
// bit for bit once it is done; the fade back returns to the decode, bit for
// bit; and nowhere does the output step from one sample to the next by more
// than the two decodes themselves do.
#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapLoader.h"
#include "HostedPlugin.h"
#include "ReferenceModel.h"
#include "Vst3Plugin.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
constexpr int32_t kFade = 480;  // 10 ms at 48 kHz
constexpr int32_t kOnBlock = 16;   // the bypass switched on before this block ...
constexpr int32_t kOffBlock = 40;  // ... and off before this one
constexpr int32_t kBlocks = 64;
constexpr std::size_t kFrames = static_cast<std::size_t>(kBlock) * kBlocks;

enum class Format { Clap, Vst3, Lv2 };

std::string pathOf(Format f) {
    switch (f) {
        case Format::Clap: return BRISOMEL_CLAP_MODULE;
        case Format::Vst3: return BRISOMEL_VST3_BUNDLE;
        case Format::Lv2: return std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2";
    }
    return {};
}

// The bypass as the format's own description names it: its index among the
// parameters, and the normalised value that bypasses.
struct Bypass {
    int32_t index = -1;
    double on = 1.0;
};

Bypass findBypass(Format f) {
    Bypass b;
    std::string error;
    if (f == Format::Clap) {
        auto clap = claphost::ClapPlugin::load(BRISOMEL_CLAP_MODULE, error);
        EXPECT_TRUE(clap) << error;
        if (!clap) return b;
        for (std::size_t i = 0; i < clap->params().size(); ++i)
            if (clap->params()[i].flags & clapwire::kIsBypass) b.index = static_cast<int32_t>(i);
    } else if (f == Format::Vst3) {
        auto vst3 = vst3host::Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
        EXPECT_TRUE(vst3) << error;
        if (!vst3) return b;
        for (int32_t i = 0; i < vst3->parameterCount(); ++i)
            if (vst3->parameter(i).flags & 0x10000) b.index = i;  // kIsBypass
    } else {
        // lv2:enabled: 1 processes, so 0 bypasses.  The control ports follow
        // the audio ports, in index order, as brisomel-host lists them.
        LilvWorld* world = lilv_world_new();
        const std::string bundleUri = "file://" + pathOf(f) + "/";
        LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
        lilv_world_load_bundle(world, bundle);
        LilvNode* uri = lilv_new_uri(world, "urn:tessaly:brisomel");
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
        LilvNode* enabled = lilv_new_uri(world, LILV_NS_LV2 "enabled");
        LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
        const LilvPort* port = plugin ? lilv_plugin_get_port_by_designation(plugin, input, enabled) : nullptr;
        if (port) {
            int32_t controlsBefore = 0;
            for (uint32_t p = 0; p < lilv_port_get_index(plugin, port); ++p)
                if (lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, p), control)) ++controlsBefore;
            b.index = controlsBefore;
            b.on = 0.0;
        }
        for (LilvNode* n : {control, enabled, input, uri, bundle}) lilv_node_free(n);
        lilv_world_free(world);
    }
    return b;
}

// A plane wave from the left front (60°, 20° up) in ambiX (W Y Z X, W at
// full gain): a sine of `hertz` at half scale.
std::vector<std::vector<float>> planeWave(double hertz) {
    const double pi = 3.14159265358979323846;
    const double az = 60.0 * pi / 180.0, el = 20.0 * pi / 180.0;
    const double gains[4] = {1.0, std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
    std::vector<std::vector<float>> channels(4, std::vector<float>(kFrames));
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double s = 0.5 * std::sin(2.0 * pi * hertz * static_cast<double>(i) / kRate);
        for (int c = 0; c < 4; ++c) channels[c][i] = static_cast<float>(gains[c] * s);
    }
    return channels;
}

// The decode under test, far from the neutral one, as normalised values
// that name their settings exactly: MS, Width 67.5°, Pattern 0.25, Rotate
// 135°, Tilt -90°, Tumble 45°, Zoom 50 by Push, both feeds 6 dB.
const double kNormalised[10] = {1.0, 0.75, 0.25, 0.875, 0.25, 0.625, 0.75, 2.0 / 3.0, 0.25, 0.25};
const double kSettings[10] = {1, 67.5, 0.25, 135, -90, 45, 50, 2, 6, 6};
const double kNeutral[10] = {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0};

void reference(const double (&settings)[10], const std::vector<std::vector<float>>& in, std::vector<float>& left,
               std::vector<float>& right) {
    Decoder d = brisomel_test::decoderWithSettings(settings);
    const float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    left.resize(kFrames);
    right.resize(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
        brisomel_test::referenceFrame(d, brisomel_test::Convention::Ambix, inputs, i, left[i], right[i]);
}

double largestStep(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i)
        step = std::max(step, std::fabs(static_cast<double>(x[i]) - static_cast<double>(x[i - 1])));
    return step;
}

struct Case {
    Format format;
    double hertz;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const char* names[] = {"Clap", "Vst3", "Lv2"};
    return std::string(names[static_cast<int>(info.param.format)]) + "_" +
           std::to_string(static_cast<int>(info.param.hertz)) + "Hz";
}

class BypassSwitch : public ::testing::TestWithParam<Case> {};

TEST_P(BypassSwitch, CrossfadesToTheNeutralDecodeAndBackBitForBit) {
    const Case c = GetParam();
    const Bypass bypass = findBypass(c.format);
    ASSERT_GE(bypass.index, 0) << "the format's description names no bypass";
    std::string error;
    auto plugin = hostplug::HostedPlugin::open(pathOf(c.format), error);
    ASSERT_TRUE(plugin) << error;
    for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(plugin->setParameter(i, kNormalised[i])) << i;
    ASSERT_TRUE(plugin->start(kRate, kBlock, error)) << error;

    const auto in = planeWave(c.hertz);
    std::vector<float> left(kFrames), right(kFrames);
    for (int32_t b = 0; b < kBlocks; ++b) {
        if (b == kOnBlock) {
            ASSERT_TRUE(plugin->setParameter(bypass.index, bypass.on));
        }
        if (b == kOffBlock) {
            ASSERT_TRUE(plugin->setParameter(bypass.index, 1.0 - bypass.on));
        }
        const std::size_t at = static_cast<std::size_t>(b) * kBlock;
        const float* ins[4] = {in[0].data() + at, in[1].data() + at, in[2].data() + at, in[3].data() + at};
        float* outs[2] = {left.data() + at, right.data() + at};
        ASSERT_TRUE(plugin->process(ins, outs, kBlock)) << "block " << b;
    }
    plugin->stop();

    std::vector<float> decodeL, decodeR, neutralL, neutralR;
    reference(kSettings, in, decodeL, decodeR);
    reference(kNeutral, in, neutralL, neutralR);
    const std::size_t on = static_cast<std::size_t>(kOnBlock) * kBlock;
    const std::size_t off = static_cast<std::size_t>(kOffBlock) * kBlock;
    const std::size_t fade = kFade;
    struct Stretch {
        const char* what;
        std::size_t begin, end;
        const std::vector<float>* left;
        const std::vector<float>* right;
    };
    const Stretch exact[] = {
        {"the decode before the bypass", 0, on, &decodeL, &decodeR},
        {"the neutral decode once faded in", on + fade, off, &neutralL, &neutralR},
        {"the decode again once faded back", off + fade, kFrames, &decodeL, &decodeR},
    };
    for (const Stretch& s : exact)
        for (std::size_t i = s.begin; i < s.end; ++i) {
            ASSERT_EQ(brisomel_test::bitsOf(left[i]), brisomel_test::bitsOf((*s.left)[i])) << s.what << ", frame " << i;
            ASSERT_EQ(brisomel_test::bitsOf(right[i]), brisomel_test::bitsOf((*s.right)[i])) << s.what << ", frame " << i;
        }
    // The fades are fades: neither decode at their middle.
    for (std::size_t middle : {on + fade / 2, off + fade / 2}) {
        EXPECT_NE(left[middle], decodeL[middle]) << middle;
        EXPECT_NE(left[middle], neutralL[middle]) << middle;
    }
    // No click: across each switch and its fade, no step between two samples
    // larger than the two decodes' own largest.
    const double ownL = std::max(largestStep(decodeL, 0, kFrames), largestStep(neutralL, 0, kFrames));
    const double ownR = std::max(largestStep(decodeR, 0, kFrames), largestStep(neutralR, 0, kFrames));
    for (std::size_t at : {on, off}) {
        const double stepL = largestStep(left, at - 1, at + fade + 1);
        const double stepR = largestStep(right, at - 1, at + fade + 1);
        EXPECT_LE(stepL, ownL) << "left, switch at frame " << at;
        EXPECT_LE(stepR, ownR) << "right, switch at frame " << at;
        std::printf("%s, %.0f Hz, switch at frame %zu: largest step over the fade left %.6f (the decodes' own "
                    "%.6f), right %.6f (%.6f)\n",
                    plugin->formatName(), c.hertz, at, stepL, ownL, stepR, ownR);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BypassSwitch,
                         ::testing::Values(Case{Format::Clap, 1000}, Case{Format::Vst3, 1000}, Case{Format::Lv2, 1000},
                                           Case{Format::Clap, 200}, Case{Format::Vst3, 200}, Case{Format::Lv2, 200}),
                         caseName);

}  // namespace

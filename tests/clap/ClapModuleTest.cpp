// The built Brisomel.clap as a host finds it: its one export, descriptor,
// ports, ambisonic description, parameters and their texts.
#include <cmath>
#include <cstdio>
#include <string>

#include "ChildProcess.h"
#include "ClapTestSupport.h"

using namespace clap_test;

namespace {

// Loads the built module afresh for each test that needs it and compares what it reports with
// values written out here, so a change visible to a host fails even if the module agrees with
// itself. The export check alone goes through the shell, using this helper's captured output. The
// tables are keyed by parameter id, while the loader's calls take an index, so indexOf stands
// between the two. Values reach the plug-in by being queued first and then delivered by flush when
// inactive or by process when active.
std::string run(const std::string& command) { return brisomel_test::runShell(command).out; }

TEST(ClapModule, ExportsOnlyItsEntry) {
    // The third column of nm's output is the symbol name. The whole text is compared, newline
    // included, so a second export adds a line and fails, and so does a failed nm, which leaves
    // the text empty.
    const std::string symbols = run("nm -D --defined-only '" BRISOMEL_CLAP_MODULE "' | awk '{print $3}'");
    EXPECT_EQ(symbols, "clap_entry\n");
}

TEST(ClapModule, DescribesItselfAsADecoderEffect) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->pluginCount(), 1u);
    EXPECT_EQ(plugin->id(), "com.tessaly.brisomel");
    EXPECT_EQ(plugin->name(), "Brisomel Decoder");
    EXPECT_EQ(plugin->vendor(), "Tessaly");
    EXPECT_EQ(plugin->version(), "1.0.0");
    EXPECT_EQ(plugin->descriptorVersion().major, 1u);
    EXPECT_EQ(plugin->entryVersion().major, 1u);
    const std::vector<std::string> features = plugin->features();
    // Vector equality makes the order of the features part of the check, along with their number.
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "ambisonic", "stereo"}));
}

TEST(ClapModule, OneAmbisonicInputAndOneStereoOutput) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->inputPorts().size(), 1u);
    ASSERT_EQ(plugin->outputPorts().size(), 1u);
    const claphost::PortDesc& in = plugin->inputPorts()[0];
    const claphost::PortDesc& out = plugin->outputPorts()[0];
    EXPECT_EQ(in.channels, 4u);
    EXPECT_EQ(in.type, "ambisonic");
    // Masking keeps the check to the main-port bit, so other flags may be set beside it.
    EXPECT_EQ(in.flags & clapwire::kPortMain, clapwire::kPortMain);
    EXPECT_EQ(out.channels, 2u);
    EXPECT_EQ(out.type, "stereo");
    EXPECT_EQ(out.flags & clapwire::kPortMain, clapwire::kPortMain);
    // Starting from 99 shows that the plug-in really wrote the 0; a call that returned true and
    // left frames alone would fail.
    uint32_t frames = 99;
    ASSERT_TRUE(plugin->latency(frames));
    EXPECT_EQ(frames, 0u);
    frames = 99;
    ASSERT_TRUE(plugin->tail(frames));
    EXPECT_EQ(frames, 0u);
}

// The input port's ordering and normalisation follow the input convention
// while the plug-in is inactive; while active they stay those of the
// activation, and a change asks for a restart.
TEST(ClapModule, AmbisonicDescriptionFollowsTheInputConvention) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->hasExtension("clap.ambisonic/3"));
    EXPECT_TRUE(plugin->hasExtension("clap.ambisonic.draft/3"));
    clapwire::ambisonic_config_t config{};
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 1u);       // ACN
    EXPECT_EQ(config.normalization, 1u);  // SN3D

    ASSERT_TRUE(plugin->queueValue(plugin->indexOf(kInputConvention), 1.0));
    ASSERT_TRUE(plugin->flush());
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 0u);       // FuMa
    EXPECT_EQ(config.normalization, 0u);  // maxN
    // Inactive: the host is told, once; the same value again tells nothing.
    EXPECT_EQ(plugin->ambisonicChanges(), 1);
    ASSERT_TRUE(plugin->queueValue(plugin->indexOf(kInputConvention), 1.0));
    ASSERT_TRUE(plugin->flush());
    EXPECT_EQ(plugin->ambisonicChanges(), 1);

    // Active, the description stays FuMa whatever the automation of Input
    // Convention does, block after block (a host that asks after every
    // block sees no change); the plug-in asks for one restart, and is not
    // told to the host as changed while active.
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 64, error)) << error;
    EXPECT_EQ(plugin->restartRequests(), 0);
    for (int block = 0; block < 39; ++block) {
        ASSERT_TRUE(plugin->queueValue(plugin->indexOf(kInputConvention), (block / 3) % 2 == 0 ? 0.0 : 1.0,
                                       static_cast<uint32_t>(block * 7 % 64)));
        ASSERT_TRUE(plugin->process(nullptr, nullptr, 64));
        ASSERT_TRUE(plugin->inputAmbisonic(config));
        EXPECT_EQ(config.ordering, 0u) << "block " << block << ": the description changed while active";
        EXPECT_EQ(config.normalization, 0u) << "block " << block;
    }
    EXPECT_EQ(plugin->restartRequests(), 1) << "one restart asked for";
    EXPECT_EQ(plugin->ambisonicChanges(), 1);
    // The last automated value (block 38: ambiX) is the new description once
    // inactive, and the host hears of it then.
    plugin->deactivate();
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 1u);
    EXPECT_EQ(config.normalization, 1u);
    EXPECT_EQ(plugin->ambisonicChanges(), 2);
    // Activated again, it is the description, and nothing more is asked.
    ASSERT_TRUE(plugin->activate(48000.0, 64, error)) << error;
    ASSERT_TRUE(plugin->process(nullptr, nullptr, 64));
    ASSERT_TRUE(plugin->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 1u);
    EXPECT_EQ(plugin->restartRequests(), 1);
    EXPECT_EQ(plugin->threadViolations(), 0);
}

// While active, the audio follows an automated Input Convention at once
// (from the event's frame): a block switched to FuMa at frame 0 sounds as a
// plug-in that was FuMa from the start, though the description still says
// ambiX until the restart.
TEST(ClapModule, TheAudioFollowsTheInputConventionAtOnce) {
    auto automated = loadModule();
    auto fuma = loadModule();
    ASSERT_TRUE(automated && fuma);
    ASSERT_TRUE(fuma->queueValue(fuma->indexOf(kInputConvention), 1.0));
    ASSERT_TRUE(fuma->flush());
    std::string error;
    ASSERT_TRUE(automated->activate(48000.0, 256, error)) << error;
    ASSERT_TRUE(fuma->activate(48000.0, 256, error)) << error;
    const Signal in(256, 5);
    std::vector<float> la(256), ra(256), lf(256), rf(256);
    const float* ins[4] = {in.channels[0].data(), in.channels[1].data(), in.channels[2].data(), in.channels[3].data()};
    float* outA[2] = {la.data(), ra.data()};
    float* outF[2] = {lf.data(), rf.data()};
    ASSERT_TRUE(automated->queueValue(automated->indexOf(kInputConvention), 1.0, 0));
    ASSERT_TRUE(automated->process(ins, outA, 256));
    ASSERT_TRUE(fuma->process(ins, outF, 256));
    EXPECT_EQ(la, lf);
    EXPECT_EQ(ra, rf);
    clapwire::ambisonic_config_t config{};
    ASSERT_TRUE(automated->inputAmbisonic(config));
    EXPECT_EQ(config.ordering, 1u) << "the description of the activation";
    EXPECT_EQ(automated->restartRequests(), 1);
}

// choice stands for two flags at once: a parameter with a list of choices must be both stepped and
// an enum, and the others must be neither.
struct ExpectedParam {
    uint32_t id;
    const char* name;
    double min, max, defaultValue;
    bool choice;
};

// Written out here on purpose: what the host must see.
const ExpectedParam kExpected[] = {
    {kMode, "Mode", 0, 1, 0, true},
    {kWidth, "Width", 0, 90, 45, false},
    {kPattern, "Pattern", 0, 1, 0.5, false},
    {kRotate, "Rotate", -180, 180, 0, false},
    {kTilt, "Tilt", -180, 180, 0, false},
    {kTumble, "Tumble", -180, 180, 0, false},
    {kZoom, "Zoom", -100, 100, 0, false},
    {kZoomMethod, "Zoom Method", 0, 3, 0, true},
    {kRearFeed, "Rear Feed", 0, 24, 0, false},
    {kHighFeed, "High Feed", 0, 24, 0, false},
    {kInputConvention, "Input Convention", 0, 1, 0, true},
    {kBypass, "Bypass", 0, 1, 0, true},
};

TEST(ClapModule, TwelveParametersInRealUnits) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->params().size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const ExpectedParam& e = kExpected[i];
        const claphost::ParamDesc& p = plugin->params()[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p.id, e.id);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.min, e.min);
        EXPECT_EQ(p.max, e.max);
        EXPECT_EQ(p.defaultValue, e.defaultValue);
        EXPECT_TRUE(p.flags & clapwire::kAutomatable);
        EXPECT_EQ((p.flags & clapwire::kStepped) != 0, e.choice);
        EXPECT_EQ((p.flags & clapwire::kEnum) != 0, e.choice);
        EXPECT_FALSE(p.flags & (clapwire::kReadonly | clapwire::kHidden));
        EXPECT_EQ((p.flags & clapwire::kIsBypass) != 0, e.id == kBypass) << "the one bypass";
        double v = -1;
        ASSERT_TRUE(plugin->value(static_cast<int32_t>(i), v));
        EXPECT_EQ(v, e.defaultValue);
    }
}

struct TextCase {
    uint32_t id;
    double value;
    const char* text;
};

// The bytes C2 B0 are the degree sign in UTF-8. The number of decimals depends on the parameter:
// 45 becomes 45.0 for Width, but 6 becomes 6.00 for High Feed. Pattern gives a name at 0 and 0.5,
// although it is not a choice.
const TextCase kTexts[] = {
    {kMode, 0, "XY"},           {kMode, 1, "MS"},
    {kWidth, 45, "45.0\xC2\xB0"}, {kPattern, 0.5, "Cardioid"},
    {kPattern, 0, "Fig-of-8"},  {kRotate, -90, "-90.0\xC2\xB0"},
    {kZoom, -100, "-100.0"},    {kZoomMethod, 3, "Focus"},
    {kHighFeed, 6, "6.00 dB"},  {kInputConvention, 0, "ambiX"},
    {kInputConvention, 1, "FuMa"},
};

TEST(ClapModule, ValueToTextGivesTheEditorsTexts) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    for (const TextCase& c : kTexts) {
        std::string text;
        ASSERT_TRUE(plugin->valueText(plugin->indexOf(c.id), c.value, text)) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

// For a refused text the value column is only a filler and is not compared.
struct ParseCase {
    uint32_t id;
    const char* text;
    bool accepted;
    double value;
};

// Out-of-range text is refused, not held to the range: Rotate ends at 180, so 181 fails, and High
// Feed starts at 0, so -6 dB fails. A unit belonging to another parameter fails as well. Choices
// go by name in either case or by number, so focus gives 3, but part of a name such as Zoom is not
// enough.
const ParseCase kParses[] = {
    {kRotate, "90", true, 90},
    {kRotate, "90\xC2\xB0", true, 90},
    {kRotate, "90 \xC2\xB0", true, 90},
    {kRotate, "-45.5", true, -45.5},
    {kRotate, "90 dB", false, 0},
    {kRotate, "181", false, 0},
    {kRotate, "ninety", false, 0},
    {kRotate, "", false, 0},
    {kRotate, "90x", false, 0},
    {kHighFeed, "6 dB", true, 6},
    {kHighFeed, "6", true, 6},
    {kHighFeed, "-6 dB", false, 0},
    {kRearFeed, "12.5dB", true, 12.5},
    {kWidth, "30\xC2\xB0", true, 30},
    {kZoom, "-100", true, -100},
    {kZoom, "50%", false, 0},
    {kPattern, "0.25", true, 0.25},
    {kMode, "MS", true, 1},
    {kMode, "1", true, 1},
    {kMode, "2", false, 0},
    {kZoomMethod, "focus", true, 3},
    {kZoomMethod, "Zoom", false, 0},
    {kInputConvention, "FuMa", true, 1},
};

TEST(ClapModule, TextToValueTakesNumbersWithOrWithoutTheirUnit) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    for (const ParseCase& c : kParses) {
        double v = -12345;
        const bool ok = plugin->textValue(plugin->indexOf(c.id), c.text, v);
        EXPECT_EQ(ok, c.accepted) << "'" << c.text << "' for parameter " << c.id;
        if (ok && c.accepted) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // An index of -1 names no parameter and has to be refused, even with a text that parses.
    double v = 0;
    EXPECT_FALSE(plugin->textValue(-1, "1", v));
}

}  // namespace

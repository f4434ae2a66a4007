// brisomel-host with the VST 3 build: inspect reads the bundle through the
// host's own VST 3 loader, and render's file equals the core chain bit for
// bit for ambiX and for W X Y Z input, with --set values sent through the
// parameter queue.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactFloat.h"
#include "HostTestSupport.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

using namespace hosttest;

namespace {

using brisomel_test::bitsOf;
using brisomel_test::kOneOverRoot2;

const std::string kBundle = BRISOMEL_VST3_BUNDLE;

std::vector<float> noise(size_t frames, unsigned seed) { return brisomel_test::uniformNoise(frames * 4, seed, 0.9f); }

TEST(Vst3Host, InspectReadsTheBundle) {
    for (const std::string& path : {kBundle, kBundle + "/Contents/x86_64-linux/Brisomel.so"}) {
        const RunResult r = runHost({"inspect", path});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* line : {"format: VST 3\n", "name: Brisomel Decoder\n", "vendor: Tessaly\n",
                                 "class id: C9A5FE3EB9FC16904CA0550FCA0F1CBF\n", "subcategories: Fx|Spatial|Ambisonics\n",
                                 "controller: separate\n", "arrangement 0xF00000\n", "inputs: 4\n", "outputs: 2\n",
                                 "latency: 0 frames\n", "parameters: 12\n",
                                 // The display carries the unit, so the label is empty.
                                 "parameter 3: name \"Rotate\" label \"\" display \"0.0\xC2\xB0\" value 0.5\n",
                                 "parameter 10: name \"Input Convention\" label \"\" display \"ambiX\" value 0\n",
                                 "parameter 11: name \"Bypass\" label \"\" display \"Off\" value 0\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << path << ": no '" << line << "' in\n" << r.out;
    }
}

struct RenderCase {
    const char* what;
    std::vector<std::string> options;  // after the file names
    bool ambix;                        // what the plug-in reads: ambiX, else W X Y Z
    Decoder settings;                  // what the --set values select, stated on its own
};

Decoder decoder(double width, double rotate, int mode, int zoomMethod, double zoom) {
    return brisomel_test::decoderWithSettings({double(mode), width, 0.5, rotate, 0, 0, zoom, double(zoomMethod), 0, 0});
}

// The plug-in reports which input it reads (an ambisonic ACN arrangement for
// ambiX), so a file in that form goes to it unconverted, and the output is
// the chain's bit for bit.  --set values in real units reach the processor
// through the parameter queue at frame 0; a bare number is normalised.
TEST(Vst3Host, RenderEqualsTheChainBitForBit) {
    const RenderCase cases[] = {
        {"ambiX, defaults", {"--format", "ambix"}, true, decoder(45, 0, 0, 0, 0)},
        {"ambiX, Rotate 90 deg and Width 0.25", {"--format", "ambix", "--set", "Rotate=90\xC2\xB0", "--set", "Width=0.25"},
         true, decoder(22.5, 90, 0, 0, 0)},
        {"ambiX, --raw", {"--raw", "--set", "Rotate=-45 deg"}, true, decoder(45, -45, 0, 0, 0)},
        {"W X Y Z, FuMa input", {"--format", "wxyz", "--set", "Input Convention=FuMa"}, false, decoder(45, 0, 0, 0, 0)},
        {"W X Y Z, MS, Push, Zoom 50",
         {"--format", "wxyz", "--set", "Input Convention=FuMa", "--set", "Mode=MS", "--set", "Zoom Method=Push",
          "--set-text", "Zoom=50"},
         false, decoder(45, 0, 1, 2, 50)},
    };
    ScratchDir dir;
    const size_t frames = 3000;
    const std::vector<float> in = noise(frames, 21);
    writeSound(dir.path("in.wav"), 4, 48000, in);
    for (const RenderCase& c : cases) {
        std::vector<std::string> args{"render", kBundle, dir.path("in.wav"), dir.path("out.wav"), "--block", "512"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = runHost(args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        if (c.options[0] != "--raw") {
            EXPECT_NE(r.out.find("passed to the plug-in unconverted"), std::string::npos) << c.what << ": " << r.out;
        }
        const Sound out = readSound(dir.path("out.wav"));
        ASSERT_EQ(out.channels, 2) << c.what;
        ASSERT_EQ(out.frames(), frames) << c.what;
        Decoder reference = c.settings;
        const auto convention = c.ambix ? brisomel_test::Convention::Ambix : brisomel_test::Convention::Wxyz;
        for (size_t i = 0; i < frames; ++i) {
            const float* f = &in[i * 4];
            const float* frame[4] = {f, f + 1, f + 2, f + 3};  // the interleaved frame's channels
            float left, right;
            brisomel_test::referenceFrame(reference, convention, frame, 0, left, right);
            ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(left)) << c.what << ", frame " << i;
            ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(right)) << c.what << ", frame " << i;
        }
    }
}

// A W X Y Z file for a plug-in reading ambiX is converted by the host, and a
// source at the left still leads on the left by the default pair's 15.3 dB.
TEST(Vst3Host, RenderConvertsForThePluginsInput) {
    ScratchDir dir;
    const size_t frames = 4800;
    std::vector<float> wxyz(frames * 4);
    for (size_t i = 0; i < frames; ++i) {
        const float s = float(0.5 * std::sin(2 * 3.141592653589793 * 1000.0 * double(i) / 48000.0));
        wxyz[i * 4] = float(s * kOneOverRoot2);
        wxyz[i * 4 + 2] = s;  // Y: the left
    }
    writeSound(dir.path("left.wav"), 4, 48000, wxyz);
    const RunResult r = runHost({"render", kBundle, dir.path("left.wav"), dir.path("out.wav"), "--format", "wxyz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("converted to ambiX for the plug-in"), std::string::npos) << r.out;
    const Sound out = readSound(dir.path("out.wav"));
    double l = 0, rr = 0;
    for (size_t i = 0; i < out.frames(); ++i) l += double(out.at(i, 0)) * out.at(i, 0), rr += double(out.at(i, 1)) * out.at(i, 1);
    EXPECT_NEAR(10.0 * std::log10(l / rr), 15.31, 0.01);
}

}  // namespace

// brisomel-host with the VST 3 build: inspect reads the bundle through the
// host's own VST 3 loader, and render's file equals the core chain bit for
// bit for ambiX and for W X Y Z input, with --set values sent through the
// parameter queue.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "HostTestSupport.h"

using namespace hosttest;

namespace {

constexpr double kOneOverRoot2 = 0.70710678118654752440;
const std::string kBundle = BRISOMEL_VST3_BUNDLE;

std::vector<float> noise(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
    std::vector<float> v(frames * 4);
    for (float& s : v) s = sample(random);
    return v;
}

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(Vst3Host, InspectReadsTheBundle) {
    for (const std::string& path : {kBundle, kBundle + "/Contents/x86_64-linux/Brisomel.so"}) {
        const RunResult r = runHost({"inspect", path});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* line : {"format: VST 3\n", "name: Brisomel Decoder\n", "vendor: Tessaly\n",
                                 "class id: C9A5FE3EB9FC16904CA0550FCA0F1CBF\n", "subcategories: Fx|Spatial|Ambisonics\n",
                                 "controller: separate\n", "arrangement 0xF00000\n", "inputs: 4\n", "outputs: 2\n",
                                 "latency: 0 frames\n", "parameters: 11\n",
                                 "parameter 3: name \"Rotate\" label \"\xC2\xB0\" display \"0.0\xC2\xB0\" value 0.5\n",
                                 "parameter 10: name \"Input Convention\" label \"\" display \"ambiX\" value 0\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << path << ": no '" << line << "' in\n" << r.out;
    }
}

struct RenderCase {
    const char* what;
    bool ambix;                     // the plug-in's input convention
    std::vector<std::string> sets;  // --set arguments
    Decoder settings;               // what they select, stated on its own
};

Decoder decoder(double width, double rotate, int mode, int zoomMethod, double zoom) {
    Decoder d{};
    d.Width = width;
    d.Pattern = 0.5;
    d.Rotate = rotate;
    d.Mode = mode;
    d.ZoomMethod = zoomMethod;
    d.Zoom = zoom;
    return d;
}

// The file's channels go to the plug-in unconverted (--format wxyz passes
// them as they are), so the plug-in's own input convention decides.
TEST(Vst3Host, RenderEqualsTheChainBitForBit) {
    const RenderCase cases[] = {
        {"ambiX, defaults", true, {}, decoder(45, 0, 0, 0, 0)},
        {"ambiX, Rotate and Width", true, {"Rotate=0.25", "Width=0.25"}, decoder(22.5, 90, 0, 0, 0)},
        {"W X Y Z, defaults", false, {"Input Convention=1"}, decoder(45, 0, 0, 0, 0)},
        {"W X Y Z, MS, Push, Zoom", false, {"Input Convention=1", "0=1", "Zoom Method=0.6", "Zoom=0.75"},
         decoder(45, 0, 1, 2, 50)},
    };
    ScratchDir dir;
    const size_t frames = 3000;
    const std::vector<float> in = noise(frames, 21);
    writeAudio(dir.path("in.wav"), 4, 48000, in);
    for (const RenderCase& c : cases) {
        std::vector<std::string> args{"render", kBundle, dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz",
                                      "--block", "512"};
        for (const std::string& s : c.sets) args.insert(args.end(), {"--set", s});
        const RunResult r = runHost(args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const Audio out = readAudio(dir.path("out.wav"));
        ASSERT_EQ(out.channels, 2) << c.what;
        ASSERT_EQ(out.frames(), frames) << c.what;
        Decoder reference = c.settings;
        for (size_t i = 0; i < frames; ++i) {
            const float* f = &in[i * 4];
            double W, X, Y, Z;
            if (c.ambix) W = double(f[0]) * kOneOverRoot2, Y = f[1], Z = f[2], X = f[3];
            else W = f[0], X = f[1], Y = f[2], Z = f[3];
            reference.stereoDecoder(W, X, Y, Z);
            ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(float(reference.outputL))) << c.what << ", frame " << i;
            ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(float(reference.outputR))) << c.what << ", frame " << i;
        }
    }
}

}  // namespace

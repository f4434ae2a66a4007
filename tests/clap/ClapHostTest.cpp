// brisomel-host with the CLAP build: inspect reads it, and render gives the
// core chain's output for W X Y Z input (the plug-in asked to take it so)
// and for ambiX input (as it takes it), bit for bit, with --set values sent
// as events at frame 0.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactFloat.h"
#include "HostTestSupport.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

using brisomel_test::bitsOf;
using brisomel_test::decoderWithSettings;

namespace {

const std::string kModule = BRISOMEL_CLAP_MODULE;

// Four interleaved samples are made for each frame, so 3000 frames need 12000 values. The callers
// pass fixed seeds.
std::vector<float> noise(std::size_t frames, unsigned seed) { return brisomel_test::uniformNoise(frames * 4, seed, 0.5f); }

TEST(ClapHost, InspectReadsTheModule) {
    for (const std::string& path : {kModule, std::string(BRISOMEL_CLAP_BUNDLE)}) {
        const hosttest::RunResult r = hosttest::runHost({"inspect", path});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* line :
             {"format: CLAP\n", "name: Brisomel Decoder\n", "vendor: Tessaly\n", "id: com.tessaly.brisomel\n",
              "features: audio-effect ambisonic stereo\n", "input port 0: 4 channels, ambisonic, main",
              "output port 0: 2 channels, stereo, main", "input ambisonic: ACN SN3D\n", "inputs: 4\n",
              "outputs: 2\n", "latency: 0 frames\n", "parameters: 12\n",
              "parameter 3: name \"Rotate\" label \"\" display \"0.0\xC2\xB0\" value 0.5\n",
              "parameter 10: name \"Input Convention\" label \"\" display \"ambiX\" value 0\n",
              "parameter 11: name \"Bypass\" label \"\" display \"Off\" value 0\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
    }
}

struct RenderCase {
    const char* what;
    std::vector<std::string> options;  // after the file names
    brisomel_test::Convention convention;  // the file's, which the plug-in takes (asked to, for W X Y Z)
    Decoder settings;                  // what the --set values select, stated on its own
};

// The file reaches the plug-in unconverted: an ambiX file as its ambisonic
// port takes it (ACN SN3D), a W X Y Z file once the plug-in was asked for
// FuMa input.  So the output is the chain's for that convention, bit for
// bit.  --set takes the host's normalised values (for CLAP they cover the
// parameter's range: Rotate 0.75 is +90 degrees, where the VST 2.4 mapping
// gives 0.25 for it) or values in real units; both reach the plug-in as
// events at frame 0.
TEST(ClapHost, RenderEqualsTheCoreChainBitForBit) {
    const RenderCase cases[] = {
        {"W X Y Z, normalised values",
         {"--format", "wxyz", "--block", "300", "--set", "Rotate=0.75", "--set", "Mode=1", "--set", "Zoom=0.75", "--set",
          "Zoom Method=1", "--set", "High Feed=0.25", "--set", "Width=0.25"},
         brisomel_test::Convention::Wxyz,
         // Mode MS, Width 22.5, Pattern 0.5, Rotate 90, Zoom 50 by focus, High Feed 6.
         decoderWithSettings({1, 22.5, 0.5, 90, 0, 0, 50, 3, 0, 6})},
        {"ambiX, values in units",
         {"--format", "ambix", "--block", "256", "--set", "Mode=MS", "--set-text", "Width=45", "--set-text", "Zoom=-50",
          "--set", "Tilt=-90\xC2\xB0", "--set", "Zoom Method=Press", "--set", "Rear Feed=12 dB"},
         brisomel_test::Convention::Ambix,
         // Mode MS, Width 45, Pattern 0.5, Tilt -90, Zoom -50 by press, Rear Feed 12 dB.
         decoderWithSettings({1, 45, 0.5, 0, -90, 0, -50, 1, 12, 0})},
    };
    const std::size_t frames = 3000;
    const std::vector<float> in = noise(frames, 17);
    hosttest::ScratchDir dir;
    hosttest::writeSound(dir.path("in.wav"), 4, 48000, in);
    for (const RenderCase& c : cases) {
        std::vector<std::string> args{"render", kModule, dir.path("in.wav"), dir.path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const hosttest::RunResult r = hosttest::runHost(args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_NE(r.out.find("passed to the plug-in unconverted"), std::string::npos) << c.what << ": " << r.out;
        const hosttest::Sound out = hosttest::readSound(dir.path("out.wav"));
        ASSERT_EQ(out.channels, 2) << c.what;
        ASSERT_EQ(out.frames(), frames) << c.what;
        Decoder reference = c.settings;
        double energy = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const float* f = &in[i * 4];
            const float* frame[4] = {f, f + 1, f + 2, f + 3};
            float left, right;
            brisomel_test::referenceFrame(reference, c.convention, frame, 0, left, right);
            ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(left)) << c.what << ", frame " << i;
            ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(right)) << c.what << ", frame " << i;
            energy += static_cast<double>(left) * left + static_cast<double>(right) * right;
        }
        EXPECT_GT(energy, 1.0) << c.what << ": not silence";
    }
}

}  // namespace

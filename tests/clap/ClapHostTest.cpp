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

std::vector<float> noise(std::size_t frames, unsigned seed) { return brisomel_test::uniformNoise(frames * 4, seed, 0.5f); }

TEST(ClapHost, InspectReadsTheModule) {
    for (const std::string& path : {kModule, std::string(BRISOMEL_CLAP_BUNDLE)}) {
        const hosttest::RunResult r = hosttest::runHost({"inspect", path});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* line :
             {"format: CLAP\n", "name: Brisomel Decoder\n", "vendor: Tessaly\n", "id: com.tessaly.brisomel\n",
              "features: audio-effect ambisonic stereo\n", "input port 0: 4 channels, ambisonic, main",
              "output port 0: 2 channels, stereo, main", "input ambisonic: ACN SN3D\n", "inputs: 4\n",
              "outputs: 2\n", "latency: 0 frames\n", "parameters: 11\n",
              "parameter 3: name \"Rotate\" label \"\" display \"0.0\xC2\xB0\" value 0.5\n",
              "parameter 10: name \"Input Convention\" label \"\" display \"ambiX\" value 0\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
    }
}

// --set takes the host's normalised values; for CLAP they are the parameter's
// range, so Rotate 0.75 is +90 degrees (the VST 2.4 mapping gives 0.25 for it).
TEST(ClapHost, RenderedWxyzEqualsTheCoreChain) {
    hosttest::ScratchDir dir;
    const std::size_t frames = 3000;
    const std::vector<float> in = noise(frames, 17);
    hosttest::writeSound(dir.path("in.wav"), 4, 48000, in);
    const hosttest::RunResult r = hosttest::runHost(
        {"render", kModule, dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--block", "300", "--set",
         "Rotate=0.75", "--set", "Mode=1", "--set", "Zoom=0.75", "--set", "Zoom Method=1", "--set",
         "High Feed=0.25", "--set", "Width=0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    const hosttest::Sound out = hosttest::readSound(dir.path("out.wav"));
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), frames);

    // Mode MS, Width 22.5, Pattern 0.5, Rotate 90, Zoom 50 by focus, High Feed 6.
    Decoder d = decoderWithSettings({1, 22.5, 0.5, 90, 0, 0, 50, 3, 0, 6});
    for (std::size_t i = 0; i < frames; ++i) {
        double W = in[4 * i], X = in[4 * i + 1], Y = in[4 * i + 2], Z = in[4 * i + 3];
        d.stereoDecoder(W, X, Y, Z);
        ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(static_cast<float>(d.outputL))) << "frame " << i;
        ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(static_cast<float>(d.outputR))) << "frame " << i;
    }
}

// An ambiX file reaches the plug-in as it is (its ambisonic port takes ACN
// SN3D), with no conversion on the way: the output is the chain's for
// ambiX input bit for bit.  The values are given in real units.
TEST(ClapHost, RenderedAmbixEqualsTheCoreChain) {
    hosttest::ScratchDir dir;
    const std::size_t frames = 2500;
    const std::vector<float> in = noise(frames, 23);
    hosttest::writeSound(dir.path("in.wav"), 4, 44100, in);
    const hosttest::RunResult r = hosttest::runHost(
        {"render", kModule, dir.path("in.wav"), dir.path("out.wav"), "--format", "ambix", "--block", "256", "--set",
         "Mode=MS", "--set-text", "Width=45", "--set-text", "Zoom=-50", "--set", "Tilt=-90\xC2\xB0", "--set",
         "Zoom Method=Press", "--set", "Rear Feed=12 dB"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("passed to the plug-in unconverted; the plug-in takes ambiX"), std::string::npos) << r.out;
    const hosttest::Sound out = hosttest::readSound(dir.path("out.wav"));
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), frames);
    // Mode MS, Width 45, Pattern 0.5, Tilt -90, Zoom -50 by press, Rear Feed 12 dB.
    Decoder reference = decoderWithSettings({1, 45, 0.5, 0, -90, 0, -50, 1, 12, 0});
    for (std::size_t i = 0; i < frames; ++i) {
        const float* f = &in[i * 4];
        const float* frame[4] = {f, f + 1, f + 2, f + 3};
        float left, right;
        brisomel_test::referenceFrame(reference, brisomel_test::Convention::Ambix, frame, 0, left, right);
        ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(left)) << "frame " << i;
        ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(right)) << "frame " << i;
    }
    // Not silence, and not the defaults.
    double energy = 0;
    for (float v : out.samples) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 1.0);
}

}  // namespace

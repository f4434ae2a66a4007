// brisomel-host with the CLAP build: inspect reads it, and render gives the
// core chain's output for W X Y Z input and the VST 2.4 build's output for
// ambiX input, bit for bit, with --set values sent as events at frame 0.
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

// The module path and the bundle path must both give the same report. Each expected text is
// searched for on its own, so extra output or another order still passes. The port entries have no
// newline and so match only the start of their line.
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
    // With blocks of 300, these frames make ten whole blocks and no short one at the end.
    const std::size_t frames = 3000;
    const std::vector<float> in = noise(frames, 17);
    hosttest::writeSound(dir.path("in.wav"), 4, 48000, in);
    // The settings are normalised here but in the core's own units in the decoder below: Width
    // 0.25 is 22.5, Zoom 0.75 is 50 and High Feed 0.25 is 6.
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
    // One decoder takes the frames in order from the first, so anything it carries from one frame
    // to the next builds up as in a render from the start of the file.
    for (std::size_t i = 0; i < frames; ++i) {
        // Frame i starts at sample 4 * i: frame 2 reads samples 8 to 11.
        double W = in[4 * i], X = in[4 * i + 1], Y = in[4 * i + 2], Z = in[4 * i + 3];
        d.stereoDecoder(W, X, Y, Z);
        // The core's result is narrowed to float first, because the rendered samples are compared
        // as floats, bit by bit and with no tolerance.
        ASSERT_EQ(bitsOf(out.at(i, 0)), bitsOf(static_cast<float>(d.outputL))) << "frame " << i;
        ASSERT_EQ(bitsOf(out.at(i, 1)), bitsOf(static_cast<float>(d.outputR))) << "frame " << i;
    }
}

// 2500 frames in blocks of 256 make nine full blocks and a last one of 196, so a short final block
// is compared too.
TEST(ClapHost, RenderedAmbixEqualsTheVst2Build) {
    hosttest::ScratchDir dir;
    const std::size_t frames = 2500;
    hosttest::writeSound(dir.path("in.wav"), 4, 44100, noise(frames, 23));
    // These settings take the same values in both builds. "0=1" picks its parameter by index
    // instead of by name.
    const std::vector<std::string> common = {"--format", "ambix", "--block", "256", "--set", "0=1",
                                             "--set", "Width=0.5", "--set", "Zoom=0.25"};
    std::vector<std::string> clap = {"render", kModule, dir.path("in.wav"), dir.path("clap.wav")};
    clap.insert(clap.end(), common.begin(), common.end());
    // Tilt runs the opposite way in the two builds, so 0.25 here pairs with 1 - 0.25 = 0.75 for
    // the VST.
    for (const char* s : {"Tilt=0.25", "Zoom Method=1", "Rear Feed=0.5"}) clap.insert(clap.end(), {"--set", s});
    std::vector<std::string> vst = {"render", std::string(BRISOMEL_VST2_BUNDLE), dir.path("in.wav"),
                                    dir.path("vst.wav")};
    vst.insert(vst.end(), common.begin(), common.end());
    // The parameter called Rear Feed in the CLAP build goes by RearVerb here, with the same value.
    for (const char* s : {"Tilt=0.75", "Zoom Method=1", "RearVerb=0.5"}) vst.insert(vst.end(), {"--set", s});

    const hosttest::RunResult a = hosttest::runHost(clap);
    ASSERT_EQ(a.status, 0) << a.err;
    const hosttest::RunResult b = hosttest::runHost(vst);
    ASSERT_EQ(b.status, 0) << b.err;
    const hosttest::Sound x = hosttest::readSound(dir.path("clap.wav"));
    const hosttest::Sound y = hosttest::readSound(dir.path("vst.wav"));
    // Both lengths are checked before the loop, which indexes the two sounds by the same frame
    // number.
    ASSERT_EQ(x.frames(), frames);
    ASSERT_EQ(y.frames(), frames);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) ASSERT_EQ(bitsOf(x.at(i, c)), bitsOf(y.at(i, c))) << "frame " << i << " channel " << c;
    // Not silence, and not the defaults.
    double energy = 0;
    // Two silent files would also compare equal. The samples matched above, so summing one file's
    // squares is enough.
    for (float v : x.samples) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 1.0);
}

}  // namespace

// brisomel-host render with real third-party plug-ins from the IEM suite:
// their parameters, set by the names they report, move the sound field.
// IEM ramps its gains in the first blocks after resume, hence the warm-up.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kFrames = 9600;

double tone(std::size_t i) { return 0.5 * std::sin(2.0 * M_PI * 500.0 * static_cast<double>(i) / kRate); }

// Root mean square of one channel.
double rms(const Sound& a, int channel) {
    double sum = 0;
    for (std::size_t i = 0; i < a.frames(); ++i) sum += double(a.at(i, channel)) * a.at(i, channel);
    return std::sqrt(sum / static_cast<double>(a.frames()));
}

// Correlation of one output channel with the test tone, normalised so that
// an unchanged tone gives 1 and an inverted one -1.
double gainOfTone(const Sound& a, int channel) {
    double sum = 0, norm = 0;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        sum += double(a.at(i, channel)) * tone(i);
        norm += tone(i) * tone(i);
    }
    return sum / norm;
}

Sound render(const ScratchDir& dir, const std::string& plugin, const std::vector<std::string>& extra,
             const std::string& outName) {
    std::vector<std::string> args{"render", iemPlugin(plugin), dir.path("in.wav"), dir.path(outName),
                                  "--outputs", "4", "--warmup", "8", "--raw"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = runHost(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return readSound(dir.path(outName));
}

// IEM works in ambiX channel order (W Y Z X), so the file is written in that
// order and passed through unchanged (--raw).
TEST(RenderIem, SceneRotatorYawTurnsAFrontSourceToTheSide) {
    ScratchDir dir;
    std::vector<float> in(kFrames * 4, 0.0f);
    for (std::size_t i = 0; i < kFrames; ++i) {
        in[i * 4 + 0] = static_cast<float>(tone(i));  // W
        in[i * 4 + 3] = static_cast<float>(tone(i));  // X: a source straight ahead
    }
    writeSound(dir.path("in.wav"), 4, kRate, in);

    const Sound still = render(dir, "SceneRotator", {"--set", "Yaw Angle=0.5"}, "still.wav");
    const Sound left = render(dir, "SceneRotator", {"--set", "Yaw Angle=0.75"}, "left.wav");
    const Sound right = render(dir, "SceneRotator", {"--set", "2=0.25"}, "right.wav");
    ASSERT_EQ(still.frames(), kFrames);
    ASSERT_EQ(left.frames(), kFrames);
    ASSERT_EQ(right.frames(), kFrames);

    // No rotation: the field passes unchanged.
    EXPECT_NEAR(gainOfTone(still, 0), 1.0, 1e-3);
    EXPECT_NEAR(gainOfTone(still, 1), 0.0, 1e-3);
    EXPECT_NEAR(gainOfTone(still, 3), 1.0, 1e-3);
    // ±90° of yaw: the front component moves wholly into Y, with opposite signs.
    for (const Sound* a : {&left, &right}) {
        EXPECT_NEAR(gainOfTone(*a, 0), 1.0, 1e-3);
        EXPECT_NEAR(gainOfTone(*a, 3), 0.0, 1e-3);
        EXPECT_NEAR(std::fabs(gainOfTone(*a, 1)), 1.0, 1e-3);
        EXPECT_NEAR(gainOfTone(*a, 2), 0.0, 1e-3);
    }
    // Positive yaw turns towards the left (+Y), negative to the right.
    EXPECT_GT(gainOfTone(left, 1), 0.0);
    EXPECT_LT(gainOfTone(right, 1), 0.0);
}

TEST(RenderIem, StereoEncoderAzimuthMovesTheSource) {
    ScratchDir dir;
    std::vector<float> in(kFrames * 4, 0.0f);
    for (std::size_t i = 0; i < kFrames; ++i) {
        in[i * 4 + 0] = static_cast<float>(tone(i));  // left input
        in[i * 4 + 1] = static_cast<float>(tone(i));  // right input
    }
    writeSound(dir.path("in.wav"), 4, kRate, in);
    const Sound front = render(dir, "StereoEncoder", {"--set", "Azimuth Angle=0.5"}, "front.wav");
    const Sound side = render(dir, "StereoEncoder", {"--set", "Azimuth Angle=0.75"}, "side.wav");
    ASSERT_EQ(front.frames(), kFrames);
    ASSERT_EQ(side.frames(), kFrames);
    // Both inputs carry the tone at one place (no stereo width): W and the
    // pointing component add up to twice the tone.
    EXPECT_NEAR(gainOfTone(front, 0), 2.0, 1e-3);
    EXPECT_NEAR(gainOfTone(front, 1), 0.0, 1e-3);
    EXPECT_NEAR(gainOfTone(front, 2), 0.0, 1e-3);
    EXPECT_NEAR(gainOfTone(front, 3), 2.0, 1e-3);
    // +90° of azimuth: the source is on the left, in Y instead of X.
    EXPECT_NEAR(gainOfTone(side, 0), 2.0, 1e-3);
    EXPECT_NEAR(gainOfTone(side, 1), 2.0, 1e-3);
    EXPECT_NEAR(gainOfTone(side, 2), 0.0, 1e-3);
    EXPECT_NEAR(gainOfTone(side, 3), 0.0, 1e-3);
    EXPECT_NEAR(rms(side, 3), 0.0, 1e-4);
}

}  // namespace

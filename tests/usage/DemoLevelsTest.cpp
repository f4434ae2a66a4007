// The demo's level check: the scene rendered through the built plug-in puts
// each direction into the left and right channels with the gains the core's
// formulas give, and sox, which the demo measures with, agrees.
#include <gtest/gtest.h>

#include "Decoder.h"
#include "ReferenceModel.h"
#include "UsageSupport.h"

using namespace usage;

namespace {

const std::string kHost = BRISOMEL_HOST_PROGRAM;
const fs::path kPlugin = fs::path(BRISOMEL_BUNDLE_DIR) / "Brisomel.vst";

struct Gains {
    double left, right;
};

// What the chain does to a unit plane wave from `azimuth` in the horizontal plane.
Gains chainGains(Decoder d, double azimuth) {
    const double a = d.degRad(azimuth);
    double W = 1.0 / 1.4142135623730951, X = std::cos(a), Y = std::sin(a), Z = 0.0;
    d.stereoDecoder(W, X, Y, Z);
    return {d.outputL, d.outputR};
}

// The plug-in's starting settings.
Decoder defaults() { return brisomel_test::ReferenceModel().decoder(); }

double db(double power) { return 10.0 * std::log10(power); }

class DemoLevels : public ::testing::Test {
protected:
    ScratchDir dir{"brisomel-levels"};
    std::vector<Segment> segments;
    Sound scene;

    void makeScene(const std::string& ambience) {
        const Outcome r = run(kHost + " scene " + quote(dir / "scene.wav") + " --ambience " + ambience);
        ASSERT_EQ(r.status, 0) << r.output;
        segments = parseSegments(r.output);
        ASSERT_EQ(segments.size(), 4u);
        ASSERT_TRUE(readSound(dir / "scene.wav", scene));
    }

    void render(const std::string& out, const std::string& settings, Sound& decoded) {
        const Outcome r = run(kHost + " render " + quote(kPlugin) + " " + quote(dir / "scene.wav") + " " +
                              quote(dir / out) + " " + settings);
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(readSound(dir / out, decoded));
        ASSERT_EQ(decoded.channels, 2);
        ASSERT_EQ(decoded.frames(), scene.frames());
    }

    // Each output channel's RMS over a segment, against the source's
    // pressure there (the scene is ambiX, as the demo writes it: W at full
    // gain), must be the core's gain for that direction.
    void expectGains(const Sound& decoded, const Decoder& settings) {
        for (const auto& seg : segments) {
            const Gains g = chainGains(settings, seg.azimuth);
            const double pressure = meanSquare(scene, 0, seg.first, seg.end);
            const double l = meanSquare(decoded, 0, seg.first, seg.end);
            const double r = meanSquare(decoded, 1, seg.first, seg.end);
            EXPECT_NEAR(std::sqrt(l / pressure), std::fabs(g.left), 1e-4) << seg.name << " left";
            EXPECT_NEAR(std::sqrt(r / pressure), std::fabs(g.right), 1e-4) << seg.name << " right";
            EXPECT_NEAR(db(l / r), 20.0 * std::log10(std::fabs(g.left / g.right)), 0.01) << seg.name;
        }
    }
};

}  // namespace

TEST_F(DemoLevels, DefaultDecodeSplitsLeftAndRightAsTheFormulaSays) {
    makeScene("off");
    Sound decoded;
    render("default.wav", "--bits float", decoded);
    expectGains(decoded, defaults());

    // In words: the left source is louder on the left by 20 log10(0.854 / 0.146) dB,
    // the right one the other way round, the front and back ones centred.
    const Gains left = chainGains(defaults(), 90.0);
    const double expectedDb = 20.0 * std::log10(left.left / left.right);
    EXPECT_NEAR(expectedDb, 15.31, 0.01);
    const Segment* l = findSegment(segments, "left");
    const Segment* r = findSegment(segments, "right");
    const Segment* front = findSegment(segments, "front");
    ASSERT_TRUE(l && r && front);
    EXPECT_NEAR(db(meanSquare(decoded, 0, l->first, l->end) / meanSquare(decoded, 1, l->first, l->end)), expectedDb,
                0.01);
    EXPECT_NEAR(db(meanSquare(decoded, 1, r->first, r->end) / meanSquare(decoded, 0, r->first, r->end)), expectedDb,
                0.01);
    EXPECT_NEAR(db(meanSquare(decoded, 0, front->first, front->end) / meanSquare(decoded, 1, front->first, front->end)),
                0.0, 0.01);
}

TEST_F(DemoLevels, RotatedAndZoomedDecodeFollowsTheChain) {
    makeScene("off");
    Sound decoded;
    render("turned.wav", "--bits float --set Rotate=0.375 --set Zoom=0.75 --set 'Zoom Method=0.9'", decoded);
    // Rotate 0.375 is +45 degrees, Zoom 0.75 is 50, Zoom Method 0.9 is focus.
    Decoder turned = defaults();
    turned.Rotate = 45.0;
    turned.Zoom = 50.0;
    turned.ZoomMethod = 3;
    expectGains(decoded, turned);
    // The front source, turned to 45 degrees and then drawn back towards
    // the front by the zoom, now leans to the left; the back one is fainter.
    const Segment* front = findSegment(segments, "front");
    const Segment* back = findSegment(segments, "back");
    ASSERT_TRUE(front && back);
    EXPECT_GT(db(meanSquare(decoded, 0, front->first, front->end) / meanSquare(decoded, 1, front->first, front->end)),
              1.0);
    EXPECT_LT(meanSquare(decoded, 0, back->first, back->end) + meanSquare(decoded, 1, back->first, back->end),
              0.5 * (meanSquare(decoded, 0, front->first, front->end) + meanSquare(decoded, 1, front->first, front->end)));
}

TEST_F(DemoLevels, SoxMeasuresWhatTheDemoPrints) {
    makeScene("-40");
    Sound decoded;
    render("default.wav", "--bits 24", decoded);
    double peak = 0.0;
    for (float v : decoded.samples) peak = std::max(peak, std::fabs(double(v)));
    EXPECT_LT(peak, 1.0) << "the demo stays below full scale";
    EXPECT_GT(peak, 0.1);

    for (const auto& seg : segments) {
        double measured[2];
        for (int c = 0; c < 2; ++c) {
            // The demo's own measurement: RMS level of one channel of one segment.
            const Outcome r = run("sox -V1 " + quote(dir / "default.wav") + " -n trim " + std::to_string(seg.first) +
                                  "s =" + std::to_string(seg.end) + "s remix " + std::to_string(c + 1) + " stats");
            ASSERT_EQ(r.status, 0) << r.output;
            const size_t at = r.output.find("RMS lev dB");
            ASSERT_NE(at, std::string::npos) << r.output;
            measured[c] = std::strtod(r.output.c_str() + at + 10, nullptr);
            EXPECT_NEAR(measured[c], db(meanSquare(decoded, c, seg.first, seg.end)), 0.02) << seg.name << " " << c;
        }
        // With the ambience in, a side source still leads clearly, if by
        // less than a dry one would.
        const Gains g = chainGains(defaults(), seg.azimuth);
        const double dry = 20.0 * std::log10(std::fabs(g.left / g.right));
        const double wet = measured[0] - measured[1];
        if (seg.name == "left") {
            EXPECT_GT(wet, 10.0);
            EXPECT_LT(wet, dry);
        } else if (seg.name == "right") {
            EXPECT_LT(wet, -10.0);
            EXPECT_GT(wet, dry);
        } else {
            EXPECT_NEAR(wet, 0.0, 0.5) << seg.name;
        }
    }
}

// The per-sample chain stereoDecoder: worked values, stage
// order, skipped stages, NaN and -0 settings, integer selectors out of their
// sets, kept outputs, scratch fields and aliased components.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactDouble.h"
#include "ReferenceModel.h"

namespace {

// W of a plane wave whose X, Y, Z direction has length 1. The decoders weight W by sqrt(2), so a
// front source gives sqrt(2) * W = 1, equal to its X.
const double kW = 1.0 / std::sqrt(2.0);
// Far from any value the small inputs here can lead to, so finding it in a field after a call
// means that the field was not written.
constexpr double kSentinel = 12345.678;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plug-in's start settings, with the scratch fields and outputs set to
// values that show whether anything wrote them.
Decoder startSettings() {
    Decoder d = brisomel_test::ReferenceModel().decoder();
    d.temp = kSentinel;
    for (double& t : d.temp2) t = kSentinel;
    d.outputL = kSentinel;
    // The sign differs from outputL, so a swap of the two outputs cannot go unseen, and an output
    // left unwritten misses its expected value by thousands.
    d.outputR = -kSentinel;
    return d;
}

// Aggregate filled by position, W first. stereoDecoder and the single operations take the fields
// by reference and overwrite them, so each run that is compared needs a Sample of its own.
struct Sample {
    double w, x, y, z;
};

// Exact comparison, not a tolerance: the tests rely on it to tell -0.0 from 0.0 and to notice a
// change in the order of floating-point operations. NaN results are checked with std::isnan
// instead.
void expectSample(const Sample& actual, const Sample& expected) {
    EXPECT_SAME_DOUBLE(actual.w, expected.w);
    EXPECT_SAME_DOUBLE(actual.x, expected.x);
    EXPECT_SAME_DOUBLE(actual.y, expected.y);
    EXPECT_SAME_DOUBLE(actual.z, expected.z);
}

// Meaningful only for a Decoder that came from startSettings(). The turns write temp and the zooms
// write temp2, so sentinels in both show that neither kind of stage ran, even where its result
// would equal its input.
void expectScratchUntouched(const Decoder& d) {
    EXPECT_SAME_DOUBLE(d.temp, kSentinel);
    for (double t : d.temp2) EXPECT_SAME_DOUBLE(t, kSentinel);
}

// Only the angles and Pattern vary. Zoom and both feed gains keep their start value of zero, so
// the outputs come from the turn and the decoder alone.
TEST(Chain, WorkedValues) {
    struct Row {
        const char* name;
        double rotate, tilt, tumble, pattern;
        Sample in, out;
        double left, right;
    };
    // Row one: 0.5 * sqrt(2) * W = 0.5 plus 0.5 * 0.7071 * X = 0.3536 gives 0.8536 on both sides.
    // Row two: the turn makes X = cos 90 = 6.1e-17 and Y = 1, and Pattern 0 drops W, leaving
    // +0.7071 and -0.7071 from Y. In the tumble row Z = 1 does not reach the outputs; only the X
    // residue does. The tiny values are rounding residues and must stay as they are, because zeros
    // would fail the exact comparison.
    const Row rows[] = {
        {"front, start settings", 0, 0, 0, 0.5, {kW, 1, 0, 0}, {kW, 1, 0, 0}, 0.8535533905932737,
         0.8535533905932737},
        {"front, Rotate 90", 90, 0, 0, 0, {kW, 1, 0, 0}, {kW, 6.123233995736766e-17, 1, 0}, 0.7071067811865475,
         -0.7071067811865475},
        {"left, Tilt 90",
         0,
         90,
         0,
         0,
         {kW, 6.123233995736766e-17, 1, 0},
         {kW, 6.123233995736766e-17, 6.123233995736766e-17, 1},
         8.659560562354933e-17,
         1.232595164407831e-32},
        {"front, Tumble 90", 0, 0, 90, 0, {kW, 1, 0, 0}, {kW, 6.123233995736766e-17, 0, 1}, 4.329780281177467e-17,
         4.329780281177467e-17},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Decoder d = startSettings();
        d.Rotate = row.rotate;
        d.Tilt = row.tilt;
        d.Tumble = row.tumble;
        d.Pattern = row.pattern;
        // A copy, because the call writes the turned field back into its arguments.
        Sample s = row.in;
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        expectSample(s, row.out);
        EXPECT_SAME_DOUBLE(d.outputL, row.left);
        EXPECT_SAME_DOUBLE(d.outputR, row.right);
    }
}

// A rotation by 0 degrees would return this same sample, but it would leave X's old value 1 in
// temp. The scratch check therefore proves that the stage was skipped, which the sample alone
// could not.
TEST(Chain, StartSettingsTouchNoScratchField) {
    Decoder d = startSettings();
    Sample s{kW, 1, 0, 0};
    d.stereoDecoder(s.w, s.x, s.y, s.z);
    expectScratchUntouched(d);
}

// Every stage on: the chain must equal the operations called by hand in the
// stage order, bit for bit, for each zoom method and both modes.
TEST(Chain, AllStagesRunInTheFixedOrder) {
    for (int method = 0; method <= 3; ++method) {
        for (int mode = 0; mode <= 1; ++mode) {
            SCOPED_TRACE("ZoomMethod " + std::to_string(method) + " Mode " + std::to_string(mode));
            Decoder d = startSettings();
            // Every angle, the zoom amount and both feed gains are non-zero, since a zero would
            // make the chain skip that stage and the comparison would no longer cover it.
            d.Rotate = 30;
            d.Tilt = 40;
            d.Tumble = -50;
            d.Zoom = 35;
            d.ZoomMethod = method;
            d.Width = 60;
            d.Pattern = 0.3;
            d.Mode = mode;
            d.RearVerb = 3;
            d.HiVerb = 5;
            // Copied after the settings are complete and before d runs, so both decoders start
            // from the same settings, scratch values and outputs.
            Decoder byHand = d;

            Sample s{0.6, 0.3, -0.4, 0.2};
            d.stereoDecoder(s.w, s.x, s.y, s.z);

            Sample h{0.6, 0.3, -0.4, 0.2};
            byHand.rotateField(h.x, h.y);
            byHand.tiltField(h.y, h.z);
            // The tumble overwrites X and saves its old value in temp. It has to be read here,
            // after the rotation has changed X and before the tumble does.
            const double xBeforeTumble = h.x;
            byHand.tumbleField(h.x, h.z);
            // The zoom works in place, so its input is gone afterwards; this copy is what temp2 is
            // compared with.
            const Sample zoomInput = h;
            switch (method) {
                case 0: byHand.dominanceZoom(h.w, h.x, h.y, h.z); break;
                case 1: byHand.pressZoom(h.w, h.x, h.y, h.z); break;
                case 2: byHand.pushZoom(h.w, h.x, h.y, h.z); break;
                case 3: byHand.focusZoom(h.w, h.x, h.y, h.z); break;
            }
            // The decoder sets the outputs and the feeds add to them, so it has to come first. The
            // rear feed goes before the high one because floating-point sums depend on their order
            // in the last bit.
            if (mode == 0) byHand.xyDecode(h.w, h.x, h.y, h.z);
            else byHand.msDecode(h.w, h.x, h.y, h.z);
            byHand.rearVerb(h.w, h.x, h.y, h.z);
            byHand.hiVerb(h.w, h.x, h.y, h.z);

            expectSample(s, h);
            EXPECT_SAME_DOUBLE(d.outputL, byHand.outputL);
            EXPECT_SAME_DOUBLE(d.outputR, byHand.outputR);
            // temp holds a's old value of the last turn (X before tumble);
            // temp2 holds the zoom's input, the turned field.
            EXPECT_SAME_DOUBLE(d.temp, xBeforeTumble);
            EXPECT_SAME_DOUBLE(d.temp2[0], zoomInput.w);
            EXPECT_SAME_DOUBLE(d.temp2[1], zoomInput.x);
            EXPECT_SAME_DOUBLE(d.temp2[2], zoomInput.y);
            EXPECT_SAME_DOUBLE(d.temp2[3], zoomInput.z);
        }
    }
}

// The comparison above would be empty if another order gave the same numbers.
TEST(Chain, TurnOrderMatters) {
    // Zoom stays 0, so the components differ between the two runs only through the order of the
    // turns.
    Decoder d = startSettings();
    d.Rotate = 30;
    d.Tilt = 40;
    d.Tumble = -50;
    Sample s{kW, 0.3, -0.4, 0.2};
    d.stereoDecoder(s.w, s.x, s.y, s.z);

    Decoder other = startSettings();
    other.Rotate = 30;
    other.Tilt = 40;
    other.Tumble = -50;
    Sample o{kW, 0.3, -0.4, 0.2};
    // The reverse of the chain's order, with the same angles and the same input. W is left out of
    // the distance below because no turn takes it.
    other.tumbleField(o.x, o.z);
    other.tiltField(o.y, o.z);
    other.rotateField(o.x, o.y);
    // The bound is many orders of magnitude above rounding error, so passing it means a different
    // direction and not a different last bit.
    EXPECT_GT(std::fabs(s.x - o.x) + std::fabs(s.y - o.y) + std::fabs(s.z - o.z), 1e-3);
}

// Settings of -0.0 compare equal to zero: their stages do not run.  The
// components are chosen so that a turn by -0 degrees would turn X's -0 into
// +0, and a zoom of -0 would still write temp2.
TEST(Chain, NegativeZeroSettingsSkipTheirStages) {
    Decoder d = startSettings();
    d.Rotate = -0.0;
    d.Tilt = -0.0;
    d.Tumble = -0.0;
    d.Zoom = -0.0;
    d.RearVerb = -0.0;
    d.HiVerb = -0.0;
    Sample s{kW, -0.0, 0.5, -0.0};
    d.stereoDecoder(s.w, s.x, s.y, s.z);
    // Tilt or tumble by -0 would return these components unchanged, so for those two stages it is
    // the sentinel in temp, checked next, that shows the skip.
    expectSample(s, {kW, -0.0, 0.5, -0.0});
    expectScratchUntouched(d);

    // A feed that ran at -0.0 dB would add its signal at gain 10^0 = 1. Equality with the bare
    // decoder shows that neither feed ran.
    Decoder decoderOnly = startSettings();
    Sample h{kW, -0.0, 0.5, -0.0};
    decoderOnly.xyDecode(h.w, h.x, h.y, h.z);
    EXPECT_SAME_DOUBLE(d.outputL, decoderOnly.outputL);
    EXPECT_SAME_DOUBLE(d.outputR, decoderOnly.outputR);

    // Had the rotation run, X would have changed sign of zero.
    Decoder turned = startSettings();
    turned.Rotate = -0.0;
    double x = -0.0, y = 0.5;
    // With cos = 1 and sin = -0, X becomes 1 * -0 - 0.5 * -0 = -0 + 0 = +0.
    turned.rotateField(x, y);
    EXPECT_SAME_DOUBLE(x, 0.0);
}

// In the chain a feed setting of 0 means off, not 0 dB: the feed operations themselves, when
// called with 0, add their signal at unit gain.
TEST(Chain, ZeroFeedGainLeavesTheFeedOut) {
    for (int mode = 0; mode <= 1; ++mode) {
        SCOPED_TRACE("Mode " + std::to_string(mode));
        Decoder d = startSettings();
        d.Mode = mode;
        Sample s{1, 0.5, 0.25, -0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        Decoder decoderOnly = startSettings();
        Sample h{1, 0.5, 0.25, -0.5};
        if (mode == 0) decoderOnly.xyDecode(h.w, h.x, h.y, h.z);
        else decoderOnly.msDecode(h.w, h.x, h.y, h.z);
        EXPECT_SAME_DOUBLE(d.outputL, decoderOnly.outputL);
        EXPECT_SAME_DOUBLE(d.outputR, decoderOnly.outputR);
    }
}

// RearVerb 0.01: the feed runs at 10^(0.01/20); in MS form that gain scales
// only the side term.
TEST(Chain, SmallRearGainAddsTheFeed) {
    // About 1.00115. The feed does not fade in from silence: the step from 0 to 0.01 brings it in
    // at slightly more than unit gain.
    const double g = std::pow(10.0, 0.01 / 20);
    // Cosine and sine of 55 degrees as doubles, the fixed angle in the rear feed.
    const double ca = 0.5735764363510462, sa = 0.8191520442889918;
    const double r = 0.7071067811865475, root2 = 1.4142135623730951;
    for (int mode = 0; mode <= 1; ++mode) {
        SCOPED_TRACE("Mode " + std::to_string(mode));
        Decoder d = startSettings();
        d.Mode = mode;
        d.RearVerb = 0.01;
        Sample s{1, 0.5, 0.25, -0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);

        Decoder decoderOnly = startSettings();
        Sample h{1, 0.5, 0.25, -0.5};
        if (mode == 0) decoderOnly.xyDecode(h.w, h.x, h.y, h.z);
        else decoderOnly.msDecode(h.w, h.x, h.y, h.z);
        const double l0 = decoderOnly.outputL, r0 = decoderOnly.outputR;
        if (mode == 0) {
            // With W = 1, X = 0.5, Y = 0.25 the bracket is 0.7071 + 0.2048 - 0.2868 = 0.6251, half
            // of it is 0.3126, and the gain makes it 0.3129. Keep the grouping and add l0 last;
            // another order can change the last bit.
            EXPECT_SAME_DOUBLE(d.outputL, g * ((r * 1 + (sa * 0.25 - ca * 0.5)) * 0.5) + l0);
            EXPECT_SAME_DOUBLE(d.outputR, g * ((r * 1 + (-ca * 0.5 - sa * 0.25)) * 0.5) + r0);
        } else {
            // The mid part, 0.5736 * 0.9571 = 0.549, goes to both sides without the gain. Only the
            // Y term is scaled, added on the left and subtracted on the right.
            const double mid = ca * (0.5 * 0.5 + 0.5 * 1 * root2);
            EXPECT_SAME_DOUBLE(d.outputL, g * (sa * 0.25) + mid + l0);
            EXPECT_SAME_DOUBLE(d.outputR, mid - g * (sa * 0.25) + r0);
        }
    }
}

// NaN compares unequal to zero, so the stage is not skipped. The rotation takes only X and Y,
// which leaves W and Z as they were, and the decoder spreads the NaN to both sides.
TEST(Chain, NanRotateMakesXYAndBothOutputsNan) {
    Decoder d = startSettings();
    d.Rotate = kNaN;
    Sample s{kW, 1, 0, 0};
    d.stereoDecoder(s.w, s.x, s.y, s.z);
    EXPECT_TRUE(std::isnan(s.x));
    EXPECT_TRUE(std::isnan(s.y));
    EXPECT_SAME_DOUBLE(s.w, kW);
    EXPECT_SAME_DOUBLE(s.z, 0.0);
    EXPECT_TRUE(std::isnan(d.outputL));
    EXPECT_TRUE(std::isnan(d.outputR));
    EXPECT_SAME_DOUBLE(d.temp, 1.0);  // the rotation ran
}

TEST(Chain, NanSettingsCountAsNonZero) {
    struct Row {
        const char* name;
        // A pointer to member, so that one loop body can set a different field for each row.
        double Decoder::*setting;
        int zoomMethod;
    };
    const Row rows[] = {
        {"Tilt", &Decoder::Tilt, 0},       {"Tumble", &Decoder::Tumble, 0},   {"Zoom dominance", &Decoder::Zoom, 0},
        {"Zoom press", &Decoder::Zoom, 1}, {"Zoom push", &Decoder::Zoom, 2},  {"Zoom focus", &Decoder::Zoom, 3},
        {"RearVerb", &Decoder::RearVerb, 0}, {"HiVerb", &Decoder::HiVerb, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Decoder d = startSettings();
        d.*row.setting = kNaN;
        // Matters only to the Zoom rows; in the others Zoom is 0 and the method is not used.
        d.ZoomMethod = row.zoomMethod;
        Sample s{kW, 0.5, 0.5, 0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        EXPECT_TRUE(std::isnan(d.outputL));
        EXPECT_TRUE(std::isnan(d.outputR));
        if (row.setting == &Decoder::Zoom) {
            // The zoom ran: temp2 holds its input.
            EXPECT_SAME_DOUBLE(d.temp2[0], kW);
            EXPECT_SAME_DOUBLE(d.temp2[3], 0.5);
        }
    }
}

// A method outside the four runs no zoom, and neither does any method at
// Zoom 0: the sample comes through unchanged and the scratch stays.
TEST(Chain, ZoomSettingsThatRunNoZoom) {
    // The two amounts, one of each sign, are non-zero, so in those rows it is the method alone
    // that stops the zoom. The second half of the table covers the opposite case, with valid
    // methods stopped by the zero.
    const struct {
        int method;
        double amount;
    } rows[] = {{4, 50.0}, {4, -100.0}, {-1, 50.0}, {-1, -100.0}, {99, 50.0}, {99, -100.0},
                {0, 0.0},  {1, 0.0},    {2, 0.0},   {3, 0.0},     {4, 0.0},   {-1, 0.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE("ZoomMethod " + std::to_string(row.method) + " Zoom " + brisomel_test::show(row.amount));
        Decoder d = startSettings();
        d.Zoom = row.amount;
        d.ZoomMethod = row.method;
        Sample s{1, 0.5, 0.25, -0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        expectSample(s, {1, 0.5, 0.25, -0.5});
        expectScratchUntouched(d);
    }
}

TEST(Chain, ZoomMethodSelectsTheZoom) {
    for (int method = 0; method <= 3; ++method) {
        SCOPED_TRACE("ZoomMethod " + std::to_string(method));
        Decoder d = startSettings();
        d.Zoom = 50;
        d.ZoomMethod = method;
        Sample s{1, 0.5, 0.25, -0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        // ZoomMethod is not set here: the zoom operations called directly need only Zoom, and
        // choosing between them is the chain's work.
        Decoder byHand = startSettings();
        byHand.Zoom = 50;
        Sample h{1, 0.5, 0.25, -0.5};
        switch (method) {
            case 0: byHand.dominanceZoom(h.w, h.x, h.y, h.z); break;
            case 1: byHand.pressZoom(h.w, h.x, h.y, h.z); break;
            case 2: byHand.pushZoom(h.w, h.x, h.y, h.z); break;
            case 3: byHand.focusZoom(h.w, h.x, h.y, h.z); break;
        }
        expectSample(s, h);
    }
}

TEST(Chain, OtherModesKeepTheOutputsAndAddNoFeeds) {
    for (int mode : {2, -1, 3}) {
        SCOPED_TRACE("Mode " + std::to_string(mode));
        Decoder d = startSettings();
        d.Mode = mode;
        // Both gains are non-zero, so the feeds are not left out for a zero setting; it is the
        // mode that keeps them from adding anything.
        d.RearVerb = 6;
        d.HiVerb = 12;
        d.outputL = 0.375;
        d.outputR = -0.625;
        Sample s{1, 0.5, 0.25, -0.5};
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        EXPECT_SAME_DOUBLE(d.outputL, 0.375);
        EXPECT_SAME_DOUBLE(d.outputR, -0.625);
        // The previous call's outputs stay through a second call too.
        d.stereoDecoder(s.w, s.x, s.y, s.z);
        EXPECT_SAME_DOUBLE(d.outputL, 0.375);
        EXPECT_SAME_DOUBLE(d.outputR, -0.625);
    }
}

TEST(Chain, ReadsSettingsWithoutChangingThem) {
    Decoder d = startSettings();
    d.Rotate = 10;
    d.Tilt = 20;
    d.Tumble = 30;
    d.Zoom = 40;
    d.ZoomMethod = 3;
    d.Mode = 1;
    d.RearVerb = 1;
    d.HiVerb = 2;
    // Taken before the call as the reference. The scratch fields and outputs are not compared,
    // since the call is meant to write them.
    const Decoder before = d;
    Sample s{1, 0.5, 0.25, -0.5};
    d.stereoDecoder(s.w, s.x, s.y, s.z);
    EXPECT_SAME_DOUBLE(d.Rotate, before.Rotate);
    EXPECT_SAME_DOUBLE(d.Tilt, before.Tilt);
    EXPECT_SAME_DOUBLE(d.Tumble, before.Tumble);
    EXPECT_SAME_DOUBLE(d.Zoom, before.Zoom);
    EXPECT_EQ(d.ZoomMethod, before.ZoomMethod);
    EXPECT_SAME_DOUBLE(d.Width, before.Width);
    EXPECT_SAME_DOUBLE(d.Pattern, before.Pattern);
    EXPECT_EQ(d.Mode, before.Mode);
    EXPECT_SAME_DOUBLE(d.RearVerb, before.RearVerb);
    EXPECT_SAME_DOUBLE(d.HiVerb, before.HiVerb);
}

// The same variable passed for two components: each stage's later write wins,
// exactly as when the stages are called by hand with the same aliasing.
TEST(Chain, AliasedComponentsLaterWriteWins) {
    struct Row {
        const char* name;
        double rotate, tilt, tumble, zoom;
        int method;
    };
    // A zero switches a stage off, so the first five rows isolate one stage each and the last runs
    // the three turns and the focus zoom together.
    const Row rows[] = {
        {"rotate", 90, 0, 0, 0, 0},      {"tilt", 0, 90, 0, 0, 0},         {"tumble", 0, 0, 90, 0, 0},
        {"press", 0, 0, 0, 50, 1},       {"push", 0, 0, 0, 50, 2},         {"all", 30, 40, 50, 60, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Decoder d = startSettings();
        d.Rotate = row.rotate;
        d.Tilt = row.tilt;
        d.Tumble = row.tumble;
        d.Zoom = row.zoom;
        d.ZoomMethod = row.method;
        Decoder byHand = d;

        // X and Y are one variable.
        double w = kW, v = 1, z = 0.25;
        d.stereoDecoder(w, v, v, z);

        double hw = kW, hv = 1, hz = 0.25;
        // These guards repeat the chain's rule that a zero setting skips its stage; calling a turn
        // with 0 would also write temp. Tilt and tumble both get v with Z, because v stands for Y
        // in one and for X in the other.
        if (row.rotate != 0) byHand.rotateField(hv, hv);
        if (row.tilt != 0) byHand.tiltField(hv, hz);
        if (row.tumble != 0) byHand.tumbleField(hv, hz);
        if (row.zoom != 0) {
            if (row.method == 1) byHand.pressZoom(hw, hv, hv, hz);
            else if (row.method == 2) byHand.pushZoom(hw, hv, hv, hz);
            else byHand.focusZoom(hw, hv, hv, hz);
        }
        byHand.xyDecode(hw, hv, hv, hz);
        EXPECT_SAME_DOUBLE(w, hw);
        EXPECT_SAME_DOUBLE(v, hv);
        EXPECT_SAME_DOUBLE(z, hz);
        EXPECT_SAME_DOUBLE(d.outputL, byHand.outputL);
        EXPECT_SAME_DOUBLE(d.outputR, byHand.outputR);
    }

    // Rotation alone with X and Y aliased: step 3 reads the value step 2 wrote.
    Decoder d = startSettings();
    d.Rotate = 90;
    double w = kW, v = 1, z = 0;
    d.stereoDecoder(w, v, v, z);
    const double c = 6.123233995736766e-17, s = 1;
    // Step 2 leaves v just above -1, so step 3 gives 1 - 6.1e-17, which rounds to
    // 0.9999999999999999. Had step 3 used the old value 1, the sum would round to exactly 1.
    EXPECT_SAME_DOUBLE(v, 1 * s + c * (c * 1 - 1 * s));
}

}  // namespace

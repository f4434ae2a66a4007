// The single Decoder operations against every worked value documented for
// them, bit for bit.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactDouble.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRoot2 = 1.4142135623730951;
// One unit in the last place below std::pow(2.0, -0.5), which is 0.7071067811865476. The two are
// not interchangeable in exact comparisons.
constexpr double kR = 0.7071067811865475;  // 1 / 1.4142135623730951
// Cosine of the double nearest to pi / 2. It is not zero because that double is not exactly pi /
// 2.
constexpr double kCos90 = 6.123233995736766e-17;

// ---- Angle conventions -----------------------------------------

TEST(AngleConventions, DegRadDividesFirst) {
    // 13 degrees is the case that tells the two orders of calculation apart: dividing by 180
    // before multiplying by pi ends in ...282, multiplying first ends in ...285. Every turn and
    // decoder value depends on this last digit.
    Decoder d{};
    EXPECT_SAME_DOUBLE(d.degRad(180), 3.141592653589793);
    EXPECT_SAME_DOUBLE(d.degRad(90), 1.5707963267948966);
    EXPECT_SAME_DOUBLE(d.radDeg(3.141592653589793), 180.0);
    EXPECT_SAME_DOUBLE(d.degRad(13), 0.22689280275926282);
    EXPECT_NE(d.degRad(13), 0.22689280275926285);
    EXPECT_SAME_DOUBLE((13 * kPi) / 180, 0.22689280275926285);  // the order degRad must not use
}

// The reason why the tables below hold values such as 6.1e-17 where exact geometry would give 0.
TEST(AngleConventions, CosineOfNinetyDegreesIsNotZero) {
    Decoder d{};
    EXPECT_SAME_DOUBLE(std::cos(d.degRad(90)), kCos90);
}

// X = cos(azimuth) * cos(elevation), Y = sin(azimuth) * cos(elevation), Z = sin(elevation).
// Azimuth 90 gives Y = 1, so positive Y is to the left and angles grow from the front towards it.
TEST(AngleConventions, UnitSourcesEncodeAsStated) {
    struct Row {
        double azimuth, x, y;
    };
    const Row rows[] = {
        {90, 6.123233995736766e-17, 1},
        {180, -1, 1.2246467991473532e-16},
    };
    Decoder d{};
    for (const Row& row : rows) {
        SCOPED_TRACE("azimuth " + std::to_string(row.azimuth));
        const double elevation = 0;
        EXPECT_SAME_DOUBLE(std::cos(d.degRad(row.azimuth)) * std::cos(d.degRad(elevation)), row.x);
        EXPECT_SAME_DOUBLE(std::sin(d.degRad(row.azimuth)) * std::cos(d.degRad(elevation)), row.y);
        EXPECT_SAME_DOUBLE(std::sin(d.degRad(elevation)), 0.0);
    }
}

// The two rounding errors cancel in the product, so a decoder that weights W by sqrt(2) gets back
// exactly 1 for a unit source, without a residue.
TEST(AngleConventions, Root2TimesEncodedWIsExactlyOne) {
    const double w = 1.0 / std::sqrt(2.0);
    EXPECT_SAME_DOUBLE(kRoot2 * w, 1.0);
    EXPECT_SAME_DOUBLE(std::sqrt(2.0), kRoot2);
    EXPECT_SAME_DOUBLE(1.0 / kRoot2, kR);
}

// ---- Rotation, tilt and tumble ---------------------------------

enum class Turn { rotate, tilt, tumble };

const char* nameOf(Turn turn) {
    switch (turn) {
        case Turn::rotate: return "rotateField";
        case Turn::tilt: return "tiltField";
        case Turn::tumble: return "tumbleField";
    }
    // Reached only for a value that is none of the enumerators; without it the function could run
    // off its end without returning a string.
    return "?";
}

// Sets only the operation's own angle, as the console does.
void turn(Decoder& d, Turn which, double degrees, double& a, double& b) {
    switch (which) {
        case Turn::rotate: d.Rotate = degrees; d.rotateField(a, b); break;
        case Turn::tilt: d.Tilt = degrees; d.tiltField(a, b); break;
        case Turn::tumble: d.Tumble = degrees; d.tumbleField(a, b); break;
    }
}

// a and b stand for the pair that the operation turns: X and Y for rotate, Y and Z for tilt, X and
// Z for tumble.
struct TurnRow {
    double a, b, degrees, aOut, bOut;
};

// The rule is a' = cos * a - b * sin, then b' = old a * sin + cos * b. For (0, 1) by 90 degrees
// that is -1 and 6.1e-17. A full circle does not return exactly to (1, 0): b keeps the sine of the
// rounded 2 pi, -2.4e-16.
const TurnRow kTurnRows[] = {
    {1, 0, 0, 1, 0},
    {0.3, -0.7, 0, 0.3, -0.7},
    {-2.5, 4, 0, -2.5, 4},
    {1, 0, 90, 6.123233995736766e-17, 1},
    {1, 0, -90, 6.123233995736766e-17, -1},
    {1, 0, 180, -1, 1.2246467991473532e-16},
    {1, 0, 360, 1, -2.4492935982947064e-16},
    {0, 1, 90, -1, 6.123233995736766e-17},
    {0.8660254037844387, 0.49999999999999994, 60, 2.220446049250313e-16, 1},
};

// One table serves the three operations because they do the same arithmetic and differ only in the
// setting they read and the components they are given.
TEST(Turns, WorkedValuesForAllThreeOperations) {
    for (Turn which : {Turn::rotate, Turn::tilt, Turn::tumble}) {
        for (const TurnRow& row : kTurnRows) {
            SCOPED_TRACE(std::string(nameOf(which)) + " (" + brisomel_test::show(row.a) + ", " +
                         brisomel_test::show(row.b) + ") by " + brisomel_test::show(row.degrees));
            // A new Decoder for each row, so that temp can only hold what this one call wrote.
            Decoder d{};
            double a = row.a, b = row.b;
            turn(d, which, row.degrees, a, b);
            EXPECT_SAME_DOUBLE(a, row.aOut);
            EXPECT_SAME_DOUBLE(b, row.bOut);
            EXPECT_SAME_DOUBLE(d.temp, row.a);  // temp keeps a's value from before the call
        }
    }
}

TEST(Turns, RotatingASourceAtThirtyBySixtyDegrees) {
    Decoder d{};
    d.Rotate = 60;
    double w = 1.0 / std::sqrt(2.0), x = 0.8660254037844387, y = 0.49999999999999994, z = 0.0;
    d.rotateField(x, y);
    EXPECT_SAME_DOUBLE(x, 2.220446049250313e-16);
    EXPECT_SAME_DOUBLE(y, 1.0);
    // The source moves from azimuth 30 to 90. X keeps a residue of 2.2e-16 instead of 0, and that
    // is enough to put the angle one step below 90.
    EXPECT_SAME_DOUBLE(d.radDeg(std::atan2(y, x)), 89.99999999999999);
    EXPECT_SAME_DOUBLE(w, 1.0 / std::sqrt(2.0));
    EXPECT_SAME_DOUBLE(z, 0.0);
}

// b starts at 0 and still becomes NaN, because NaN * 0 is NaN; a zero component does not stop it
// from spreading.
TEST(Turns, NanAngleMakesBothComponentsNan) {
    for (Turn which : {Turn::rotate, Turn::tilt, Turn::tumble}) {
        SCOPED_TRACE(nameOf(which));
        Decoder d{};
        double a = 1, b = 0;
        turn(d, which, std::nan(""), a, b);
        EXPECT_TRUE(std::isnan(a));
        EXPECT_TRUE(std::isnan(b));
    }
}

// Same variable for a and b: step 3 reads the b that step 2 has just written.
TEST(Turns, AliasedComponentsFollowTheSteps) {
    for (Turn which : {Turn::rotate, Turn::tilt, Turn::tumble}) {
        SCOPED_TRACE(nameOf(which));
        Decoder d{};
        double v = 1;
        turn(d, which, 90, v, v);
        const double c = std::cos(d.degRad(90)), s = std::sin(d.degRad(90));
        const double afterStep2 = c * 1.0 - 1.0 * s;
        EXPECT_SAME_DOUBLE(v, 1.0 * s + c * afterStep2);
        // The saved value is the one from before step 2, which is why the first product above uses
        // 1.0 and only the second uses the overwritten value.
        EXPECT_SAME_DOUBLE(d.temp, 1.0);
    }
}

// ---- Zooms -----------------------------------------------------

enum class Zoom { dominance, press, push, focus };

const char* nameOf(Zoom zoom) {
    switch (zoom) {
        case Zoom::dominance: return "dominanceZoom";
        case Zoom::press: return "pressZoom";
        case Zoom::push: return "pushZoom";
        case Zoom::focus: return "focusZoom";
    }
    return "?";
}

// Unlike turn(), this sets nothing: the caller has to put the amount in d.Zoom first. ZoomMethod
// plays no part, since the operation is called directly.
void zoom(Decoder& d, Zoom which, double& w, double& x, double& y, double& z) {
    switch (which) {
        case Zoom::dominance: d.dominanceZoom(w, x, y, z); break;
        case Zoom::press: d.pressZoom(w, x, y, z); break;
        case Zoom::push: d.pushZoom(w, x, y, z); break;
        case Zoom::focus: d.focusZoom(w, x, y, z); break;
    }
}

// The amount and the operation, followed by the four expected results. The input is the same for
// every row.
struct ZoomRow {
    double zoom;
    Zoom which;
    double w, x, y, z;
};

// Inputs W = 1, X = 0.5, Y = 0.25, Z = -0.5.
const ZoomRow kZoomRows[] = {
    {0, Zoom::dominance, 1, 0.5, 0.25, -0.5},
    {0, Zoom::press, 1, 0.5, 0.25, -0.5},
    {0, Zoom::push, 1, 0.5, 0.25, -0.5},
    {0, Zoom::focus, 1, 0.5, 0.25, -0.5},
    {50, Zoom::dominance, 2.775486575954111, 3.695490693616066, 0.25, -0.5},
    {50, Zoom::press, 1, 0.9571067811865475, 0.1767766952966369, -0.3535533905932738},
    {50, Zoom::push, 1, 0.9571067811865475, 0.12500000000000003, -0.25000000000000006},
    {50, Zoom::focus, 0.7322330470336311, 0.8786796564403574, 0.10355339059327377, -0.20710678118654754},
    {100, Zoom::dominance, 10.746581783720664, 15.14027873152914, 0.25, -0.5},
    {100, Zoom::press, 1, 1.4142135623730951, 1.5308084989341915e-17, -3.061616997868383e-17},
    {100, Zoom::push, 1, 1.4142135623730951, 9.37349864163661e-34, -1.874699728327322e-33},
    {100, Zoom::focus, 0.6767766952966369, 0.9571067811865476, 0.0, -0.0},
    {-100, Zoom::dominance, 5.165445875338488, -7.184264901999565, 0.25, -0.5},
    {-100, Zoom::press, 1, -1.4142135623730951, 1.5308084989341915e-17, -3.061616997868383e-17},
    {-100, Zoom::push, 1, -1.4142135623730951, 9.37349864163661e-34, -1.874699728327322e-33},
    {-100, Zoom::focus, 0.32322330470336313, -0.4571067811865476, 0.0, -0.0},
};

// At Zoom 50 the angle is 45 degrees: press scales Y by its cosine, 0.25 * 0.7071 = 0.1768, and
// push by the square, 0.125. At Zoom 100 the same factors leave 1.5e-17 and 9.4e-34, while focus
// reaches exact zeros, with Z keeping its minus sign as -0.0. Dominance leaves Y and Z alone;
// press and push leave W alone.
TEST(Zooms, WorkedValues) {
    for (const ZoomRow& row : kZoomRows) {
        SCOPED_TRACE(std::string(nameOf(row.which)) + " at Zoom " + brisomel_test::show(row.zoom));
        Decoder d{};
        d.Zoom = row.zoom;
        double w = 1, x = 0.5, y = 0.25, z = -0.5;
        zoom(d, row.which, w, x, y, z);
        EXPECT_SAME_DOUBLE(w, row.w);
        EXPECT_SAME_DOUBLE(x, row.x);
        EXPECT_SAME_DOUBLE(y, row.y);
        EXPECT_SAME_DOUBLE(z, row.z);
        // temp2 keeps the call's input, W first.
        EXPECT_SAME_DOUBLE(d.temp2[0], 1.0);
        EXPECT_SAME_DOUBLE(d.temp2[1], 0.5);
        EXPECT_SAME_DOUBLE(d.temp2[2], 0.25);
        EXPECT_SAME_DOUBLE(d.temp2[3], -0.5);
    }
}

TEST(Zooms, DerivedQuantitiesAtFullZoom) {
    Decoder d{};
    // Zoom maps to an angle of 0.9 degrees per unit, so 100 is a quarter turn and the sine reaches
    // exactly 1 or -1.
    EXPECT_SAME_DOUBLE(d.degRad(0.9 * 100), 1.5707963267948966);
    EXPECT_SAME_DOUBLE(d.degRad(0.9 * -100), -1.5707963267948966);
    EXPECT_SAME_DOUBLE(std::sin(d.degRad(0.9 * 100)), 1.0);
    EXPECT_SAME_DOUBLE(std::sin(d.degRad(0.9 * -100)), -1.0);
    EXPECT_SAME_DOUBLE(std::cos(d.degRad(0.9 * 100)), kCos90);
    // Dominance uses 0.24 dB per unit, so Zoom 100 is 24 dB, a gain g of 15.85, and Zoom -100 is
    // its inverse.
    EXPECT_SAME_DOUBLE(std::pow(10.0, (0.24 * 100) / 20), 15.848931924611133);
    EXPECT_SAME_DOUBLE(std::pow(10.0, (0.24 * -100) / 20), 0.06309573444801933);
    // The weights with which dominance mixes X into W and W into X. In the Zoom 100 row, W = 0.5 *
    // (g + 1/g) * 1 + 0.3536 * (g - 1/g) * 0.5 = 7.956 + 2.791 = 10.747.
    EXPECT_SAME_DOUBLE(std::pow(8.0, -0.5), 0.3535533905932738);
    EXPECT_SAME_DOUBLE(std::pow(2.0, -0.5), 0.7071067811865476);
}

// For a front source sqrt(2) * W equals X, so trading one for the other changes nothing whatever
// the amount. A small tolerance is needed because the weights add up to 1 only within rounding.
TEST(Zooms, FrontPlaneWaveKeepsItsPlaceUnderPressPushAndFocus) {
    for (Zoom which : {Zoom::press, Zoom::push, Zoom::focus}) {
        // 12.5 is exact in binary, so the steps gather no error and the loop does reach 100.
        for (double amount = 0; amount <= 100; amount += 12.5) {
            SCOPED_TRACE(std::string(nameOf(which)) + " at Zoom " + brisomel_test::show(amount));
            Decoder d{};
            d.Zoom = amount;
            double w = 1.0 / std::sqrt(2.0), x = 1, y = 0, z = 0;
            zoom(d, which, w, x, y, z);
            EXPECT_NEAR(w, 1.0 / std::sqrt(2.0), 1e-15);
            EXPECT_NEAR(x, 1.0, 1e-15);
            EXPECT_NEAR(y, 0.0, 1e-15);
            EXPECT_NEAR(z, 0.0, 1e-15);
        }
    }
}

// A front source comes out g times as large and a back source 1/g times. At Zoom 100 the back
// source's X is -7.956 + 7.893 = -0.063, a small difference of large terms, hence a tolerance that
// grows with g.
TEST(Zooms, DominanceScalesFrontByGainAndBackByItsInverse) {
    for (double amount : {-100.0, -30.0, 0.0, 50.0, 100.0}) {
        SCOPED_TRACE("Zoom " + brisomel_test::show(amount));
        const double g = std::pow(10.0, (0.24 * amount) / 20);
        // The terms are of size g or 1/g, whichever is larger, and cancel.
        const double tolerance = 1e-14 * std::fmax(g, 1 / g);
        Decoder d{};
        d.Zoom = amount;
        double w = 1.0 / std::sqrt(2.0), x = 1, y = 0, z = 0;
        d.dominanceZoom(w, x, y, z);
        EXPECT_NEAR(w, g / std::sqrt(2.0), tolerance);
        EXPECT_NEAR(x, g, tolerance);
        // The same Decoder can be used again, because each zoom call first refills temp2 with its
        // own input.
        double wb = 1.0 / std::sqrt(2.0), xb = -1, yb = 0, zb = 0;
        d.dominanceZoom(wb, xb, yb, zb);
        EXPECT_NEAR(wb, 1 / g / std::sqrt(2.0), tolerance);
        EXPECT_NEAR(xb, -1 / g, tolerance);
    }
}

// X ends at sqrt(2) * W = 0.424 and nothing of its old value -0.8 remains. Y and Z shrink by at
// least the factor 6.1e-17, so even 0.9 falls below the bound of 1e-16.
TEST(Zooms, PressAndPushAtFullZoomPointEverythingAhead) {
    for (Zoom which : {Zoom::press, Zoom::push}) {
        SCOPED_TRACE(nameOf(which));
        Decoder d{};
        d.Zoom = 100;
        double w = 0.3, x = -0.8, y = 0.6, z = 0.9;
        zoom(d, which, w, x, y, z);
        EXPECT_SAME_DOUBLE(w, 0.3);
        EXPECT_NEAR(x, kRoot2 * 0.3, 1e-15);
        EXPECT_NEAR(y, 0.0, 1e-16);
        EXPECT_NEAR(z, 0.0, 1e-16);
    }
}

// The amount is not limited to 100: Zoom 200 gives 180 degrees, whose cosine is exactly -1.
TEST(Zooms, PressBeyondFullZoomNegatesYAndZ) {
    Decoder d{};
    d.Zoom = 200;
    double w = 1, x = 0.5, y = 0.25, z = -0.5;
    d.pressZoom(w, x, y, z);
    EXPECT_SAME_DOUBLE(y, -0.25);
    EXPECT_SAME_DOUBLE(z, 0.5);
}

// Same variable for two components: every formula reads temp2, and the later
// write wins.  Each aliased result must equal the later component's result of
// an unaliased call on the same input values.
TEST(Zooms, AliasedComponentsLaterWriteWins) {
    // first is always the lower index. The operations write in the order W, X, Y, Z, so it is the
    // component called second whose result stays in the shared variable.
    struct Case {
        Zoom which;
        int first, second;  // component indices (W 0 .. Z 3) given the same variable
    };
    const Case cases[] = {
        {Zoom::dominance, 0, 1}, {Zoom::press, 1, 2}, {Zoom::press, 2, 3}, {Zoom::push, 1, 2},
        {Zoom::push, 1, 3},      {Zoom::focus, 0, 1}, {Zoom::focus, 1, 3}, {Zoom::focus, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.which)) + " components " + std::to_string(c.first) + " and " +
                     std::to_string(c.second));
        double plain[4] = {1, 0.5, 0.25, -0.5};
        // The unaliased reference call has to see the same numbers as the aliased one, where both
        // components read a single variable.
        plain[c.second] = plain[c.first];
        Decoder reference{};
        reference.Zoom = 50;
        double expected[4] = {plain[0], plain[1], plain[2], plain[3]};
        zoom(reference, c.which, expected[0], expected[1], expected[2], expected[3]);

        double values[4] = {plain[0], plain[1], plain[2], plain[3]};
        double* slot[4] = {&values[0], &values[1], &values[2], &values[3]};
        // From here two parameters refer to one double. For press with X and Y shared, both start
        // at 0.5 and the variable ends with Y's result, 0.5 * 0.7071 = 0.3536.
        slot[c.second] = slot[c.first];
        Decoder d{};
        d.Zoom = 50;
        zoom(d, c.which, *slot[0], *slot[1], *slot[2], *slot[3]);
        for (int i = 0; i < 4; ++i) {
            // The first component's own result was overwritten by the second, so there is nothing
            // left to compare it with.
            if (i == c.first) continue;
            SCOPED_TRACE("component " + std::to_string(i));
            EXPECT_SAME_DOUBLE(*slot[i], expected[i]);
        }
    }
}

// ---- Stereo decoders and reverb feeds --------------------------

enum class Call { xy, ms, rear, high };

// The decoders overwrite outputL and outputR, whereas the feeds add to what is there. For a feed
// the caller therefore has to prepare both the outputs and Mode.
void call(Decoder& d, Call which, double& w, double& x, double& y, double& z) {
    switch (which) {
        case Call::xy: d.xyDecode(w, x, y, z); break;
        case Call::ms: d.msDecode(w, x, y, z); break;
        case Call::rear: d.rearVerb(w, x, y, z); break;
        case Call::high: d.hiVerb(w, x, y, z); break;
    }
}

TEST(StereoDecoders, SixDecibelsIsTheStatedFactor) {
    // 6 dB is not exactly a factor of 2, and the worked values below depend on the difference.
    EXPECT_SAME_DOUBLE(std::pow(10.0, 6.0 / 20), 1.9952623149688795);
    Decoder d{};
    // The rear feed uses 55 degrees and the high feed 30. Note that the sine of 30 degrees comes
    // out one step below 0.5.
    EXPECT_SAME_DOUBLE(std::cos(d.degRad(55)), 0.5735764363510462);
    EXPECT_SAME_DOUBLE(std::sin(d.degRad(55)), 0.8191520442889918);
    EXPECT_SAME_DOUBLE(std::cos(d.degRad(30)), 0.8660254037844387);
    EXPECT_SAME_DOUBLE(std::sin(d.degRad(30)), 0.49999999999999994);
}

TEST(StereoDecoders, DecoderAndFeedWorkedValues) {
    struct Row {
        const char* name;
        std::vector<Call> calls;
        int mode;
        double rearVerb, hiVerb;
        double left, right;
    };
    // Row one, left: 0.5 * 1.4142 * W = 0.7071 plus 0.5 * (0.7071 * X + 0.7071 * Y) = 0.2652 gives
    // 0.9723. In row two the rear feed adds 1.9953 * 0.3126 = 0.6236, giving 1.5959.
    const Row rows[] = {
        {"xyDecode", {Call::xy}, 0, 0, 0, 0.9722718241315029, 0.7954951288348661},
        {"xyDecode, rearVerb", {Call::xy, Call::rear}, 0, 6, 0, 1.5958976191853305, 1.0105151228388078},
        {"xyDecode, hiVerb", {Call::xy, Call::high}, 0, 0, 6, 1.3704205124030904, 0.9442360277353435},
        {"msDecode", {Call::ms}, 1, 0, 0, 0.8535533905932738, 0.5000000000000001},
        {"msDecode, rearVerb", {Call::ms, Call::rear}, 1, 6, 0, 1.8111330884035604, 0.6403680957105146},
        {"msDecode, hiVerb", {Call::ms, Call::high}, 1, 0, 6, 1.931839966606288, 1.0794709972707945},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Decoder d{};
        d.Width = 45;
        d.Pattern = 0.5;
        // Mode has to match the decoder in the row, because the feeds choose their XY or MS form
        // from it and would otherwise add the wrong signal.
        d.Mode = row.mode;
        d.RearVerb = row.rearVerb;
        d.HiVerb = row.hiVerb;
        double w = 1, x = 0.5, y = 0.25, z = -0.5;
        for (Call c : row.calls) call(d, c, w, x, y, z);
        EXPECT_SAME_DOUBLE(d.outputL, row.left);
        EXPECT_SAME_DOUBLE(d.outputR, row.right);
        // None of them writes a component.
        EXPECT_SAME_DOUBLE(w, 1.0);
        EXPECT_SAME_DOUBLE(x, 0.5);
        EXPECT_SAME_DOUBLE(y, 0.25);
        EXPECT_SAME_DOUBLE(z, -0.5);
    }
}

TEST(StereoDecoders, WidthAndPatternWorkedValues) {
    struct Row {
        Call which;
        double width, pattern, left, right;
    };
    // Width 90 with Pattern 0 should leave only Y, plus and minus 0.25, but X * cos 90 adds 3e-17
    // to both sides, which moves each by one step. In the last row mid is 0.8660 * 1.4142 = 1.2247
    // and side is 0.5 * 0.25 = 0.125.
    const Row rows[] = {
        {Call::xy, 90, 0, 0.25000000000000006, -0.24999999999999997},
        {Call::ms, 90, 0, 0.25000000000000006, -0.24999999999999997},
        {Call::xy, 30, 1, 1.4142135623730951, 1.4142135623730951},
        {Call::ms, 30, 1, 1.3497448713915892, 1.0997448713915892},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.which == Call::xy ? "xyDecode" : "msDecode") + " Width " +
                     brisomel_test::show(row.width) + " Pattern " + brisomel_test::show(row.pattern));
        Decoder d{};
        d.Width = row.width;
        d.Pattern = row.pattern;
        d.Mode = 7;  // the decoders do not read Mode
        double w = 1, x = 0.5, y = 0.25, z = -0.5;
        call(d, row.which, w, x, y, z);
        EXPECT_SAME_DOUBLE(d.outputL, row.left);
        EXPECT_SAME_DOUBLE(d.outputR, row.right);
    }
}

// The sine of 0 removes Y and the cosine is 1, so both decoders reduce to the same mix; for
// Pattern 0.5 it is 0.25 + 0.7071 = 0.9571.
TEST(StereoDecoders, ZeroWidthGivesTheMidSignalOnBothSides) {
    for (Call which : {Call::xy, Call::ms}) {
        for (double pattern : {0.0, 0.25, 0.5, 1.0}) {
            SCOPED_TRACE("pattern " + brisomel_test::show(pattern));
            Decoder d{};
            d.Width = 0;
            d.Pattern = pattern;
            double w = 1, x = 0.5, y = 0.25, z = -0.5;
            call(d, which, w, x, y, z);
            const double mid = (1 - pattern) * 0.5 + pattern * kRoot2 * 1.0;
            EXPECT_NEAR(d.outputL, mid, 1e-15);
            EXPECT_NEAR(d.outputR, mid, 1e-15);
        }
    }
}

// Pattern 1 gives X and Y the weight 0 in xyDecode. In msDecode it affects only the mid part, so
// Width still scales W by its cosine and Y still separates the two sides.
TEST(StereoDecoders, OmniPatternXYIsPressureWhateverTheWidth) {
    for (double width : {0.0, 13.0, 45.0, 90.0, 170.0}) {
        SCOPED_TRACE("width " + brisomel_test::show(width));
        Decoder d{};
        d.Width = width;
        d.Pattern = 1;
        double w = 1, x = 0.5, y = 0.25, z = -0.5;
        d.xyDecode(w, x, y, z);
        EXPECT_SAME_DOUBLE(d.outputL, kRoot2);
        EXPECT_SAME_DOUBLE(d.outputR, kRoot2);
        // Runs on the same Decoder without a reset, which works because a decoder replaces the
        // outputs instead of adding to them.
        d.msDecode(w, x, y, z);
        const double s = std::sin(d.degRad(width)), c = std::cos(d.degRad(width));
        EXPECT_SAME_DOUBLE(d.outputL, c * (0 * x + 1 * w * kRoot2) + s * y);
        EXPECT_SAME_DOUBLE(d.outputR, c * (0 * x + 1 * w * kRoot2) - s * y);
    }
}

// With Y = 0 the two sides are equal. XY gives 0.5 + 0.5 * 0.7071 = 0.8536, while MS scales the
// whole mid signal, 0.7071 * (0.5 + 0.5) = 0.7071.
TEST(StereoDecoders, FrontPlaneWave) {
    Decoder d{};
    d.Width = 45;
    d.Pattern = 0.5;
    double w = kR, x = 1, y = 0, z = 0;
    d.xyDecode(w, x, y, z);
    EXPECT_SAME_DOUBLE(d.outputL, 0.8535533905932737);
    EXPECT_SAME_DOUBLE(d.outputR, 0.8535533905932737);
    d.msDecode(w, x, y, z);
    EXPECT_SAME_DOUBLE(d.outputL, 0.7071067811865476);
    EXPECT_SAME_DOUBLE(d.outputR, 0.7071067811865476);
}

TEST(StereoDecoders, FeedsAddNothingInOtherModes) {
    for (int mode : {2, -1, 100}) {
        for (Call feed : {Call::rear, Call::high}) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            Decoder d{};
            d.Mode = mode;
            d.RearVerb = 6;
            d.HiVerb = 6;
            // Preset to values other than zero, so that both an addition and a reset to zero would
            // show.
            d.outputL = 0.125;
            d.outputR = -3.5;
            double w = 1, x = 0.5, y = 0.25, z = -0.5;
            call(d, feed, w, x, y, z);
            EXPECT_SAME_DOUBLE(d.outputL, 0.125);
            EXPECT_SAME_DOUBLE(d.outputR, -3.5);
        }
    }
}

// A feed called with 0 dB adds its signal at unit gain (the feed formulas
// with the stated constants, gain 1).
TEST(StereoDecoders, FeedAtZeroDecibelsAddsAtUnitGain) {
    // Cosine and sine of the rear feed's 55 degrees, and below them those of the high feed's 30
    // degrees.
    const double ca = 0.5735764363510462, sa = 0.8191520442889918;
    const double cb = 0.8660254037844387, sb = 0.49999999999999994;
    const double w = 1, x = 0.5, y = 0.25, z = -0.5;
    const double l0 = 0.125, r0 = -0.375;
    struct Row {
        const char* name;
        Call feed;
        int mode;
        double left, right;
    };
    // The leading 1 * marks where the gain applies: the whole signal in the XY form, only the Y
    // term in the MS form. Z enters only the high feed's XY form. The grouping follows the
    // operations, because the comparison is exact.
    const Row rows[] = {
        {"rear XY", Call::rear, 0, 1 * ((kR * w + (sa * y - ca * x)) * 0.5) + l0,
         1 * ((kR * w + (-ca * x - sa * y)) * 0.5) + r0},
        {"high XY", Call::high, 0, 1 * ((kR * w + (sb * y + cb * z)) * 0.5) + l0,
         1 * ((kR * w + (cb * z - sb * y)) * 0.5) + r0},
        {"rear MS", Call::rear, 1, 1 * (sa * y) + ca * (0.5 * x + 0.5 * w * kRoot2) + l0,
         ca * (0.5 * x + 0.5 * w * kRoot2) - 1 * (sa * y) + r0},
        {"high MS", Call::high, 1, 1 * (sb * y) + cb * (0.5 * x + 0.5 * w * kRoot2) + l0,
         cb * (0.5 * x + 0.5 * w * kRoot2) - 1 * (sb * y) + r0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Decoder d{};
        d.Mode = row.mode;
        // The feed operations do not treat 0 as off; leaving a feed out at 0 is done by
        // stereoDecoder, which is not called here.
        d.RearVerb = 0;
        d.HiVerb = 0;
        d.outputL = l0;
        d.outputR = r0;
        // The inputs above are const, and the operations take references to non-const doubles, so
        // they get copies.
        double cw = w, cx = x, cy = y, cz = z;
        call(d, row.feed, cw, cx, cy, cz);
        EXPECT_SAME_DOUBLE(d.outputL, row.left);
        EXPECT_SAME_DOUBLE(d.outputR, row.right);
    }
}

}  // namespace

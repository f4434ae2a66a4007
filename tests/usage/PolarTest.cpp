// The polar plot written by `brisomel-host polar`: a picture of the asked
// size whose red (left) and blue (right) curves lie where the core's
// decoders put them, front up and left to the left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <iterator>
#include <ostream>

#include "Decoder.h"
#include "UsageSupport.h"

using namespace usage;

namespace {

// The text in extra goes into the command unquoted, so one string can carry several options with
// their values; only the output path is quoted.
Outcome polar(const fs::path& out, const std::string& extra) {
    return run(std::string(BRISOMEL_HOST_PROGRAM) + " polar " + quote(out) + " " + extra);
}

// The byte above red is ignored. Red must lead both other channels by more than 60, so greys and
// white fail at any brightness: 0xff8080 passes with 255 against 128 and 128, 0xc0c0c0 does not.
// No pixel can pass both this test and bluish, since each wants its own channel ahead of the
// other's.
bool reddish(uint32_t px) {
    const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
    return r > 140 && r > g + 60 && r > b + 60;
}
bool bluish(uint32_t px) {
    const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
    return b > 140 && b > r + 60 && b > g + 40;
}

// Searches a square of 2 * reach + 1 pixels a side around the rounded point, so a reach of 4
// covers 9 by 9. The bounds are tested before the pixel is read; parts of the square off the
// picture are skipped, and a square wholly outside gives false.
bool near(const Picture& p, double x, double y, int reach, bool (*colour)(uint32_t)) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < p.width && py < p.height && colour(p.at(px, py))) return true;
        }
    return false;
}

// The index is the degree plus 180, so +60 degrees is entry 240. Both -180 and 180 are stored,
// which makes 361 entries a side.
struct Curves {
    std::vector<double> left, right;  // by whole degree, -180 .. 180
};

// Sends one plane wave per whole degree through the chosen decoder and keeps the signed outputs;
// the sign is dropped only when Geometry places the point.
Curves fromCore(double width, double pattern, bool ms) {
    Curves c;
    Decoder d{};
    d.Width = width;
    d.Pattern = pattern;
    for (int deg = -180; deg <= 180; ++deg) {
        const double a = d.degRad(deg);
        // A unit wave in the horizontal plane, with W at 1/sqrt(2): 0 degrees gives X = 1 and Y =
        // 0, and +90 degrees, the left, gives X = 0 and Y = 1.
        double W = 1.0 / 1.4142135623730951, X = std::cos(a), Y = std::sin(a), Z = 0.0;
        if (ms)
            d.msDecode(W, X, Y, Z);
        else
            d.xyDecode(W, X, Y, Z);
        c.left.push_back(d.outputL);
        c.right.push_back(d.outputR);
    }
    return c;
}

// The plot's geometry: centre at (size/2, 0.53 size), radius 0.34 size for
// the outer ring, which stands for the largest response rounded up to a
// quarter (at least 1).
struct Geometry {
    double cx, cy, radius, scale;
    void place(int deg, double value, double& x, double& y) const {
        const double a = deg / 180.0 * 3.141592653589793;
        // A negative response is drawn at its own angle by its size, not flipped to the opposite
        // side.
        const double r = radius * std::fabs(value) / scale;
        x = cx - r * std::sin(a);  // left of the listener is left in the picture
        y = cy - r * std::cos(a);  // the front is up
    }
};

// Every sampled point of one curve is drawn in its colour, except where the
// other curve passes close by and may be drawn over it.
void expectCurvesWhereTheCoreSays(const Picture& p, const Curves& c, int size) {
    double biggest = 0.0;
    for (size_t i = 0; i < c.left.size(); ++i) biggest = std::max({biggest, std::fabs(c.left[i]), std::fabs(c.right[i])});
    // A largest response of 1.1 gives 4.4 quarters, rounded up to 5, so the ring stands for 1.25.
    // The 1e-9 keeps a value that rounding error lifts just above a quarter from being pushed to
    // the next one.
    const Geometry g{size * 0.5, size * 0.53, size * 0.34, std::max(1.0, std::ceil(biggest / 0.25 - 1e-9) * 0.25)};
    int checked = 0;
    for (int side = 0; side < 2; ++side) {
        const auto& mine = side == 0 ? c.left : c.right;
        const auto& other = side == 0 ? c.right : c.left;
        for (int deg = -180; deg < 180; deg += 5) {
            double x, y;
            g.place(deg, mine[deg + 180], x, y);
            // At size 720 the radius is 244.8 pixels, so with a scale of 1 this skips responses
            // below about 0.049.
            if (std::hypot(x - g.cx, y - g.cy) < 12) continue;  // the crowded centre
            double closest = 1e9;
            for (int o = -180; o <= 180; ++o) {
                double ox, oy;
                g.place(o, other[o + 180], ox, oy);
                closest = std::min(closest, std::hypot(ox - x, oy - y));
            }
            // The searched square reaches under 7 pixels from the point even at its corners, so a
            // curve 8 or more away cannot hide the expected colour there.
            if (closest < 8) continue;
            ++checked;
            EXPECT_TRUE(near(p, x, y, 4, side == 0 ? reddish : bluish))
                << (side == 0 ? "left" : "right") << " curve at " << deg << " degrees, pixel " << x << "," << y;
        }
    }
    // Each side offers 72 angles, 144 in all. Without this floor the check would pass even if the
    // two skips above left nothing to compare.
    EXPECT_GT(checked, 60) << "enough of both curves stands apart to be checked";
}

}  // namespace

TEST(Polar, WritesAPictureOfTheAskedSize) {
    ScratchDir dir("brisomel-polar");
    const Outcome r = polar(dir / "p.png", "--size 400");
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(readPicture(dir / "p.png", p));
    EXPECT_EQ(p.width, 400);
    EXPECT_EQ(p.height, 400);
    EXPECT_GT(distinctColours(p), 50u) << "curves, grid and antialiased text, not one flat colour";
}

// Scale 1 in the hand-placed geometry holds only while no response exceeds 1. The peak at +60
// degrees then falls near pixel (148, 259) and its mirror point near (572, 259), so swapped
// colours or a mirrored picture fail.
TEST(Polar, XYCurvesLieWhereTheDecoderPutsThem) {
    ScratchDir dir("brisomel-polar");
    const Outcome r = polar(dir / "xy.png", "--width 60 --pattern 0.25 --mode xy --size 720");
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(readPicture(dir / "xy.png", p));
    ASSERT_EQ(p.width, 720);
    expectCurvesWhereTheCoreSays(p, fromCore(60, 0.25, false), 720);

    // The left microphone's lobe is on the picture's left: its peak, at
    // +60 degrees, is red; the mirror point at -60 degrees is not.
    Geometry g{360, 0.53 * 720, 0.34 * 720, 1.0};
    double x, y;
    g.place(60, 1.0, x, y);
    EXPECT_LT(x, 360);
    EXPECT_TRUE(near(p, x, y, 3, reddish));
    EXPECT_FALSE(near(p, x, y, 3, bluish));
    g.place(-60, 1.0, x, y);
    EXPECT_TRUE(near(p, x, y, 3, bluish));
    EXPECT_FALSE(near(p, x, y, 3, reddish));
}

TEST(Polar, MSCurvesLieWhereTheDecoderPutsThem) {
    ScratchDir dir("brisomel-polar");
    const Outcome r = polar(dir / "ms.png", "--width 30 --pattern 0.5 --mode ms --size 720");
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(readPicture(dir / "ms.png", p));
    expectCurvesWhereTheCoreSays(p, fromCore(30, 0.5, true), 720);

    // The same numbers drawn as XY make another picture.
    ASSERT_EQ(polar(dir / "xy.png", "--width 30 --pattern 0.5 --mode xy --size 720").status, 0);
    Picture q;
    ASSERT_TRUE(readPicture(dir / "xy.png", q));
    // The two calls differ only in --mode and the file name, so equal pixels would mean the mode
    // had no effect on the drawing.
    EXPECT_NE(p.pixels, q.pixels);
}

// Each call gets a file name not used before, so the existence checks show that a refusal creates
// nothing.
TEST(Polar, RejectsWhatItCannotUse) {
    ScratchDir dir("brisomel-polar");
    EXPECT_NE(polar(dir / "a.png", "--mode sideways").status, 0);
    EXPECT_NE(polar(dir / "b.png", "--width wide").status, 0);
    EXPECT_NE(polar(dir / "c.png", "--size 10").status, 0);
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "b.png"));
    EXPECT_FALSE(fs::exists(dir / "c.png"));
}

namespace {

// The args are pasted into the command as they stand. For a drawn case they must be pairs of
// option and value, because the test reads them back that way; message is then not used.
struct PolarSetting {
    const char* name;
    const char* args;
    int status;           // 2: refused as a usage error; 0: drawn
    const char* message;  // for a refusal
};
void PrintTo(const PolarSetting& c, std::ostream* os) { *os << c.name; }

class PolarSettings : public ::testing::TestWithParam<PolarSetting> {};

TEST_P(PolarSettings, OutsideTheirRangeAreRefusedAtOnce) {
    const PolarSetting& c = GetParam();
    ScratchDir dir("brisomel-polar");
    std::ofstream(dir / "old.png") << "an old picture";
    const auto start = std::chrono::steady_clock::now();
    // The timeout command ends a run that hangs, and its own exit status of 124 then fails the
    // status check; a slow run that does finish fails the 20 second limit.
    const Outcome r = run("timeout 60 " + std::string(BRISOMEL_HOST_PROGRAM) + " polar " + quote(dir / "old.png") +
                          " " + c.args);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(r.status, c.status) << r.output;
    if (c.status != 0) {
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A refusal must leave the earlier picture byte for byte as it was, so the settings have
        // to be checked before the output is replaced.
        std::ifstream in(dir / "old.png");
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(old, "an old picture");
    } else {
        // At the edges of the range the decoder's curves are drawn as it computes them.
        Picture p;
        ASSERT_TRUE(readPicture(dir / "old.png", p));
        // These stand in for options a case leaves out. The comparison also counts on XY mode and
        // a size of 720 when none is given, so a drawn case with --mode or --size would need both
        // handled here.
        double width = 45, pattern = 0.5;
        std::istringstream words(c.args);
        std::string w, v;
        while (words >> w >> v) {
            if (w == "--width") width = std::stod(v);
            if (w == "--pattern") pattern = std::stod(v);
        }
        expectCurvesWhereTheCoreSays(p, fromCore(width, pattern, false), 720);
    }
    // Holds for refused and drawn cases alike: neither may leave a temporary file beside the
    // picture.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// The name field becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolarSettings,
    ::testing::Values(PolarSetting{"HugePattern", "--pattern 1e300", 2, "--pattern wants a number from 0"},
                      PolarSetting{"LargePattern", "--pattern 1e5", 2, "--pattern wants a number from 0"},
                      PolarSetting{"NegativePattern", "--pattern -0.01", 2, "--pattern wants a number from 0"},
                      PolarSetting{"NanPattern", "--pattern nan", 2, "--pattern wants a number from 0"},
                      PolarSetting{"WidthPastNinety", "--width 90.5", 2, "--width wants a number of degrees from 0 to 90"},
                      PolarSetting{"NegativeWidth", "--width -1", 2, "--width wants a number of degrees from 0 to 90"},
                      PolarSetting{"HugeWidth", "--width 1e300", 2, "--width wants a number of degrees from 0 to 90"},
                      PolarSetting{"HugeSize", "--size 100000", 2, "--size wants a whole number of pixels"},
                      PolarSetting{"FractionalSize", "--size 300.5", 2, "--size wants a whole number of pixels"},
                      PolarSetting{"UnknownScale", "--scale log", 2, "--scale is linear or db"},
                      PolarSetting{"HyperCardioidAtNinety", "--pattern 0.25 --width 90", 0, ""},
                      PolarSetting{"SubCardioidAtNinety", "--pattern 0.75 --width 90", 0, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Opening a FIFO for writing normally waits for a reader, and there is none here, so the timeout
// keeps a missing check from hanging the test. The refusal is status 1, unlike the 2 of a usage
// error.
TEST(PolarOutput, SpecialFilesAreRefusedAndDashIsStandardOutput) {
    ScratchDir dir("brisomel-polar");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const Outcome fifo = run("timeout 30 " + std::string(BRISOMEL_HOST_PROGRAM) + " polar " + quote(dir / "fifo"));
    EXPECT_EQ(fifo.status, 1) << fifo.output;
    EXPECT_NE(fifo.output.find("is a FIFO, not a regular file"), std::string::npos) << fifo.output;

    ASSERT_EQ(polar(dir / "file.png", "--width 30").status, 0);
    // Standard output goes to the file inside the braces, so the message looked for below has to
    // arrive by another stream, and would spoil the PNG if it did not.
    const Outcome dash =
        run("{ " + std::string(BRISOMEL_HOST_PROGRAM) + " polar - --width 30 > " + quote(dir / "dash.png") + "; }");
    ASSERT_EQ(dash.status, 0) << dash.output;
    EXPECT_NE(dash.output.find("polar: wrote standard output"), std::string::npos) << dash.output;
    Picture a, b;
    ASSERT_TRUE(readPicture(dir / "file.png", a));
    ASSERT_TRUE(readPicture(dir / "dash.png", b));
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace

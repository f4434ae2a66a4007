// The demo scene written by `brisomel-host scene`: four channels in the
// decoder's B-format convention, each segment encoded from its direction,
// and a quiet, decorrelated ambience between them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <iterator>
#include <ostream>

#include "UsageSupport.h"

using namespace usage;

namespace {

// In the wxyz format W is stored at 1/sqrt(2) of the pressure, while X, Y and Z are at full gain.
// Multiplying W by this constant recovers the pressure that the other three channels are compared
// with.
const double kSqrt2 = 1.4142135623730951;

// `extra` is appended to the shell line as it stands, so callers quote any path inside it. The
// Outcome serves twice: its status says whether the scene was made, and its output is what
// parseSegments reads the segment bounds from.
Outcome scene(const fs::path& out, const std::string& extra) {
    return run(std::string(BRISOMEL_HOST_PROGRAM) + " scene " + quote(out) + " " + extra);
}

// Largest |a - b| over a segment, against the size of the signal.
struct Fit {
    // `worst` is an absolute error and `peak` is the pressure's peak, not component c's, so the
    // pair stays usable where the expected component is zero.
    double worst = 0.0, peak = 0.0;
};

// Checks that component c equals factor * sqrt(2) * W over the segment.
Fit compareWithPressure(const Sound& s, const Segment& seg, int c, double factor) {
    Fit f;
    for (size_t i = seg.first; i < seg.end; ++i) {
        const double pressure = kSqrt2 * s.at(i, 0);
        f.worst = std::max(f.worst, std::fabs(s.at(i, c) - factor * pressure));
        f.peak = std::max(f.peak, std::fabs(pressure));
    }
    return f;
}

}  // namespace

TEST(Scene, DryToneBurstIsEncodedFromEachDirection) {
    ScratchDir dir("brisomel-scene");
    const fs::path out = dir / "scene.wav";
    // The format fixes the channel order that the indices 1, 2 and 3 below stand for. With the
    // ambience off, the exact comparisons with zero further down can hold.
    const Outcome r = scene(out, "--ambience off --format wxyz");
    ASSERT_EQ(r.status, 0) << r.output;

    Sound s;
    ASSERT_TRUE(readSound(out, s));
    EXPECT_EQ(s.channels, 4);
    EXPECT_EQ(s.rate, 48000);
    // The mask drops the container bits and leaves the sample encoding. Float samples matter here:
    // a 16-bit step is about 3e-5, far coarser than the 1e-6 tolerance used below.
    EXPECT_EQ(s.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);

    const auto segments = parseSegments(r.output);
    ASSERT_EQ(segments.size(), 4u) << r.output;
    const char* order[] = {"front", "left", "right", "back"};
    // Positive azimuths turn to the left: at 90 degrees sin is 1, so Y carries the whole pressure
    // with a plus sign, and at -90 with a minus sign.
    const double azimuths[] = {0, 90, -90, 180};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(segments[k].name, order[k]);
        EXPECT_EQ(segments[k].azimuth, azimuths[k]);
        EXPECT_LT(segments[k].first, segments[k].end);
        // `end` is exclusive, so a last segment may end exactly at the frame count.
        EXPECT_LE(segments[k].end, s.frames());
        if (k > 0) {
            EXPECT_GT(segments[k].first, segments[k - 1].end) << "segments follow each other with a gap";
        }
    }

    // X = cos a * sqrt2 W, Y = sin a * sqrt2 W, Z = 0, to float precision.
    for (const auto& seg : segments) {
        const double a = seg.azimuth / 180.0 * 3.141592653589793;
        const Fit x = compareWithPressure(s, seg, 1, std::cos(a));
        const Fit y = compareWithPressure(s, seg, 2, std::sin(a));
        // A factor of 0 makes `worst` simply the largest |Z|, hence the absolute limit below
        // instead of one scaled by the peak.
        const Fit z = compareWithPressure(s, seg, 3, 0.0);
        // -6 dBFS is 10^(-6/20), about 0.501, which lies just under the upper limit of 0.51.
        EXPECT_GT(x.peak, 0.4) << seg.name << ": the sound is there, near its -6 dBFS peak";
        EXPECT_LT(x.peak, 0.51) << seg.name;
        EXPECT_LT(x.worst, 1e-6 * x.peak) << seg.name << " X";
        EXPECT_LT(y.worst, 1e-6 * y.peak) << seg.name << " Y";
        EXPECT_LT(z.worst, 1e-9) << seg.name << " Z";
    }
    // The front segment in particular: Y vanishes and X equals sqrt2 * W.
    const Segment* front = findSegment(segments, "front");
    ASSERT_NE(front, nullptr);
    // Azimuth 0 is the one direction whose sine is exactly 0 in floating point; at 180 degrees it
    // comes out near 1e-16. That is why Y can be held to exact zero here, while the loop above
    // needs a tolerance.
    double energyY = 0.0, energyX = 0.0;
    for (size_t i = front->first; i < front->end; ++i) {
        energyX += s.at(i, 1) * s.at(i, 1);
        energyY += s.at(i, 2) * s.at(i, 2);
    }
    EXPECT_GT(energyX, 0.0);
    EXPECT_EQ(energyY, 0.0);

    // Without ambience, everything outside the segments is silence.
    size_t next = 0;
    // `next` is the end of the previous segment, starting at frame 0, so the loop covers the
    // lead-in and then each gap. It relies on the segments being in time order, which was checked
    // above.
    double outside = 0.0;
    for (const auto& seg : segments) {
        for (size_t i = next; i < seg.first; ++i)
            for (int c = 0; c < 4; ++c) outside = std::max(outside, std::fabs(double(s.at(i, c))));
        next = seg.end;
    }
    EXPECT_EQ(outside, 0.0);
}

TEST(Scene, AmbienceIsQuietDiffuseAndDecorrelated) {
    ScratchDir dir("brisomel-scene");
    const fs::path out = dir / "scene.wav";
    const Outcome r = scene(out, "--ambience -40 --format wxyz");
    ASSERT_EQ(r.status, 0) << r.output;
    Sound s;
    ASSERT_TRUE(readSound(out, s));
    const auto segments = parseSegments(r.output);
    ASSERT_EQ(segments.size(), 4u);

    // The lead-in before the first segment holds ambience only.
    const size_t first = 0, end = segments[0].first;
    // The checks below are statistical and need a long stretch. For independent white noise, the
    // correlation over 10000 frames scatters by about 1/sqrt(10000) = 0.01, well inside the limit
    // of 0.1.
    ASSERT_GT(end, 10000u);
    const double pressure = std::pow(10.0, -40.0 / 20.0);
    // At -40 dB the pressure is 0.01. W holds it at 1/sqrt(2), about 0.0071. In a diffuse field
    // the squared cosine towards an axis averages 1/3 over the sphere, so X, Y and Z each hold
    // 1/sqrt(3) of it, about 0.0058.
    const double expectedRms[4] = {pressure / kSqrt2, pressure / std::sqrt(3.0), pressure / std::sqrt(3.0),
                                   pressure / std::sqrt(3.0)};
    for (int c = 0; c < 4; ++c) {
        const double rms = std::sqrt(meanSquare(s, c, first, end));
        EXPECT_NEAR(rms, expectedRms[c], 0.15 * expectedRms[c]) << "component " << c;
    }
    // Runs through the six distinct pairs. Dividing the summed product by both RMS values and the
    // frame count gives a correlation coefficient between -1 and 1, so the limit doesn't depend on
    // the level of the ambience.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            double ab = 0.0;
            for (size_t i = first; i < end; ++i) ab += double(s.at(i, a)) * s.at(i, b);
            const double norm = std::sqrt(meanSquare(s, a, first, end) * meanSquare(s, b, first, end)) *
                                static_cast<double>(end - first);
            EXPECT_LT(std::fabs(ab / norm), 0.1) << "components " << a << " and " << b << " are independent";
        }
    }
}

TEST(Scene, GivenSourceIsResampledAndUsedForEveryDirection) {
    ScratchDir dir("brisomel-scene");
    // 0.3 s of a steady 300 Hz tone at 22050 Hz, the rate espeak-ng writes.
    std::vector<float> tone(6615);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.8f * static_cast<float>(std::sin(2 * 3.141592653589793 * 300.0 * double(i) / 22050.0));
    ASSERT_TRUE(writeMono(dir / "tone.wav", tone, 22050));

    const fs::path out = dir / "scene.wav";
    // The source has no "@" direction, so this single file is used for all four default
    // directions. Asking for 44100 Hz forces a change of rate from 22050 Hz.
    const Outcome r = scene(out, "--ambience off --format wxyz --rate 44100 --source " + quote(dir / "tone.wav"));
    ASSERT_EQ(r.status, 0) << r.output;
    Sound s;
    ASSERT_TRUE(readSound(out, s));
    EXPECT_EQ(s.rate, 44100);
    const auto segments = parseSegments(r.output);
    ASSERT_EQ(segments.size(), 4u);
    for (const auto& seg : segments) {
        // 0.3 s at the new rate, give or take the trimmed edges.
        EXPECT_NEAR(double(seg.end - seg.first), 13230.0, 50.0) << seg.name;
        // Peak of sqrt2 W scaled to -6 dBFS; a steady tone's RMS is peak / sqrt2.
        const double rms = std::sqrt(meanSquare(s, 0, seg.first + 2000, seg.end - 2000)) * kSqrt2;
        // The tone goes in with an amplitude of 0.8 and is expected at about 0.5, so this also
        // shows that the scene rescales its source. The 2000 frames left out at each end keep the
        // edges out of the RMS.
        EXPECT_NEAR(rms, 0.5 / kSqrt2, 0.01) << seg.name;
        // The pitch survives the change of rate: count zero crossings of W.
        size_t crossings = 0;
        for (size_t i = seg.first + 2001; i < seg.end - 2000; ++i)
            if ((s.at(i - 1, 0) < 0) != (s.at(i, 0) < 0)) ++crossings;
        // The count spans the same trimmed stretch, about 9230 frames or 0.21 s. A 300 Hz tone
        // crosses zero twice a cycle, so roughly 126 crossings are expected. One crossing more or
        // less shifts the result by about 2.4 Hz, which the tolerance of 5 Hz allows for.
        const double seconds = double(seg.end - seg.first - 4000) / 44100.0;
        EXPECT_NEAR(double(crossings) / seconds / 2.0, 300.0, 5.0) << seg.name;
    }
}

// A source of several channels: a B-format file gives its W alone (mixing
// W with X, Y and Z would sum directions into the sound), any other is mixed
// to one, and the scene says which.  Each scene equals the one made from a
// mono file of what it says it used.
struct ManyChannels {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int channels;
    const char* told;  // the line the scene prints
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const ManyChannels& c, std::ostream* os) { *os << c.name; }

class SceneSourceChannels : public ::testing::TestWithParam<ManyChannels> {};

TEST_P(SceneSourceChannels, AreUsedAsTheSceneSays) {
    const ManyChannels& c = GetParam();
    ScratchDir dir("brisomel-scene");
    const size_t frames = 9600;
    std::vector<float> many(frames * static_cast<size_t>(c.channels)), first(frames);
    // A fixed seed gives the same noise on each run. The multiplication below wraps modulo 2^32,
    // which is well defined for an unsigned type.
    uint32_t seed = 12345;
    for (size_t i = 0; i < frames; ++i) {
        first[i] = 0.6f * static_cast<float>(std::sin(2 * 3.141592653589793 * 440.0 * double(i) / 48000.0));
        for (int k = 0; k < c.channels; ++k) {
            // The top 24 bits, divided by 2^24, fit a float exactly and give a value from 0 up to
            // 1, shifted down by 0.5 for noise around zero. Were any of it mixed into the source,
            // the two scenes would differ.
            seed = seed * 1664525u + 1013904223u;
            // Two channels carry the same sound (their mix is that sound); B-format's others carry noise.
            many[i * static_cast<size_t>(c.channels) + static_cast<size_t>(k)] =
                k == 0 || c.channels == 2 ? first[i] : static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
    }
    brisomel_test::writeSound((dir / "many.wav").string(), c.channels, 48000, many);
    brisomel_test::writeSound((dir / "one.wav").string(), 1, 48000, first);
    // The shell joins the quoted path and the bare "@30" into one argument. Giving a direction
    // also keeps the scene to one segment.
    const Outcome a = scene(dir / "a.wav", "--ambience off --source " + quote(dir / "many.wav") + "@30");
    const Outcome b = scene(dir / "b.wav", "--ambience off --source " + quote(dir / "one.wav") + "@30");
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    // The search starts with the file's path, so the message has to be about this source. `told`
    // may be just the beginning of the line, as it is for nine channels.
    EXPECT_NE(a.output.find("scene: " + (dir / "many.wav").string() + c.told), std::string::npos) << a.output;
    EXPECT_EQ(b.output.find("mixed to one"), std::string::npos) << b.output;
    EXPECT_EQ(b.output.find("read as B-format"), std::string::npos) << b.output;
    Sound x, y;
    ASSERT_TRUE(readSound(dir / "a.wav", x));
    ASSERT_TRUE(readSound(dir / "b.wav", y));
    // Must come before the loop, which uses one index for both files. Inside the loop ASSERT stops
    // at the first differing sample instead of reporting thousands.
    ASSERT_EQ(x.samples.size(), y.samples.size());
    for (size_t i = 0; i < x.samples.size(); ++i) ASSERT_EQ(x.samples[i], y.samples[i]) << "sample " << i;
}

// Four and nine are the channel counts of first- and second-order B-format, (order + 1) squared;
// two is not such a square and is mixed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneSourceChannels,
    ::testing::Values(ManyChannels{"FirstOrderBFormat", 4,
                                   " has 4 channels, read as B-format: its first channel, W (omnidirectional in "
                                   "ambiX and FuMa alike), is the source; the other channels are left out\n"},
                      ManyChannels{"SecondOrderBFormat", 9, " has 9 channels, read as B-format: its first channel, W"},
                      ManyChannels{"Stereo", 2, " has 2 channels, mixed to one for the source\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Scene, RejectsWhatItCannotUse) {
    ScratchDir dir("brisomel-scene");
    EXPECT_NE(scene(dir / "a.wav", "--rate banana").status, 0);
    EXPECT_NE(scene(dir / "b.wav", "--source " + quote(dir / "missing.wav")).status, 0);
    EXPECT_NE(run(std::string(BRISOMEL_HOST_PROGRAM) + " scene").status, 0);
    // A refused scene must not leave even an empty output file behind.
    EXPECT_FALSE(fs::exists(dir / "a.wav"));
    EXPECT_FALSE(fs::exists(dir / "b.wav"));
}

namespace {

// Returns an empty string when the file can't be opened, so a deleted file shows up as a mismatch
// against its expected bytes. The extra parentheses keep the line from being parsed as a function
// declaration.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SceneRefusal {
    const char* name;
    // Arguments after "scene"; OUT is the output, SRC a 0.2 s tone at 22050 Hz, and
    // the other upper-case words files the fixture makes.
    std::vector<std::string> args;
    // In the cases below, 1 goes with a source file that can't be used and 2 with an option value
    // that is malformed or out of range.
    int status;
    const char* message;
};
void PrintTo(const SceneRefusal& c, std::ostream* os) { *os << c.name; }

class SceneRefuses : public ::testing::TestWithParam<SceneRefusal> {};

// A fifth of a second, rounded down: 4410 frames at 22050 Hz, 1599 at 7999 Hz. The phase step per
// sample is fixed, so the pitch follows the rate.
std::vector<float> shortTone(int rate) {
    std::vector<float> t(static_cast<size_t>(rate / 5));
    for (size_t i = 0; i < t.size(); ++i) t[i] = 0.5f * static_cast<float>(std::sin(0.05 * double(i)));
    return t;
}

TEST_P(SceneRefuses, AtOnceLeavingEveryFileAsItWas) {
    const SceneRefusal& c = GetParam();
    ScratchDir dir("brisomel-scene");
    ASSERT_TRUE(writeMono(dir / "src.wav", shortTone(22050), 22050));
    ASSERT_TRUE(writeMono(dir / "one-hertz.wav", std::vector<float>(10, 0.5f), 1));
    ASSERT_TRUE(writeMono(dir / "slow.wav", shortTone(7999), 7999));
    ASSERT_TRUE(writeMono(dir / "fast.wav", std::vector<float>(1000, 0.5f), 800000));
    // Nothing ever writes to this FIFO, so a plain open for reading would block. The program has
    // to look at the file's type first.
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0644), 0);
    // A second name for the same file: comparing paths would not reveal that output and source are
    // one, only the identity of the file does.
    fs::create_hard_link(dir / "src.wav", dir / "same.wav");
    {
        // The source cut short in the middle of its data: 2000 of its 4410 frames are there.
        const std::string whole = bytesOf(dir / "src.wav");
        // Skips the four-byte "data" tag and the four-byte chunk size, landing on the first
        // sample.
        const std::size_t data = whole.find("data") + 8;
        // Mono 16-bit frames take two bytes, so 4001 bytes hold 2000 whole frames and half of the
        // next. The temporary stream closes at the end of the statement, so the file is complete
        // on disk before the host runs.
        std::ofstream(dir / "cut.wav", std::ios::binary) << whole.substr(0, data + 2000 * 2 + 1);
    }
    std::ofstream(dir / "out.wav") << "an old scene";
    // If the host hangs, `timeout` ends it with status 124, which matches no expected status, so
    // the case fails instead of stalling the run.
    std::string line = "timeout 60 " + std::string(BRISOMEL_HOST_PROGRAM) + " scene";
    for (const auto& a : c.args) {
        std::string word = a;
        for (const char* name : {"src", "one-hertz", "slow", "fast", "fifo", "same", "cut", "out"}) {
            std::string upper = name;
            // Turns a file's name into its placeholder, "one-hertz" into "ONE_HERTZ". Only the
            // matching part of the word is replaced, so "SRC@30" becomes the path of src.wav
            // followed by "@30", and lower-case options pass through unchanged.
            for (auto& ch : upper) ch = ch == '-' ? '_' : static_cast<char>(std::toupper(ch));
            const std::size_t at = word.find(upper);
            if (at != std::string::npos) word.replace(at, upper.size(), (dir / (std::string(name) + ".wav")).string());
        }
        line += " " + quote(word);
    }
    const std::string source = bytesOf(dir / "src.wav");
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = run(line);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "refused before any work";
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(bytesOf(dir / "out.wav"), "an old scene");
    EXPECT_EQ(bytesOf(dir / "src.wav"), source);
    // No name containing ".tmp-" may remain in the folder, so a refusal can't leave a partly
    // written scene beside the output.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneRefuses,
    ::testing::Values(
        SceneRefusal{"OneHertzSource", {"OUT", "--source", "ONE_HERTZ"}, 1, "is at 1 Hz; a source must be from 8000 to 768000 Hz"},
        SceneRefusal{"JustBelowEightKilohertz", {"OUT", "--source", "SLOW"}, 1, "is at 7999 Hz"},
        SceneRefusal{"AboveSevenHundredSixtyEightKilohertz", {"OUT", "--source", "FAST"}, 1, "is at 800000 Hz"},
        SceneRefusal{"OutputIsTheSource", {"SRC", "--source", "SRC"}, 1, "would overwrite a source of the scene"},
        SceneRefusal{"OutputIsAHardLinkToTheSource", {"SAME", "--source", "SRC@30"}, 1, "would overwrite a source of the scene"},
        SceneRefusal{"SourceIsAFifo", {"OUT", "--source", "FIFO"}, 1, "is not a regular file"},
        SceneRefusal{"SourceCutShort", {"OUT", "--source", "CUT"}, 1,
                     "ends after 2000 of the 4410 frames its header declares; give --allow-short"},
        SceneRefusal{"RateTooLow", {"OUT", "--rate", "1"}, 2, "--rate wants a whole sample rate from 8000 to 768000 Hz"},
        SceneRefusal{"RateHuge", {"OUT", "--rate", "1e300"}, 2, "--rate wants a whole sample rate"},
        SceneRefusal{"AmbienceAboveFullScale", {"OUT", "--ambience", "1"}, 2, "--ambience wants a level in dBFS from -200 to 0"},
        SceneRefusal{"AmbienceHugelyNegative", {"OUT", "--ambience", "-1e300"}, 2, "--ambience wants a level"},
        SceneRefusal{"ElevationPastTheZenith", {"OUT", "--source", "SRC@0,91"}, 2, "out of range"},
        SceneRefusal{"AzimuthNotANumber", {"OUT", "--source", "SRC@left"}, 2, "bad direction '@left'"},
        SceneRefusal{"UnknownFormat", {"OUT", "--format", "fuma"}, 2, "--format is ambix or wxyz"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct Placed {
    const char* name;
    // The number of entries matters as well as their text: one source without a direction is
    // spread over all four default directions, while two without take the first two of them.
    std::vector<std::string> sources;  // the directions after "@" ("" for none)
    const char* format;
    std::vector<std::pair<double, double>> expected;  // azimuth, elevation of each segment
};
void PrintTo(const Placed& c, std::ostream* os) { *os << c.name; }

class ScenePlaces : public ::testing::TestWithParam<Placed> {};

TEST_P(ScenePlaces, EverySourceAtItsAzimuthAndElevation) {
    const Placed& c = GetParam();
    ScratchDir dir("brisomel-scene");
    ASSERT_TRUE(writeMono(dir / "src.wav", shortTone(22050), 22050));
    std::string args = "--ambience off --format " + std::string(c.format);
    for (const auto& d : c.sources) args += " --source " + quote((dir / "src.wav").string() + (d.empty() ? "" : "@" + d));
    const Outcome r = scene(dir / "out.wav", args);
    ASSERT_EQ(r.status, 0) << r.output;
    Sound s;
    ASSERT_TRUE(readSound(dir / "out.wav", s));
    const auto segments = parseSegments(r.output);
    ASSERT_EQ(segments.size(), c.expected.size()) << r.output;
    const bool ambix = std::string(c.format) == "ambix";
    for (size_t k = 0; k < segments.size(); ++k) {
        // The angles come from the table, not from the printed segments, so the samples are
        // checked independently of what the host reports. For 30,10 the factors are X = 0.853, Y =
        // 0.492 and Z = 0.174. The printed azimuth must match as given: 200 is not folded to -160.
        const double a = c.expected[k].first / 180.0 * 3.141592653589793;
        const double e = c.expected[k].second / 180.0 * 3.141592653589793;
        EXPECT_EQ(segments[k].azimuth, c.expected[k].first);
        // Channel order and W's gain: ambiX W Y Z X with W at full gain; else W X Y Z with W at 1/sqrt2.
        const int x = ambix ? 3 : 1, y = ambix ? 1 : 2, z = ambix ? 2 : 3;
        const double toPressure = ambix ? 1.0 : kSqrt2;
        double worst = 0.0, peak = 0.0;
        for (size_t i = segments[k].first; i < segments[k].end; ++i) {
            const double p = toPressure * s.at(i, 0);
            peak = std::max(peak, std::fabs(p));
            // One maximum serves all three components, so a swapped channel, a wrong sign or a
            // wrong gain in any of them exceeds the limit.
            worst = std::max({worst, std::fabs(s.at(i, x) - std::cos(a) * std::cos(e) * p),
                              std::fabs(s.at(i, y) - std::sin(a) * std::cos(e) * p),
                              std::fabs(s.at(i, z) - std::sin(e) * p)});
        }
        EXPECT_GT(peak, 0.4) << k;
        EXPECT_LT(worst, 2e-6) << "segment " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenePlaces,
    ::testing::Values(Placed{"TwoPlacedWxyz", {"30,10", "-120,-45"}, "wxyz", {{30, 10}, {-120, -45}}},
                      Placed{"ThreePlacedAmbix", {"30,10", "200", "0,90"}, "ambix", {{30, 10}, {200, 0}, {0, 90}}},
                      Placed{"OneUnplacedAmbix", {""}, "ambix", {{0, 0}, {90, 0}, {-90, 0}, {180, 0}}},
                      Placed{"TwoUnplaced", {"", ""}, "wxyz", {{0, 0}, {90, 0}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SceneMemory, StaysFlatForALongSource) {
    ScratchDir dir("brisomel-scene");
    // Five minutes at 48 kHz: 230 MB of scene, three times that if it were held in memory.
    // Written a second at a time, so that this process stays small too (a child's peak
    // memory counts what it shared with its parent before it started the host).
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((dir / "long.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> second(48000);
        // The sample index runs on across the blocks, s0 * 48000 + i, so the tone has no jump in
        // phase at the seconds' boundaries.
        for (size_t s0 = 0; s0 < 300; ++s0) {
            for (size_t i = 0; i < second.size(); ++i)
                second[i] = 0.5f * static_cast<float>(std::sin(0.3 * double(s0 * second.size() + i)));
            ASSERT_EQ(sf_writef_float(file, second.data(), 48000), 48000);
        }
        // Closing completes the WAV header and flushes the data, so it has to happen before the
        // host opens the file.
        sf_close(file);
    }
    const Outcome r = run(std::string(BRISOMEL_HOST_PROGRAM) +
                          " scene " + quote(dir / "out.wav") + " --source " + quote(dir / "long.wav") + "@45");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto segments = parseSegments(r.output);
    // The direction "@45" is what keeps this to a single segment; without it the five minutes
    // would be repeated for each default direction.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(double(segments[0].end - segments[0].first), 48000.0 * 300, 2000.0);
    struct rusage usage {};
    // For children, Linux reports the peak of the largest one that has ended and been waited for,
    // not a sum. The mark can't be reset, so children started by earlier tests in this process
    // count too and must also stay under the limit. The limit of 150 MiB lies below the 230 MB of
    // the finished scene.
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 150 * 1024) << "peak resident memory of the scene, KiB";
}

}  // namespace

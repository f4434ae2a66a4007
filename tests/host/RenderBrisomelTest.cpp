// brisomel-host render with our own plug-in: the rendered file must hold
// exactly the samples of the core's chain for the same settings, for every
// input encoding, block size and output format, with bounded memory.
#include "Decoder.h"
#include "HostTestSupport.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace hosttest;
using brisomel_test::kOneOverRoot2;
using brisomel_test::ReferenceModel;

namespace {

constexpr int kRate = 48000;

std::string brisomel() { return bundleDir() + "/Brisomel.vst"; }

// The chain applied frame by frame to a 4-channel W X Y Z buffer, with the
// settings the model's stored values map to.
std::vector<float> expectedStereo(ReferenceModel model, const std::vector<float>& wxyz) {
    const std::size_t frames = wxyz.size() / 4;
    std::vector<std::vector<float>> in(4, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < 4; ++c) in[c][i] = wxyz[i * 4 + c];
    const float* channels[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    std::vector<float> left(frames), right(frames);
    model.render(channels, left.data(), right.data(), static_cast<int32_t>(frames));
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = left[i];
        out[i * 2 + 1] = right[i];
    }
    return out;
}

double tone(std::size_t i) { return 0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate); }

// Compares two interleaved stereo buffers sample for sample, bit for bit.
::testing::AssertionResult sameSamples(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "length " << got.size() << " != " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i / 2 << " channel " << i % 2 << ": " << got[i] << " != " << want[i];
    return ::testing::AssertionSuccess();
}

struct SettingsCase {
    const char* name;
    std::vector<std::pair<std::string, float>> sets;  // key as given to --set, value
    std::vector<std::pair<int, float>> expected;      // the stored values that result
};

// gtest prints the case by its name.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class RenderMatchesChain : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(RenderMatchesChain, SampleForSample) {
    const SettingsCase& c = GetParam();
    ScratchDir dir;
    // 4801 frames in blocks of 256: the last call is a short one.
    const std::vector<float> in = encodeSource(60.0, 20.0, 4801, tone);
    writeSound(dir.path("in.wav"), 4, kRate, in);
    std::vector<std::string> args{"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--block", "256"};
    ReferenceModel s;
    for (const auto& [key, value] : c.sets) {
        char text[64];
        std::snprintf(text, sizeof text, "%s=%.9g", key.c_str(), static_cast<double>(value));
        args.push_back("--set");
        args.push_back(text);
    }
    for (const auto& [index, value] : c.expected) s.set(index, value);
    const RunResult r = runHost(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, kRate);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_TRUE(sameSamples(out.samples, expectedStereo(s, in)));
    // The rendered signal is not trivially silent.
    float peak = 0.0f;
    for (float v : out.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RenderMatchesChain,
    ::testing::Values(SettingsCase{"Defaults", {}, {}},
                      SettingsCase{"WidthByName", {{"Width", 0.8f}}, {{1, 0.8f}}},
                      SettingsCase{"RotateByIndex", {{"3", 0.25f}}, {{3, 0.25f}}},
                      SettingsCase{"MsModeByIndexThenPatternByName", {{"0", 1.0f}, {"Pattern", 0.2f}}, {{0, 1.0f}, {2, 0.2f}}},
                      SettingsCase{"ZoomPush", {{"Zoom", 0.8f}, {"Zoom Method", 0.6f}}, {{6, 0.8f}, {7, 0.6f}}},
                      SettingsCase{"TiltTumbleFeeds",
                                   {{"Tilt", 0.4f}, {"5", 0.7f}, {"RearVerb", 0.5f}, {"HiVerb", 0.25f}},
                                   {{4, 0.4f}, {5, 0.7f}, {8, 0.5f}, {9, 0.25f}}},
                      // Parameter 0 answers to the name it has at the moment: "XY" at first.
                      SettingsCase{"ModeByItsCurrentName", {{"XY", 1.0f}}, {{0, 1.0f}}},
                      // ... and to the one it takes when set: "MS".
                      SettingsCase{"ModeByTheNameItTakesWhenSet", {{"MS", 1.0f}}, {{0, 1.0f}}},
                      SettingsCase{"ModeByEitherNameInLowerCase", {{"ms", 0.75f}, {"xy", 1.0f}}, {{0, 1.0f}}},
                      SettingsCase{"NamesWithoutRegardToCase",
                                   {{"width", 0.8f}, {"ZOOM METHOD", 0.6f}, {"rearverb", 0.5f}, {"zoom", 0.7f}},
                                   {{1, 0.8f}, {7, 0.6f}, {8, 0.5f}, {6, 0.7f}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenderBrisomel, SourceOnTheLeftIsLouderLeftByTheDecodersRatio) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(90.0, 0.0, 2048, tone);
    writeSound(dir.path("left.wav"), 4, kRate, in);
    const RunResult r = runHost({"render", brisomel(), dir.path("left.wav"), dir.path("out.wav"), "--format", "wxyz"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    ASSERT_EQ(out.frames(), 2048u);
    // The ratio of a unit source at the left through a fresh decoder.
    Decoder d = ReferenceModel().decoder();
    double W = kOneOverRoot2, X = 0.0, Y = 1.0, Z = 0.0;
    d.stereoDecoder(W, X, Y, Z);
    const double wantRatio = d.outputL / d.outputR;
    ASSERT_GT(wantRatio, 1.0);
    double sumL = 0, sumR = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        sumL += std::fabs(static_cast<double>(out.at(i, 0)));
        sumR += std::fabs(static_cast<double>(out.at(i, 1)));
    }
    EXPECT_GT(sumL, sumR);
    EXPECT_NEAR(sumL / sumR, wantRatio, 1e-5 * wantRatio);
}

// A plain 4-channel file is ambiX: a hard-left source leads on the left by
// the decoder's 15.3 dB at the default settings, and the host says what it assumed.
struct AmbixCase {
    const char* name;
    std::vector<std::string> extra;
    const char* formatLine;
    bool decodedAsLeft;
};
void PrintTo(const AmbixCase& c, std::ostream* os) { *os << c.name; }

class RenderAmbix : public ::testing::TestWithParam<AmbixCase> {};

TEST_P(RenderAmbix, LeftSourceLeadsByTheDecodersRatio) {
    const AmbixCase& c = GetParam();
    ScratchDir dir;
    constexpr std::size_t kFrames = 4800;
    std::vector<float> ambix(kFrames * 4, 0.0f);
    for (std::size_t i = 0; i < kFrames; ++i) {
        ambix[i * 4 + 0] = static_cast<float>(tone(i));  // W, full gain (SN3D)
        ambix[i * 4 + 1] = static_cast<float>(tone(i));  // Y: all of the source is on the left
    }
    writeSound(dir.path("left.wav"), 4, kRate, ambix);
    std::vector<std::string> args{"render", brisomel(), dir.path("left.wav"), dir.path("out.wav")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = runHost(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("format: ") + c.formatLine + "\n"), std::string::npos) << r.out;
    const Sound out = readSound(dir.path("out.wav"));
    double left = 0, right = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        left += static_cast<double>(out.at(i, 0)) * out.at(i, 0);
        right += static_cast<double>(out.at(i, 1)) * out.at(i, 1);
    }
    const double lead = 10.0 * std::log10(left / right);
    // The default XY pair: (cos45 cos a + sin45 sin a) / 2 + 1/2 over the mirror, at a = 90 degrees.
    const double want = 20.0 * std::log10((0.5 * std::sqrt(0.5) + 0.5) / (0.5 - 0.5 * std::sqrt(0.5)));
    ASSERT_NEAR(want, 15.31, 0.01);
    if (c.decodedAsLeft)
        EXPECT_NEAR(lead, want, 0.01);
    else
        EXPECT_LT(std::fabs(lead), 3.0) << "read as W X Y Z the source is no longer on the left";
}

// Every line ends in what the VST 2.4 build takes, so that a user who feeds
// it an ambiX file as it is (--raw, --format wxyz) is told.
#define TAKES_WXYZ \
    "; the plug-in takes W X Y Z with W at 1/sqrt2 (VST 2.4 cannot say otherwise; decoders of this format take it)"

INSTANTIATE_TEST_SUITE_P(
    Formats, RenderAmbix,
    ::testing::Values(
        AmbixCase{"NoFormat", {},
                  "ambix (ACN W Y Z X, SN3D), assumed for a plain 4-channel file (--format wxyz for W X Y Z); "
                  "converted to W X Y Z with W at 1/sqrt2 for the plug-in" TAKES_WXYZ,
                  true},
        AmbixCase{"FormatAmbix", {"--format", "ambix"},
                  "ambix (ACN W Y Z X, SN3D), as --format ambix says; converted to W X Y Z with W at 1/sqrt2 for the "
                  "plug-in" TAKES_WXYZ,
                  true},
        AmbixCase{"FormatWxyz", {"--format", "wxyz"},
                  "wxyz (W X Y Z, W at 1/sqrt2), as --format wxyz says; passed to the plug-in unconverted" TAKES_WXYZ,
                  false},
        AmbixCase{"Raw", {"--raw"},
                  "raw, the file's channels as they are (--raw); passed to the plug-in unconverted" TAKES_WXYZ, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The same source written as plain W X Y Z, as ambiX and as a FuMa .amb.
TEST(RenderBrisomel, AmbixAndFumaEncodingsRenderLikeThePlainFile) {
    ScratchDir dir;
    const std::size_t frames = 3000;
    const double az = -35.0, el = 10.0;
    const std::vector<float> plain = encodeSource(az, el, frames, tone);
    std::vector<float> ambix(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = tone(i), a = az * M_PI / 180, e = el * M_PI / 180;
        ambix[i * 4 + 0] = static_cast<float>(s);                          // W at full gain (SN3D)
        ambix[i * 4 + 1] = static_cast<float>(std::sin(a) * std::cos(e) * s);  // Y
        ambix[i * 4 + 2] = static_cast<float>(std::sin(e) * s);               // Z
        ambix[i * 4 + 3] = static_cast<float>(std::cos(a) * std::cos(e) * s);  // X
    }
    writeSound(dir.path("plain.wav"), 4, kRate, plain);
    writeSound(dir.path("ambix.wav"), 4, kRate, ambix);
    writeSound(dir.path("fuma.amb"), 4, kRate, plain, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true);

    const RunResult p =
        runHost({"render", brisomel(), dir.path("plain.wav"), dir.path("plain-out.wav"), "--format", "wxyz"});
    // A plain 4-channel file is ambiX unless told otherwise.
    const RunResult a = runHost({"render", brisomel(), dir.path("ambix.wav"), dir.path("ambix-out.wav")});
    const RunResult f = runHost({"render", brisomel(), dir.path("fuma.amb"), dir.path("fuma-out.wav")});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_NE(p.out.find("input: wxyz"), std::string::npos) << p.out;
    EXPECT_NE(a.out.find("input: ambix"), std::string::npos) << a.out;
    EXPECT_NE(f.out.find("input: fuma"), std::string::npos) << f.out;  // found by its B-format sub-type
    EXPECT_NE(f.out.find("format: fuma (W X Y Z, W at 1/sqrt2), from the file's B-format tag; passed to the plug-in "
                         "unconverted"),
              std::string::npos)
        << f.out;

    const Sound po = readSound(dir.path("plain-out.wav"));
    const Sound ao = readSound(dir.path("ambix-out.wav"));
    const Sound fo = readSound(dir.path("fuma-out.wav"));
    EXPECT_TRUE(sameSamples(po.samples, expectedStereo(ReferenceModel{}, plain)));
    // FuMa carries W at 1/sqrt2 already: the very same samples.
    EXPECT_TRUE(sameSamples(fo.samples, po.samples));
    // ambiX's W is scaled on the way in, which may round one float step differently.
    ASSERT_EQ(ao.samples.size(), po.samples.size());
    for (std::size_t i = 0; i < po.samples.size(); ++i) ASSERT_NEAR(ao.samples[i], po.samples[i], 2e-7) << i;

    // The ambiX file taken as W X Y Z sounds different.
    const RunResult wrong =
        runHost({"render", brisomel(), dir.path("ambix.wav"), dir.path("wrong.wav"), "--format", "wxyz"});
    ASSERT_EQ(wrong.status, 0) << wrong.err;
    const Sound wo = readSound(dir.path("wrong.wav"));
    double diff = 0;
    for (std::size_t i = 0; i < po.samples.size(); ++i) diff = std::max(diff, std::fabs(double(wo.samples[i]) - po.samples[i]));
    EXPECT_GT(diff, 0.05);
}

TEST(RenderBrisomel, BlockSizeAndWarmupDoNotChangeTheOutput) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(130.0, -30.0, 5000, tone);
    writeSound(dir.path("in.wav"), 4, kRate, in);
    const std::vector<float> want = expectedStereo(ReferenceModel{}, in);
    for (const char* block : {"1", "64", "1000", "4096", "65536"}) {
        for (const char* warmup : {"0", "3"}) {
            const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--block",
                                         block, "--warmup", warmup});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(std::string("block ") + block + ", warm-up " + warmup), std::string::npos) << r.out;
            EXPECT_TRUE(sameSamples(readSound(dir.path("out.wav")).samples, want)) << "block " << block;
        }
    }
}

TEST(RenderBrisomel, RateOptionIsWrittenToTheOutput) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(0.0, 0.0, 1000, tone);
    writeSound(dir.path("in.wav"), 4, 44100, in);
    RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("a.wav"), "--format", "wxyz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readSound(dir.path("a.wav")).rate, 44100);
    r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("b.wav"), "--format", "wxyz", "--rate", "96000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound b = readSound(dir.path("b.wav"));
    EXPECT_EQ(b.rate, 96000);
    EXPECT_EQ(b.frames(), 1000u);
}

TEST(RenderBrisomel, OutputsOptionWritesThatManyChannels) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(45.0, 0.0, 700, tone);
    writeSound(dir.path("in.wav"), 4, kRate, in);
    for (int n : {1, 2, 6}) {
        const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--outputs",
                                     std::to_string(n)});
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound out = readSound(dir.path("out.wav"));
        ASSERT_EQ(out.channels, n);
        ASSERT_EQ(out.frames(), 700u);
        // The first channel is always the left decode.
        const std::vector<float> want = expectedStereo(ReferenceModel{}, in);
        for (std::size_t i = 0; i < out.frames(); ++i) ASSERT_EQ(out.at(i, 0), want[i * 2]) << i;
    }
}

struct BitsCase {
    const char* bits;
    int subtype;
    double step;  // one quantisation step
};

// gtest prints the case by its name.
void PrintTo(const BitsCase& c, std::ostream* os) { *os << c.bits; }

class RenderBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(RenderBits, IntegerOutputIsTheFloatRenderQuantisedAndClippingIsCounted) {
    const BitsCase& c = GetParam();
    ScratchDir dir;
    // A loud source: the decode goes well past full scale for part of each cycle.
    const std::vector<float> in =
        encodeSource(10.0, 0.0, 4000, [](std::size_t i) { return 4.0 * tone(i); });
    writeSound(dir.path("in.wav"), 4, kRate, in);
    const std::vector<float> want = expectedStereo(ReferenceModel{}, in);
    long clipped = 0;
    double peak = 0;
    for (float v : want) {
        clipped += std::fabs(v) > 1.0f;
        peak = std::max(peak, std::fabs(double(v)));
    }
    ASSERT_GT(clipped, 0);
    const RunResult r =
        runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--bits", c.bits});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(dir.path("out.wav"));
    EXPECT_EQ(out.format, SF_FORMAT_WAV | c.subtype);
    char peakLine[64];
    std::snprintf(peakLine, sizeof peakLine, "peak: %.2f dBFS", 20 * std::log10(peak));
    EXPECT_NE(r.out.find(peakLine), std::string::npos) << r.out;
    if (c.subtype == SF_FORMAT_FLOAT) {
        EXPECT_TRUE(sameSamples(out.samples, want));
        EXPECT_EQ(r.err.find("clipped"), std::string::npos) << r.err;
        return;
    }
    const std::string warning = "WARNING: " + std::to_string(clipped) + " samples clipped";
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double expected = std::max(-1.0, std::min(1.0, double(want[i])));
        ASSERT_NEAR(out.samples[i], expected, c.step) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderBits,
                         ::testing::Values(BitsCase{"16", SF_FORMAT_PCM_16, 1.0 / 32768},
                                           BitsCase{"24", SF_FORMAT_PCM_24, 1.0 / 8388608},
                                           BitsCase{"float", SF_FORMAT_FLOAT, 0.0}),
                         [](const auto& testInfo) { return std::string("Bits") + testInfo.param.bits; });

TEST(RenderBrisomel, QuietIntegerRenderHasNoClippingWarning) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(10.0, 0.0, 2000, tone);
    writeSound(dir.path("in.wav"), 4, kRate, in);
    const RunResult r = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--bits", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("clipped"), std::string::npos) << r.err;
    // No terminal: no progress bar either.
    EXPECT_EQ(r.err.find("render: ["), std::string::npos) << r.err;
}

TEST(RenderBrisomel, ShowsProgressOnATerminal) {
    ScratchDir dir;
    const std::vector<float> in = encodeSource(10.0, 0.0, 48000, tone);
    writeSound(dir.path("in.wav"), 4, kRate, in);
    const RunResult r = runHostOnTerminal({"render", brisomel(), dir.path("in.wav"), dir.path("out.wav"), "--format", "wxyz", "--block", "480"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("render: [####################] 100%"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("render: [##########          ]  50%"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("peak: "), std::string::npos) << r.out;
    EXPECT_EQ(readSound(dir.path("out.wav")).frames(), 48000u);
}

// Minutes of audio stream through a few blocks of memory.  The input is
// written in pieces too, so the test itself stays small.
TEST(RenderBrisomel, LongFileRendersWithBoundedMemory) {
    ScratchDir dir;
    const std::string inPath = dir.path("long.wav");
    const std::size_t frames = static_cast<std::size_t>(kRate) * 60 * 4;  // four minutes
    const std::vector<float> unit = encodeSource(75.0, 5.0, 1, [](std::size_t) { return 1.0; });
    {
        SF_INFO info{};
        info.channels = 4;
        info.samplerate = kRate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(inPath.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // One buffer reused: the child's peak memory, as wait4 reports it,
        // includes what this process had resident when it forked.
        const std::size_t piece = 48000;
        std::vector<float> chunk(piece * 4);
        for (std::size_t start = 0; start < frames; start += piece) {
            for (std::size_t i = 0; i < piece; ++i)
                for (int c = 0; c < 4; ++c)
                    chunk[i * 4 + c] = static_cast<float>(double(unit[c]) * tone(start + i));
            ASSERT_EQ(sf_writef_float(f, chunk.data(), static_cast<sf_count_t>(piece)), static_cast<sf_count_t>(piece));
        }
        sf_close(f);
    }
    struct stat st {};
    ASSERT_EQ(stat(inPath.c_str(), &st), 0);
    const long inputKiB = static_cast<long>(st.st_size / 1024);
    ASSERT_GT(inputKiB, 170 * 1024);  // 184 MB

    // A render of one second first: what the program and the plug-in need whatever the length
    // (sanitizer builds need far more of it than the 37 MB below).
    writeSound(dir.path("short.wav"), 4, kRate, encodeSource(75.0, 5.0, static_cast<std::size_t>(kRate), tone));
    const RunResult base = runHost({"render", brisomel(), dir.path("short.wav"), dir.path("short-out.wav"), "--format", "wxyz"});
    ASSERT_EQ(base.status, 0) << base.err;
    const RunResult r = runHost({"render", brisomel(), inPath, dir.path("out.wav"), "--format", "wxyz"}, 600);
    ASSERT_EQ(r.status, 0) << r.err;
    RecordProperty("peak_resident_kib", static_cast<int>(r.maxRssKiB));
    RecordProperty("short_render_peak_resident_kib", static_cast<int>(base.maxRssKiB));
    RecordProperty("input_kib", static_cast<int>(inputKiB));
    EXPECT_LT(r.maxRssKiB - base.maxRssKiB, inputKiB / 20)
        << "peak resident " << r.maxRssKiB << " KiB for a " << inputKiB << " KiB input, " << base.maxRssKiB
        << " KiB for one second";
    EXPECT_LT(r.maxRssKiB, inputKiB / 2);
    // The whole length came out, and its last second matches the chain.
    SF_INFO info{};
    SNDFILE* out = sf_open(dir.path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(frames));
    ASSERT_EQ(sf_seek(out, static_cast<sf_count_t>(frames - kRate), SEEK_SET), static_cast<sf_count_t>(frames - kRate));
    std::vector<float> tail(static_cast<std::size_t>(kRate) * 2);
    ASSERT_EQ(sf_readf_float(out, tail.data(), kRate), kRate);
    sf_close(out);
    std::vector<float> lastSecond(static_cast<std::size_t>(kRate) * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRate); ++i)
        for (int c = 0; c < 4; ++c)
            lastSecond[i * 4 + c] = static_cast<float>(double(unit[c]) * tone(frames - kRate + i));
    EXPECT_TRUE(sameSamples(tail, expectedStereo(ReferenceModel{}, lastSecond)));
}

}  // namespace

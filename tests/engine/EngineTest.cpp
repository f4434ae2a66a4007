// The engine every format wraps: its output against the core's chain, the
// ambiX input convention, and when a setting applies.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "DecoderEngine.h"
#include "ExactFloat.h"
#include "Parameters.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

using namespace brisomel;
using brisomel_test::bitsOf;
using brisomel_test::Convention;
using brisomel_test::decoderWithSettings;
using brisomel_test::kOneOverRoot2;
using brisomel_test::referenceFrame;

namespace {

using brisomel_test::NamedSettings;

// Settings go in by index order through setSetting, which ignores values it refuses, so a bad
// entry would leave the engine's former value in place. The array must hold at least kNumParams
// values.
void apply(DecoderEngine& engine, const NamedSettings& s) {
    for (int32_t i = 0; i < kNumParams; ++i) engine.setSetting(i, s.values[i]);
}

using Block = brisomel_test::NoiseBlock;

class EngineAgainstChain : public ::testing::TestWithParam<NamedSettings> {};

// FuMa input goes to the chain as it is; ambiX input (W Y Z X, W at full
// gain) goes as (W x 1/sqrt2 in double, X, Y, Z).
TEST_P(EngineAgainstChain, EveryFrameIsTheChainsOwn) {
    const NamedSettings& s = GetParam();
    // Each convention gets a new engine and, further down, a new reference, so nothing carries
    // over from one pass to the other.
    for (const InputConvention convention : {InputConvention::Fuma, InputConvention::Ambix}) {
        const int frames = 1000;
        Block in(frames, 7);
        DecoderEngine engine(convention);
        apply(engine, s);
        std::vector<float> left(frames), right(frames);
        // Odd block sizes, so every run length meets every kernel.
        int done = 0;
        // The sizes add up to exactly 1000: blocks start at frames 0, 1, 3, 6, 70, 200 and 500. A
        // changed list must still reach the frame count, or the check after the loop stops the
        // test.
        for (int size : {1, 2, 3, 64, 130, 300, 500}) {
            if (done >= frames) break;
            const int n = std::min(size, frames - done);
            const float* const* base = in.pointers();
            // Inputs and outputs move on by the same offset, so output frame i belongs to input
            // frame i however the run was cut up.
            const float* at[4] = {base[0] + done, base[1] + done, base[2] + done, base[3] + done};
            engine.process(at, left.data() + done, right.data() + done, n);
            done += n;
        }
        // Without this, frames that were never processed would be compared as the zeros the
        // vectors were filled with.
        ASSERT_EQ(done, frames);

        Decoder reference = decoderWithSettings(s.values);
        const Convention reading = convention == InputConvention::Ambix ? Convention::Ambix : Convention::Wxyz;
        // The reference is fed one frame at a time, in order, through a single decoder. Whatever
        // it keeps between frames therefore builds up across the whole run, and the engine has to
        // match that across its block edges too.
        for (int i = 0; i < frames; ++i) {
            float l = 0.0f, r = 0.0f;
            referenceFrame(reference, reading, in.pointers(), static_cast<std::size_t>(i), l, r);
            // Bits are compared instead of values because 0.0f equals -0.0f under ==, while a NaN
            // never equals itself.
            ASSERT_EQ(bitsOf(left[i]), bitsOf(l))
                << s.what << (convention == InputConvention::Ambix ? " ambiX" : " FuMa") << " frame " << i;
            ASSERT_EQ(bitsOf(right[i]), bitsOf(r)) << s.what << " frame " << i;
        }
    }
}

// The lambda supplies the suffix of each test's name. GoogleTest needs these to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, EngineAgainstChain, ::testing::ValuesIn(brisomel_test::stagedSettings()),
                         [](const auto& testInfo) { return brisomel_test::caseName(testInfo.param); });

// A plane wave from azimuth 90 degrees, written both ways, decodes alike.
TEST(Engine, ASourceAtTheLeftDecodesAlikeInBothConventions) {
    // A const int with a constant initialiser is a constant expression, which lets it size the
    // plain arrays below.
    const int frames = 256;
    std::vector<float> mono(frames);
    // At 0.05 radians a frame, one cycle takes about 126 frames, so the block holds roughly two
    // cycles with a peak near 0.5.
    for (int i = 0; i < frames; ++i) mono[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    const double a = 90.0 / 180.0 * 3.141592653589793;
    std::vector<float> fuma[4], ambix[4];
    for (int i = 0; i < frames; ++i) {
        const double s = mono[i];
        // FuMa carries W at 1/sqrt2: a sample of 0.5 is stored as about 0.354 here and as 0.5 in
        // the ambiX copy.
        fuma[0].push_back(static_cast<float>(s * kOneOverRoot2));
        // The cosine of this angle is about 6e-17 in double, not zero, so X holds a tiny residue
        // and Y holds practically the whole signal.
        fuma[1].push_back(static_cast<float>(s * std::cos(a)));
        fuma[2].push_back(static_cast<float>(s * std::sin(a)));
        fuma[3].push_back(0.0f);
        ambix[0].push_back(static_cast<float>(s));  // W
        ambix[1].push_back(static_cast<float>(s * std::sin(a)));  // Y
        ambix[2].push_back(0.0f);  // Z
        ambix[3].push_back(static_cast<float>(s * std::cos(a)));  // X
    }
    for (const NamedSettings& settings : brisomel_test::stagedSettings()) {
        float outL[2][frames], outR[2][frames];
        // Index 0 is the FuMa run and index 1 the ambiX run, in both output arrays.
        for (int way = 0; way < 2; ++way) {
            DecoderEngine engine(way == 0 ? InputConvention::Fuma : InputConvention::Ambix);
            apply(engine, settings);
            std::vector<float>* c = way == 0 ? fuma : ambix;
            const float* in[4] = {c[0].data(), c[1].data(), c[2].data(), c[3].data()};
            engine.process(in, outL[way], outR[way], frames);
        }
        double peak = 0.0;
        for (int i = 0; i < frames; ++i) peak = std::max(peak, static_cast<double>(std::fabs(outL[0][i])));
        // Two silent outputs would agree perfectly, so the signal has to be audible before the
        // comparison means anything.
        ASSERT_GT(peak, 0.01) << settings.what;
        for (int i = 0; i < frames; ++i) {
            // The two runs need not match bit for bit: W is rounded to float after scaling in one,
            // and scaled from the full-gain float in the other. The tolerance is 1e-6 up to a peak
            // of 1 and grows with the peak beyond that, so a peak of 3 allows 3e-6.
            EXPECT_NEAR(outL[1][i], outL[0][i], 1e-6 * std::max(1.0, peak)) << settings.what << " frame " << i;
            EXPECT_NEAR(outR[1][i], outR[0][i], 1e-6 * std::max(1.0, peak)) << settings.what << " frame " << i;
        }
    }
    // And the left output leads by the default pair's ratio.
    DecoderEngine engine(InputConvention::Ambix);
    float l[frames], r[frames];
    const float* in[4] = {ambix[0].data(), ambix[1].data(), ambix[2].data(), ambix[3].data()};
    // No setting is applied first, so this measures the engine's defaults.
    engine.process(in, l, r, frames);
    double el = 0, er = 0;
    for (int i = 0; i < frames; ++i) el += double(l[i]) * l[i], er += double(r[i]) * r[i];
    // This is an energy ratio in decibels. Cardioids aimed 45 degrees to either side give the same
    // figure: gains of 0.5 + 0.5 cos 45 = 0.854 and 0.5 + 0.5 cos 135 = 0.146 have a ratio of
    // 5.83, which is 15.31 dB.
    EXPECT_NEAR(10.0 * std::log10(el / er), 15.31, 0.01);
}

// A change made between two calls applies from the first frame of the next.
TEST(Engine, ASettingChangedBetweenCallsAppliesFromTheNextCallsFirstFrame) {
    Block in(128, 3);
    DecoderEngine engine(InputConvention::Fuma);
    std::vector<float> left(128), right(128);
    const float* const* p = in.pointers();
    engine.process(p, left.data(), right.data(), 64);
    engine.setSetting(kRotate, 90.0);
    const float* second[4] = {p[0] + 64, p[1] + 64, p[2] + 64, p[3] + 64};
    engine.process(second, left.data() + 64, right.data() + 64, 64);

    // The engine ran its first call on defaults, so the first staged entry has to equal those
    // defaults for frames 0 to 63 to match.
    Decoder reference = decoderWithSettings(brisomel_test::stagedSettings()[0].values);
    for (int i = 0; i < 128; ++i) {
        // The change lands whole just before frame 64 is computed, so an engine that glided
        // towards the new angle would fail here.
        if (i == 64) reference.Rotate = 90.0;
        float l = 0.0f, r = 0.0f;
        referenceFrame(reference, Convention::Wxyz, p, static_cast<std::size_t>(i), l, r);
        ASSERT_EQ(bitsOf(left[i]), bitsOf(l)) << "frame " << i;
    }
}

TEST(Engine, ChoicesOutsideTheirListAndOtherIndicesAreIgnored) {
    DecoderEngine engine(InputConvention::Ambix);
    // A valid choice is stored first, so that an ignored write can be told from one that resets
    // the setting.
    engine.setSetting(kZoomMethod, 2.0);
    // These cover one past the last choice, one below the first, a value between two choices, and
    // NaN.
    for (double bad : {4.0, -1.0, 1.5, std::nan("")}) engine.setSetting(kZoomMethod, bad);
    EXPECT_EQ(engine.setting(kZoomMethod), 2.0);
    engine.setSetting(kInputConvention, 1.0);
    EXPECT_EQ(engine.inputConvention(), InputConvention::Fuma);
    // A fraction is refused here, not rounded, unlike settingFromPlain, which takes the nearest
    // choice.
    engine.setSetting(kInputConvention, 0.5);
    EXPECT_EQ(engine.inputConvention(), InputConvention::Fuma);
    engine.setSetting(-1, 1.0);
    // The count is itself the first index past the end, so together with -1 both edges are tried.
    // Reading an index outside the range gives 0.0.
    engine.setSetting(kNumEngineParams, 1.0);
    EXPECT_EQ(engine.setting(-1), 0.0);
    // A continuous NaN is stored, as the VST 2.4 mapping stores it.
    engine.setSetting(kWidth, std::nan(""));
    EXPECT_TRUE(std::isnan(engine.setting(kWidth)));
}

TEST(Engine, NothingIsWrittenForNoFramesOrMissingChannels) {
    DecoderEngine engine(InputConvention::Fuma);
    // The sevens mark untouched memory; a decoder that cleared its output to silence would be
    // caught as well.
    float left[4] = {7, 7, 7, 7}, right[4] = {7, 7, 7, 7};
    Block in(4, 1);
    engine.process(in.pointers(), left, right, 0);
    engine.process(in.pointers(), left, right, -3);
    // A single null channel among four is enough for the whole call to write nothing, even though
    // the other three are valid.
    const float* missing[4] = {in.channels[0].data(), nullptr, in.channels[2].data(), in.channels[3].data()};
    engine.process(missing, left, right, 4);
    engine.process(nullptr, left, right, 4);
    for (float v : left) EXPECT_EQ(v, 7.0f);
    for (float v : right) EXPECT_EQ(v, 7.0f);
}

}  // namespace

namespace {

// A whole set of settings (a loaded state) waits until it is applied, and
// then applies once, as a whole; until then the engine answers with the set
// it is about to take, and the audio is still the old settings'.
TEST(EngineStagedSettings, ASetAppliesOnceAndWhole) {
    DecoderEngine engine(InputConvention::Ambix);
    const Block in(256, 3);
    std::vector<float> before(256), beforeR(256), left(256), right(256);
    engine.process(in.pointers(), before.data(), beforeR.data(), 256);

    StateSettings first = {1, 30, 0.25, -70, 12, -5, 40, 2, 6, 3, 1};
    StateSettings second = {0, 80, 0.9, 100, -30, 20, -60, 1, 18, 9, 0};
    EXPECT_FALSE(engine.hasStagedSettings());
    engine.stageSettings(first);
    engine.stageSettings(second);  // a later set replaces one still waiting
    EXPECT_TRUE(engine.hasStagedSettings());
    for (int32_t i = 0; i < kNumEngineParams; ++i) EXPECT_EQ(engine.setting(i), second[i]) << i;
    engine.process(in.pointers(), left.data(), right.data(), 256);
    EXPECT_EQ(left, before) << "a block without applying keeps the settings it had";

    EXPECT_TRUE(engine.applyStagedSettings());
    EXPECT_FALSE(engine.hasStagedSettings());
    EXPECT_FALSE(engine.applyStagedSettings()) << "once";
    for (int32_t i = 0; i < kNumEngineParams; ++i) EXPECT_EQ(engine.setting(i), second[i]) << i;
    engine.process(in.pointers(), left.data(), right.data(), 256);
    double decoderSettings[10];
    std::copy(second, second + 10, decoderSettings);
    Decoder reference = decoderWithSettings(decoderSettings);
    for (int i = 0; i < 256; ++i) {
        float l = 0, r = 0;
        referenceFrame(reference, Convention::Ambix, in.pointers(), static_cast<std::size_t>(i), l, r);
        ASSERT_EQ(bitsOf(left[static_cast<std::size_t>(i)]), bitsOf(l)) << "frame " << i;
        ASSERT_EQ(bitsOf(right[static_cast<std::size_t>(i)]), bitsOf(r)) << "frame " << i;
    }
    // A setting set after the set applied is kept.
    engine.setSetting(kRotate, 45);
    EXPECT_EQ(engine.setting(kRotate), 45);
}

}  // namespace

namespace {

// A bypass that no block has heard yet applies without a fade: set before
// the first block, or with a whole set of settings (a loaded state) while
// blocks run.  A switch heard while processing fades over bypassFadeFrames().
TEST(EngineBypass, AppliesAtOnceWhenNoBlockHeardItAndFadesWhenOneDid) {
    const int frames = 600;
    Block in(frames, 11);
    const double settings[kNumParams] = {1, 70, 0.2, 100, 10, -20, 30, 1, 3, 0};
    Decoder decode = decoderWithSettings(settings);
    Decoder neutral{};
    {
        const double defaults[kNumParams] = {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0};
        neutral = decoderWithSettings(defaults);
    }
    auto expectBlock = [&](const std::vector<float>& left, Decoder& d, int from, const char* what) {
        for (int i = from; i < frames; ++i) {
            float l = 0, r = 0;
            referenceFrame(d, Convention::Ambix, in.pointers(), static_cast<std::size_t>(i), l, r);
            ASSERT_EQ(bitsOf(left[i]), bitsOf(l)) << what << ", frame " << i;
        }
    };
    std::vector<float> left(frames), right(frames);

    DecoderEngine before(InputConvention::Ambix);
    for (int32_t i = 0; i < kNumParams; ++i) before.setSetting(i, settings[i]);
    before.setSetting(kBypass, 1);
    before.process(in.pointers(), left.data(), right.data(), frames);
    expectBlock(left, neutral, 0, "bypassed before the first block");

    DecoderEngine loaded(InputConvention::Ambix);
    for (int32_t i = 0; i < kNumParams; ++i) loaded.setSetting(i, settings[i]);
    loaded.process(in.pointers(), left.data(), right.data(), frames);
    expectBlock(left, decode, 0, "not bypassed");
    StateSettings state;
    for (int32_t i = 0; i < kNumEngineParams; ++i) state[i] = loaded.setting(i);
    state[kBypass] = 1;
    loaded.stageSettings(state);
    ASSERT_TRUE(loaded.applyStagedSettings());
    loaded.process(in.pointers(), left.data(), right.data(), frames);
    expectBlock(left, neutral, 0, "bypassed by a loaded state");

    // Heard: the next block fades, and is the neutral decode once it has.
    loaded.setSetting(kBypass, 0);
    loaded.process(in.pointers(), left.data(), right.data(), frames);
    const int fade = loaded.bypassFadeFrames();
    ASSERT_EQ(fade, 480) << "10 ms at 48 kHz until told a rate";
    float l = 0, r = 0;
    referenceFrame(decode, Convention::Ambix, in.pointers(), static_cast<std::size_t>(fade / 2), l, r);
    EXPECT_NE(bitsOf(left[fade / 2]), bitsOf(l)) << "half-way through the fade";
    expectBlock(left, decode, fade, "faded back");

    loaded.setSampleRate(96000);
    EXPECT_EQ(loaded.bypassFadeFrames(), 960);
}

}  // namespace

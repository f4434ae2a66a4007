// The block processor against the reference chain: for random settings, odd
// values included, and settings that change from one frame to the next, every
// float it writes has the bits of (float) Decoder::stereoDecoder's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ChainCases.h"
#include "StereoChain.h"

using brisomel::InputScaling;
using brisomel::KernelInstructions;
using brisomel::StereoChain;
using brisomel_test::bitsOf;
using brisomel_test::sameSample;
using namespace chaincases;

namespace {

struct Outputs {
    explicit Outputs(int frames) : left(frames), right(frames) {}
    std::vector<float> left;
    std::vector<float> right;
};

// Compares frame by frame, bit for bit (any NaN matching any NaN: which NaN
// an operation on two NaN operands returns is the operand order's choice, and
// the compiler may swap the operands of a product or sum); reports the first
// frame that differs.
::testing::AssertionResult sameFrames(const Outputs& expected, const Outputs& actual, int begin, int end,
                                      const std::string& context) {
    for (int i = begin; i < end; ++i) {
        if (!sameSample(expected.left[i], actual.left[i]) || !sameSample(expected.right[i], actual.right[i])) {
            char text[256];
            std::snprintf(text, sizeof text, "frame %d: expected %a %a (0x%08x 0x%08x), got %a %a (0x%08x 0x%08x)",
                          i, static_cast<double>(expected.left[i]), static_cast<double>(expected.right[i]),
                          bitsOf(expected.left[i]), bitsOf(expected.right[i]),
                          static_cast<double>(actual.left[i]), static_cast<double>(actual.right[i]),
                          bitsOf(actual.left[i]), bitsOf(actual.right[i]));
            return ::testing::AssertionFailure() << text << "\n  settings: " << context;
        }
    }
    return ::testing::AssertionSuccess();
}

const char* nameOf(KernelInstructions set) { return set == KernelInstructions::Avx2 ? "Avx2" : "Baseline"; }
const char* nameOf(InputScaling scaling) { return scaling == InputScaling::AmbixW ? "AmbixW" : "Unscaled"; }

#define SKIP_UNLESS_SUPPORTED(set)                                                   \
    if (!StereoChain::supports(set)) GTEST_SKIP() << nameOf(set) << " not on this processor"

int runLength(Generator& g) {
    static const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 256, 257, 300};
    if (g.chance(70)) return lengths[g.below(sizeof lengths / sizeof lengths[0])];
    return 1 + g.below(600);
}

class RandomRuns : public ::testing::TestWithParam<std::tuple<uint64_t, KernelInstructions, InputScaling>> {};

// Runs of frames, each with settings changed at random (sometimes not at
// all, sometimes back to settings seen earlier, so the cached coefficients
// are both reused and replaced).
TEST_P(RandomRuns, EveryFrameMatchesTheReferenceChain) {
    const KernelInstructions set = std::get<1>(GetParam());
    const InputScaling scaling = std::get<2>(GetParam());
    const Convention convention = scaling == InputScaling::AmbixW ? Convention::Ambix : Convention::Wxyz;
    SKIP_UNLESS_SUPPORTED(set);
    Generator g(std::get<0>(GetParam()));
    const int frames = 6000;
    Block block(frames);
    block.fill(g);

    Decoder settings = g.chance(50) ? brisomel_test::ReferenceModel().decoder() : g.settings();
    std::vector<Decoder> earlier;
    Decoder reference{};
    StereoChain chain(set);
    chain.setInputScaling(scaling);
    Outputs expected(frames);
    Outputs actual(frames);

    for (int begin = 0; begin < frames;) {
        const int end = std::min(frames, begin + runLength(g));
        if (!earlier.empty() && g.chance(15)) {
            settings = earlier[g.below(static_cast<int>(earlier.size()))];
        } else if (g.chance(85)) {
            g.change(settings);
        }
        earlier.push_back(settings);

        copySettings(settings, reference);
        for (int i = begin; i < end; ++i)
            referenceFrame(reference, convention, block.pointers(convention), i, expected.left[i], expected.right[i]);

        chain.refresh(settings);
        chain.process(block.pointers(), actual.left.data(), actual.right.data(), begin, end);
        ASSERT_TRUE(sameFrames(expected, actual, begin, end, describe(settings)));
        begin = end;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRuns,
                         ::testing::Combine(::testing::Range<uint64_t>(1, 41),
                                            ::testing::Values(KernelInstructions::Baseline, KernelInstructions::Avx2),
                                            ::testing::Values(InputScaling::None, InputScaling::AmbixW)),
                         [](const auto& param) {
                             return std::string(nameOf(std::get<1>(param.param))) + "_" +
                                    nameOf(std::get<2>(param.param)) + "_seed" +
                                    std::to_string(std::get<0>(param.param));
                         });

class EachInstructionSet : public ::testing::TestWithParam<KernelInstructions> {
protected:
    void SetUp() override { SKIP_UNLESS_SUPPORTED(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, EachInstructionSet,
                         ::testing::Values(KernelInstructions::Baseline, KernelInstructions::Avx2),
                         [](const auto& param) { return std::string(nameOf(param.param)); });

// The same, once with W as it comes and once with W at full gain.
class EachKernelAndScaling : public ::testing::TestWithParam<std::tuple<KernelInstructions, InputScaling>> {
protected:
    void SetUp() override { SKIP_UNLESS_SUPPORTED(set()); }
    KernelInstructions set() const { return std::get<0>(GetParam()); }
    InputScaling scaling() const { return std::get<1>(GetParam()); }
    // How the reference reads the block: an ambiX view of it where the chain scales W.
    Convention convention() const { return scaling() == InputScaling::AmbixW ? Convention::Ambix : Convention::Wxyz; }
    StereoChain makeChain() const {
        StereoChain chain(set());
        chain.setInputScaling(scaling());
        return chain;
    }
};

INSTANTIATE_TEST_SUITE_P(Kernels, EachKernelAndScaling,
                         ::testing::Combine(::testing::Values(KernelInstructions::Baseline, KernelInstructions::Avx2),
                                            ::testing::Values(InputScaling::None, InputScaling::AmbixW)),
                         [](const auto& param) {
                             return std::string(nameOf(std::get<0>(param.param))) + "_" +
                                    nameOf(std::get<1>(param.param));
                         });

// The kernels scale the XY feeds in a halved form that rounds a subnormal
// feed sum differently from the chain.  A tumble of 1e-306 degrees moves X
// into Z at some 1e-308 of its size, so with W and Y silent the high feed's
// sum is subnormal; with an omni pattern the decoder adds exactly 0 before
// it, so the feed's product is the output's double as it is.  Such settings
// run frame by frame in the chain's form: the kept doubles match the chain's
// bit for bit too (the floats, far below their smallest value, cannot tell).
// Ordinary settings run the kernels, exactly.
TEST_P(EachKernelAndScaling, AFeedSumThatCanBeSubnormalKeepsTheChainsBits) {
    struct Case {
        const char* what;
        double tumble;
        bool oneByOne;
    };
    const Case cases[] = {{"tumble 1e-306 degrees", 1e-306, true}, {"tumble 30 degrees", 30.0, false}};
    for (const Case& c : cases) {
        Decoder settings = brisomel_test::ReferenceModel().decoder();
        settings.Mode = 0;
        settings.Pattern = 1.0;
        settings.Rotate = 0.0;
        settings.Tilt = 0.0;
        settings.Tumble = c.tumble;
        settings.Zoom = 0.0;
        settings.RearVerb = 0.0;
        settings.HiVerb = 7.0;
        StereoChain chain = makeChain();
        chain.refresh(settings);
        EXPECT_EQ(chain.framesOneByOne(), c.oneByOne) << c.what;

        Generator g(7);
        constexpr int kRun = 8;
        Block block(kRun);
        int nonzero = 0;
        for (int trial = 0; trial < 64; ++trial) {
            const float x = static_cast<float>(g.below(1000000) + 1) * 1e-7f;
            for (int i = 0; i < kRun; ++i) {
                block.channels[0][i] = 0.0f;
                block.channels[1][i] = x;
                block.channels[2][i] = 0.0f;
                block.channels[3][i] = 0.0f;
            }
            Decoder reference{};
            copySettings(settings, reference);
            Outputs expected(kRun), actual(kRun);
            for (int i = 0; i < kRun; ++i)
                referenceFrame(reference, convention(), block.pointers(convention()), i, expected.left[i],
                               expected.right[i]);
            chain.process(block.pointers(), actual.left.data(), actual.right.data(), 0, kRun);
            ASSERT_TRUE(sameFrames(expected, actual, 0, kRun, c.what));
            EXPECT_EQ(bitsOf(chain.outputL), bitsOf(reference.outputL)) << c.what << ", X " << x;
            EXPECT_EQ(bitsOf(chain.outputR), bitsOf(reference.outputR)) << c.what << ", X " << x;
            nonzero += reference.outputL != 0.0;
        }
        // The fixture reaches what it is for: feed products that are not 0.
        EXPECT_EQ(nonzero, 64) << c.what;
    }
}

// A chain asked for a set runs it when the processor has it.
TEST_P(EachInstructionSet, ChainRunsTheSetAskedFor) {
    StereoChain chain(GetParam());
    EXPECT_EQ(chain.instructions(), GetParam());
}

// Every combination of the seven stages, each switched on by a random
// setting and off by +0.0, -0.0 or (zoom, decoder) a selector outside its set;
// XY also at a pattern of exactly 0.5, which the kernels take in a form of its own.
TEST_P(EachKernelAndScaling, EveryCombinationMatchesTheReferenceChain) {
    Generator g(2024);
    const int frames = 700;
    const int runEnds[] = {1, 4, 67, 200, 513, frames};
    Block block(frames);
    for (int turns = 0; turns < 8; ++turns) {
        for (int zoom = -3; zoom < 4; ++zoom) {       // -3 Zoom 0, -2 Zoom -0.0, -1 method 7, 0..3 methods
            for (int mode = 0; mode < 4; ++mode) {    // 2: no decoder, 3: XY at a cardioid pattern
                for (int feeds = 0; feeds < 4; ++feeds) {
                    block.fill(g);
                    Decoder s = g.settings();
                    auto onOrOff = [&](bool on) {
                        if (on) return g.chance(90) ? g.rawDouble() + 0.5 : g.rawDouble();
                        return g.chance(50) ? 0.0 : -0.0;
                    };
                    s.Rotate = onOrOff(turns & 1);
                    s.Tilt = onOrOff(turns & 2);
                    s.Tumble = onOrOff(turns & 4);
                    if (s.Rotate == 0.0 && (turns & 1)) s.Rotate = 30.0;
                    if (s.Tilt == 0.0 && (turns & 2)) s.Tilt = -75.0;
                    if (s.Tumble == 0.0 && (turns & 4)) s.Tumble = 12.5;
                    s.Zoom = zoom == -3 ? 0.0 : zoom == -2 ? -0.0 : 200.0 * g.normalised() - 99.0;
                    if (zoom >= -1 && s.Zoom == 0.0) s.Zoom = 37.0;
                    s.ZoomMethod = zoom < 0 ? (zoom == -1 ? 7 : g.rawInt(4)) : zoom;
                    s.Mode = mode == 2 ? (g.chance(50) ? 2 : -1) : mode == 3 ? 0 : mode;
                    if (mode == 3) s.Pattern = 0.5;
                    s.RearVerb = onOrOff(feeds & 1);
                    s.HiVerb = onOrOff(feeds & 2);
                    if (s.RearVerb == 0.0 && (feeds & 1)) s.RearVerb = 6.0;
                    if (s.HiVerb == 0.0 && (feeds & 2)) s.HiVerb = 0.01;

                    // A decoded run first, so that a chain without a decoder
                    // has outputs of its own to repeat.
                    Decoder before = brisomel_test::ReferenceModel().decoder();
                    Decoder reference{};
                    StereoChain chain = makeChain();
                    Outputs expected(frames);
                    Outputs actual(frames);
                    int begin = 0;
                    for (int end : runEnds) {
                        const Decoder& now = begin == 0 ? before : s;
                        copySettings(now, reference);
                        for (int i = begin; i < end; ++i)
                            referenceFrame(reference, convention(), block.pointers(convention()), i,
                                           expected.left[i], expected.right[i]);
                        chain.refresh(now);
                        chain.process(block.pointers(), actual.left.data(), actual.right.data(), begin, end);
                        ASSERT_TRUE(sameFrames(expected, actual, begin, end, describe(now)));
                        // The kept doubles too: a float output hides most
                        // roundings of its double, the kept frame none.
                        ASSERT_PRED_FORMAT2(brisomel_test::sameDouble, chain.outputL, reference.outputL)
                            << describe(now);
                        ASSERT_PRED_FORMAT2(brisomel_test::sameDouble, chain.outputR, reference.outputR)
                            << describe(now);
                        begin = end;
                    }
                }
            }
        }
    }
}

// With no decoder selected, every frame repeats the stereo frame of the last
// decoded one, feeds or not, until a decoder is selected again.
TEST_P(EachInstructionSet, ModeOutsideItsSetRepeatsTheLastDecodedFrame) {
    const KernelInstructions set = GetParam();
    Generator g(77);
    const int frames = 300;
    Block block(frames);
    block.fill(g);
    Decoder s = brisomel_test::ReferenceModel().decoder();
    s.Rotate = 20.0;
    s.RearVerb = 3.0;
    StereoChain chain(set);
    Outputs out(frames);
    chain.refresh(s);
    chain.process(block.pointers(), out.left.data(), out.right.data(), 0, 100);
    const float lastLeft = out.left[99];
    const float lastRight = out.right[99];
    s.Mode = 5;
    s.HiVerb = 12.0;
    chain.refresh(s);
    chain.process(block.pointers(), out.left.data(), out.right.data(), 100, 200);
    for (int i = 100; i < 200; ++i) {
        ASSERT_EQ(bitsOf(out.left[i]), bitsOf(lastLeft)) << "frame " << i;
        ASSERT_EQ(bitsOf(out.right[i]), bitsOf(lastRight)) << "frame " << i;
    }
    s.Mode = 1;
    chain.refresh(s);
    chain.process(block.pointers(), out.left.data(), out.right.data(), 200, 300);
    Decoder reference{};
    copySettings(s, reference);
    float l, r;
    referenceFrame(reference, Convention::Wxyz, block.pointers(), 250, l, r);
    EXPECT_EQ(bitsOf(out.left[250]), bitsOf(l));
    EXPECT_EQ(bitsOf(out.right[250]), bitsOf(r));
    EXPECT_NE(bitsOf(out.left[250]), bitsOf(lastLeft));
}

// The same block processed in place (outputs 0 and 1 are inputs 0 and 1)
// gives what separate buffers give.
TEST_P(EachKernelAndScaling, InPlaceBuffersGiveTheSameFrames) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Generator g(seed * 7919);
        const int frames = 1000;
        Block block(frames);
        block.fill(g);
        const Decoder s = g.settings();
        StereoChain separate = makeChain();
        StereoChain inPlace = makeChain();
        separate.refresh(s);
        inPlace.refresh(s);
        Outputs expected(frames);
        separate.process(block.pointers(), expected.left.data(), expected.right.data(), 0, frames);
        Outputs actual(frames);
        Block shared = block;
        float* channels[4] = {shared.channels[0].data(), shared.channels[1].data(), shared.channels[2].data(),
                              shared.channels[3].data()};
        const float* const* in = channels;
        inPlace.process(in, channels[0], channels[1], 0, frames);
        actual.left = shared.channels[0];
        actual.right = shared.channels[1];
        ASSERT_TRUE(sameFrames(expected, actual, 0, frames, describe(s)));
    }
}

// One frame in double precision against the chain's doubles.
TEST_P(EachKernelAndScaling, OneFrameGivesTheChainsDoubles) {
    Generator g(5);
    StereoChain chain = makeChain();
    Decoder reference{};
    for (int n = 0; n < 20000; ++n) {
        Decoder s = g.settings();
        copySettings(s, reference);
        chain.refresh(s);
        double W = g.sample(), X = g.sample(), Y = g.sample(), Z = g.sample();
        const double w = W, x = X, y = Y, z = Z;
        if (convention() == Convention::Ambix) W = W * brisomel_test::kOneOverRoot2;
        reference.stereoDecoder(W, X, Y, Z);
        chain.processFrame(w, x, y, z);
        ASSERT_PRED_FORMAT2(brisomel_test::sameDouble, chain.outputL, reference.outputL) << describe(s);
        ASSERT_PRED_FORMAT2(brisomel_test::sameDouble, chain.outputR, reference.outputR) << describe(s);
    }
}

// ---- When settings apply: processBlock's reads of the version ----------------

// The bound the README states: a change made while a block runs applies at
// the latest this many frames after it is made.
constexpr int kStatedBound = 256;

// Settings of one version after another, each a change of the one before;
// Mode stays on a decoder, so every frame's output is its own settings'.
struct VersionHistory {
    explicit VersionHistory(Generator& g) { settings.push_back(withDecoder(g.settings())); }
    uint32_t next(Generator& g) {
        Decoder d = settings.back();
        g.change(d);
        settings.push_back(withDecoder(d));
        return static_cast<uint32_t>(settings.size() - 1);
    }
    static Decoder withDecoder(Decoder d) {
        if (d.Mode != 0 && d.Mode != 1) d.Mode = 0;
        return d;
    }
    // The reference output of frame i under version v.
    void reference(uint32_t v, const Block& block, int i, float& l, float& r) const {
        Decoder d{};
        copySettings(settings[v], d);
        referenceFrame(d, Convention::Wxyz, block.pointers(), i, l, r);
    }
    std::vector<Decoder> settings;
};

const int kBlockSizes[] = {1, 3, 64, 255, 256, 257, 512, 700, 1024, 1500};

// Settings changed between two calls apply from the first frame of the next
// call, at every block size; each version is loaded once.
TEST_P(EachInstructionSet, ChangesBetweenCallsApplyFromTheFirstFrameOfTheNextCall) {
    Generator g(4242);
    const int frames = 20000;
    Block block(frames);
    block.fill(g);
    VersionHistory history(g);
    StereoChain chain(GetParam());
    Outputs expected(frames);
    Outputs actual(frames);
    uint32_t current = 0;
    int reloads = 0;
    int readsOutside = 0;
    int callsWithoutFirstRead = 0;
    for (int base = 0, b = 0; base < frames; ++b) {
        if (b > 0 && g.chance(60)) current = history.next(g);
        const int n = std::min(frames - base, g.chance(70) ? kBlockSizes[g.below(10)] : 1 + g.below(2000));
        for (int i = base; i < base + n; ++i) history.reference(current, block, i, expected.left[i], expected.right[i]);
        const float* in[4];
        for (int c = 0; c < 4; ++c) in[c] = block.channels[c].data() + base;
        bool readFirst = false;
        chain.processBlock(
            in, actual.left.data() + base, actual.right.data() + base, n,
            [&](int i) {
                if (i < 0 || i >= n) ++readsOutside;
                if (i == 0) readFirst = true;
                return current;
            },
            [&]() -> const Decoder& {
                ++reloads;
                return history.settings[current];
            });
        if (!readFirst) ++callsWithoutFirstRead;
        ASSERT_TRUE(sameFrames(expected, actual, base, base + n, "block " + std::to_string(b) + " of " +
                                                                     std::to_string(n) + " frames"));
        base += n;
    }
    EXPECT_EQ(readsOutside, 0);
    EXPECT_EQ(callsWithoutFirstRead, 0);
    EXPECT_EQ(reloads, static_cast<int>(history.settings.size()));
}

// Settings changed while a call runs: `version(i)` answers with the version
// of the moment frame i is reached, which moves on at random frames.  Every
// frame must run with a version that was current no more than the bound
// before it (and never one from its future), and versions never go back.
class ChangesDuringACall : public ::testing::TestWithParam<std::tuple<int, KernelInstructions>> {};

TEST_P(ChangesDuringACall, ApplyWithinTheBound) {
    const int changeEvery = std::get<0>(GetParam());  // 0: at random frames
    const KernelInstructions set = std::get<1>(GetParam());
    SKIP_UNLESS_SUPPORTED(set);
    Generator g(1000 + static_cast<uint64_t>(changeEvery));
    const int frames = 12000;
    Block block(frames);
    block.fill(g);
    VersionHistory history(g);
    std::vector<uint32_t> versionAt(frames);
    uint32_t version = 0;
    for (int i = 0; i < frames; ++i) {
        const bool change = changeEvery > 0 ? i % changeEvery == 0 : g.chance(2);
        if (change && i > 0) version = history.next(g);
        versionAt[i] = version;
    }

    StereoChain chain(set);
    Outputs actual(frames);
    int base = 0;
    std::vector<int> blockStart(frames);
    for (int b = 0; base < frames; ++b) {
        const int n = std::min(frames - base, kBlockSizes[b % 10] * (b % 3 == 0 ? 3 : 1));
        const float* in[4];
        for (int c = 0; c < 4; ++c) in[c] = block.channels[c].data() + base;
        uint32_t lastRead = 0;
        chain.processBlock(
            in, actual.left.data() + base, actual.right.data() + base, n,
            [&](int i) { return lastRead = versionAt[base + std::min(std::max(i, 0), n - 1)]; },
            [&]() -> const Decoder& { return history.settings[lastRead]; });
        for (int i = base; i < base + n; ++i) blockStart[i] = base;
        base += n;
    }

    // For each frame, the earliest version it may run with: the one current
    // kStatedBound - 1 frames before it, or at its block's start (a change
    // between calls applies at once).
    uint32_t applied = 0;
    int lagging = 0;
    for (int i = 0; i < frames; ++i) {
        const uint32_t earliest = versionAt[std::max(blockStart[i], i - (kStatedBound - 1))];
        bool found = false;
        for (uint32_t v = std::max(earliest, applied); v <= versionAt[i] && !found; ++v) {
            float l, r;
            history.reference(v, block, i, l, r);
            if (sameSample(l, actual.left[i]) && sameSample(r, actual.right[i])) {
                applied = v;
                found = true;
            }
        }
        if (!found) {
            ++lagging;
            ADD_FAILURE() << "frame " << i << " (block from " << blockStart[i] << ") runs with none of versions "
                          << std::max(earliest, applied) << ".." << versionAt[i];
            if (lagging > 5) break;
        }
    }
    EXPECT_EQ(lagging, 0);
}

INSTANTIATE_TEST_SUITE_P(ChangeEvery, ChangesDuringACall,
                         ::testing::Combine(::testing::Values(0, 1, 2, 63, 255, 256, 257, 1000, 50000),
                                            ::testing::Values(KernelInstructions::Baseline, KernelInstructions::Avx2)),
                         [](const auto& param) {
                             return std::string(nameOf(std::get<1>(param.param))) + "_every" +
                                    std::to_string(std::get<0>(param.param));
                         });

}  // namespace

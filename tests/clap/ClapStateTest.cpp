// The CLAP build's state: saved and loaded through streams that move a few
// bytes at a time, the round trip heard bit for bit, and every damaged or
// foreign blob refused with the settings left as they were.
#include <cmath>
#include <string>

#include "ClapTestSupport.h"

using namespace clap_test;

namespace {

// Sets parameters through queued events, saves them to a blob, loads that blob into another
// instance and compares the values read back, and in one test the sound as well. The refusal test
// starts from a valid blob, damages a copy in one way per table row and expects the target to keep
// every setting it had. Arrays of values are indexed by parameter id, and setAll and valuesOf
// translate ids to the plug-in's own indices.
const double kSet[kParamCount] = {1, 30, 0.25, -70, 12, -5, 40, 2, 6, 3, 1};

// Returns void because ASSERT_TRUE needs that. A failed flush leaves only this helper, and the
// calling test goes on, already marked as failed.
void setAll(claphost::ClapPlugin& plugin, const double* values) {
    for (uint32_t id = 0; id < kParamCount; ++id) plugin.queueValue(plugin.indexOf(id), values[id]);
    ASSERT_TRUE(plugin.flush());
}

std::vector<double> valuesOf(claphost::ClapPlugin& plugin) {
    std::vector<double> out;
    for (uint32_t id = 0; id < kParamCount; ++id) {
        // NaN equals nothing, itself included, so a value call that fails to write makes the later
        // vector comparison fail too.
        double v = std::nan("");
        EXPECT_TRUE(plugin.value(plugin.indexOf(id), v));
        out.push_back(v);
    }
    return out;
}

TEST(ClapState, RoundTripThroughShortStreamsSoundsTheSame) {
    auto a = loadModule();
    auto b = loadModule();
    ASSERT_TRUE(a && b);
    setAll(*a, kSet);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(a->saveState(blob, 3));  // three bytes per write
    ASSERT_FALSE(blob.empty());
    std::vector<uint8_t> again;
    // The size of the writes must not affect the content: 3 bytes at a time and up to 65536 at a
    // time have to give the same blob.
    ASSERT_TRUE(a->saveState(again, 1 << 16));
    EXPECT_EQ(blob, again);

    ASSERT_TRUE(b->loadState(blob, 5));  // five bytes per read
    EXPECT_EQ(valuesOf(*b), std::vector<double>(kSet, kSet + kParamCount));

    std::string error;
    // Both are activated only after their values are in place, so this also checks that settings
    // made while inactive reach the audio.
    ASSERT_TRUE(a->activate(48000.0, 256, error)) << error;
    ASSERT_TRUE(b->activate(48000.0, 256, error)) << error;
    const Signal in(1024, 21);
    std::vector<float> leftA, rightA, leftB, rightB;
    render(*a, in, {256}, leftA, rightA);
    render(*b, in, {256}, leftB, rightB);
    for (int i = 0; i < in.frames(); ++i) {
        ASSERT_EQ(bitsOf(leftA[i]), bitsOf(leftB[i])) << "frame " << i;
        ASSERT_EQ(bitsOf(rightA[i]), bitsOf(rightB[i])) << "frame " << i;
    }
    // And it is not the default sound.
    auto fresh = loadModule();
    ASSERT_TRUE(fresh->activate(48000.0, 256, error)) << error;
    std::vector<float> leftC, rightC;
    render(*fresh, in, {256}, leftC, rightC);
    // Without this, two instances that both played the defaults would pass the comparison above.
    EXPECT_NE(leftA, leftC);
}

// A load while processing (as some hosts do after activate) applies too.
TEST(ClapState, LoadWhileActiveApplies) {
    auto a = loadModule();
    auto b = loadModule();
    ASSERT_TRUE(a && b);
    setAll(*a, kSet);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(a->saveState(blob));
    std::string error;
    ASSERT_TRUE(b->activate(48000.0, 64, error)) << error;
    // Activation comes before the load, and the values are read back with no process call in
    // between, so they must be visible at once.
    ASSERT_TRUE(b->loadState(blob));
    EXPECT_EQ(valuesOf(*b), std::vector<double>(kSet, kSet + kParamCount));
}

using Damage = void (*)(std::vector<uint8_t>&);

// The lambdas in the table capture nothing, which is what lets them convert to this plain function
// pointer.
struct BadBlob {
    const char* what;
    Damage damage;
};

// Values follow a 12-byte header, 8 bytes each with the lowest byte first, so Rotate, id 3, starts
// at 12 + 24 = 36. The blob must already reach that far, as nothing is resized here.
void putDouble(std::vector<uint8_t>& blob, std::size_t param, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) blob[12 + 8 * param + b] = static_cast<uint8_t>(bits >> (8 * b));
}

// The edits show the header's layout: a tag at byte 0, a version at byte 4 and a count of 11 at
// byte 8. Count and version rows keep the length right, so only the field itself can give them
// away, while the length rows leave the header alone where it survives.
const BadBlob kBad[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"one byte", [](std::vector<uint8_t>& b) { b.resize(1); }},
    {"header only", [](std::vector<uint8_t>& b) { b.resize(12); }},
    {"last value cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"half the values", [](std::vector<uint8_t>& b) { b.resize(12 + 8 * 5); }},
    {"one byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"twice over", [](std::vector<uint8_t>& b) { b.insert(b.end(), b.begin(), b.end()); }},
    {"garbage", [](std::vector<uint8_t>& b) {
         // The fixed seed gives the same bytes on every run, and the length stays valid, so the
         // content has to be what is refused.
         std::mt19937 random(4);
         for (auto& x : b) x = static_cast<uint8_t>(random());
     }},
    {"text", [](std::vector<uint8_t>& b) {
         const std::string t = "<state mode=\"1\" width=\"30\"/>";
         b.assign(t.begin(), t.end());
     }},
    {"wrong tag", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }},
    {"future version", [](std::vector<uint8_t>& b) { b[4] = 2; }},
    {"far future version", [](std::vector<uint8_t>& b) { b[7] = 0x80; }},
    {"version 0", [](std::vector<uint8_t>& b) { b[4] = 0; }},
    {"count one short", [](std::vector<uint8_t>& b) { b[8] = 10; }},
    {"count one over", [](std::vector<uint8_t>& b) { b[8] = 12; }},
    {"rotate NaN", [](std::vector<uint8_t>& b) { putDouble(b, kRotate, std::nan("")); }},
    {"width infinite", [](std::vector<uint8_t>& b) { putDouble(b, kWidth, INFINITY); }},
    {"rotate out of range", [](std::vector<uint8_t>& b) { putDouble(b, kRotate, 181.0); }},
    {"last value out of range", [](std::vector<uint8_t>& b) { putDouble(b, kInputConvention, 2.0); }},
    {"mode between choices", [](std::vector<uint8_t>& b) { putDouble(b, kMode, 0.5); }},
    {"zoom method past the list", [](std::vector<uint8_t>& b) { putDouble(b, kZoomMethod, 4.0); }},
};

TEST(ClapState, DamagedOrForeignStateIsRefusedAndChangesNothing) {
    // A valid blob of other settings, damaged in each way.
    auto source = loadModule();
    ASSERT_TRUE(source);
    // Every entry differs from kSet, so a load that applied even one value before refusing would
    // show. The row with a bad last value depends on this: ten good values come before it.
    const double other[kParamCount] = {0, 80, 0.9, 100, -30, 20, -60, 1, 18, 9, 0};
    setAll(*source, other);
    std::vector<uint8_t> valid;
    ASSERT_TRUE(source->saveState(valid));

    auto target = loadModule();
    ASSERT_TRUE(target);
    setAll(*target, kSet);
    const std::vector<double> before = valuesOf(*target);
    for (const BadBlob& bad : kBad) {
        std::vector<uint8_t> blob = valid;
        bad.damage(blob);
        // Each blob is tried byte by byte and in one large read, since the end of the data is met
        // differently in the two.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{1} << 16}) {
            EXPECT_FALSE(target->loadState(blob, chunk)) << bad.what << ", " << chunk << " bytes per read";
            EXPECT_EQ(valuesOf(*target), before) << bad.what;
        }
    }
    // The undamaged blob does load: the refusals were about the damage.
    EXPECT_TRUE(target->loadState(valid, 7));
    EXPECT_EQ(valuesOf(*target), std::vector<double>(other, other + kParamCount));
}

}  // namespace

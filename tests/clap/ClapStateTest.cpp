// The CLAP build's state: saved and loaded through streams that move a few
// bytes at a time, the round trip heard bit for bit, every damaged or
// foreign blob refused with the settings left as they were, and what
// follows a state in the host's stream left alone.
#include <cmath>
#include <string>

#include "ClapTestSupport.h"
#include "StateLayout.h"

using namespace clap_test;

namespace {

// Values are indexed by parameter id, so their order must follow the enum in ClapTestSupport.h:
// kSet[3] is kRotate at -70, kSet[6] is kZoom at 40.
const double kSet[kParamCount] = {1, 30, 0.25, -70, 12, -5, 40, 2, 6, 3, 1, 1};

// Queues a value for each id and hands them over in one flush(), so no audio block is needed.
// indexOf() turns the stable id into the host's index, which keeps the tests independent of the
// order the module lists its parameters in.
void setAll(claphost::ClapPlugin& plugin, const double* values) {
    for (uint32_t id = 0; id < kParamCount; ++id) plugin.queueValue(plugin.indexOf(id), values[id]);
    // A failed ASSERT returns from setAll only; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(plugin.flush());
}

std::vector<double> valuesOf(claphost::ClapPlugin& plugin) {
    std::vector<double> out;
    for (uint32_t id = 0; id < kParamCount; ++id) {
        // NaN equals nothing, itself included, so an entry that is never filled in also fails the
        // caller's comparison.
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
    // Saving again in pieces of up to 65536 bytes must give the same blob: neither the size of the
    // writes nor an earlier save may show in the bytes.
    ASSERT_TRUE(a->saveState(again, 1 << 16));
    EXPECT_EQ(blob, again);

    ASSERT_TRUE(b->loadState(blob, 5));  // five bytes per read
    EXPECT_EQ(valuesOf(*b), std::vector<double>(kSet, kSet + kParamCount));

    std::string error;
    // Activation comes after the load, so the loaded settings have to survive it. The maximum of
    // 256 matches the block size given to render(), which cuts the 1024 frames into four blocks.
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
    // This instance gets no state. Without it, two plug-ins that both ignored their settings would
    // pass the comparison above.
    ASSERT_TRUE(fresh->activate(48000.0, 256, error)) << error;
    std::vector<float> leftC, rightC;
    render(*fresh, in, {256}, leftC, rightC);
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
    // No block is processed between the load and the reading of the values, so the new values must
    // be visible without waiting for the audio side.
    ASSERT_TRUE(b->loadState(blob));
    EXPECT_EQ(valuesOf(*b), std::vector<double>(kSet, kSet + kParamCount));
}

using Damage = void (*)(std::vector<uint8_t>&);

// The damage edits a copy of a valid blob in place or replaces it outright; `what` names the case
// in failure messages.
struct BadBlob {
    const char* what;
    Damage damage;
};

void putDouble(std::vector<uint8_t>& blob, const char* symbol, double v) { statetest::putValue(blob, symbol, v); }

// The edits rely on this layout: the tag starts at byte 0, the version at byte 4 with its low byte
// first, a 32-bit length at byte 8, and the entries at byte 12. Setting b[7] to 0x80 therefore
// sets the version's top bit, which a signed comparison would take for a negative, older version.
// The value cases leave the framing intact, so only a check of the value itself can refuse them.
const BadBlob kBad[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"one byte", [](std::vector<uint8_t>& b) { b.resize(1); }},
    {"header only", [](std::vector<uint8_t>& b) { b.resize(12); }},
    {"last value cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"half the values", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"garbage", [](std::vector<uint8_t>& b) {
         // The fixed seed gives the same garbage on each run, at the valid blob's size.
         std::mt19937 random(4);
         for (auto& x : b) x = static_cast<uint8_t>(random());
     }},
    {"text", [](std::vector<uint8_t>& b) {
         const std::string t = "<state mode=\"1\" width=\"30\"/>";
         b.assign(t.begin(), t.end());
     }},
    {"wrong tag", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }},
    {"future version", [](std::vector<uint8_t>& b) { b[4] = 3; }},
    {"far future version", [](std::vector<uint8_t>& b) { b[7] = 0x80; }},
    {"version 0", [](std::vector<uint8_t>& b) { b[4] = 0; }},
    {"length one short", [](std::vector<uint8_t>& b) { statetest::putU32(b, 8, statetest::getU32(b, 8) - 1); }},
    {"length one over", [](std::vector<uint8_t>& b) { statetest::putU32(b, 8, statetest::getU32(b, 8) + 1); }},
    {"length past any state", [](std::vector<uint8_t>& b) { statetest::putU32(b, 8, 0xFFFFFFF0u); }},
    {"rotate NaN", [](std::vector<uint8_t>& b) { putDouble(b, "rotate", std::nan("")); }},
    {"width infinite", [](std::vector<uint8_t>& b) { putDouble(b, "width", INFINITY); }},
    {"rotate out of range", [](std::vector<uint8_t>& b) { putDouble(b, "rotate", 181.0); }},
    {"last value out of range", [](std::vector<uint8_t>& b) { putDouble(b, "input_convention", 2.0); }},
    {"mode between choices", [](std::vector<uint8_t>& b) { putDouble(b, "mode", 0.5); }},
    {"zoom method past the list", [](std::vector<uint8_t>& b) { putDouble(b, "zoom_method", 4.0); }},
    {"a setting twice", [](std::vector<uint8_t>& b) {
         // Both 10 and 20 are acceptable zooms, so the repeated symbol is the only reason to
         // refuse.
         b = statetest::keyedState({{"zoom", statetest::bytesOf(10)}, {"zoom", statetest::bytesOf(20)}});
     }},
    {"a setting in four bytes", [](std::vector<uint8_t>& b) { b = statetest::keyedState({{"zoom", {0, 0, 0, 0}}}); }},
    {"an entry of no symbol", [](std::vector<uint8_t>& b) { b = statetest::keyedState({{"", statetest::bytesOf(1)}}); }},
};

TEST(ClapState, DamagedOrForeignStateIsRefusedAndChangesNothing) {
    // A valid blob of other settings, damaged in each way.
    auto source = loadModule();
    ASSERT_TRUE(source);
    // Each entry differs from kSet, so even one value leaking out of a refused blob shows. 0.9 has
    // no exact binary form: stored as a float it would come back as about 0.89999998 and fail the
    // last comparison.
    const double other[kParamCount] = {0, 80, 0.9, 100, -30, 20, -60, 1, 18, 9, 0, 0};
    setAll(*source, other);
    std::vector<uint8_t> valid;
    ASSERT_TRUE(source->saveState(valid));

    auto target = loadModule();
    ASSERT_TRUE(target);
    setAll(*target, kSet);
    const std::vector<double> before = valuesOf(*target);
    // One target takes all the cases in turn and is compared after each load, so a loader that
    // applied values before it had checked the whole blob would be caught at the case that did it.
    for (const BadBlob& bad : kBad) {
        std::vector<uint8_t> blob = valid;
        bad.damage(blob);
        // The refusal must not depend on where reads end: once byte by byte, once with up to 65536
        // bytes at a time.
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

namespace {

// What follows a state in the host's stream (its own data, another state)
// is not the plug-in's: the state loads as it would alone.  The VST 3 build
// follows the same rule (one codec).
TEST(ClapState, BytesAfterAStateAreLeftAlone) {
    auto source = loadModule();
    ASSERT_TRUE(source);
    setAll(*source, kSet);
    std::vector<uint8_t> state;
    ASSERT_TRUE(source->saveState(state));
    // The third tail is a complete second state, whose entries must not count as settings given
    // twice; the fourth stops one byte into a second state's version field.
    const std::vector<std::vector<uint8_t>> tails = {
        {0}, std::vector<uint8_t>(8000, 0xA5), state, std::vector<uint8_t>(state.begin(), state.begin() + 5)};
    for (const auto& tail : tails) {
        std::vector<uint8_t> data = state;
        data.insert(data.end(), tail.begin(), tail.end());
        // With large reads the tail can arrive together with the state, so the end must come from
        // the state itself and not from the end of the stream.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
            // A new instance for each load: one that already held kSet would pass even if the load
            // did nothing.
            auto target = loadModule();
            ASSERT_TRUE(target);
            EXPECT_TRUE(target->loadState(data, chunk)) << tail.size() << " bytes after, " << chunk << " a read";
            EXPECT_EQ(valuesOf(*target), std::vector<double>(kSet, kSet + kParamCount)) << tail.size();
        }
    }
}

}  // namespace

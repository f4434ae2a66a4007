// Audio through the CLAP build against the core chain, bit for bit: both
// input conventions, odd block sizes, values sent as events, and a value
// that changes at frame 100 of a 512-frame block.
#include <cmath>
#include <string>

#include "ClapTestSupport.h"

using namespace clap_test;

namespace {

using brisomel_test::NamedSettings;

// Renders a signal through the loaded plug-in and through a Decoder set up directly, then compares
// the two outputs bit by bit. Where a setting changes inside a block, the reference is built in
// stretches: a Decoder with the old values fills the frames before the event, and a new one fills
// those from the event on. The values arrays hold the first ten parameters, indexed by id; the
// input convention travels apart from them, as an event to the plug-in and as the ambix flag to
// the reference. Events are queued before the process call that is to consume them.
class ClapAgainstChain : public ::testing::TestWithParam<NamedSettings> {};

TEST_P(ClapAgainstChain, EveryFrameIsTheChainsOwn) {
    const NamedSettings& s = GetParam();
    for (const bool ambix : {true, false}) {
        SCOPED_TRACE(ambix ? "ambiX" : "FuMa");
        auto plugin = loadModule();
        ASSERT_TRUE(plugin);
        std::string error;
        // The 512 given here is the largest block the render below may ask for, and its list of
        // sizes reaches exactly that.
        ASSERT_TRUE(plugin->activate(48000.0, 512, error)) << error;
        // The values go in as events at frame 0 of the first block.
        for (uint32_t id = 0; id < 10; ++id) ASSERT_TRUE(plugin->queueValue(plugin->indexOf(id), s.values[id]));
        ASSERT_TRUE(plugin->queueValue(plugin->indexOf(kInputConvention), ambix ? 0.0 : 1.0));

        const Signal in(2000, 11);
        std::vector<float> left, right;
        render(*plugin, in, {1, 2, 3, 64, 130, 512, 300, 7}, left, right);

        // The reference gets its settings before its first frame, which matches the plug-in only
        // if events at frame 0 take effect before any sound is made.
        Decoder reference = decoderWithSettings(s.values);
        std::vector<float> refLeft(in.channels[0].size()), refRight(in.channels[0].size());
        referenceRun(reference, in, ambix, 0, in.frames(), refLeft, refRight);
        for (int i = 0; i < in.frames(); ++i) {
            // Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 count as
            // different, and two equal NaN patterns as the same. ASSERT stops at the first wrong
            // frame, so its number tells where the outputs part.
            ASSERT_EQ(bitsOf(left[i]), bitsOf(refLeft[i])) << s.what << " left, frame " << i;
            ASSERT_EQ(bitsOf(right[i]), bitsOf(refRight[i])) << s.what << " right, frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ClapAgainstChain, ::testing::ValuesIn(brisomel_test::stagedSettings()),
                         [](const auto& testInfo) { return brisomel_test::caseName(testInfo.param); });

// before replaces the parameter's entry in the base settings and after arrives as the event, so
// the two must differ audibly for the last check of the test to hold.
struct ChangeCase {
    const char* what;
    uint32_t param;
    double before, after;
};

const ChangeCase kChanges[] = {
    {"rotate", kRotate, 0, 90},
    {"mode", kMode, 0, 1},
    {"zoom method", kZoomMethod, 0, 3},
    {"width", kWidth, 45, 10},
    {"high feed", kHighFeed, 0, 12},
};

// A value event at frame 100 of a 512-frame block applies from frame 100:
// frames 0..99 are the chain's with the old value, 100..511 with the new.
TEST(ClapEvents, AValueAtFrame100AppliesFromFrame100) {
    for (const ChangeCase& c : kChanges) {
        for (const bool ambix : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ambix ? " ambiX" : " FuMa"));
            auto plugin = loadModule();
            ASSERT_TRUE(plugin);
            std::string error;
            ASSERT_TRUE(plugin->activate(48000.0, 512, error)) << error;
            // Most of the base settings are away from their defaults, so a change is heard on top
            // of a sound field already turned and zoomed. The entry for the parameter under test
            // is overwritten on the next line: in the rotate case 20 becomes 0.
            double values[10] = {0, 45, 0.5, 20, 10, 5, 30, 0, 3, 0};
            values[c.param] = c.before;
            for (uint32_t id = 0; id < 10; ++id) plugin->queueValue(plugin->indexOf(id), values[id], 0);
            plugin->queueValue(plugin->indexOf(kInputConvention), ambix ? 0.0 : 1.0, 0);
            // The parameter under test now has two events in the queue, its old value at frame 0
            // and its new one at frame 100.
            plugin->queueValue(plugin->indexOf(c.param), c.after, 100);

            const Signal in(512, 5);
            std::vector<float> left, right;
            render(*plugin, in, {512}, left, right);

            Decoder reference = decoderWithSettings(values);
            std::vector<float> refLeft(512), refRight(512);
            referenceRun(reference, in, ambix, 0, 100, refLeft, refRight);
            values[c.param] = c.after;
            // A new Decoder carries nothing over from the old one, so the plug-in can match from
            // frame 100 only if the earlier settings leave no trace, such as a fade, in later
            // frames.
            reference = decoderWithSettings(values);
            referenceRun(reference, in, ambix, 100, 512, refLeft, refRight);
            for (int i = 0; i < 512; ++i) {
                ASSERT_EQ(bitsOf(left[i]), bitsOf(refLeft[i])) << "left, frame " << i;
                ASSERT_EQ(bitsOf(right[i]), bitsOf(refRight[i])) << "right, frame " << i;
            }
            // And the change did something: frame 100 differs from what the
            // old value gives.
            values[c.param] = c.before;
            Decoder old = decoderWithSettings(values);
            std::vector<float> oldLeft(512), oldRight(512);
            referenceRun(old, in, ambix, 0, 512, oldLeft, oldRight);
            // One channel differing at frame 200 is enough, as a change may leave the other side
            // alike. Without this check, a value that both plug-in and chain ignored would pass.
            EXPECT_TRUE(oldLeft[200] != left[200] || oldRight[200] != right[200]);
        }
    }
}

// Several events in one block, two of them at the same frame, in order.
TEST(ClapEvents, EventsSplitTheBlockAtEachTime) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 256, error)) << error;
    plugin->queueValue(plugin->indexOf(kRotate), 30, 0);
    plugin->queueValue(plugin->indexOf(kRotate), -60, 17);
    plugin->queueValue(plugin->indexOf(kZoom), 50, 17);
    // Frame 255 is the last of the block, so this event leaves a stretch of a single frame, the
    // shortest there can be.
    plugin->queueValue(plugin->indexOf(kMode), 1, 255);

    const Signal in(256, 9);
    std::vector<float> left, right;
    render(*plugin, in, {256}, left, right);

    double values[10] = {0, 45, 0.5, 30, 0, 0, 0, 0, 0, 0};
    Decoder reference{};
    std::vector<float> refLeft(256), refRight(256);
    reference = decoderWithSettings(values);
    // The four events make three stretches: 0 to 16, 17 to 254, and 255 alone. The end given to
    // referenceRun is not included, so each stretch starts where the one before it stopped.
    referenceRun(reference, in, true, 0, 17, refLeft, refRight);
    values[kRotate] = -60;
    values[kZoom] = 50;
    reference = decoderWithSettings(values);
    referenceRun(reference, in, true, 17, 255, refLeft, refRight);
    values[kMode] = 1;
    reference = decoderWithSettings(values);
    referenceRun(reference, in, true, 255, 256, refLeft, refRight);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(bitsOf(left[i]), bitsOf(refLeft[i])) << "frame " << i;
        ASSERT_EQ(bitsOf(right[i]), bitsOf(refRight[i])) << "frame " << i;
    }
    // The value read back after the block is the one from its last event, even though it shaped
    // just one frame.
    double v = 0;
    ASSERT_TRUE(plugin->value(plugin->indexOf(kMode), v));
    EXPECT_EQ(v, 1.0);
}

// Output buffers that are the input buffers (in place) give the same bits.
TEST(ClapEvents, InPlaceBuffersGiveTheSameOutput) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 300, error)) << error;
    plugin->queueValue(plugin->indexOf(kRotate), 45, 0);
    const Signal in(300, 3);
    // The copy is needed because process overwrites the first two channels, while the reference
    // still has to read the untouched input.
    Signal shared = in;
    const float* inputs[4] = {shared.channels[0].data(), shared.channels[1].data(), shared.channels[2].data(),
                              shared.channels[3].data()};
    // Left and right land on input channels 0 and 1. A decoder that wrote one output before it had
    // read all four inputs of those frames would decode its own result, and the bits would differ.
    float* outputs[2] = {shared.channels[0].data(), shared.channels[1].data()};
    ASSERT_TRUE(plugin->process(inputs, outputs, 300));

    double values[10] = {0, 45, 0.5, 45, 0, 0, 0, 0, 0, 0};
    Decoder reference = decoderWithSettings(values);
    std::vector<float> refLeft(300), refRight(300);
    referenceRun(reference, in, true, 0, 300, refLeft, refRight);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(bitsOf(shared.channels[0][i]), bitsOf(refLeft[i])) << "frame " << i;
        ASSERT_EQ(bitsOf(shared.channels[1][i]), bitsOf(refRight[i])) << "frame " << i;
    }
}

// Events a plug-in must pass over: too short for a value, another event
// space, a modulation, a gesture, an unknown parameter.  Only the one good
// value (Rotate 60 at frame 50) is heard.
TEST(ClapEvents, EventsThatAreNoValueForUsChangeNothing) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->activate(48000.0, 256, error)) << error;
    // size goes into the header as given, whatever the struct really holds, so an event can claim
    // to be shorter than it is. A full value event is 56 bytes here. The -1 fields are CLAP's
    // wildcards, meaning no particular note, port, channel or key.
    auto event = [](uint32_t size, uint32_t time, uint16_t space, uint16_t type, uint32_t param, double value) {
        clapwire::param_value_event_t e{};
        e.header = {size, time, space, type, 0};
        e.param_id = param;
        e.note_id = -1;
        e.port = e.channel = e.key = -1;
        e.value = value;
        return e;
    };
    // Each event has its own frame, so if one is wrongly obeyed, the first mismatch lies at or
    // after its time and hints at which it was: trouble from frame 20 points to the one cut short.
    plugin->queueRaw(event(16, 10, 0, clapwire::kParamValue, kRotate, 90));  // only a header
    plugin->queueRaw(event(40, 20, 0, clapwire::kParamValue, kRotate, 90));  // cut short
    plugin->queueRaw(event(56, 30, 3, clapwire::kParamValue, kRotate, 90));  // another space
    plugin->queueRaw(event(56, 40, 0, clapwire::kParamMod, kRotate, 90));
    plugin->queueRaw(event(20, 45, 0, clapwire::kGestureBegin, kRotate, 0));
    plugin->queueRaw(event(56, 50, 0, clapwire::kParamValue, kRotate, 60));  // the good one
    plugin->queueRaw(event(56, 60, 0, clapwire::kParamValue, 9999, 1));
    plugin->queueRaw(event(56, 70, 0, clapwire::kParamValue, kMode, std::nan("")));
    plugin->queueRaw(event(56, 80, 0, 200, kMode, 1));

    const Signal in(256, 8);
    std::vector<float> left, right;
    render(*plugin, in, {256}, left, right);
    // Rotate is 0 up to frame 50 and Mode stays 0 to the end, so both the early Rotate 90 events
    // and the late Mode ones would show against this reference.
    double values[10] = {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0};
    Decoder reference{};
    std::vector<float> refLeft(256), refRight(256);
    reference = decoderWithSettings(values);
    referenceRun(reference, in, true, 0, 50, refLeft, refRight);
    values[kRotate] = 60;
    reference = decoderWithSettings(values);
    referenceRun(reference, in, true, 50, 256, refLeft, refRight);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(bitsOf(left[i]), bitsOf(refLeft[i])) << "frame " << i;
        ASSERT_EQ(bitsOf(right[i]), bitsOf(refRight[i])) << "frame " << i;
    }
}

// Values outside a parameter's range are held to it; NaN changes nothing.
TEST(ClapEvents, OutOfRangeValuesAreHeldToTheRange) {
    auto plugin = loadModule();
    ASSERT_TRUE(plugin);
    // One value too high, one too low and one past the end of a choice list: 500 becomes 180, -3
    // becomes 0 and 7 becomes 3. Compare text entry, where such values are refused outright.
    plugin->queueValue(plugin->indexOf(kRotate), 500.0);
    plugin->queueValue(plugin->indexOf(kHighFeed), -3.0);
    plugin->queueValue(plugin->indexOf(kZoomMethod), 7.0);
    plugin->queueValue(plugin->indexOf(kWidth), std::nan(""));
    ASSERT_TRUE(plugin->flush());
    double v = 0;
    ASSERT_TRUE(plugin->value(plugin->indexOf(kRotate), v));
    EXPECT_EQ(v, 180.0);
    ASSERT_TRUE(plugin->value(plugin->indexOf(kHighFeed), v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(plugin->value(plugin->indexOf(kZoomMethod), v));
    EXPECT_EQ(v, 3.0);
    // Width was not set before the NaN, so keeping its value means still reading the default of
    // 45.
    ASSERT_TRUE(plugin->value(plugin->indexOf(kWidth), v));
    EXPECT_EQ(v, 45.0);
}

}  // namespace

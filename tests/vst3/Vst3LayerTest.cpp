// Our VST 3 layer against the fact sheet: virtual slots (from the Itanium
// encoding of pointers to members), id bytes, text conversion and whole reads
// over streams that move fewer bytes than asked.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vst3Interfaces.h"

using namespace vst3;

namespace {

// A pointer to a virtual member is 1 + the slot's byte offset in the table.
template <class Member>
long slotOf(Member member) {
    // On a 64-bit Itanium platform the pointer is a pair of 8-byte words; another layout stops the
    // build here instead of giving wrong slots.
    static_assert(sizeof(Member) == 16, "Itanium pointer to member");
    long raw[2];
    // The language has no cast from a pointer to member to integers, so its bytes are copied. The
    // second word, the adjustment of this, is not needed.
    std::memcpy(raw, &member, sizeof raw);
    // With 8-byte pointers, slot 2 is stored as 1 + 16 = 17, and (17 - 1) / 8 gives 2 again.
    return (raw[0] - 1) / static_cast<long>(sizeof(void*));
}

// Inherited slots come first: three from FUnknown and two more from IPluginBase, so IComponent's
// own begin at 5. A method added, removed or moved shifts the slots behind it, so checking a late
// slot also covers the number of those before it.
TEST(Vst3Layer, SlotsAreTheFactSheets) {
    EXPECT_EQ(slotOf(&FUnknown::queryInterface), 0);
    EXPECT_EQ(slotOf(&FUnknown::release), 2);
    EXPECT_EQ(slotOf(&IPluginBase::terminate), 4);
    EXPECT_EQ(slotOf(&IPluginFactory::createInstance), 6);
    EXPECT_EQ(slotOf(&IPluginFactory2::getClassInfo2), 7);
    EXPECT_EQ(slotOf(&IPluginFactory3::setHostContext), 9);
    EXPECT_EQ(slotOf(&IComponent::getControllerClassId), 5);
    EXPECT_EQ(slotOf(&IComponent::activateBus), 10);
    EXPECT_EQ(slotOf(&IComponent::getState), 13);
    EXPECT_EQ(slotOf(&IAudioProcessor::setBusArrangements), 3);
    EXPECT_EQ(slotOf(&IAudioProcessor::process), 9);
    EXPECT_EQ(slotOf(&IAudioProcessor::getTailSamples), 10);
    EXPECT_EQ(slotOf(&IEditController::setComponentState), 5);
    EXPECT_EQ(slotOf(&IEditController::getParamStringByValue), 10);
    EXPECT_EQ(slotOf(&IEditController::setComponentHandler), 16);
    EXPECT_EQ(slotOf(&IEditController::createView), 17);
    EXPECT_EQ(slotOf(&IComponentHandler::restartComponent), 6);
    EXPECT_EQ(slotOf(&IBStream::tell), 6);
    EXPECT_EQ(slotOf(&IParameterChanges::addParameterData), 5);
    EXPECT_EQ(slotOf(&IParamValueQueue::addPoint), 6);
    EXPECT_EQ(slotOf(&IPlugView::attached), 4);
    EXPECT_EQ(slotOf(&IPlugView::getSize), 9);
    EXPECT_EQ(slotOf(&IPlugView::setFrame), 12);
    EXPECT_EQ(slotOf(&IPlugView::checkSizeConstraint), 14);
    EXPECT_EQ(slotOf(&IPlugFrame::resizeView), 3);
    EXPECT_EQ(slotOf(&IRunLoop::unregisterTimer), 6);
    EXPECT_EQ(slotOf(&IEventHandler::onFDIsSet), 3);
    EXPECT_EQ(slotOf(&ITimerHandler::onTimer), 3);
    EXPECT_EQ(slotOf(&IPlugViewContentScaleSupport::setContentScaleFactor), 3);
}

// The first four bytes stay E8 31 FF 31; a layout that stores the leading field as a little-endian
// integer would begin 31 FF 31 E8.
TEST(Vst3Layer, IdsAreStoredInWrittenOrder) {
    const unsigned char component[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    EXPECT_EQ(std::memcmp(IComponent::kIid.bytes, component, 16), 0);
    const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(std::memcmp(FUnknown::kIid.bytes, unknown, 16), 0);
    EXPECT_TRUE(sameTuid(reinterpret_cast<const char*>(component), IComponent::kIid));
    EXPECT_FALSE(sameTuid(reinterpret_cast<const char*>(unknown), IComponent::kIid));
    // A null id matches nothing and must not be read.
    EXPECT_FALSE(sameTuid(nullptr, IComponent::kIid));
}

TEST(Vst3Layer, Utf8ToUtf16NeverCutsAPairAndAlwaysEnds) {
    struct Case {
        const char* text;
        int32_t capacity;
        std::u16string expected;
    };
    const Case cases[] = {
        {"90.0\xC2\xB0", 128, u"90.0\u00B0"},
        {"a\xF0\x9D\x84\x9E" "b", 128, u"a\U0001D11Eb"},
        {"a\xF0\x9D\x84\x9E" "b", 3, u"a"},     // the pair does not fit after "a": cut before it
        {"a\xF0\x9D\x84\x9E" "b", 4, u"a\U0001D11E"},
        {"abc", 1, u""},
        {"\xC3(", 128, u"\uFFFD("},            // a broken sequence
        {"\xED\xA0\x80", 128, u"\uFFFD"},      // an encoded surrogate
        {"", 128, u""},
    };
    for (const Case& c : cases) {
        // Four units more than the function is told of, all filled with a mark, so that a write
        // past the capacity shows.
        std::vector<TChar> out(static_cast<size_t>(c.capacity) + 4, u'#');
        // The capacity includes the final zero, the returned count does not, and a surrogate pair
        // counts as two units. The letter a, the pair and the zero need 4: capacity 4 holds them
        // and 3 leaves only a.
        const int32_t n = copyUtf8ToUtf16(out.data(), c.capacity, c.text);
        EXPECT_EQ(std::u16string(out.data(), static_cast<size_t>(n)), c.expected) << c.text;
        EXPECT_EQ(out[static_cast<size_t>(n)], 0) << c.text;
        EXPECT_EQ(out[static_cast<size_t>(c.capacity)], u'#') << "wrote past the field: " << c.text;
    }
}

TEST(Vst3Layer, Utf16ToUtf8RefusesWhatItCannotReadWhole) {
    // Room for 15 bytes and the final zero, so the 18 characters further down cannot fit.
    char out[16];
    const TChar degrees[] = u"-6 dB";
    EXPECT_TRUE(copyUtf16ToUtf8(out, sizeof out, degrees, 128));
    EXPECT_STREQ(out, "-6 dB");
    const TChar clef[] = u"\U0001D11E";
    EXPECT_TRUE(copyUtf16ToUtf8(out, sizeof out, clef, 128));
    EXPECT_STREQ(out, "\xF0\x9D\x84\x9E");
    // A high surrogate followed by a plain letter instead of its other half.
    const TChar lone[] = {0xD834, u'x', 0};
    EXPECT_FALSE(copyUtf16ToUtf8(out, sizeof out, lone, 128));
    // No zero within the 4 units allowed, so the function must stop at the limit and refuse.
    const TChar unterminated[4] = {u'1', u'2', u'3', u'4'};
    EXPECT_FALSE(copyUtf16ToUtf8(out, sizeof out, unterminated, 4));
    const TChar tooLong[] = u"0123456789abcdefgh";
    EXPECT_FALSE(copyUtf16ToUtf8(out, sizeof out, tooLong, 128));
    // After the refusal the field is empty, holding neither the first 15 characters nor the
    // earlier text.
    EXPECT_STREQ(out, "");
}

// A stream over a byte string that moves at most `step` bytes per call.
struct TrickleStream final : IBStream {
    std::vector<char> data;
    // The read position only. Writes append to data and leave it alone, so what was written can be
    // read from the start without a seek.
    size_t at = 0;
    int32_t step = 1;
    tresult queryInterface(const char*, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    // The stream lives on the test's stack, so the count is a fixed 1 and release deletes nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult read(void* buffer, int32_t bytes, int32_t* got) override {
        // The smallest of the request, the step and what is left. At the end this is 0 and the
        // call still returns kResultOk, so a caller learns of the end only from the count.
        const size_t n = std::min({static_cast<size_t>(bytes), static_cast<size_t>(step), data.size() - at});
        std::memcpy(buffer, data.data() + at, n);
        at += n;
        if (got) *got = static_cast<int32_t>(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32_t bytes, int32_t* put) override {
        const size_t n = std::min(static_cast<size_t>(bytes), static_cast<size_t>(step));
        data.insert(data.end(), static_cast<char*>(buffer), static_cast<char*>(buffer) + n);
        if (put) *put = static_cast<int32_t>(n);
        return kResultOk;
    }
    tresult seek(int64_t, int32_t, int64_t*) override { return kNotImplemented; }
    tresult tell(int64_t*) override { return kNotImplemented; }
};

TEST(Vst3Layer, WholeReadsAndWritesLoopOverShortMoves) {
    // Sixteen bytes take sixteen moves at step 1, six at step 3, three at step 7 (7, 7 and 2) and
    // one at step 100.
    for (int32_t step : {1, 3, 7, 100}) {
        TrickleStream s;
        s.step = step;
        const char text[] = "0123456789abcdef";
        ASSERT_TRUE(writeFully(&s, text, 16)) << step;
        ASSERT_EQ(std::string(s.data.begin(), s.data.end()), std::string(text, 16));
        char back[16] = {};
        ASSERT_TRUE(readFully(&s, back, 16)) << step;
        EXPECT_EQ(std::memcmp(back, text, 16), 0);
        char more = 0;
        // The stream reports success with 0 bytes here; readFully must take that as failure, or it
        // would loop without end.
        EXPECT_FALSE(readFully(&s, &more, 1)) << "the end of the data is no byte";
    }
}

}  // namespace

// Our CLAP layer's helpers on their own: streams that move a few bytes or
// fail, the editor's event queue, and the counted entry.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapSupport.h"

using namespace clapabi;

namespace {

// In-memory input for the reading tests: readSome copies from data and moves at forward, so after
// a read at tells how many bytes the reader has taken. The tests fill it by position as data, at,
// chunk, failAfter, so the order of the fields matters.
struct Source {
    std::vector<uint8_t> data;
    std::size_t at = 0;
    std::size_t chunk = 1;
    int failAfter = -1;  // calls before it returns -1; -1 never
    int calls = 0;
};

// Hands out the smallest of the size asked for, chunk and what is left, so at the end of data it
// returns 0. With failAfter 3 and chunk 10, three calls give 30 bytes and the fourth returns -1.
// Calls are counted only when failAfter is not negative.
int64_t readSome(const InputStream* s, void* buffer, uint64_t size) {
    auto* src = static_cast<Source*>(s->ctx);
    if (src->failAfter >= 0 && src->calls++ >= src->failAfter) return -1;
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(size), src->chunk, src->data.size() - src->at});
    std::memcpy(buffer, src->data.data() + src->at, n);
    src->at += n;
    return static_cast<int64_t>(n);
}

// In-memory output for writeSome. A nonzero answer is returned with nothing stored, and chunk 0
// with answer 0 makes a stream that accepts no bytes.
struct Sink {
    std::vector<uint8_t> data;
    std::size_t chunk = 1;
    int64_t answer = 0;  // when nonzero, returned instead of writing
};

int64_t writeSome(const OutputStream* s, const void* buffer, uint64_t size) {
    auto* sink = static_cast<Sink*>(s->ctx);
    if (sink->answer != 0 || sink->chunk == 0) return sink->answer;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), sink->chunk);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    sink->data.insert(sink->data.end(), bytes, bytes + n);
    return static_cast<int64_t>(n);
}

// Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a lost, doubled or
// swapped chunk shows up in a comparison.
std::vector<uint8_t> bytes(std::size_t n) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

TEST(ClapLayer, ReadAllLoopsOverShortReadsAndStopsAtItsLimit) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        Source src{bytes(700), 0, chunk};
        const InputStream stream{&src, readSome};
        std::vector<uint8_t> got;
        ASSERT_TRUE(readAll(&stream, got, 700)) << chunk;
        EXPECT_EQ(got, src.data);
    }
    // One byte over the limit of 700 must fail, while the 700 bytes above, exactly at the limit,
    // pass.
    Source longer{bytes(701), 0, 64};
    const InputStream stream{&longer, readSome};
    std::vector<uint8_t> got;
    EXPECT_FALSE(readAll(&stream, got, 700));
    // The 100 bytes are well under the limit, so only the -1 on the fourth call can make this
    // fail.
    Source failing{bytes(100), 0, 10, 3};
    const InputStream broken{&failing, readSome};
    EXPECT_FALSE(readAll(&broken, got, 700));
    EXPECT_FALSE(readAll(nullptr, got, 700));
}

// Exactly the bytes asked for, however the stream hands them out, and not
// one byte past them: what follows stays in the stream.
TEST(ClapLayer, ReadExactlyTakesItsBytesAndLeavesTheRest) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        Source src{bytes(700), 0, chunk};
        const InputStream stream{&src, readSome};
        std::vector<uint8_t> got(500, 0);
        ASSERT_TRUE(readExactly(&stream, got.data(), got.size())) << chunk;
        EXPECT_EQ(got, std::vector<uint8_t>(src.data.begin(), src.data.begin() + 500));
        // readSome gives up to the size asked for, so with chunk 1000 a request larger than 500
        // would push at past 500.
        EXPECT_EQ(src.at, 500u) << "nothing read past the bytes asked for";
    }
    // Fourteen reads of 7 and one of 2 use up the 100 bytes; the next returns 0 with one byte
    // still wanted.
    Source shorter{bytes(100), 0, 7};
    const InputStream stream{&shorter, readSome};
    std::vector<uint8_t> got(101, 0);
    EXPECT_FALSE(readExactly(&stream, got.data(), got.size())) << "the stream ends first";
    // 50 bytes are wanted and 100 exist, but the error comes after 30.
    Source failing{bytes(100), 0, 10, 3};
    const InputStream broken{&failing, readSome};
    EXPECT_FALSE(readExactly(&broken, got.data(), 50));
    EXPECT_FALSE(readExactly(nullptr, got.data(), 1));
}

TEST(ClapLayer, WriteAllLoopsOverShortWritesAndGivesUpOnAStuckOrFailingStream) {
    const std::vector<uint8_t> data = bytes(100);
    // 100 bytes at 7 a call take fifteen writes, the last of 2 bytes.
    Sink sink{{}, 7, 0};
    const OutputStream stream{&sink, writeSome};
    ASSERT_TRUE(writeAll(&stream, data.data(), data.size()));
    EXPECT_EQ(sink.data, data);

    struct Case {
        const char* what;
        std::size_t chunk;
        int64_t answer;
    };
    // A return of 0 must end the loop rather than be retried forever, and 1000 for a request of at
    // most 100 bytes must not count as progress.
    for (const Case& c : {Case{"takes nothing", 0, 0}, Case{"fails", 7, -1}, Case{"claims more than asked", 7, 1000}}) {
        Sink bad{{}, c.chunk, c.answer};
        const OutputStream out{&bad, writeSome};
        EXPECT_FALSE(writeAll(&out, data.data(), data.size())) << c.what;
    }
}

TEST(ClapLayer, PendingEventsKeepTheirOrderAndRefuseWhenFull) {
    PendingEventQueue queue(3);
    EXPECT_TRUE(queue.empty());
    for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(queue.push({PendingEvent::Value, i, 0.5 * i}));
    // The refused event must leave the queued ones untouched: the pops below still give params 0,
    // 1, 2 with values 0, 0.5, 1.
    EXPECT_FALSE(queue.push({PendingEvent::End, 9, 0}));
    PendingEvent e{};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.param, i);
        EXPECT_EQ(e.value, 0.5 * i);
    }
    EXPECT_FALSE(queue.pop(e));
    // Around the ring many times.
    for (uint32_t i = 0; i < 50; ++i) {
        ASSERT_TRUE(queue.push({PendingEvent::Begin, i, 0}));
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.param, i);
    }
}

// At namespace scope, so the lambdas below can count without capturing anything.
int firsts = 0, lasts = 0;

TEST(ClapLayer, TheEntryWorksOnTheFirstInitAndTheLastDeinit) {
    EntryCounter counter;
    // The comma expression counts the call, then returns true to report success.
    auto first = [] { return ++firsts, true; };
    auto last = [] { ++lasts; };
    ASSERT_TRUE(counter.init(first));
    ASSERT_TRUE(counter.init(first));
    EXPECT_EQ(firsts, 1);
    counter.deinit(last);
    EXPECT_EQ(lasts, 0);
    counter.deinit(last);
    EXPECT_EQ(lasts, 1);
    counter.deinit(last);  // one too many: nothing
    EXPECT_EQ(lasts, 1);
    // A refused init is not counted, so the deinit after it must not run last.
    EntryCounter refusing;
    EXPECT_FALSE(refusing.init([] { return false; }));
    refusing.deinit(last);
    EXPECT_EQ(lasts, 1);
}

}  // namespace

// A block cut at its timed events (the helper the CLAP and VST 3 adapters
// share): the pieces it runs and where each event applies, for events at
// the first frame, several at one frame, at the last, past the end, in a
// block of no frames, and from a source that does not move on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockEvents.h"

namespace {

using brisomel::kNoMoreEvents;
using brisomel::runBetweenEvents;

// What happened, in order: "e<frame>" for an event applied while the block
// stood at that frame, "r<begin>-<end>" for a piece run.
std::vector<std::string> cut(uint32_t frames, const std::vector<uint32_t>& eventTimes) {
    std::vector<std::string> log;
    std::size_t next = 0;
    runBetweenEvents(
        frames,
        [&](uint32_t done) {
            for (; next < eventTimes.size(); ++next) {
                const uint32_t at = eventTimes[next] < frames ? eventTimes[next] : frames;
                if (at > done) return eventTimes[next];
                log.push_back("e" + std::to_string(done));
            }
            return kNoMoreEvents;
        },
        [&](uint32_t begin, uint32_t end) { log.push_back("r" + std::to_string(begin) + "-" + std::to_string(end)); });
    return log;
}

TEST(BlockEvents, EachEventAppliesFromItsFrame) {
    const struct {
        const char* what;
        uint32_t frames;
        std::vector<uint32_t> events;
        std::vector<std::string> happens;
    } cases[] = {
        {"none", 64, {}, {"r0-64"}},
        {"at the first frame", 64, {0}, {"e0", "r0-64"}},
        {"two at one frame", 64, {10, 10}, {"r0-10", "e10", "e10", "r10-64"}},
        {"three frames", 64, {5, 20, 63}, {"r0-5", "e5", "r5-20", "e20", "r20-63", "e63", "r63-64"}},
        {"past the end", 64, {30, 64, 1000}, {"r0-30", "e30", "r30-64", "e64", "e64"}},
        {"a block of no frames", 0, {0, 5}, {"e0", "e0"}},
        {"one frame", 1, {0, 1}, {"e0", "r0-1", "e1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(cut(c.frames, c.events), c.happens) << c.what;
}

// An event source that answers a frame it has already passed (a host's
// queue out of order, read as it comes) still lets the block end.
TEST(BlockEvents, ASourceThatDoesNotMoveOnStillEnds) {
    std::vector<std::string> log;
    int asked = 0;
    runBetweenEvents(
        8, [&](uint32_t done) { return ++asked < 100 ? done : kNoMoreEvents; },
        [&](uint32_t begin, uint32_t end) { log.push_back(std::to_string(begin) + "-" + std::to_string(end)); });
    EXPECT_EQ(log, (std::vector<std::string>{"0-1", "1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "7-8"}));
}

}  // namespace

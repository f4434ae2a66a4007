// A block cut at its timed events, for the formats whose hosts send
// parameter changes with a frame offset (CLAP, VST 3): the events due at a
// frame apply, then the frames up to the next event run with them.
#pragma once

#include <cstdint>

namespace brisomel {

// What an event source answers when it has no event left.
constexpr uint32_t kNoMoreEvents = UINT32_MAX;

// Runs frames [0, frames) in pieces.  `applyDue(frame)` applies every event
// due at or before `frame` and returns the frame of the next one, or
// kNoMoreEvents; `run(begin, end)` processes frames [begin, end) with the
// settings as they stand.  Events at or past the block's end apply after its
// last frame; a block of 0 frames still applies every event.
template <class ApplyDue, class Run>
void runBetweenEvents(uint32_t frames, ApplyDue&& applyDue, Run&& run) {
    uint32_t done = 0;
    for (;;) {
        const uint32_t due = applyDue(done);
        uint32_t next = due > frames ? frames : due;
        if (next <= done && done < frames) next = done + 1;  // an event source that did not move on
        if (next > done) {
            run(done, next);
            done = next;
        }
        if (done >= frames) {
            if (due != kNoMoreEvents && frames > 0) applyDue(frames);  // what lies past the last frame
            return;
        }
    }
}

}  // namespace brisomel

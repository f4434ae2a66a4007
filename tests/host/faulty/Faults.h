// What the faulty plug-ins share: the fault a test asks for, through the
// environment variable BRISOMEL_FAKE_FAULT (absent or "none": a plug-in that
// behaves), and what a well-behaved one does with a block, output k = input
// k for k = 0, 1, so a test can check the output sample for sample.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace faulty {

inline bool fault(const char* name) {
    const char* asked = std::getenv("BRISOMEL_FAKE_FAULT");
    return asked && std::strcmp(asked, name) == 0;
}

// A call that never returns (until the host gives up on it).
[[noreturn]] inline void hang() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The block call that hangs under the fault "process-hangs": the third, so
// that the host has seen the plug-in make progress first.
constexpr int kHangingCall = 3;

constexpr uint32_t kInputs = 4;
constexpr uint32_t kOutputs = 2;

// Output k is input k, for the channels both sides have; other outputs are silence.
inline void passThrough(const float* const* in, uint32_t inChannels, float* const* out, uint32_t outChannels,
                        uint32_t frames) {
    for (uint32_t k = 0; k < outChannels; ++k) {
        if (!out || !out[k]) continue;
        if (in && k < inChannels && in[k]) std::memmove(out[k], in[k], frames * sizeof(float));
        else std::memset(out[k], 0, frames * sizeof(float));
    }
}

}  // namespace faulty

// The factory presets the LV2 bundle ships, in real units.  A preset names
// the microphone settings only: the input convention belongs to the
// recording, so loading a preset leaves it as it is.
#pragma once

#include <cstddef>

#include "Parameters.h"

namespace brisomel::lv2 {

struct Preset {
    const char* slug;   // the end of the preset's URI
    const char* label;  // as the host lists it
    double settings[kNumParams];
};

// mode, width, pattern, rotate, tilt, tumble, zoom, zoom method, rear feed, high feed
constexpr Preset kPresets[] = {
    {"xy-cardioid", "XY cardioid pair", {0, 45, 0.5, 0, 0, 0, 0, 0, 0, 0}},
    {"blumlein", "Blumlein pair", {0, 45, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"wide-xy-cardioid", "Wide XY cardioid pair", {0, 60, 0.5, 0, 0, 0, 0, 0, 0, 0}},
    {"mid-side", "Mid-side, equal mid and side", {1, 45, 0.5, 0, 0, 0, 0, 0, 0, 0}},
    {"rear-xy-cardioid", "Rear-facing XY cardioid pair", {0, 45, 0.5, 180, 0, 0, 0, 0, 0, 0}},
};
constexpr std::size_t kNumPresets = sizeof kPresets / sizeof kPresets[0];

}  // namespace brisomel::lv2

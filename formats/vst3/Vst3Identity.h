// What identifies the VST 3 build, from the plug-in's identity record: its
// class ids (fixed for good: hosts keep them in sessions), names and the
// subcategory hosts file it under.
#pragma once

#include "Identity.h"
#include "Vst3Base.h"

namespace brisomel::vst3format {

constexpr vst3::Tuid tuidOf(const uint32_t (&words)[4]) {
    return vst3::makeTuid(words[0], words[1], words[2], words[3]);
}

// The processor ("Audio Module Class") and its separate edit controller.
constexpr vst3::Tuid kProcessorClassId = tuidOf(identity::kVst3ProcessorId);
constexpr vst3::Tuid kControllerClassId = tuidOf(identity::kVst3ControllerId);

}  // namespace brisomel::vst3format

// What identifies the VST 3 build: its class ids (fixed for good: hosts keep
// them in sessions), names and the subcategory hosts file it under.
#pragma once

#include "Vst3Base.h"

namespace brisomel::vst3format {

// The processor ("Audio Module Class") and its separate edit controller.
constexpr vst3::Tuid kProcessorClassId = vst3::makeTuid(0xC9A5FE3E, 0xB9FC1690, 0x4CA0550F, 0xCA0F1CBF);
constexpr vst3::Tuid kControllerClassId = vst3::makeTuid(0x42005927, 0xDB0CD67D, 0xCD39237A, 0x65D71643);

constexpr const char* kPluginName = "Brisomel Decoder";
constexpr const char* kControllerName = "Brisomel Decoder Controller";
constexpr const char* kVendor = "Tessaly";
constexpr const char* kVersion = "1.0.0";
constexpr const char* kSubCategories = "Fx|Spatial|Ambisonics";

}  // namespace brisomel::vst3format

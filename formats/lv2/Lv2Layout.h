// What the LV2 plug-in, its UI, the Turtle generator and the tests agree on:
// the URIs, the port layout and the files in the bundle.
#pragma once

#include <cstdint>

#include "Identity.h"
#include "Parameters.h"

namespace brisomel::lv2 {

constexpr const char* kPluginUri = identity::kLv2Uri;
constexpr const char* kUiUri = identity::kLv2UiUri;

// Four audio inputs (in the order of the input convention), the stereo pair,
// and one control input per engine setting in the table's order.  No latency
// port: the decoder has none.
enum PortIndex : uint32_t {
    kInput1 = 0,
    kInput2,
    kInput3,
    kInput4,
    kOutputLeft,
    kOutputRight,
    kFirstControl,
    kNumPorts = kFirstControl + kNumEngineParams
};

constexpr uint32_t kNumAudioInputs = 4;

constexpr uint32_t controlPort(int32_t parameter) { return kFirstControl + static_cast<uint32_t>(parameter); }
constexpr bool isControlPort(uint32_t port) { return port >= kFirstControl && port < kNumPorts; }
constexpr int32_t parameterOfPort(uint32_t port) { return static_cast<int32_t>(port - kFirstControl); }

// The bypass row is LV2's lv2:enabled port ("enabled"), which counts the
// other way: 1 processes, 0 bypasses.  Every other control port carries its
// setting as it is.
constexpr const char* kEnabledSymbol = "enabled";
constexpr const char* kEnabledName = "Enabled";
constexpr bool isEnabledPort(int32_t parameter) {
    return parameter >= 0 && parameter < kNumEngineParams && kParameterTable[parameter].bypass;
}
inline const char* portSymbol(int32_t parameter) {
    return isEnabledPort(parameter) ? kEnabledSymbol : parameterInfo(parameter).symbol;
}
constexpr double portFromSetting(int32_t parameter, double setting) {
    return isEnabledPort(parameter) ? 1.0 - setting : setting;
}
// A port's value as the setting it selects, by the newer formats' rule for
// a value in real units (NaN selects nothing: false).
inline bool settingFromPort(int32_t parameter, double value, double& setting) {
    double held = 0.0;
    if (!settingFromReal(parameter, value, held)) return false;
    setting = portFromSetting(parameter, held);
    return true;
}

}  // namespace brisomel::lv2

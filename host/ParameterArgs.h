// The --set arguments of brisomel-host's commands, one syntax for all:
//
//   --set NAME=VALUE        VALUE in the parameter's own units ("Rotate=90°", "RearVerb=6 dB", "Mode=MS"),
//                           read by the plug-in itself; or a bare number, which is always a
//                           normalised value 0..1 ("Width=0.5").  A bare number is never taken as
//                           units and a value with a unit or a word never as normalised.
//   --set-text NAME=TEXT    TEXT always in the parameter's own units, also a bare number
//                           (for parameters whose units have no symbol: "Zoom=50").
//
// NAME is a parameter's name, matched exactly, else without regard to case
// where that is unambiguous, else its symbol where the format has one (an LV2
// port's, "rear_feed"), else among the names a parameter shows at either end
// of its range (Brisomel's parameter 0 is "XY" or "MS"); or its index.
#pragma once

#include "HostedPlugin.h"

#include <cstdint>
#include <string>

namespace hostcmd {

struct Assignment {
    std::string key;   // name or index, as typed
    std::string text;  // the value, as typed
    bool normalised = false;
    double value = 0.0;  // the normalised value, when `normalised`
};

// Parses one NAME=VALUE (`asText`: from --set-text).  False with `problem` on a malformed argument.
bool parseAssignment(const std::string& argument, bool asText, Assignment& out, std::string& problem);

// The parameter `key` names.  False with `problem` (unknown, ambiguous, index out of range).
bool findParameter(hostplug::HostedPlugin& plugin, const std::string& key, int32_t& index, std::string& problem);

// Finds the parameter and sets it.  False with `problem` when it cannot.
bool applyAssignment(hostplug::HostedPlugin& plugin, const Assignment& a, std::string& problem);

}  // namespace hostcmd

// Audio through a loaded plug-in and through the reference model, and the
// check of one against the other: the full plug-in must give the chain's
// samples bit for bit (NaN equal to NaN) on outputs 0 and 1 and leave
// outputs 2 to 5 alone; the reduced one passes every input through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

namespace brisomel_test {

// Renders `frames` frames of `input` through the plug-in in blocks of the
// given sizes (cycled), into a fresh output set prefilled with canaries;
// separate or in-place buffers.
std::vector<std::vector<float>> renderThrough(Plugin& plugin, const ChannelSet& input, const std::vector<int32_t>& blocks,
                                              bool inPlace);
// The same through the reference model: outputs 0 and 1.  The chain keeps no
// state from one block to the next, so one call covers any blocking.
std::vector<std::vector<float>> renderReference(ReferenceModel& model, const ChannelSet& input);

// Checks six rendered channels (as renderThrough gives them) against the
// chain for the full plug-in, with outputs 2 to 5 left alone (canaries, or
// the input when in place), or against the input for the reduced one.
// Returns "" or what is wrong.
std::string checkAgainstModel(const PluginKind& kind, ReferenceModel& model, const ChannelSet& input,
                              const std::vector<std::vector<float>>& out, bool inPlace);

}  // namespace brisomel_test

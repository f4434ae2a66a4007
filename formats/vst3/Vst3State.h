// The component state through a host's stream: the state codec's layout and
// rules (StateCodec.h), read and written exactly, nothing past its end.
// The processor writes and reads it; the controller reads it through
// setComponentState.
#pragma once

#include "StateCodec.h"
#include "Vst3Base.h"

namespace brisomel::vst3format {

bool writeState(vst3::IBStream* stream, const StateSettings& settings);
// Reads exactly one state; on refusal `settings` is left as it was.
bool readState(vst3::IBStream* stream, StateSettings& settings);

}  // namespace brisomel::vst3format

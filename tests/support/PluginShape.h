// What every test knows of the plug-ins' shape: six inputs and six outputs,
// and the full plug-in's ten parameters.
#pragma once

namespace brisomel_test {

constexpr int kChannels = 6;
constexpr int kFullParams = 10;

}  // namespace brisomel_test

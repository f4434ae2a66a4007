// The shared helpers of tests/support under the validation tests' own
// namespace: the loader, the signals and buffers, the reference model and
// the render checks.
#pragma once

#include "PluginLoader.h"
#include "ReferenceModel.h"
#include "RenderCheck.h"
#include "TestSignal.h"

namespace validation {
using namespace brisomel_test;
namespace abi = vsthost::abi;
}  // namespace validation

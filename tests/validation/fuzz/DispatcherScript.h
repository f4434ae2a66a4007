// A script of host calls read from raw bytes: dispatcher opcodes with their
// arguments, parameter calls and audio blocks, run against one fresh
// instance from a plug-in's entry.  The dispatcher fuzzer runs it on every
// input; the regression test replays the kept inputs through the built
// modules.  Besides not crashing, the instance must keep the rules a host
// can see: texts terminated and within their sizes, stored parameters
// returned exactly, the full plug-in's audio equal to the core's chain and
// the reduced plug-in's equal to its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "VstAbi.h"

namespace validation {

enum class ScriptTarget { Full, Plain };

// Which opcodes answer a text into ptr, and the size a host gives for it (0: none).
std::size_t textLimit(int32_t opcode);

// Runs the script; returns "" or a description of the first rule broken.
std::string runDispatcherScript(vsthost::abi::EntryProc entry, ScriptTarget target, const uint8_t* data,
                                std::size_t size);

}  // namespace validation

// The kept inputs of a fuzzer (a folder of files, each one input), read for
// replay in the normal suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisomel_test {

struct KeptInput {
    std::string name;  // the file's name, without the folder
    std::vector<uint8_t> bytes;
};

// Every regular file in `folder` but hidden ones, sorted by name; none if
// the folder cannot be read.
std::vector<KeptInput> keptInputs(const std::string& folder);

}  // namespace brisomel_test

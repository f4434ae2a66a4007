// Scratch folders.
#include "ScratchDir.h"

#include <stdexcept>
#include <stdlib.h>
#include <vector>

namespace brisomel_test {

// Makes a uniquely named folder with mkdtemp, keeps its path, and deletes the folder in the
// destructor.
ScratchDir::ScratchDir(const std::string& stem) {
    const std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
    path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
    // Taking an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace brisomel_test

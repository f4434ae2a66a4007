// Reading a fuzzer's kept inputs.
#include "KeptInputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace brisomel_test {

// Lists the folder, sorts the paths, then reads each file whole in binary mode into one input.
std::vector<KeptInput> keptInputs(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    // With an error_code the iterator starts at the end instead of throwing when the folder cannot
    // be opened.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the replay order the same between runs.
    std::sort(files.begin(), files.end());
    std::vector<KeptInput> inputs;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.push_back({file.filename().string(),
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return inputs;
}

}  // namespace brisomel_test

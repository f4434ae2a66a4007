// A fresh folder under the system's temporary folder for one test, removed
// with everything in it at destruction.
#pragma once

#include <filesystem>
#include <string>

namespace brisomel_test {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& stem = "brisomel-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& dir() const { return path_.native(); }
    // A name inside the folder, as a path or as text.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace brisomel_test

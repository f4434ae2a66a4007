// The editor command's first line read as it comes.
#include "EditorCommand.h"

#include <cstdio>

namespace brisomel_test {

EditorCommand::EditorCommand(const std::vector<std::string>& argv, std::chrono::seconds limit)
    : child_(argv, ChildStdin::devNull, limit) {
    // With no newline from the child, every member keeps its default and opened() stays false.
    if (!child_.waitForOutputEnding("\n")) return;
    const std::string& out = child_.outputSoFar();
    firstLine_ = out.substr(0, out.find('\n'));
    unsigned long id = 0;
    int w = 0, h = 0;
    // All three fields must parse before any is stored: "editor window 0x1a 640x480" gives 26, 640
    // and 480.
    if (std::sscanf(firstLine_.c_str(), "editor window 0x%lx %dx%d", &id, &w, &h) == 3) {
        window_ = id;
        width_ = w;
        height_ = h;
    }
}

}  // namespace brisomel_test

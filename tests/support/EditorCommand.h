// brisomel-host's editor command running in the background, for the tests
// that act on its window while it is open (clicks) and read what it printed
// once it has closed (--print-params).
//
//   brisomel_test::EditorCommand editor({host, "editor", plugin, "--seconds", "3", "--print-params"});
//   ASSERT_TRUE(editor.opened()) << editor.firstLine();   // "editor window 0x... WxH"
//   click(editor.window(), 95, 535);
//   const brisomel_test::ChildResult r = editor.finish();  // r.out: everything it printed
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace brisomel_test {

class EditorCommand {
public:
    // argv[0] is the program; it is given `limit` to end by itself.
    explicit EditorCommand(const std::vector<std::string>& argv, std::chrono::seconds limit = std::chrono::seconds(60));

    // Once it printed the line of the window it opened: true when that line
    // names a window and its size.
    bool opened() const { return window_ != 0; }
    unsigned long window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& firstLine() const { return firstLine_; }

    // Waits for it to end; everything it printed (the first line too).
    ChildResult finish() { return child_.finish(); }

private:
    ChildProcess child_;
    std::string firstLine_;
    unsigned long window_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace brisomel_test

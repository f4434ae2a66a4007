// These test programs run as a host without a window system does: whatever
// display the environment names, the editor gets parent 0 and no display.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool kHeadless = [] {
    unsetenv("DISPLAY");
    return true;
}();
}  // namespace

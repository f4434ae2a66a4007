// The CLAP GUI in a build without the editor kit (Windows, until the kit has
// a window back end there): no gui, timer or posix-fd extension, so hosts
// show their own controls.
#include "ClapGui.h"

namespace brisomel {
namespace clapformat {

const void* guiExtension(const char*) { return nullptr; }

void destroyEditor(ClapDecoder&) {}

}  // namespace clapformat
}  // namespace brisomel

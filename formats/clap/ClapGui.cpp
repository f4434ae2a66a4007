// The CLAP GUI of the decoder.  Until the editor is built into this module
// the plug-in offers no GUI extension.
#include "ClapGui.h"

namespace brisomel {
namespace clapformat {

class ClapEditorHost {};

const void* guiExtension(const char*) { return nullptr; }

void destroyEditor(ClapDecoder&) {}

}  // namespace clapformat
}  // namespace brisomel

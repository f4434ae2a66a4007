// The editor view in a build without the editor kit (Windows, until the kit
// has a window back end there): none.
#include "Vst3EditorView.h"

namespace brisomel::vst3format {

vst3::IPlugView* createEditorView(Controller&) { return nullptr; }

}  // namespace brisomel::vst3format

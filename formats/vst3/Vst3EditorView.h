// The controller's editor view: Vst3View.cpp makes one in a build with the
// editor, Vst3NoView.cpp none in a build without it (hosts then show their
// own controls).
#pragma once

#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

class Controller;

// A new view holding one reference (the caller's), or null.
vst3::IPlugView* createEditorView(Controller& controller);

}  // namespace brisomel::vst3format

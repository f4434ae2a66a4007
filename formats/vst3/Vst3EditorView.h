// The controller's editor view, made by Vst3View.cpp.
#pragma once

#include "Vst3Interfaces.h"

namespace brisomel::vst3format {

class Controller;

// A new view holding one reference (the caller's), or null.
vst3::IPlugView* createEditorView(Controller& controller);

}  // namespace brisomel::vst3format

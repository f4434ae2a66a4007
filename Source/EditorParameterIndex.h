// The parameter indices the editor's controls carry as tags.
#pragma once

#include <cstdint>

namespace brisomel {

enum EditorParameterIndex : int32_t {
    kEditMode = 0,
    kEditWidth,
    kEditPattern,
    kEditRotate,
    kEditTilt,
    kEditTumble,
    kEditZoom,
    kEditZoomMethod,
    kEditRearVerb,
    kEditHiVerb,
    kEditNumParams,                          // the ten every format has
    kEditInputConvention = kEditNumParams,   // the new formats' eleventh
    kEditNumEngineParams
};

}  // namespace brisomel

// The art of the editor's knobs and switches: one drawing of each, through
// the kit's drawing context.  The build draws the VST 2.4 editor's film
// strips with it (resources/DrawStrips.cpp); the newer formats' editor draws
// its controls with it at run time, at the window's scale.
#pragma once

#include <cstdint>

#include "vstgui.h"

namespace brisomel {

enum class ControlArt : int32_t {
    Turn,        // Rotate, Tilt, Tumble: a full turn, from the top both ways
    Red,         // Width, RearVerb: a 270° pot in red
    Blue,        // Pattern, HiVerb: a 270° pot in blue
    RedBlue,     // Zoom: from the middle, blue below and red above
    Mode,        // two buttons: XY, MS
    ZoomMethod,  // four buttons, their words upright
    Convention,  // two buttons, their words upright: ambiX, FuMa
};

// One frame's size in view units (a frame of a strip at 1x, a control's rectangle).
inline constexpr double kControlArtSize = 60;

// 101 for a knob (frame k shows the value k / 100), the positions for a switch.
int32_t controlArtFrames(ControlArt art);

// Frame `frame` of the art, drawn to fill `rect` (its 60 × 60 frame at
// whatever size `rect` has).
void drawControlArt(VSTGUI::CDrawContext& context, ControlArt art, const VSTGUI::CRect& rect, int32_t frame);

// The art as a strip that draws itself (frames of 60 × 60 view units), for
// a control in place of a strip image.  The caller holds its one reference.
VSTGUI::CBitmap* makeDrawnStrip(ControlArt art);

// The art of the VST 2.4 editor's six strips, in the order of kStripFiles
// (EditorPanels.h): 360°, red, blue, red-blue, two and four positions.
inline constexpr ControlArt kStripArt[] = {ControlArt::Turn,    ControlArt::Red,  ControlArt::Blue,
                                           ControlArt::RedBlue, ControlArt::Mode, ControlArt::ZoomMethod};

}  // namespace brisomel

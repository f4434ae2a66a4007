// Draws the frames of a drawn strip that fall into the area shown.
#include "CDrawnStrip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CDrawContext.h"

namespace VSTGUI {

CDrawnStrip::CDrawnStrip(const CResourceDescription& name, double frameWidth, double frameHeight,
                         int32_t frameCount, Painter painter)
    : CBitmap(name, frameWidth, frameCount > 0 ? frameHeight * frameCount : 0),
      strip_(frameWidth > 0 ? frameWidth : 0, frameHeight > 0 ? frameHeight : 0, frameCount > 0 ? frameCount : 0),
      painter_(std::move(painter)) {}

void CDrawnStrip::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    if (!context || !painter_ || dest.isEmpty() || !(strip_.frameHeight > 0) || !(strip_.frameWidth > 0)) return;
    // Where the whole strip would lie, and the frames the shown part covers
    // (a knob shows exactly one: its offset is a whole frame down the strip).
    const double left = dest.left - offset.x, top = dest.top - offset.y;
    const double from = offset.y / strip_.frameHeight, to = (offset.y + dest.getHeight()) / strip_.frameHeight;
    const int32_t first = std::max<int32_t>(0, static_cast<int32_t>(std::floor(from + 1e-9)));
    const int32_t last = std::min<int32_t>(strip_.frameCount - 1, static_cast<int32_t>(std::ceil(to - 1e-9)) - 1);
    for (int32_t k = first; k <= last; ++k) {
        const CRect frame(left, top + k * strip_.frameHeight, left + strip_.frameWidth,
                          top + (k + 1) * strip_.frameHeight);
        CDrawContext::SavedState saved(*context);
        context->clipRect(dest);
        painter_(*context, frame, k);
    }
}

}  // namespace VSTGUI

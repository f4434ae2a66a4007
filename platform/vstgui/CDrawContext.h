// Drawing for views: fills, one-pixel frames, film-strip frames and text,
// all on a cairo context, so the offscreen frame and the window share it.
#pragma once

#include <string>

#include "VSTGUIBase.h"

typedef struct _cairo cairo_t;

namespace VSTGUI {

class CBitmap;

class CDrawContext {
public:
    explicit CDrawContext(cairo_t* cr) : cr_(cr) {}

    void fillRect(const CRect& rect, const CColor& color);
    // A one-pixel border just inside the rectangle.
    void frameRect(const CRect& rect, const CColor& color);
    // Draws the part of the bitmap that starts at sourceOffset into dest.
    void drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& sourceOffset);
    // UTF-8 text, vertically centred in rect, aligned by horiAlign.
    void drawString(const std::string& text, const CRect& rect, int32_t horiAlign, const CFontDesc& font,
                    const CColor& color);

    cairo_t* getCairo() const { return cr_; }

private:
    cairo_t* cr_;
};

}  // namespace VSTGUI

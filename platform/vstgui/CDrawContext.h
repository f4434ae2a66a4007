// Drawing for views: fills, one-pixel frames, film-strip frames and text,
// and vector drawing (paths filled, stroked or filled with gradients, text
// at a baseline, transforms and clips), all antialiased.  This back end draws
// with cairo, so the offscreen frame and the window share it; another back
// end implements the same calls with its own library.
#pragma once

#include <string>

#include "CGraphicsPath.h"
#include "VSTGUIBase.h"

typedef struct _cairo cairo_t;

namespace VSTGUI {

class CBitmap;

class CDrawContext {
public:
    // Draws on a cairo context (the frame's image, a strip being drawn);
    // views reach it only through the calls below.
    explicit CDrawContext(cairo_t* cr) : cr_(cr) {}

    void fillRect(const CRect& rect, const CColor& color);
    // A one-pixel border just inside the rectangle.
    void frameRect(const CRect& rect, const CColor& color);
    // Draws the part of the bitmap that starts at sourceOffset into dest.
    void drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& sourceOffset);
    // UTF-8 text, vertically centred in rect, aligned by horiAlign.
    void drawString(const std::string& text, const CRect& rect, int32_t horiAlign, const CFontDesc& font,
                    const CColor& color);

    // The transform and the clip, kept by saveState() until the matching
    // restoreState().  SavedState pairs the two for a scope.
    void saveState();
    void restoreState();
    class SavedState {
    public:
        explicit SavedState(CDrawContext& context) : context_(context) { context_.saveState(); }
        ~SavedState() { context_.restoreState(); }
        SavedState(const SavedState&) = delete;
        SavedState& operator=(const SavedState&) = delete;

    private:
        CDrawContext& context_;
    };
    // Later drawing moved, scaled, or turned by an angle in radians
    // (clockwise on the screen), in the coordinates as they are now.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    // Narrows the clip to the rectangle (in the current coordinates).
    void clipRect(const CRect& rect);
    // The bounds of the clip, in the current coordinates.
    CRect getClipRect() const;

    void fillPath(const CGraphicsPath& path, const CColorF& color);
    void strokePath(const CGraphicsPath& path, const CColorF& color, const CLineStyle& style);
    // Along the line from start to end: offset 0 at start, 1 at end, the
    // end colours beyond.
    void fillLinearGradient(const CGraphicsPath& path, const CGradient& gradient, const CPoint& start,
                            const CPoint& end);
    // Between two circles: offset 0 on the start circle, 1 on the end circle.
    // A back end that has only a focal point takes the start circle's
    // centre for it and its radius as 0.
    void fillRadialGradient(const CGraphicsPath& path, const CGradient& gradient, const CPoint& startCentre,
                            double startRadius, const CPoint& endCentre, double endRadius);

    // UTF-8 text from a baseline origin, as it is (not rounded to pixels),
    // and its measure in the current coordinates.
    CTextExtents getTextExtents(const std::string& text, const CFontDesc& font);
    void drawText(const std::string& text, const CPoint& origin, const CFontDesc& font, const CColorF& color);

private:
    cairo_t* cr_;
};

}  // namespace VSTGUI

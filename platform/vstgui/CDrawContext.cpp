// What every drawing back end shares: the kit's colours and standard fonts,
// and the fills, one-pixel frames and labelled text, drawn through the calls
// each back end implements (cairo/, gdiplus/).
#include "CDrawContext.h"

#include <cmath>

namespace VSTGUI {

const CColor kWhiteCColor(255, 255, 255, 255);
const CColor kBlackCColor(0, 0, 0, 255);
const CColor kTransparentCColor(0, 0, 0, 0);

// The standard fonts are static objects whose first reference nobody drops.
// Their addresses are constants, so tables built during static
// initialisation elsewhere already see the right pointers.
namespace {
CFontDesc fontBig("Arial", 14);
CFontDesc fontSmall("Arial", 11);
CFontDesc fontVerySmall("Arial", 9);
}  // namespace
const CFontRef kNormalFontBig = &fontBig;
const CFontRef kNormalFontSmall = &fontSmall;
const CFontRef kNormalFontVerySmall = &fontVerySmall;

void CDrawContext::fillRect(const CRect& rect, const CColor& color) {
    if (color.isTransparent() || rect.isEmpty()) return;
    fillPath(CGraphicsPath().addRect(rect), CColorF(color));
}

void CDrawContext::frameRect(const CRect& rect, const CColor& color) {
    if (color.isTransparent() || rect.getWidth() < 1 || rect.getHeight() < 1) return;
    // The band of pixels just inside the edges, filled as one ring (the
    // outline one way round, the inside the other): what a one-pixel line
    // along their middle covers, with edges on whole view units, so that a
    // rasteriser that places lines by rounding draws it in the same pixels.
    CGraphicsPath ring;
    ring.addRect(rect);
    const CRect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    if (!inner.isEmpty()) {
        ring.moveTo(CPoint(inner.left, inner.top))
            .lineTo(CPoint(inner.left, inner.bottom))
            .lineTo(CPoint(inner.right, inner.bottom))
            .lineTo(CPoint(inner.right, inner.top))
            .closeSubpath();
    }
    fillPath(ring, CColorF(color));
}

void CDrawContext::drawString(const std::string& text, const CRect& rect, int32_t horiAlign, const CFontDesc& font,
                              const CColor& color) {
    if (text.empty() || color.isTransparent() || rect.isEmpty()) return;
    SavedState saved(*this);
    clipRect(rect);
    const CTextExtents extents = getTextExtents(text, font);
    const CFontExtents fontExtents = getFontExtents(font);
    double x = rect.left + 1;
    if (horiAlign == kCenterText)
        x = rect.left + (rect.getWidth() - extents.xAdvance) / 2;
    else if (horiAlign == kRightText)
        x = rect.right - 1 - extents.xAdvance;
    // Centre the font's ascent-plus-descent box, so every text in a row shares a baseline.
    const double y = rect.top + (rect.getHeight() - (fontExtents.ascent + fontExtents.descent)) / 2 + fontExtents.ascent;
    drawText(text, CPoint(std::round(x), std::round(y)), font, CColorF(color));
}

}  // namespace VSTGUI

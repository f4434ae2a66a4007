// Cairo drawing for the kit, and the fonts: "Arial" and its sizes, resolved
// through fontconfig (Liberation Sans where Arial itself is not installed).
#include "CDrawContext.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

#include "CBitmap.h"

namespace VSTGUI {

// Draws rectangles, bitmaps and text through cairo, and resolves a font's name and style to a
// cairo font face through fontconfig. The drawing methods return early when nothing would show,
// then work between cairo_save and cairo_restore, so colour, clip and transform don't leak into
// the next call. Text takes its face from fontFace, which asks matchFont on the first use of a
// family and style and reuses the answer after that. getResolvedFamily goes through the same
// matching to report which family was picked.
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

namespace {

// The caller owns the returned pattern and must destroy it; null means the name did not parse or
// nothing matched. FcNameParse reads pattern syntax, so a colon or hyphen in the name is not taken
// literally.
FcPattern* matchFont(const std::string& name, int32_t style) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return nullptr;
    if (style & kBoldFace) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style & kItalicFace) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    // Both substitutions must run before FcFontMatch, in this order: the configuration's rules
    // edit the request first, then defaults fill whatever is still unset, such as the weight when
    // kBoldFace is absent.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// One cairo face per family and style, made once and kept for the process.
cairo_font_face_t* fontFace(const CFontDesc& font) {
    // The size is not part of the key: Arial 14 and Arial 11 share one face, and drawString sets
    // the size on the context.
    static std::map<std::tuple<std::string, int32_t>, cairo_font_face_t*> faces;
    const auto key = std::make_tuple(font.getName(), font.getStyle());
    const auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    cairo_font_face_t* face = nullptr;
    if (FcPattern* match = matchFont(font.getName(), font.getStyle())) {
        face = cairo_ft_font_face_create_for_pattern(match);
        FcPatternDestroy(match);
        // Cairo reports failure through the status of the object it returns, not through null, so
        // a failed face is dropped here and the fallback below takes over.
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
    }
    // Reached when fontconfig finds no match or cairo rejects it; cairo then selects a font by
    // name, slant and weight itself.
    if (!face) {
        face = cairo_toy_font_face_create(font.getName().c_str(),
                                          (font.getStyle() & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                          (font.getStyle() & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    faces.emplace(key, face);
    return face;
}

void setColor(cairo_t* cr, const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

}  // namespace

std::string CFontDesc::getResolvedFamily() const {
    std::string family;
    if (FcPattern* match = matchFont(name_, style_)) {
        FcChar8* value = nullptr;
        // The string belongs to the match, so it is copied into `family` before the pattern is
        // destroyed. Without a match the result stays empty.
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
            family = reinterpret_cast<const char*>(value);
        FcPatternDestroy(match);
    }
    return family;
}

void CDrawContext::fillRect(const CRect& rect, const CColor& color) {
    if (color.isTransparent() || rect.isEmpty()) return;
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CDrawContext::frameRect(const CRect& rect, const CColor& color) {
    if (color.isTransparent() || rect.getWidth() < 1 || rect.getHeight() < 1) return;
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, 1.0);
    // A stroke lies half on each side of its path, so the path is inset by half a unit. For a
    // rectangle from 10 to 20 it runs from 10.5 to 19.5, and the line covers 10 to 11 and 19 to
    // 20.
    cairo_rectangle(cr_, rect.left + 0.5, rect.top + 0.5, rect.getWidth() - 1, rect.getHeight() - 1);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& sourceOffset) {
    if (!bitmap.getSurface() || dest.isEmpty()) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr_);
    if (bitmap.getScale() == 1.0) {
        // Places the whole bitmap so that sourceOffset lands on dest's corner, while the clip
        // hides the rest. With dest.top 100 and an offset of 40, the bitmap starts at 60 and its
        // row 40 appears at 100.
        cairo_set_source_surface(cr_, bitmap.getSurface(), dest.left - sourceOffset.x, dest.top - sourceOffset.y);
    } else {
        // Art drawn at a larger size: its pixels go onto the device one to one when the scales agree.
        cairo_translate(cr_, dest.left - sourceOffset.x, dest.top - sourceOffset.y);
        // Scaling after the translation keeps sourceOffset in view units. At scale 2, a bitmap 80
        // pixels wide covers 40 units.
        cairo_scale(cr_, 1.0 / bitmap.getScale(), 1.0 / bitmap.getScale());
        cairo_set_source_surface(cr_, bitmap.getSurface(), 0, 0);
    }
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void CDrawContext::drawString(const std::string& text, const CRect& rect, int32_t horiAlign, const CFontDesc& font,
                              const CColor& color) {
    if (text.empty() || color.isTransparent() || rect.isEmpty()) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
    // Face and size must be set before the extents are read, since both measurements use the
    // context's current font.
    cairo_set_font_face(cr_, fontFace(font));
    cairo_set_font_size(cr_, font.getSize());
    cairo_text_extents_t extents{};
    cairo_text_extents(cr_, text.c_str(), &extents);
    cairo_font_extents_t fontExtents{};
    cairo_font_extents(cr_, &fontExtents);
    // Left alignment is the default for any other horiAlign value, with a one-unit margin that
    // right alignment mirrors. Centred text 60 wide in a rectangle of 100 starts 20 from the left.
    double x = rect.left + 1;
    if (horiAlign == kCenterText)
        x = rect.left + (rect.getWidth() - extents.x_advance) / 2;
    else if (horiAlign == kRightText)
        x = rect.right - 1 - extents.x_advance;
    // Centre the font's ascent-plus-descent box, so every text in a row shares a baseline.
    const double y = rect.top + (rect.getHeight() - (fontExtents.ascent + fontExtents.descent)) / 2 + fontExtents.ascent;
    setColor(cr_, color);
    cairo_move_to(cr_, std::round(x), std::round(y));
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
}

}  // namespace VSTGUI

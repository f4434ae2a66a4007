// Cairo drawing for the kit, and the fonts: "Arial" and its sizes, resolved
// through fontconfig (Liberation Sans where Arial itself is not installed).
// Paths, gradients, line styles and transforms map one to one onto cairo's
// own calls, in the order they are given.
#include "CDrawContext.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

#include "CBitmap.h"

namespace VSTGUI {

// These three have external linkage only through a declaration elsewhere, since a namespace-scope
// const is otherwise private to its own source file.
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

// Asks fontconfig for the closest installed font, so a result does not prove that the named family
// exists. The name is parsed as a fontconfig pattern, in which a hyphen starts a size and a colon
// starts a property. The caller owns the returned pattern and must destroy it; null means that
// parsing or matching failed.
FcPattern* matchFont(const std::string& name, int32_t style) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return nullptr;
    if (style & kBoldFace) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style & kItalicFace) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    // Both substitutions have to come before FcFontMatch: the first applies the configured
    // aliases, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// One cairo face per family and style, made once and kept for the process.
cairo_font_face_t* fontFace(const CFontDesc& font) {
    // Size is not part of the key because setFont() applies it separately, so Arial at 14 and at
    // 11 share one face.
    static std::map<std::tuple<std::string, int32_t>, cairo_font_face_t*> faces;
    const auto key = std::make_tuple(font.getName(), font.getStyle());
    const auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    cairo_font_face_t* face = nullptr;
    if (FcPattern* match = matchFont(font.getName(), font.getStyle())) {
        // The face keeps its own hold on the pattern, so the match can be destroyed straight away.
        face = cairo_ft_font_face_create_for_pattern(match);
        FcPatternDestroy(match);
        // Cairo reports a failed creation through an error object rather than null, so only the
        // status tells whether the face can be used.
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
    }
    // Cairo's simple font selection stands in when fontconfig gives no usable face. It is cached
    // like the others, so the failed lookup is not repeated for each text.
    if (!face) {
        face = cairo_toy_font_face_create(font.getName().c_str(),
                                          (font.getStyle() & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                          (font.getStyle() & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    faces.emplace(key, face);
    // The map keeps the creation reference; callers borrow the face and must not destroy it.
    return face;
}

// Maps 0..255 onto cairo's 0..1, so 51 becomes 0.2. The divisor is a floating-point number because
// integer division would turn every value below 255 into 0.
void setColor(cairo_t* cr, const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// The components are passed on unscaled, and cairo clamps those outside 0..1.
void setColor(cairo_t* cr, const CColorF& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// The path as cairo's current path (any path before it is dropped).
void setPath(cairo_t* cr, const CGraphicsPath& path) {
    cairo_new_path(cr);
    for (const CGraphicsPath::Element& e : path.elements()) {
        switch (e.kind) {
            case CGraphicsPath::Kind::MoveTo:
                cairo_move_to(cr, e.point.x, e.point.y);
                break;
            case CGraphicsPath::Kind::LineTo:
                cairo_line_to(cr, e.point.x, e.point.y);
                break;
            case CGraphicsPath::Kind::Arc:
                // With y growing downwards, increasing angles run clockwise on the screen. From 0
                // to a quarter turn, cairo_arc therefore draws the short quarter and
                // cairo_arc_negative the other three quarters. Either call first adds a straight
                // line from the current point, if there is one.
                if (e.clockwise)
                    cairo_arc(cr, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle);
                else
                    cairo_arc_negative(cr, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle);
                break;
            case CGraphicsPath::Kind::Rect:
                cairo_rectangle(cr, e.rect.left, e.rect.top, e.rect.getWidth(), e.rect.getHeight());
                break;
            case CGraphicsPath::Kind::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

// Sets width, cap, join and dashes together, so no earlier value of these shows in the stroke.
// Caps and joins not named here fall back to butt and miter.
void setLineStyle(cairo_t* cr, const CLineStyle& style) {
    cairo_set_line_width(cr, style.width);
    cairo_set_line_cap(cr, style.cap == CLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : style.cap == CLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, style.join == CLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : style.join == CLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
    // A dash count of zero switches dashing off, giving a solid line.
    if (style.dashes.empty())
        cairo_set_dash(cr, nullptr, 0, 0);
    else
        cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), 0);
}

// Shared by both gradient fills. It takes over the pattern it is given and destroys it at the end,
// so callers must pass a newly created one and not use it afterwards.
void fillWithPattern(cairo_t* cr, const CGraphicsPath& path, cairo_pattern_t* pattern, const CGradient& gradient) {
    for (const auto& stop : gradient.stops())
        cairo_pattern_add_color_stop_rgba(pattern, stop.first, stop.second.red, stop.second.green, stop.second.blue,
                                          stop.second.alpha);
    cairo_save(cr);
    setPath(cr, path);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_restore(cr);
    // The context held its own reference to the source until the restore; this drops the one from
    // creation.
    cairo_pattern_destroy(pattern);
}

// The face and size belong to cairo's saved state, so callers wrap this in save and restore to
// keep the font from leaking into later drawing.
void setFont(cairo_t* cr, const CFontDesc& font) {
    cairo_set_font_face(cr, fontFace(font));
    cairo_set_font_size(cr, font.getSize());
}

}  // namespace

// Runs the same match as fontFace() but without its cache. The result is empty when nothing
// matches.
std::string CFontDesc::getResolvedFamily() const {
    std::string family;
    if (FcPattern* match = matchFont(name_, style_)) {
        FcChar8* value = nullptr;
        // The string belongs to the pattern, so it is copied before the pattern is destroyed.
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
    // Filling also clears the current path, which cairo's save and restore do not cover.
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CDrawContext::frameRect(const CRect& rect, const CColor& color) {
    if (color.isTransparent() || rect.getWidth() < 1 || rect.getHeight() < 1) return;
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, 1.0);
    // A stroke lies half on each side of its path, so the path is moved in by half a unit. For a
    // rectangle from 0 to 10 it runs from 0.5 to 9.5, and the line covers 0..1 and 9..10, staying
    // inside.
    cairo_rectangle(cr_, rect.left + 0.5, rect.top + 0.5, rect.getWidth() - 1, rect.getHeight() - 1);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& sourceOffset) {
    if (!bitmap.getSurface() || dest.isEmpty()) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    // The paint below fills the whole clip, so this is what keeps neighbouring frames of a strip
    // from showing.
    cairo_clip(cr_);
    if (bitmap.getScale() == 1.0) {
        // Places the bitmap so that sourceOffset lands on dest's corner. With dest.top at 20 and
        // an offset of 64, the bitmap's top lies at -44 and its row 64 appears at 20.
        cairo_set_source_surface(cr_, bitmap.getSurface(), dest.left - sourceOffset.x, dest.top - sourceOffset.y);
    } else {
        // Art drawn at a larger size: its pixels go onto the device one to one when the scales agree.
        cairo_translate(cr_, dest.left - sourceOffset.x, dest.top - sourceOffset.y);
        // Must follow the translation, which is in view units. At a bitmap scale of 2, 128 pixels
        // then cover 64 units.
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
    setFont(cr_, font);
    cairo_text_extents_t extents{};
    // Measuring uses the font set just above, so setFont() has to come first.
    cairo_text_extents(cr_, text.c_str(), &extents);
    cairo_font_extents_t fontExtents{};
    cairo_font_extents(cr_, &fontExtents);
    // Left alignment, with a one-unit margin, is also the result for any horiAlign value not
    // tested below.
    double x = rect.left + 1;
    // Uses the advance rather than the inked width, so trailing spaces count. An advance of 40 in
    // a width of 100 starts 30 from the left when centred and 59 when right-aligned.
    if (horiAlign == kCenterText)
        x = rect.left + (rect.getWidth() - extents.x_advance) / 2;
    else if (horiAlign == kRightText)
        x = rect.right - 1 - extents.x_advance;
    // Centre the font's ascent-plus-descent box, so every text in a row shares a baseline.
    const double y = rect.top + (rect.getHeight() - (fontExtents.ascent + fontExtents.descent)) / 2 + fontExtents.ascent;
    setColor(cr_, color);
    // Rounding puts the text on whole units. With top 0, height 20, ascent 10 and descent 3, the
    // baseline of 13.5 becomes 14.
    cairo_move_to(cr_, std::round(x), std::round(y));
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
}

// Saves nest, and colour, font and line settings are kept along with the transform and clip.
void CDrawContext::saveState() { cairo_save(cr_); }

// Needs a matching saveState(): a surplus restore puts the cairo context into an error state,
// after which its drawing calls do nothing.
void CDrawContext::restoreState() { cairo_restore(cr_); }

void CDrawContext::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }

void CDrawContext::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }

void CDrawContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void CDrawContext::clipRect(const CRect& rect) {
    // cairo_clip uses the whole current path, so a leftover one would let extra area through.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
}

// Under a rotation this is the box around the clip, which can be larger than the clip itself. A
// clip that lets nothing through gives all zeros.
CRect CDrawContext::getClipRect() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    return CRect(x1, y1, x2, y2);
}

void CDrawContext::fillPath(const CGraphicsPath& path, const CColorF& color) {
    if (path.empty()) return;
    cairo_save(cr_);
    setPath(cr_, path);
    setColor(cr_, color);
    // Cairo closes open sub-paths for the fill, so a path without a Close element still fills as a
    // shape.
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CDrawContext::strokePath(const CGraphicsPath& path, const CColorF& color, const CLineStyle& style) {
    if (path.empty()) return;
    cairo_save(cr_);
    setPath(cr_, path);
    setColor(cr_, color);
    setLineStyle(cr_, style);
    // The line width is scaled by the transform in force here, so a width of 1 after scale(2, 2)
    // covers two of the outer units.
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CDrawContext::fillLinearGradient(const CGraphicsPath& path, const CGradient& gradient, const CPoint& start,
                                      const CPoint& end) {
    // Returns before the pattern is made, because only fillWithPattern() would release it.
    if (path.empty()) return;
    // No extend mode is set, as cairo's gradients continue their end colours by default.
    fillWithPattern(cr_, path, cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient);
}

void CDrawContext::fillRadialGradient(const CGraphicsPath& path, const CGradient& gradient,
                                      const CPoint& startCentre, double startRadius, const CPoint& endCentre,
                                      double endRadius) {
    if (path.empty()) return;
    fillWithPattern(cr_, path,
                    cairo_pattern_create_radial(startCentre.x, startCentre.y, startRadius, endCentre.x, endCentre.y,
                                                endRadius),
                    gradient);
}

// Measures with the font drawText() would use and leaves the context's own font unchanged.
// yBearing is negative for text that rises above the baseline, because y grows downwards.
CTextExtents CDrawContext::getTextExtents(const std::string& text, const CFontDesc& font) {
    cairo_save(cr_);
    setFont(cr_, font);
    cairo_text_extents_t e{};
    cairo_text_extents(cr_, text.c_str(), &e);
    cairo_restore(cr_);
    CTextExtents extents;
    extents.xBearing = e.x_bearing;
    extents.yBearing = e.y_bearing;
    extents.width = e.width;
    extents.height = e.height;
    extents.xAdvance = e.x_advance;
    return extents;
}

void CDrawContext::drawText(const std::string& text, const CPoint& origin, const CFontDesc& font,
                            const CColorF& color) {
    // Written as a negated comparison so that an alpha that is not a number is skipped too.
    if (text.empty() || !(color.alpha > 0)) return;
    cairo_save(cr_);
    setFont(cr_, font);
    setColor(cr_, color);
    cairo_new_path(cr_);
    cairo_move_to(cr_, origin.x, origin.y);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
}

}  // namespace VSTGUI

// A film strip drawn at paint time instead of read from an image: frames of
// one size stacked top to bottom as in a strip image, each painted by a
// function into its rectangle through the drawing context.  It holds no
// pixels and is drawn at whatever scale the device has, so a knob or switch
// made from it is sharp at any scale, fractional ones too.
#pragma once

#include <cstdint>
#include <functional>

#include "CBitmap.h"
#include "FilmStrip.h"

namespace VSTGUI {

class CDrawnStrip : public CBitmap {
public:
    // Paints frame `frame` (0 .. frameCount - 1) filling `frameRect`; the
    // context is clipped to the part being shown.
    using Painter = std::function<void(CDrawContext& context, const CRect& frameRect, int32_t frame)>;

    CDrawnStrip(const CResourceDescription& name, double frameWidth, double frameHeight, int32_t frameCount,
                Painter painter);

    const FilmStrip& getStrip() const { return strip_; }
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset) override;

protected:
    ~CDrawnStrip() override = default;

private:
    FilmStrip strip_;
    Painter painter_;
};

}  // namespace VSTGUI
